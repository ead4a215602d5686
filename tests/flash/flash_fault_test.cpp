// SPDX-License-Identifier: MIT
// Faults of a drive that really flashes, for every way of flashing: a failed, unanswered or
// reset write at several positions, a drive that leaves the bus, one that never finishes writing
// and one that stores a byte wrongly. Each ends with the failure text, or with success while the
// flash holds either the whole new firmware or the whole old one (which only the verification
// can tell); never with success over a half-written flash.

#include "flash/completion_poll.h"
#include "flash/flash_texts.h"
#include "flash/sim_flash_rig.h"

namespace yfs::test {
namespace {

enum class EFault { FailWrite, PendingUnitAttention, NeverCompletes, Vanish, BusyForever, LyingWrite };
// Positions among the download commands (the writes; the last one is the command that commits).
enum class EAt { FirstWrite, SecondWrite, WriteBeforeCommit, Commit, AfterCommit };
enum class EEnd { Success, WriteFailed, NoLongerAnswers };

// How a family treats a failure of the command that commits the download.
enum ECommitCheck {
    EveryWrite,        // ALI: every block's failure is "Flash failed !"
    RefusalOnly,       // the MTK family: only an ILLEGAL REQUEST counts; the wait follows otherwise
    LastBlockIgnored,  // CVT: the last block's failure is no error
};

ECommitCheck CommitCheckOf(const SFlashFamily& family)
{
    return family.Type == 0 ? LastBlockIgnored : family.Type == AtapiAli ? EveryWrite : RefusalOnly;
}

struct SOutcome {
    EEnd End;
    EFlashHolds Holds;
};

struct SFaultRow {
    const char* Name;
    EFault Fault;
    EAt At;
    sim::SSense Sense;             // of a failed write; what a CVT failure text shows
    std::uint32_t LyingAddress;    // of a lying write
    std::array<SOutcome, 3> Ends;  // by ECommitCheck
};

constexpr SOutcome FailedOld{EEnd::WriteFailed, EFlashHolds::Old};
constexpr SOutcome SilentOld{EEnd::Success, EFlashHolds::Old};  // only the verification can tell
constexpr SOutcome LostOld{EEnd::NoLongerAnswers, EFlashHolds::Old};
constexpr SOutcome LostNew{EEnd::NoLongerAnswers, EFlashHolds::New};
constexpr SOutcome Lied{EEnd::Success, EFlashHolds::Mixed};  // one byte off: only the verification can tell
// The reset reaches whichever command comes first: a write fails; the MTK query or the CVT ready
// wait, whose results nobody examines, take it instead.
constexpr SOutcome FirstCommandTakesIt{EEnd::Success, EFlashHolds::Old};  // a marker, resolved per family

constexpr sim::SSense Refused{0x05, 0x24, 0x00};
constexpr sim::SSense WriteError{0x03, 0x0C, 0x00};
constexpr sim::SSense PowerOnReset{0x06, 0x29, 0x00};
constexpr sim::SSense NoSense{0x00, 0x00, 0x00};

//                                                                 ALI        MTK family  CVT
const SFaultRow FaultRows[] = {
    {"first write refused", EFault::FailWrite, EAt::FirstWrite, Refused, 0, {FailedOld, FailedOld, FailedOld}},
    {"reset pending at the start", EFault::PendingUnitAttention, EAt::FirstWrite, PowerOnReset, 0,
     {FirstCommandTakesIt, FirstCommandTakesIt, FirstCommandTakesIt}},
    {"second write reset", EFault::FailWrite, EAt::SecondWrite, PowerOnReset, 0, {FailedOld, FailedOld, FailedOld}},
    {"write error before the commit", EFault::FailWrite, EAt::WriteBeforeCommit, WriteError, 0,
     {FailedOld, FailedOld, FailedOld}},
    {"commit refused", EFault::FailWrite, EAt::Commit, Refused, 0, {FailedOld, FailedOld, SilentOld}},
    {"commit reset", EFault::FailWrite, EAt::Commit, PowerOnReset, 0, {FailedOld, SilentOld, SilentOld}},
    {"first write never completes", EFault::NeverCompletes, EAt::FirstWrite, NoSense, 0,
     {FailedOld, FailedOld, FailedOld}},
    {"commit never completes", EFault::NeverCompletes, EAt::Commit, NoSense, 0, {FailedOld, SilentOld, SilentOld}},
    {"vanishes at the first write", EFault::Vanish, EAt::FirstWrite, NoSense, 0, {FailedOld, FailedOld, FailedOld}},
    {"vanishes at the commit", EFault::Vanish, EAt::Commit, NoSense, 0, {FailedOld, LostOld, LostOld}},
    {"vanishes while writing its flash", EFault::Vanish, EAt::AfterCommit, NoSense, 0, {LostNew, LostNew, LostNew}},
    {"busy for ever, switched off after ten minutes", EFault::BusyForever, EAt::Commit, NoSense, 0,
     {LostNew, LostNew, LostNew}},
    {"lying write at address 0", EFault::LyingWrite, EAt::Commit, NoSense, 0x00000, {Lied, Lied, Lied}},
    {"lying write at the start of bank 1", EFault::LyingWrite, EAt::Commit, NoSense, 0x10000, {Lied, Lied, Lied}},
    {"lying write at bank 1's last byte sent", EFault::LyingWrite, EAt::Commit, NoSense, 0x1FFFD, {Lied, Lied, Lied}},
};

constexpr std::uint64_t SwitchedOffAfterMs = 10 * 60 * 1000;  // twice the silence the waits accept

bool IsDownloadCommand(const std::array<std::uint8_t, 12>& cdb)
{
    return (cdb[0] == 0x5A && cdb[5] == 0xA0) || cdb[0] == 0x3B || cdb[0] == 0xFD || cdb[0] == 0xFA;
}

// Where the download commands stand among the commands of a faultless run.
struct SDownload {
    std::vector<std::size_t> Writes;  // indexes into the procedure's commands
    std::array<std::uint8_t, 12> Cdb{};
};

class FlashFaultTest : public ::testing::TestWithParam<SFlashFamily> {
protected:
    void SetUp() override
    {
        TFlashRig rig(GetParam(), GetParam().SimType);
        ASSERT_EQ(rig.Flash(), std::nullopt);
        ASSERT_EQ(FlashHolds(rig.Drive->Flash()->Bytes()), EFlashHolds::New);
        const auto sent = rig.Sent();
        for (std::size_t i = 0; i < sent.size(); ++i)
            if (IsDownloadCommand(sent[i].Cdb)) download_.Writes.push_back(i);
        ASSERT_GE(download_.Writes.size(), 3u);
        download_.Cdb = sent[download_.Writes.front()].Cdb;
    }

    // The position as the ordinal of a download command (from 1) or the index of a command.
    std::size_t Ordinal(EAt at) const
    {
        const std::size_t n = download_.Writes.size();
        switch (at) {
        case EAt::FirstWrite: return 1;
        case EAt::SecondWrite: return 2;
        case EAt::WriteBeforeCommit: return n - 1;
        case EAt::Commit: return n;
        case EAt::AfterCommit: return n + 1;
        }
        return 0;
    }
    std::size_t CommandIndex(EAt at) const
    {
        const std::size_t ordinal = Ordinal(at);
        return ordinal <= download_.Writes.size() ? download_.Writes[ordinal - 1] : download_.Writes.back() + 1;
    }

    void Seed(TFlashRig& rig, const SFaultRow& row) const
    {
        sim::TSimDrive& drive = *rig.Drive;
        switch (row.Fault) {
        case EFault::FailWrite:
        case EFault::NeverCompletes: {
            sim::SFault fault;
            fault.Opcode = download_.Cdb[0];
            if (fault.Opcode == 0x5A) fault.Function = 0xA0;
            fault.Nth = static_cast<int>(Ordinal(row.At));
            fault.Sense = row.Sense;
            fault.NeverCompletes = row.Fault == EFault::NeverCompletes;
            drive.Faults.push_back(fault);
            break;
        }
        case EFault::PendingUnitAttention:
            drive.UnitAttentionPending = true;
            drive.UnitAttention = row.Sense;
            break;
        case EFault::Vanish: drive.VanishAtCommand = drive.TotalCommands() + CommandIndex(row.At) + 1; break;
        case EFault::BusyForever:
            drive.BusyForever = true;
            rig.Sim.Clock.Schedule(SwitchedOffAfterMs, [&drive] { drive.Gone = true; });
            break;
        case EFault::LyingWrite: drive.LyingWriteAddress = row.LyingAddress; break;
        }
    }

    TFlashResult ExpectedResult(const SOutcome& outcome, const SFaultRow& row) const
    {
        switch (outcome.End) {
        case EEnd::Success: return std::nullopt;
        case EEnd::NoLongerAnswers: return DriveNoLongerAnswersText;
        case EEnd::WriteFailed:
            if (GetParam().Type == 0) return CvtFailureText(row.Sense.Key, row.Sense.Asc, row.Sense.Ascq);
            return FlashFailedText;
        }
        return std::nullopt;
    }

    SDownload download_;
};

TEST_P(FlashFaultTest, EachFaultEndsInTheFailureTextOrInAWholeFirmware)
{
    const SFlashFamily& family = GetParam();
    for (const SFaultRow& row : FaultRows) {
        SCOPED_TRACE(row.Name);
        SOutcome expected = row.Ends[CommitCheckOf(family)];
        if (row.Fault == EFault::PendingUnitAttention)
            expected = download_.Writes.front() == 0 ? FailedOld : SOutcome{EEnd::Success, EFlashHolds::New};
        TFlashRig rig(family, family.SimType);
        Seed(rig, row);

        const TFlashResult result = rig.Flash();

        EXPECT_EQ(result, ExpectedResult(expected, row));
        const std::vector<std::uint8_t>& flash = rig.Drive->Flash()->Bytes();
        const EFlashHolds holds = FlashHolds(flash);
        EXPECT_EQ(ToText(holds), ToText(expected.Holds));
        if (row.Fault == EFault::LyingWrite) {
            std::vector<std::size_t> wrong;
            for (std::size_t i = 0; i < flash.size(); ++i)
                if (!IsCalibration(i) && flash[i] != NewFirmware()[i]) wrong.push_back(i);
            EXPECT_EQ(wrong, std::vector<std::size_t>{row.LyingAddress});
        }
        if (row.Fault == EFault::BusyForever) {
            // Waited through the ten minutes, then gave up after five silent minutes.
            EXPECT_GE(rig.Sim.Clock.NowMs(), SwitchedOffAfterMs + NoAnswerLimitMs - PollProgressSleepMs);
            EXPECT_LE(rig.Sim.Clock.NowMs(), SwitchedOffAfterMs + NoAnswerLimitMs + PollProgressSleepMs);
        }
        // Success over anything but the whole new firmware is what the verification is for.
        if (!result) {
            rig.Drive->Faults.clear();
            EXPECT_EQ(rig.Verify(), holds == EFlashHolds::New);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, FlashFaultTest, ::testing::ValuesIn(FlashFamilies()),
                         [](const ::testing::TestParamInfo<SFlashFamily>& family) { return family.param.Name; });

}  // namespace
}  // namespace yfs::test
