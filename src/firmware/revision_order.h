// SPDX-License-Identifier: MIT
#pragma once
// Which of two firmware revisions is the newer, read as drives print them: "1.07", "1.10",
// "2.00". The texts are compared position by position; they must have the same shape (the same
// length, a digit where the other has a digit, the same character elsewhere), and the first
// digit that differs decides. Texts of different shapes, or that differ in a letter, give no
// order: a revision is not a number every maker writes the same way.

#include <string_view>

namespace yfs {

enum class ERevisionOrder { Older, Same, Newer, Unknown };

// How the drive's revision stands to the firmware's: Newer when the drive reports a newer one.
ERevisionOrder CompareRevisions(std::string_view drive, std::string_view firmware);

}  // namespace yfs
