// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "drive/drive_wait.h"
#include "flash/completion_poll.h"
#include "flash/flash_fixture.h"
#include "flash/flash_texts.h"

namespace yfs {
namespace {

using namespace yfs::test;

// Runs CompletionPoll against scripted drive answers for the three poll variants. The poll repeats
// TEST UNIT READY until the drive is ready or reports no medium, and gives up only after a long
// stretch without any answer. The variants differ in which reports move the progress bar, when
// they pause and whether they pump messages. Answers are taken from Drive.ReadyAnswers in order,
// and once the queue is empty the drive reports ready unless Vanished is set.
class CompletionPollTest : public FlashTest {};

TEST_F(CompletionPollTest, ProgressWordsPausesAndTheEnd)
{
    struct SCase {
        const char* Name;
        SCompletionPoll Poll;
        std::vector<SDriveAnswer> Answers;  // then ready
        std::vector<int> Positions;         // the bar at each ready test
        std::uint64_t ElapsedMs;
        std::size_t Tests;
        bool Pumps;  // once after every test
    };
    // Check takes sense key, code, qualifier and progress word. The bar shows the word plus one:
    // 7FFFh gives 32768, and FFFFh gives 65536, a full bar. MTK3 and MTK6 pause 500 ms only after
    // a report they take progress from and test again at once after others, while MTK5 pauses
    // after each report that does not end its poll. In the last case E2h and 82h both have 2 in
    // their low four bits, so both count as NOT READY.
    const SCase cases[] = {
        {"MTK3 shows 04h/08h", Mtk3Poll, {Check(0x02, 0x04, 0x08, 0x7FFF)}, {100, 32768}, 500, 2, true},
        {"MTK6 shows 04h/08h", Mtk6Poll, {Check(0x02, 0x04, 0x08, 0x7FFF)}, {100, 32768}, 500, 2, true},
        {"MTK3 ignores 04h/01h without a pause", Mtk3Poll, {Check(0x02, 0x04, 0x01, 0x1234)}, {100, 100}, 0, 2, true},
        {"MTK6 shows 04h/01h", Mtk6Poll, {Check(0x02, 0x04, 0x01, 0x1234)}, {100, 0x1235}, 500, 2, true},
        {"MTK5 shows nothing and pauses", Mtk5Poll, {Check(0x02, 0x04, 0x08, 0x7FFF), Check(0x06, 0x29, 0x00)},
         {100, 100, 100}, 1000, 3, false},
        {"the last progress word fills the bar", Mtk6Poll, {Check(0x02, 0x04, 0x08, 0xFFFF)}, {100, 65536}, 500, 2, true},
        {"MTK3 skips other reports", Mtk3Poll, {Check(0x06, 0x29, 0x00), Check(0x02, 0x04, 0x08, 0x0001)}, {100, 100, 2},
         500, 3, true},
        {"no medium ends the poll", Mtk6Poll, {Check(0x02, 0x3A, 0x00), Check(0x02, 0x04, 0x08, 0x7FFF)}, {100}, 0, 1, true},
        {"no medium ends MTK5's poll", Mtk5Poll, {Check(0x02, 0x04, 0x00), Check(0x02, 0x3A, 0x01)}, {100, 100}, 500, 2, false},
        {"ready at once", Mtk3Poll, {}, {100}, 0, 1, true},
        // Only NOT READY counts: the same codes under another sense key neither end the wait
        // nor move the bar.
        {"MTK6 waits on past 3Ah under another key", Mtk6Poll, {Check(0x06, 0x3A, 0x00)}, {100, 100}, 0, 2, true},
        {"MTK5 waits on past 3Ah under another key", Mtk5Poll, {Check(0x03, 0x3A, 0x00)}, {100, 100}, 500, 2, false},
        {"MTK3 takes no progress word under another key", Mtk3Poll, {Check(0x06, 0x04, 0x08, 0x7FFF)}, {100, 100}, 0,
         2, true},
        {"MTK6 takes no progress word under another key", Mtk6Poll, {Check(0x03, 0x04, 0x01, 0x7FFF)}, {100, 100}, 0,
         2, true},
        {"the key is the low four bits of byte 2", Mtk6Poll, {Check(0xE2, 0x04, 0x01, 0x1234), Check(0x82, 0x3A, 0x00)},
         {100, 0x1235}, 500, 2, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Drive.Sent.clear();
        Drive.ReadyAnswers.assign(c.Answers.begin(), c.Answers.end());
        // 100 marks a bar the poll has not touched; none of the progress words used here leads to
        // it.
        ProgressBar1.SetPosition(100);
        const auto start = Clock.NowMs();
        // The pump count runs on from case to case, so only the difference belongs to this one.
        const long pumps = App.Pumps;

        EXPECT_EQ(CompletionPoll(Context, 0, c.Poll), std::nullopt);

        std::vector<int> positions;
        // Each position was recorded when the command was sent, so a progress word shows up in the
        // test after the one that returned it.
        for (const SSentCommand& s : Drive.Sent) {
            EXPECT_EQ(s.Cdb, TestUnitReady);
            positions.push_back(s.Position);
        }
        EXPECT_EQ(positions, c.Positions);
        EXPECT_EQ(Clock.NowMs() - start, c.ElapsedMs);
        EXPECT_EQ(Drive.Sent.size(), c.Tests);
        EXPECT_EQ(App.Pumps - pumps, c.Pumps ? static_cast<long>(c.Tests) : 0L);
    }
}

TEST_F(CompletionPollTest, OnlyFiveMinutesWithoutAnyAnswerEndTheWait)
{
    for (const SCompletionPoll& poll : {Mtk3Poll, Mtk5Poll, Mtk6Poll}) {
        // Four silent minutes, one answer, four silent minutes again, then ready: waited out.
        Drive.Sent.clear();
        // 480 unanswered tests at 500 ms make 240 seconds. Two such stretches exceed five minutes
        // together, so the poll succeeds only if the single answer between them restarts the
        // limit.
        Drive.ReadyAnswers.assign(480, NoAnswer());
        Drive.ReadyAnswers.push_back(Check(0x02, 0x04, 0x00));
        for (int i = 0; i < 480; ++i) Drive.ReadyAnswers.push_back(NoAnswer());
        EXPECT_EQ(CompletionPoll(Context, 0, poll), std::nullopt);
        // An empty queue shows that the poll went through all the answers and did not stop early.
        EXPECT_TRUE(Drive.ReadyAnswers.empty());

        // A drive that has gone for good.
        Drive.ReadyAnswers.clear();
        Drive.Vanished = true;
        const auto start = Clock.NowMs();
        EXPECT_EQ(CompletionPoll(Context, 0, poll), DriveNoLongerAnswersText);
        EXPECT_EQ(Clock.NowMs() - start, NoAnswerLimitMs);
        // The next variant starts with scripted answers again, which a vanished drive would not
        // give.
        Drive.Vanished = false;
    }
}

// A drive that stays busy is waited for without a limit; once its progress word has not moved for
// five minutes the log says so, and again every five minutes. A word that moves says nothing.
TEST_F(CompletionPollTest, AProgressWordThatStaysPutIsSaidEveryFiveMinutes)
{
    struct SCase {
        const char* Name;
        SCompletionPoll Poll;
        std::uint8_t Ascq;
        int Reports;      // 500 ms apart
        int MovesEvery;   // 0: the word never moves
        std::vector<std::string> Notices;
    };
    // 1320 reports at 500 ms last 11 minutes, enough for notices at 5 and 10. With 600 reports the
    // last comes at 599 * 500 ms = 299.5 seconds, half a second before the first notice is due.
    // MTK5 does not show the word on the bar but still watches whether it moves.
    const SCase cases[] = {
        {"MTK6, stuck for 11 minutes", Mtk6Poll, 0x08, 1320, 0, {StillBusyText(5), StillBusyText(10)}},
        {"MTK5, stuck for 6 minutes", Mtk5Poll, 0x08, 720, 0, {StillBusyText(5)}},
        {"MTK3, stuck just short of 5 minutes", Mtk3Poll, 0x08, 600, 0, {}},
        {"MTK6, moving every 4 minutes for 11", Mtk6Poll, 0x08, 1320, 480, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ListBox1.ClearItems();
        Drive.ReadyAnswers.clear();
        std::uint16_t word = 0x1234;
        for (int i = 0; i < c.Reports; ++i) {
            // With MovesEvery at 480 the word changes at reports 0, 480 and 960, so it never stays
            // put for longer than four minutes.
            if (c.MovesEvery != 0 && i % c.MovesEvery == 0) ++word;
            Drive.ReadyAnswers.push_back(Check(0x02, 0x04, c.Ascq, word));
        }
        const auto start = Clock.NowMs();
        EXPECT_EQ(CompletionPoll(Context, 0, c.Poll), std::nullopt);
        // Logging a notice must not add a pause: the time is that of the reports alone, and the
        // final ready answer costs nothing.
        EXPECT_EQ(Clock.NowMs() - start, c.Reports * 500u);
        EXPECT_TRUE(Drive.ReadyAnswers.empty());
        EXPECT_EQ(Log(), c.Notices);
    }
    EXPECT_EQ(StillBusyText(5), "The drive has been busy for 5 minutes without progress. It may still be writing: keep "
                                "the computer and the drive switched on and wait. If it is still busy after an hour, "
                                "note the drive and firmware and contact the drive's maker.");
}

}  // namespace
}  // namespace yfs
