// SPDX-License-Identifier: MIT
#pragma once
// Breaking a line of text into rows that fit a width, as the log list shows a notice longer
// than it is wide. The window backends measure with their own fonts.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace yfs::ui {

// The width a piece of text takes on screen, in the unit of the width it must fit.
using TTextMeasure = std::function<int(std::string_view)>;

// The rows of `text` each no wider than `width`: broken between words where a word boundary
// fits, inside a word only when the word alone is wider than the row; the spaces at a break are
// dropped. A line break in the text always ends a row; a width of 0 or less breaks there only.
std::vector<std::string> BreakToWidth(std::string_view text, int width, const TTextMeasure& measure);

}  // namespace yfs::ui
