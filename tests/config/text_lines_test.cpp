// SPDX-License-Identifier: MIT
#include "config/text_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace yfs {
namespace {

// Pins the byte-level rules for splitting text into lines, joining them again, and reading ini
// keys, sections and decimal numbers. Tables of inputs and expected results run in loops that
// print the input on a mismatch. The ini tests build their line lists directly, so they do not
// depend on the splitter.
TLines Split(const std::string& text)
{
    // Starts non-empty so that each split also proves the old content is replaced: with appending,
    // the empty text would give "stale".
    TLines lines{"stale"};
    SplitLines(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), lines);
    return lines;
}

TEST(SplitLines, OnlyCrLfSeparates)
{
    struct Case {
        std::string Text;
        TLines Lines;
    };
    // A separator ends a line, so "A\r\n" gives one line, not two. In "x\r\r\ny" the first CR has
    // no LF after it and stays in the text. The last row passes explicit lengths because a plain
    // literal would stop at the NUL.
    const Case cases[] = {
        {"", {}},
        {"no separator at all", {"no separator at all"}},
        {"A\r\n\r\nB", {"A", "", "B"}},
        {"A\r\n", {"A"}},
        {"A\r", {"A\r"}},
        {"a\nb\rc", {"a\nb\rc"}},
        {"\r\n", {""}},
        {"x\r\r\ny", {"x\r", "y"}},
        {std::string("a\0b\r\nc", 6), {std::string("a\0b", 3), "c"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Split(c.Text), c.Lines) << "text: " << c.Text;
}

TEST(JoinLines, EachLineEndsInCrLf)
{
    const auto joined = JoinLines({"a", "bc", ""});
    EXPECT_EQ(std::string(joined.begin(), joined.end()), "a\r\nbc\r\n\r\n");
    EXPECT_TRUE(JoinLines({}).empty());
}

TEST(DecimalValue, FollowsTheDecimalRule)
{
    struct Case {
        const char* Text;
        std::int32_t Value;
    };
    // Reading stops at the first character that is no digit, and no digits give 0. Overflow wraps:
    // 4294967297 is 2^32 + 1, so it gives 1.
    const Case cases[] = {
        {"1", 1},          {"  42", 42},   {"\t-7x", -7},     {"+5", 5},        {"", 0},
        {"one", 0},        {"= 1", 0},     {"12abc", 12},     {"-", 0},         {"300", 300},
        {"-2147483648", INT32_MIN},        {"4294967297", 1}, {"2147483647", INT32_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(DecimalValue(c.Text), c.Value) << c.Text;
}

TEST(ReadIni, PrefixMatchingWithoutTrimming)
{
    const TLines text{"[Main] ; comment", "Updater=1", "ShowCaption=1", "Timer 1", " Timer=0", "n = 1",
                      "alpha=5",          "[Title]",   "ShowDate=0",    "[Other]"};
    struct Case {
        const char* Section;
        const char* Key;
        std::int32_t Default;
        std::int32_t Value;
    };
    // No line holds 9, so a default of 9 tells a missing key from one whose text is no number,
    // which gives 0. The value text begins one character after the key, whatever that character
    // is.
    const Case cases[] = {
        {"Main", "Updater", 9, 1},
        {"Main", "ShowDate", 9, 0},      // found in a later section: the search runs on
        {"Title", "Updater", 9, 9},      // before the header: not seen
        {"Main", "Timer", 9, 1},         // the blank is the skipped character
        {"Main", "n", 9, 0},             // value text starts at '='
        {"Main", "a", 9, 0},             // "alpha=5": value text "pha=5"
        {"Main", "Missing", 9, 9},
        {"Nowhere", "Updater", 9, 9},
        {"main", "Updater", 9, 9},       // case-sensitive
        {"Mai", "Updater", 9, 9},        // "[Mai]" is no prefix of "[Main]"
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadIniInt(text, c.Section, c.Key, c.Default), c.Value) << c.Section << "/" << c.Key;

    EXPECT_TRUE(ReadIniBool(text, "Main", "Updater", false));
    EXPECT_FALSE(ReadIniBool(text, "Main", "ShowDate", true));
    EXPECT_TRUE(ReadIniBool(text, "Main", "Missing", true));
    EXPECT_EQ(ReadIniString(text, "Main", "n", "d"), "= 1");
    EXPECT_EQ(ReadIniString(text, "Main", "Missing", "dflt"), "dflt");
    EXPECT_EQ(ReadIniInt({"[S]", " Timer=1"}, "S", "Timer", 9), 9);  // leading blank: not found
    // A line that is exactly the key has an empty value text.
    EXPECT_EQ(ReadIniString({"[S]", "key"}, "S", "key", "x"), "");
    EXPECT_EQ(ReadIniInt({"[S]", "key"}, "S", "key", 7), 0);
}

TEST(ReadIniSection, LinesUpToTheNextHeader)
{
    // Unlike the key lookup, this stops at the next line that begins with '['. Blank lines count
    // as content, and an absent section looks the same as an empty one.
    const TLines text{"[A]", "one", "", "  [not a header", "[B]", "two", "", ""};
    EXPECT_EQ(ReadIniSection(text, "A"), (TLines{"one", "", "  [not a header"}));
    EXPECT_EQ(ReadIniSection(text, "B"), (TLines{"two", "", ""}));
    EXPECT_TRUE(ReadIniSection(text, "C").empty());
    EXPECT_TRUE(ReadIniSection({"[A]", "[B]"}, "A").empty());
}

}  // namespace
}  // namespace yfs
