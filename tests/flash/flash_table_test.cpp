#include <gtest/gtest.h>

#include "flash/flash_fixture.h"
#include "flash/flash_procedures.h"
#include "flash/flash_table.h"
#include "flash/flash_texts.h"
#include "flash/flash_window.h"

namespace yfs {
namespace {

using namespace yfs::test;

TEST(FlashTableTest, EveryFlashTypeMeetsItsProcedure)
{
    const std::pair<std::uint8_t, TAtapiFlashProcedure> cases[] = {
        {0, nullptr},        {1, AtapiFlashMtk},  {2, AtapiFlashAli},  {3, AtapiFlashMtk},   {4, AtapiFlashMtk3},
        {5, AtapiFlashMtk},  {6, AtapiFlashMtk5}, {7, AtapiFlashMtk6}, {8, nullptr},         {255, nullptr},
    };
    for (const auto& [type, procedure] : cases) EXPECT_EQ(FindAtapiFlashProcedure(type), procedure) << int{type};
    EXPECT_EQ(AtapiFlashTable().size(), 7u);
}

// Each family's pre-flight check refuses what its procedure refuses, with the same text, without
// a drive command; firmware it can carry passes. The procedure still refuses on its own.
class FlashPreflightTest : public FlashTest {};

TEST_F(FlashPreflightTest, EachFamilysCheckGivesItsProcedursRefusalWithoutACommand)
{
    struct SCase {
        std::uint8_t Type;
        std::size_t Length;
        std::uint32_t MaxBankSize;
        std::vector<std::uint32_t> BankSizes;
        std::optional<std::string> Refusal;
    };
    const SCase cases[] = {
        {1, 2 * 65536, 65536, {100, 65535}, "Bank 1 is longer than 65534 bytes!"},
        {3, 65636, 65536, {100, 100}, "Bank 1 reaches past the end of the firmware!"},
        {4, 257 * 65536, 65536, std::vector<std::uint32_t>(257, 100), TooManyBanksText},
        {5, 2 * 65536, 65536, {65534, 65534}, std::nullopt},
        {2, 16383, 0x20000, {}, NoBlockText},
        {2, 256 * 16384, 0x20000, {}, TooManyBlocksText},
        {2, 40000, 0x20000, {}, UnsentTailText},
        {2, 32768, 0x20000, {}, std::nullopt},
        {6, 131071, 0x20000, {}, FirmwareTooShortText},
        {6, 131072, 0x20000, {}, std::nullopt},
        {7, 256 * 65536 + 1, 0x20000, {}, TooManyBanksText},
        {7, 256 * 65536, 0x20000, {}, std::nullopt},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Type) + " " + c.Refusal.value_or("passes"));
        LoadImage(Pattern(c.Length));
        Firmware.CurrentFirmware.AtapiFlashType = c.Type;
        Firmware.CurrentFirmware.MaxBankSize = c.MaxBankSize;
        Firmware.CurrentFirmware.BankSizes = c.BankSizes;
        const TAtapiFlashCheck check = FindAtapiFlashCheck(c.Type);
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(check(Context), c.Refusal);
        EXPECT_TRUE(Drive.Sent.empty());
        if (c.Refusal) {
            EXPECT_EQ(FindAtapiFlashProcedure(c.Type)(Context, 0), c.Refusal);
            EXPECT_TRUE(Drive.Sent.empty());
        }
    }
    for (const std::uint8_t type : {0, 8, 255}) EXPECT_EQ(FindAtapiFlashCheck(type), nullptr);

    EXPECT_EQ(CheckCvtFirmware(0), NoBlockText);
    EXPECT_EQ(CheckCvtFirmware(256), TooManyBlocksText);
    EXPECT_EQ(CheckCvtFirmware(1), std::nullopt);
    EXPECT_EQ(CheckCvtFirmware(255), std::nullopt);
}

class FlashWindowTest : public FlashTest {};

TEST_F(FlashWindowTest, LogLinesAndTheBanner)
{
    ListBox1.AddItem("Flashing the drive...");
    const long pumps = App.Pumps;
    ShowWarningBanner(Context);
    EXPECT_EQ(App.Pumps - pumps, 1);
    const std::vector<std::string> lines = {"Flashing the drive...", "WARNING !!!", "Please wait for at least one minute!",
                                            "Flashing is processing..."};
    EXPECT_EQ(Log(), lines);
    EXPECT_EQ(ListBox1.ItemIndex(), 3);
    EXPECT_EQ(ListBox1.RepaintCount(), 3);

    DeleteFirstLogLine(Context);
    EXPECT_EQ(Log(), std::vector<std::string>(lines.begin() + 1, lines.end()));
    EXPECT_EQ(ListBox1.ItemIndex(), 2);
}

}  // namespace
}  // namespace yfs
