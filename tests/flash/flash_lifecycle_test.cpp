// SPDX-License-Identifier: MIT
// Every way of flashing, from the old firmware to the new one in a drive that really flashes: the
// drive of the family takes the new firmware and starts it; a drive whose family uses other
// write commands refuses it and the procedure says so.

#include "flash/sim_flash_rig.h"

#include <array>
#include <map>
#include <utility>
#include <vector>

namespace yfs::test {
namespace {

// The last command the drive refused (the MTK query's refusal goes unexamined before it).
sim::STraceRecord LastRefused(const TFlashRig& rig)
{
    const auto sent = rig.Sent();
    for (auto record = sent.rbegin(); record != sent.rend(); ++record)
        if (!record->Good && record->Sense.Key == 0x05) return *record;
    ADD_FAILURE() << "the drive refused nothing";
    return {};
}

TEST(FlashLifecycleTest, EveryFamilyFlashesItsOwnDriveFromTheOldFirmwareToTheNew)
{
    const auto families = FlashFamilies();
    ASSERT_EQ(families.size(), AtapiFlashTable().size() + 1);
    for (const SFlashFamily& family : families) {
        SCOPED_TRACE(family.Name);
        TFlashRig rig(family, family.SimType);
        ASSERT_EQ(ReadDriveRevision(0), OldRevision(family));

        const TFlashResult result = rig.Flash();

        EXPECT_EQ(result, std::nullopt);
        EXPECT_EQ(FlashHolds(rig.Drive->Flash()->Bytes()), EFlashHolds::New);
        EXPECT_EQ(rig.Drive->Flash()->CommitCount, 1);
        // The revision the drive reports is the one the updater reads from the firmware.
        EXPECT_EQ(rig.RevisionAfterRestart(), NewRevision(family));
        EXPECT_EQ(GetFirmwareVersion(NewFirmware(), family.Type), NewRevision(family));
        EXPECT_EQ(rig.Drive->FirmwareStarts, 1);
        EXPECT_TRUE(rig.Verify());
    }
}

// Each stage names the banks it comes to, in order, for a front end that shows "bank 2/2": the
// image's two banks as each family writes them (MTK5 sends bank 1 first: its first place), and as
// the verification reads them back and compares them.
TEST(FlashLifecycleTest, EveryFamilyNamesTheBanksEachStageComesTo)
{
    using TBanks = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    const TBanks both = {{0, 2}, {1, 2}};
    for (const SFlashFamily& family : FlashFamilies()) {
        SCOPED_TRACE(family.Name);
        TFlashRig rig(family, family.SimType);
        rig.Drive->CapabilityItems = std::array<bool, 13>{};  // no checksum page: the flash is read back
        std::map<EFlashPhase, TBanks> banks;
        EFlashPhase stage = EFlashPhase::Writing;
        rig.Context.PhaseChanged = [&stage](EFlashPhase phase) { stage = phase; };
        rig.Context.BankChanged = [&](std::uint32_t place, std::uint32_t count) {
            TBanks& seen = banks[stage];
            if (seen.empty() || seen.back() != std::pair(place, count)) seen.emplace_back(place, count);
        };
        ASSERT_EQ(rig.Flash(), std::nullopt);
        rig.Sim.Clock.Advance(rig.Drive->BusyMs);
        ASSERT_TRUE(rig.Verify());
        EXPECT_EQ(banks[EFlashPhase::Writing], both);
        EXPECT_EQ(banks.count(EFlashPhase::Waiting), 0u) << "waiting is for the whole flash";
        EXPECT_EQ(banks[EFlashPhase::ReadingBack], both);
        EXPECT_EQ(banks[EFlashPhase::Comparing], both);
    }
}

TEST(FlashLifecycleTest, ADriveOfAFamilyWithOtherWriteCommandsRefusesTheFirmware)
{
    // An ALI drive for the MTK family, an MTK drive for ALI and CVT; the refused first write
    // command and what the procedure says about it.
    for (const SFlashFamily& family : FlashFamilies()) {
        SCOPED_TRACE(family.Name);
        const bool mtkFamily = family.Type != AtapiAli && family.Type != 0;
        TFlashRig rig(family, mtkFamily ? "2" : "1");

        const TFlashResult result = rig.Flash();

        EXPECT_EQ(result, family.Type == 0 ? "Firmware update failure (05:20:00)" : "Flash failed !");
        const sim::STraceRecord refused = LastRefused(rig);
        const std::uint8_t expectedOpcode = family.Type == 0          ? 0xFA
                                            : family.Type == AtapiAli  ? 0xFD
                                            : family.Type == AtapiMtk5 ? 0x3B
                                                                       : 0x5A;
        EXPECT_EQ(refused.Cdb[0], expectedOpcode);
        EXPECT_EQ(refused.Direction, sim::EDataDirection::Out);
        EXPECT_EQ(rig.Sent().back().Cdb, refused.Cdb);  // nothing after the refusal
        EXPECT_EQ(FlashHolds(rig.Drive->Flash()->Bytes()), EFlashHolds::Old);
        EXPECT_EQ(rig.Drive->Flash()->CommitCount, 0);
        EXPECT_EQ(rig.RevisionAfterRestart(), "1.00");  // an ALI or MTK drive: the first template
    }
}

TEST(FlashLifecycleTest, MtkFirmwareInAnMtk3DriveFailsAtTheRefusedCommit)
{
    for (const SFlashFamily& family : FlashFamilies()) {
        if (FindAtapiFlashProcedure(family.Type) != AtapiFlashMtk) continue;
        SCOPED_TRACE(family.Name);
        TFlashRig rig(family, std::to_string(AtapiMtk3));

        EXPECT_EQ(rig.Flash(), "Flash failed !");

        // Both banks were taken; the commit with function 04h was not.
        const auto sent = rig.Sent();
        ASSERT_FALSE(sent.empty());
        const sim::STraceRecord& commit = sent.back();
        EXPECT_EQ(commit.Cdb, (std::array<std::uint8_t, 12>{0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, 0x04, 0xE2, 0x00, 0x80,
                                                              static_cast<std::uint8_t>(CheckSum16(NewFirmware()) >> 8),
                                                              static_cast<std::uint8_t>(CheckSum16(NewFirmware()))}));
        EXPECT_FALSE(commit.Good);
        EXPECT_EQ(commit.Sense.Key, 0x05);
        int writesTaken = 0;
        for (const auto& record : sent)
            if (record.Cdb[5] == 0xA0 && record.Cdb[6] == 0x05 && record.Good) ++writesTaken;
        EXPECT_EQ(writesTaken, 2);
        EXPECT_EQ(FlashHolds(rig.Drive->Flash()->Bytes()), EFlashHolds::Old);
        EXPECT_EQ(rig.RevisionAfterRestart(), "1.00");
    }
}

}  // namespace
}  // namespace yfs::test
