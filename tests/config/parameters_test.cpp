// SPDX-License-Identifier: MIT
#include "config/parameters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "config/default_parameters.h"
#include "config/settings_view.h"
#include "config/text_lines.h"

namespace yfs {
namespace {

// Loads settings from text in memory and compares the result with values written out by hand.
// FromText passes a string's bytes and length to the loader, and Members flattens the loaded
// struct into named ints, so that two loads can be checked against one table row by row. Other
// cases feed in odd values and arbitrary bytes, and the last one writes the default file to disk,
// reads it back and splits it into lines again. The tests share no state, so their order does not
// matter.
SParameter FromText(const std::string& text)
{
    return LoadParametersFromText(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Every member with its name, as an int, in the order of the struct.
std::vector<std::pair<std::string, int>> Members(const SParameter& p)
{
    const auto& m = p.Main;
    const auto& ad = p.ArgumentDefault;
    const auto& ae = p.ArgumentEnabled;
    const auto& o = p.OtherSettings;
    // Flags become 0 or 1, and signed values keep their sign, as ArgumentDefault.n does with -1.
    // The position counts as well as the name: the table test pairs entry i with its row i, so a
    // new member has to go at the same place in both lists.
    return {
        {"Main.Updater", m.Updater}, {"Main.ShowCaption", m.ShowCaption}, {"Main.ShowVersion", m.ShowVersion},
        {"Main.ShowDate", m.ShowDate},
        {"ArgumentDefault.s", ad.s}, {"ArgumentDefault.k", ad.k}, {"ArgumentDefault.u", ad.u},
        {"ArgumentDefault.i", ad.i}, {"ArgumentDefault.n", ad.n}, {"ArgumentDefault.a", ad.a},
        {"ArgumentDefault.y", ad.y},
        {"ArgumentDefault.Disable98AutoInsertNotification", ad.Disable98AutoInsertNotification},
        {"ArgumentDefault.d", ad.d}, {"ArgumentDefault.g", ad.g}, {"ArgumentDefault.r", ad.r},
        {"ArgumentEnabled.s", ae.s}, {"ArgumentEnabled.c", ae.c}, {"ArgumentEnabled.b", ae.b},
        {"ArgumentEnabled.h", ae.h}, {"ArgumentEnabled.v", ae.v}, {"ArgumentEnabled.e", ae.e},
        {"ArgumentEnabled.k", ae.k}, {"ArgumentEnabled.u", ae.u}, {"ArgumentEnabled.i", ae.i},
        {"ArgumentEnabled.n", ae.n}, {"ArgumentEnabled.a", ae.a}, {"ArgumentEnabled.p", ae.p},
        {"ArgumentEnabled.m", ae.m}, {"ArgumentEnabled.o", ae.o}, {"ArgumentEnabled.f", ae.f},
        {"ArgumentEnabled.t", ae.t}, {"ArgumentEnabled.y", ae.y},
        {"ArgumentEnabled.Disable98AutoInsertNotification", ae.Disable98AutoInsertNotification},
        {"ArgumentEnabled.d", ae.d}, {"ArgumentEnabled.g", ae.g}, {"ArgumentEnabled.r", ae.r},
        {"OtherSettings.CheckSum", o.CheckSum}, {"OtherSettings.HardwareID", o.HardwareID},
        {"OtherSettings.ModelName", o.ModelName}, {"OtherSettings.Version", o.Version},
        {"OtherSettings.AvailableModel", o.AvailableModel}, {"OtherSettings.FlashProcess", o.FlashProcess},
        {"OtherSettings.Verify", o.Verify}, {"OtherSettings.ImmediateAtapi", o.ImmediateAtapi},
        {"OtherSettings.WriteNewCode", o.WriteNewCode}, {"OtherSettings.ErasePadRandom", o.ErasePadRandom},
        {"OtherSettings.ErasePadChar", o.ErasePadChar}, {"OtherSettings.Timer", o.Timer},
    };
}

// Each member twice: with no text, from the built-in lines; from a packed text that only sets
// Updater, its code default where the two differ (a packed text never falls back to the built-in
// lines). Both columns written out here.
TEST(Parameters, EveryMemberFromTheBuiltInLinesAndFromAPackedTextThatLacksIt)
{
    struct SRow {
        const char* Name;
        int BuiltIn;
        int Packed;  // the code default; Updater comes from the text
    };
    // The rows whose columns differ show which source a value came from. ImmediateAtapi is 1 from
    // the built-in lines but 0 when a packed text lacks it, and CheckSum goes the other way, 0 and
    // then 1. Where both columns agree, a mix-up of the two sources would not show here.
    const SRow rows[] = {
        {"Main.Updater", 0, 1}, {"Main.ShowCaption", 1, 1}, {"Main.ShowVersion", 1, 1}, {"Main.ShowDate", 1, 1},
        {"ArgumentDefault.s", 0, 0}, {"ArgumentDefault.k", 0, 0}, {"ArgumentDefault.u", 0, 0},
        {"ArgumentDefault.i", 0, 0}, {"ArgumentDefault.n", -1, -1}, {"ArgumentDefault.a", 1, 1},
        {"ArgumentDefault.y", 0, 0},
        {"ArgumentDefault.Disable98AutoInsertNotification", 1, 0},
        {"ArgumentDefault.d", 0, 1}, {"ArgumentDefault.g", 0, 0}, {"ArgumentDefault.r", 0, 0},
        {"ArgumentEnabled.s", 1, 1}, {"ArgumentEnabled.c", 1, 1}, {"ArgumentEnabled.b", 1, 1},
        {"ArgumentEnabled.h", 1, 1}, {"ArgumentEnabled.v", 1, 1}, {"ArgumentEnabled.e", 1, 1},
        {"ArgumentEnabled.k", 1, 1}, {"ArgumentEnabled.u", 1, 1}, {"ArgumentEnabled.i", 1, 1},
        {"ArgumentEnabled.n", 1, 1}, {"ArgumentEnabled.a", 1, 1}, {"ArgumentEnabled.p", 1, 1},
        {"ArgumentEnabled.m", 1, 1}, {"ArgumentEnabled.o", 1, 1}, {"ArgumentEnabled.f", 1, 1},
        {"ArgumentEnabled.t", 1, 1}, {"ArgumentEnabled.y", 1, 1},
        {"ArgumentEnabled.Disable98AutoInsertNotification", 1, 1},
        {"ArgumentEnabled.d", 1, 1}, {"ArgumentEnabled.g", 1, 0}, {"ArgumentEnabled.r", 1, 1},
        {"OtherSettings.CheckSum", 0, 1}, {"OtherSettings.HardwareID", 0, 1},
        {"OtherSettings.ModelName", 0, 0}, {"OtherSettings.Version", 0, 0},
        {"OtherSettings.AvailableModel", 0, 0}, {"OtherSettings.FlashProcess", 1, 1},
        {"OtherSettings.Verify", 1, 1}, {"OtherSettings.ImmediateAtapi", 1, 0},
        {"OtherSettings.WriteNewCode", 1, 1}, {"OtherSettings.ErasePadRandom", 0, 0},
        {"OtherSettings.ErasePadChar", 0, 0}, {"OtherSettings.Timer", 1, 1},
    };
    // A null pointer with length 0 means that there is no text at all, and this is what selects
    // the built-in lines.
    const SParameter builtIn = LoadParametersFromText(nullptr, 0);
    // The text ends without CR LF, so Updater also shows that an unterminated last line is still
    // read.
    const SParameter packed = FromText("[Main]\r\nUpdater=1");
    const auto builtInMembers = Members(builtIn);
    const auto packedMembers = Members(packed);
    // Guards the indexing below, which would run past the vectors if there were fewer members than
    // rows. The packed list needs no check of its own, because Members returns the same number of
    // entries for any parameter set.
    ASSERT_EQ(builtInMembers.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const SRow& row = rows[i];
        SCOPED_TRACE(row.Name);
        // A mismatch ends the test here, since after a shift the later values would be compared
        // with the rows of other members.
        ASSERT_EQ(builtInMembers[i].first, row.Name);
        EXPECT_EQ(builtInMembers[i].second, row.BuiltIn);
        EXPECT_EQ(packedMembers[i].second, row.Packed);
    }

    // The texts and lists.
    EXPECT_EQ(builtIn.Main.ProgramName, "Yova Flash YFS3 Utility");
    EXPECT_EQ(packed.Main.ProgramName, "Yova Flash YFS3 Utility");
    ASSERT_EQ(builtIn.AvailableModelNames.size(), 2u);
    for (const auto& row : builtIn.AvailableModelNames) EXPECT_EQ(row.size(), 24u) << row;
    ASSERT_EQ(builtIn.Title.size(), 2u);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the line begins with this prefix.
    for (const auto& line : builtIn.Title) EXPECT_EQ(line.rfind("       -- Compatible with ", 0), 0u) << line;
    EXPECT_TRUE(packed.AvailableModelNames.empty());
    EXPECT_TRUE(packed.Title.empty());
    for (const SParameter* p : {&builtIn, &packed}) {
        EXPECT_TRUE(p->FlashHelp.empty());
        EXPECT_TRUE(p->UpdaterHelp.empty());
    }
    // Whatever member this table misses: the packed text is the code defaults but for Updater.
    SParameter expected{};
    expected.Main.Updater = true;
    EXPECT_EQ(FormatSettingsLines(packed), FormatSettingsLines(expected));
}

TEST(Parameters, ValuesFromText)
{
    const SParameter p = FromText(
        "[Main]\r\nShowDate=yes\r\nProgramName=My Tool \r\n"
        "[Argument default value]\r\nn=2\r\na=-3\r\n"
        "[Argument enabled]\r\nd=0\r\n"
        "[Other settings]\r\nErasePadChar=300\r\n"
        "[AvailableModelNames]\r\nYOVA    DVD-RW YD-1608  \r\n\r\n"
        "[Flash Help]\r\n-s silent\r\n[Updater Help]\r\n");
    EXPECT_FALSE(p.Main.ShowDate);  // a word reads as 0
    // The value runs to the end of its line, so the space before CR LF is kept.
    EXPECT_EQ(p.Main.ProgramName, "My Tool ");
    EXPECT_EQ(p.ArgumentDefault.n, 2);
    EXPECT_EQ(p.ArgumentDefault.a, -3);
    EXPECT_EQ(p.OtherSettings.ErasePadChar, 44);  // 300 modulo 256
    // [Argument default value] has no "d" line: the search runs on into [Argument enabled].
    EXPECT_FALSE(p.ArgumentDefault.d);
    // The list runs up to the next section header and keeps its lines as they stand: the trailing
    // spaces stay, and the blank line before [Flash Help] becomes a second, empty row.
    EXPECT_EQ(p.AvailableModelNames, (TLines{"YOVA    DVD-RW YD-1608  ", ""}));
    EXPECT_EQ(p.FlashHelp, TLines{"-s silent"});
    // A header with nothing after it and a section that is absent, as [Title] is here, both give
    // an empty list.
    EXPECT_TRUE(p.UpdaterHelp.empty());
    EXPECT_TRUE(p.Title.empty());
}

TEST(Parameters, AnyBytesLoadWithoutHarm)
{
    std::string binary(1 << 20, '\0');
    // 131 is odd and shares no factor with 256, so each run of 256 bytes holds every byte value
    // once, starting 7, 138, 13. Zero, CR, LF and the values above 127 therefore all occur, in the
    // middle of what would be lines.
    for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 131 + 7) % 256);
    const SParameter p = FromText(binary);
    EXPECT_EQ(p.Main.ProgramName, SParameter{}.Main.ProgramName);
    // These are CR bytes only, with no LF and no section header among them, so no title line can
    // come out.
    const SParameter crlfOnly = FromText(std::string(1 << 20, '\r'));
    EXPECT_TRUE(crlfOnly.Title.empty());
}

TEST(Parameters, DefaultFileIsTheBuiltInLinesByteForByte)
{
    const auto path = (std::filesystem::temp_directory_path() / "yfs-default-parameters.ini").string();
    WriteDefaultParameterFile(path);
    // The buffer takes its size from the file, because ReadFileBinary also succeeds on a short
    // read and would not report a wrong length itself.
    const std::uint64_t length = GetFileLength(path);
    std::string bytes(length, '\0');
    ASSERT_TRUE(ReadFileBinary(path, bytes.size(), reinterpret_cast<std::uint8_t*>(bytes.data())));
    // Removed before the comparisons, so that a mismatch there leaves no file in the temporary
    // folder.
    std::filesystem::remove(path);

    std::string expected;
    for (auto line : DefaultParameterLines) expected.append(line).append("\r\n");
    EXPECT_EQ(bytes, expected);
    TLines lines;
    SplitLines(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), lines);
    // The last line ends in CR LF too, yet that adds no empty 60th line. The header positions
    // below count from 0 and fit the loaded lists: [AvailableModelNames] at 53 leaves 54 and 55
    // for its two rows, and [Title] at 56 leaves 57 and 58 for its two lines.
    ASSERT_EQ(lines.size(), 59u);
    EXPECT_EQ(lines.front(), "[Main]");
    EXPECT_EQ(lines[6], "[Argument default value]");
    EXPECT_EQ(lines[18], "[Argument enabled]");
    EXPECT_EQ(lines[40], "[Other settings]");
    EXPECT_EQ(lines[53], "[AvailableModelNames]");
    EXPECT_EQ(lines[56], "[Title]");
}

}  // namespace
}  // namespace yfs
