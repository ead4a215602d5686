// SPDX-License-Identifier: MIT
// What reaches a terminal of a text from a drive or a file: control characters of both sets and
// bytes that are no well-formed UTF-8 as \xNN, every other character as it is.

#include <gtest/gtest.h>

#include <string>

#include "config/settings_view.h"

namespace yfs {
namespace {

struct SEscapeCase {
    const char* What;
    std::string Text;
    std::string Setting;   // EscapeSettingText
    std::string Line;      // EscapeTerminalLine
    std::string Lines;     // EscapeTerminalText
};

TEST(TextEscape, ControlsAndMalformedBytesAreEscapedEverythingElseKept)
{
    const SEscapeCase cases[] = {
        {"plain", "DVD-RW 1.08", "DVD-RW 1.08", "DVD-RW 1.08", "DVD-RW 1.08"},
        {"escape and DEL", "a\x1B[2Jb\x7F", "a\\x1B[2Jb\\x7F", "a\\x1B[2Jb\\x7F", "a\\x1B[2Jb\\x7F"},
        {"line feed", "one\ntwo", "one\\x0Atwo", "one\\x0Atwo", "one\ntwo"},
        {"CSI as UTF-8 (U+009B)", "a\xC2\x9B" "31mb", "a\\xC2\\x9B31mb", "a\\xC2\\x9B31mb", "a\\xC2\\x9B31mb"},
        {"first and last C1", "\xC2\x80\xC2\x9F", "\\xC2\\x80\\xC2\\x9F", "\\xC2\\x80\\xC2\\x9F", "\\xC2\\x80\\xC2\\x9F"},
        {"raw C1 byte", "a\x9B" "b", "a\\x9Bb", "a\\x9Bb", "a\\x9Bb"},
        {"U+00A0 and letters kept", "\xC2\xA0\xC3\xA9\xE2\x82\xAC\xF0\x9F\x92\xBF", "\xC2\xA0\xC3\xA9\xE2\x82\xAC\xF0\x9F\x92\xBF",
         "\xC2\xA0\xC3\xA9\xE2\x82\xAC\xF0\x9F\x92\xBF", "\xC2\xA0\xC3\xA9\xE2\x82\xAC\xF0\x9F\x92\xBF"},
        {"overlong slash", "\xC0\xAF", "\\xC0\\xAF", "\\xC0\\xAF", "\\xC0\\xAF"},
        {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80", "\\xED\\xA0\\x80", "\\xED\\xA0\\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", "\\xF4\\x90\\x80\\x80", "\\xF4\\x90\\x80\\x80"},
        {"cut short at the end", "ok\xE2\x82", "ok\\xE2\\x82", "ok\\xE2\\x82", "ok\\xE2\\x82"},
        {"a lead byte before ASCII", "\xE2(x", "\\xE2(x", "\\xE2(x", "\\xE2(x"},
        {"backslash", "Z:\\tmp\\app", "Z:\\x5Ctmp\\x5Capp", "Z:\\tmp\\app", "Z:\\tmp\\app"},
    };
    for (const SEscapeCase& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(EscapeSettingText(c.Text), c.Setting);
        EXPECT_EQ(EscapeTerminalLine(c.Text), c.Line);
        EXPECT_EQ(EscapeTerminalText(c.Text), c.Lines);
    }
}

// The refusals and the restore's plan count bytes in these words.
TEST(TextEscape, ByteCountsSayByteForOneAndBytesOtherwise)
{
    EXPECT_EQ(ByteCountText(0), "0 bytes");
    EXPECT_EQ(ByteCountText(1), "1 byte");
    EXPECT_EQ(ByteCountText(2), "2 bytes");
    EXPECT_EQ(ByteCountText(16777216), "16777216 bytes");
}

}  // namespace
}  // namespace yfs
