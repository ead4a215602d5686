// SPDX-License-Identifier: MIT
// The flash table: which procedure and pre-flight check each ATAPI flash type has, the shared
// family list against it, and the procedures' log lines and banner.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "flash/flash_fixture.h"
#include "flash/flash_procedures.h"
#include "flash/flash_table.h"
#include "flash/flash_texts.h"
#include "flash/flash_window.h"
#include "flash/sim_flash_rig.h"
#include "sim/flash/sim_flash_protocol.h"
#include "support/flash_families.h"

namespace yfs {
namespace {

using namespace yfs::test;

// The flash table, without a copy of it: each ATAPI flash type 1 to 7 has one row, with a
// procedure and a pre-flight check; no other type has either.
TEST(FlashTableTest, TypesOneToSevenEachHaveOneRowWithAProcedureAndACheckAndNoOtherTypeHasOne)
{
    for (int number = 0; number <= 255; ++number) {
        const auto type = static_cast<std::uint8_t>(number);
        SCOPED_TRACE(number);
        const bool atapi = type >= AtapiMtk && type <= AtapiMtk6;
        const auto rows = std::count_if(AtapiFlashTable().begin(), AtapiFlashTable().end(),
                                        [type](const SAtapiFlashEntry& entry) { return entry.Type == type; });
        EXPECT_EQ(rows, atapi ? 1 : 0);
        EXPECT_EQ(FindAtapiFlashProcedure(type) != nullptr, atapi);
        EXPECT_EQ(FindAtapiFlashCheck(type) != nullptr, atapi);
    }
    for (const SAtapiFlashEntry& entry : AtapiFlashTable()) {
        EXPECT_EQ(FindAtapiFlashProcedure(entry.Type), entry.Procedure) << int{entry.Type};
        EXPECT_EQ(FindAtapiFlashCheck(entry.Type), entry.Check) << int{entry.Type};
    }
}

// Each type's procedure speaks the command set of its drives: a simulated drive of that type
// takes the new firmware into its flash, commits it once and starts it.
TEST(FlashTableTest, EachTypesProcedureFlashesASimulatedDriveOfThatType)
{
    for (std::uint8_t type = AtapiMtk; type <= AtapiMtk6; ++type) {
        const std::string simType = std::to_string(type);
        SCOPED_TRACE(AtapiFlashTypeName(type));
        const SFlashFamily family = FlashFamilyOfType(std::string(AtapiFlashTypeName(type)), simType, type);
        TFlashRig rig(family, simType);

        EXPECT_EQ(rig.Flash(), std::nullopt);
        EXPECT_EQ(ToText(FlashHolds(rig.Drive->Flash()->Bytes())), std::string("new"));
        EXPECT_EQ(rig.Drive->Flash()->CommitCount, 1);
        EXPECT_EQ(rig.RevisionAfterRestart(), NewRevision(family));
        EXPECT_EQ(rig.Drive->FirmwareStarts, 1);
    }
}

// The family list every test that runs all the ways of flashing takes (tests/support) against
// the table: each type of the table is in it once, and it holds nothing else but the CVT image;
// the simulated drive has a protocol for each of its families.
TEST(FlashTableTest, TheSharedFamilyListHoldsEveryTypeOfTheTableAndTheCvtImage)
{
    for (const SAtapiFlashEntry& entry : AtapiFlashTable()) {
        SCOPED_TRACE(int{entry.Type});
        const auto listed = std::count_if(Families().begin(), Families().end(),
                                          [&](const SFamily& family) { return family.Type == entry.Type; });
        EXPECT_EQ(listed, 1);
    }
    int cvt = 0;
    for (const SFamily& family : Families()) {
        SCOPED_TRACE(family.Name);
        if (IsCvt(family)) {
            ++cvt;
            EXPECT_EQ(family.SimType, "cvt");
        } else {
            EXPECT_NE(FindAtapiFlashProcedure(family.Type), nullptr);
            EXPECT_EQ(family.SimType, std::to_string(family.Type));
        }
        EXPECT_NE(sim::MakeFlashProtocol(family.SimType), nullptr);
    }
    EXPECT_EQ(cvt, 1);
    EXPECT_EQ(Families().size(), AtapiFlashTable().size() + 1);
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

// For every type and every firmware shape the checks above see: the check refuses exactly what
// the type's procedure refuses before its first command, with the same text, and lets through
// what the procedure starts to send. A check of another type's row fails this.
TEST_F(FlashPreflightTest, EveryTypesCheckRefusesWhatItsProcedureRefusesBeforeItsFirstCommand)
{
    struct SShape {
        std::size_t Length;
        std::uint32_t MaxBankSize;
        std::vector<std::uint32_t> BankSizes;
    };
    const SShape shapes[] = {
        {2 * 65536, 65536, {100, 65535}}, {65636, 65536, {100, 100}},     {257 * 65536, 65536, std::vector<std::uint32_t>(257, 100)},
        {2 * 65536, 65536, {65534, 65534}}, {16383, 0x20000, {}},         {256 * 16384, 0x20000, {}},
        {40000, 0x20000, {}},             {32768, 0x20000, {}},           {131071, 0x20000, {}},
        {131072, 0x20000, {}},            {256 * 65536 + 1, 0x20000, {}}, {256 * 65536, 0x20000, {}},
    };
    // The drive refuses every command but TEST UNIT READY: a procedure that starts ends soon after.
    Drive.Answer = [](const SSentCommand&) { return Check(0x05, 0x20, 0x00); };
    for (const SShape& shape : shapes) {
        LoadImage(Pattern(shape.Length));
        for (std::uint8_t type = AtapiMtk; type <= AtapiMtk6; ++type) {
            SCOPED_TRACE(std::to_string(type) + ": " + std::to_string(shape.Length) + " bytes, " +
                         std::to_string(shape.BankSizes.size()) + " bank sizes");
            const TAtapiFlashCheck check = FindAtapiFlashCheck(type);
            const TAtapiFlashProcedure procedure = FindAtapiFlashProcedure(type);
            ASSERT_NE(check, nullptr);
            ASSERT_NE(procedure, nullptr);
            Firmware.CurrentFirmware.AtapiFlashType = type;
            Firmware.CurrentFirmware.MaxBankSize = shape.MaxBankSize;
            Firmware.CurrentFirmware.BankSizes = shape.BankSizes;
            Drive.Sent.clear();
            const TFlashResult checked = check(Context);
            EXPECT_TRUE(Drive.Sent.empty());
            const TFlashResult flashed = procedure(Context, 0);
            if (Drive.Sent.empty()) {
                EXPECT_NE(flashed, std::nullopt);
                EXPECT_EQ(checked, flashed);
            } else {
                EXPECT_EQ(checked, std::nullopt) << "the procedure sent " << Drive.Sent.size() << " commands";
            }
        }
    }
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
