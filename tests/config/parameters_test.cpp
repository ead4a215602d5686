#include "config/parameters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/default_parameters.h"
#include "config/settings_view.h"
#include "config/text_lines.h"

namespace yfs {
namespace {

SParameter FromText(const std::string& text)
{
    return LoadParametersFromText(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

TEST(Parameters, BuiltInLines)
{
    const SParameter p = LoadParametersFromText(nullptr, 0);
    EXPECT_FALSE(p.Main.Updater);
    EXPECT_TRUE(p.Main.ShowCaption);
    EXPECT_EQ(p.Main.ProgramName, "Yova Flash YFS3 Utility");
    EXPECT_FALSE(p.OtherSettings.CheckSum);
    EXPECT_FALSE(p.OtherSettings.HardwareID);
    EXPECT_FALSE(p.OtherSettings.ModelName);
    EXPECT_FALSE(p.OtherSettings.AvailableModel);
    EXPECT_TRUE(p.OtherSettings.ImmediateAtapi);
    EXPECT_TRUE(p.ArgumentDefault.Disable98AutoInsertNotification);
    EXPECT_FALSE(p.ArgumentDefault.d);
    EXPECT_EQ(p.ArgumentDefault.n, -1);
    EXPECT_EQ(p.ArgumentDefault.a, 1);
    EXPECT_TRUE(p.ArgumentEnabled.g);
    ASSERT_EQ(p.AvailableModelNames.size(), 2u);
    for (const auto& row : p.AvailableModelNames) EXPECT_EQ(row.size(), 24u) << row;
    ASSERT_EQ(p.Title.size(), 2u);
    for (const auto& line : p.Title) EXPECT_EQ(line.rfind("       -- Compatible with ", 0), 0u) << line;
    EXPECT_TRUE(p.FlashHelp.empty());
    EXPECT_TRUE(p.UpdaterHelp.empty());
}

TEST(Parameters, PackedTextTakesCodeDefaultsNotBuiltIns)
{
    const SParameter p = FromText("[Main]\r\nUpdater=1");
    const SParameter codeDefaults{};
    EXPECT_TRUE(p.Main.Updater);
    EXPECT_TRUE(p.OtherSettings.CheckSum);
    EXPECT_TRUE(p.OtherSettings.HardwareID);
    EXPECT_FALSE(p.ArgumentDefault.Disable98AutoInsertNotification);
    EXPECT_FALSE(p.ArgumentEnabled.g);
    // Every other member is at its code default.
    SParameter expected = codeDefaults;
    expected.Main.Updater = true;
    EXPECT_EQ(FormatSettingsLines(p), FormatSettingsLines(expected));
}

// Each member of a packed text that lacks its key takes the code default, written out here.
TEST(Parameters, CodeDefaultOfEveryMember)
{
    const SParameter p = FromText("[Main]\r\nUpdater=1");
    struct Member {
        const char* Name;
        int Value;
        int CodeDefault;
    };
    const auto& m = p.Main;
    const auto& ad = p.ArgumentDefault;
    const auto& ae = p.ArgumentEnabled;
    const auto& o = p.OtherSettings;
    const Member members[] = {
        {"Main.Updater (from the text)", m.Updater, 1}, {"Main.ShowCaption", m.ShowCaption, 1},
        {"Main.ShowVersion", m.ShowVersion, 1}, {"Main.ShowDate", m.ShowDate, 1},
        {"ArgumentDefault.s", ad.s, 0}, {"ArgumentDefault.k", ad.k, 0}, {"ArgumentDefault.u", ad.u, 0},
        {"ArgumentDefault.i", ad.i, 0}, {"ArgumentDefault.n", ad.n, -1}, {"ArgumentDefault.a", ad.a, 1},
        {"ArgumentDefault.y", ad.y, 0},
        {"ArgumentDefault.Disable98AutoInsertNotification", ad.Disable98AutoInsertNotification, 0},
        {"ArgumentDefault.d", ad.d, 1}, {"ArgumentDefault.g", ad.g, 0}, {"ArgumentDefault.r", ad.r, 0},
        {"ArgumentEnabled.s", ae.s, 1}, {"ArgumentEnabled.c", ae.c, 1}, {"ArgumentEnabled.b", ae.b, 1},
        {"ArgumentEnabled.h", ae.h, 1}, {"ArgumentEnabled.v", ae.v, 1}, {"ArgumentEnabled.e", ae.e, 1},
        {"ArgumentEnabled.k", ae.k, 1}, {"ArgumentEnabled.u", ae.u, 1}, {"ArgumentEnabled.i", ae.i, 1},
        {"ArgumentEnabled.n", ae.n, 1}, {"ArgumentEnabled.a", ae.a, 1}, {"ArgumentEnabled.p", ae.p, 1},
        {"ArgumentEnabled.m", ae.m, 1}, {"ArgumentEnabled.o", ae.o, 1}, {"ArgumentEnabled.f", ae.f, 1},
        {"ArgumentEnabled.t", ae.t, 1}, {"ArgumentEnabled.y", ae.y, 1},
        {"ArgumentEnabled.Disable98AutoInsertNotification", ae.Disable98AutoInsertNotification, 1},
        {"ArgumentEnabled.d", ae.d, 1}, {"ArgumentEnabled.g", ae.g, 0}, {"ArgumentEnabled.r", ae.r, 1},
        {"OtherSettings.CheckSum", o.CheckSum, 1}, {"OtherSettings.HardwareID", o.HardwareID, 1},
        {"OtherSettings.ModelName", o.ModelName, 0}, {"OtherSettings.Version", o.Version, 0},
        {"OtherSettings.AvailableModel", o.AvailableModel, 0}, {"OtherSettings.FlashProcess", o.FlashProcess, 1},
        {"OtherSettings.Verify", o.Verify, 1}, {"OtherSettings.ImmediateAtapi", o.ImmediateAtapi, 0},
        {"OtherSettings.WriteNewCode", o.WriteNewCode, 1}, {"OtherSettings.ErasePadRandom", o.ErasePadRandom, 0},
        {"OtherSettings.ErasePadChar", o.ErasePadChar, 0}, {"OtherSettings.Timer", o.Timer, 1},
    };
    for (const Member& member : members) EXPECT_EQ(member.Value, member.CodeDefault) << member.Name;
    EXPECT_EQ(m.ProgramName, "Yova Flash YFS3 Utility");
    EXPECT_TRUE(p.AvailableModelNames.empty());
    EXPECT_TRUE(p.Title.empty());
    EXPECT_TRUE(p.FlashHelp.empty());
    EXPECT_TRUE(p.UpdaterHelp.empty());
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
    EXPECT_EQ(p.Main.ProgramName, "My Tool ");
    EXPECT_EQ(p.ArgumentDefault.n, 2);
    EXPECT_EQ(p.ArgumentDefault.a, -3);
    EXPECT_EQ(p.OtherSettings.ErasePadChar, 44);  // 300 modulo 256
    // [Argument default value] has no "d" line: the search runs on into [Argument enabled].
    EXPECT_FALSE(p.ArgumentDefault.d);
    EXPECT_EQ(p.AvailableModelNames, (TLines{"YOVA    DVD-RW YD-1608  ", ""}));
    EXPECT_EQ(p.FlashHelp, TLines{"-s silent"});
    EXPECT_TRUE(p.UpdaterHelp.empty());
    EXPECT_TRUE(p.Title.empty());
}

TEST(Parameters, AnyBytesLoadWithoutHarm)
{
    std::string binary(1 << 20, '\0');
    for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 131 + 7) % 256);
    const SParameter p = FromText(binary);
    EXPECT_EQ(p.Main.ProgramName, SParameter{}.Main.ProgramName);
    const SParameter crlfOnly = FromText(std::string(1 << 20, '\r'));
    EXPECT_TRUE(crlfOnly.Title.empty());
}

TEST(Parameters, DefaultFileIsTheBuiltInLinesByteForByte)
{
    const auto path = (std::filesystem::temp_directory_path() / "yfs-default-parameters.ini").string();
    WriteDefaultParameterFile(path);
    const std::uint64_t length = GetFileLength(path);
    std::string bytes(length, '\0');
    ASSERT_TRUE(ReadFileBinary(path, bytes.size(), reinterpret_cast<std::uint8_t*>(bytes.data())));
    std::filesystem::remove(path);

    std::string expected;
    for (auto line : DefaultParameterLines) expected.append(line).append("\r\n");
    EXPECT_EQ(bytes, expected);
    TLines lines;
    SplitLines(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), lines);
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
