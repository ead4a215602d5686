// SPDX-License-Identifier: MIT
// Breaking a log line into rows that fit the list: between words, inside a word only when it is
// wider than a row, at every line break; nothing lost but the spaces at a break.

#include <gtest/gtest.h>

#include "drive/drive_wait.h"
#include "ui/line_breaking.h"

namespace yfs {
namespace {

// One unit a character, a "W" three.
int Measure(std::string_view text)
{
    int width = 0;
    for (const char c : text) width += c == 'W' ? 3 : 1;
    return width;
}

TEST(LineBreaking, RowsFitTheWidth)
{
    struct Case {
        const char* Text;
        int Width;
        std::vector<std::string> Rows;
    };
    const Case cases[] = {
        {"short", 10, {"short"}},
        {"exactly 10", 10, {"exactly 10"}},
        {"the drive has been busy", 10, {"the drive", "has been", "busy"}},
        {"abc   def", 5, {"abc", "def"}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"ab cdefghij", 4, {"ab", "cdef", "ghij"}},
        {"  ab cd", 5, {"  ab", "cd"}},
        {"WW a", 5, {"W", "W a"}},
        {"WW", 2, {"W", "W"}},
        {"ab\ncd ef", 10, {"ab", "cd ef"}},
        {"ab\n\ncd", 10, {"ab", "", "cd"}},
        {"abc def", 0, {"abc def"}},
        {"", 5, {""}},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::BreakToWidth(c.Text, c.Width, Measure), c.Rows) << c.Text;
}

// The notice of a drive that stays busy, the longest line the log shows: every word is kept, in
// its order, and every row fits.
TEST(LineBreaking, TheBusyNoticeKeepsEveryWord)
{
    const std::string notice = StillBusyText(5);
    for (const int width : {20, 45, 60}) {
        const std::vector<std::string> rows = ui::BreakToWidth(notice, width, Measure);
        std::string joined;
        for (const std::string& row : rows) {
            EXPECT_LE(Measure(row), width) << row;
            EXPECT_FALSE(row.empty());
            joined += (joined.empty() ? "" : " ") + row;
        }
        EXPECT_EQ(joined, notice) << width;
        EXPECT_GT(rows.size(), notice.size() / static_cast<std::size_t>(width));
    }
}

}  // namespace
}  // namespace yfs
