// SPDX-License-Identifier: MIT
// Questions typed on the terminal, the Ctrl-C hook, and the JSON summary of a run.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "main/console/console_prompt.h"
#include "main/console/console_summary.h"
#include "platform/terminal.h"
#include "ui/application.h"

namespace yfs::console {
namespace {

// Runs the terminal questions on a pipe and a memory stream in place of a terminal: the typed text
// is written and the write end closed before the question is asked, and what is left in the pipe
// afterwards shows how much input was taken. The matching of a typed word to a box's buttons is
// checked on its own. The remaining tests raise a real SIGINT under an installed hook and compare
// the summary of a failed run and of a nearly empty one with their exact JSON.
TEST(ButtonNamed, TheButtonsOfTheBoxInAnyCase)
{
    const unsigned okCancel = ui::MB_OKCANCEL | ui::MB_ICONWARNING;
    const unsigned yesNo = ui::MB_YESNO | ui::MB_ICONWARNING;
    EXPECT_EQ(ButtonNamed("ok", okCancel), ui::IDOK);
    EXPECT_EQ(ButtonNamed(" OK \r", okCancel), ui::IDOK);
    EXPECT_EQ(ButtonNamed("o", okCancel), ui::IDOK);
    EXPECT_EQ(ButtonNamed("Cancel", okCancel), ui::IDCANCEL);
    EXPECT_EQ(ButtonNamed("c", okCancel), ui::IDCANCEL);
    EXPECT_EQ(ButtonNamed("yes", okCancel), std::nullopt) << "not a button of this box";
    EXPECT_EQ(ButtonNamed("YES", yesNo), ui::IDYES);
    EXPECT_EQ(ButtonNamed("n", yesNo), ui::IDNO);
    EXPECT_EQ(ButtonNamed("ok", yesNo), std::nullopt);
    EXPECT_EQ(ButtonNamed("", yesNo), std::nullopt);
    EXPECT_EQ(ButtonNamed("yess", yesNo), std::nullopt);
}

// A question asked with `typed` waiting on its input.
SPromptResult Ask(const ui::SShownBox& box, const std::string& typed, std::string& shown)
{
    int fds[2];
    // ASSERT macros return without a value, so they cannot be used in this function, which returns
    // a result; a failure here is recorded and the function goes on.
    EXPECT_EQ(::pipe(fds), 0);
    // Nobody reads yet, so the text must fit the pipe's buffer or this write would block for good.
    // Closing the write end next lets the reader meet the end of the input instead of waiting.
    EXPECT_EQ(::write(fds[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    ::close(fds[1]);
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    const SPromptResult result = AskOnTerminal(box, fds[0], out, false);
    // The stream has to be closed first: open_memstream guarantees buffer and size only after a
    // flush or close. The buffer then belongs to the caller, who frees it.
    std::fclose(out);
    shown.assign(buffer, size);
    std::free(buffer);
    // Nothing after the answer's line was taken.
    char rest[64];
    // With the write end closed, an empty pipe returns 0 at once. A prompt that read ahead, as
    // buffered stdio does, would have swallowed the following lines, and they would be missing
    // here.
    const ssize_t left = ::read(fds[0], rest, sizeof rest);
    shown += "|rest=" + std::string(rest, left > 0 ? static_cast<std::size_t>(left) : 0);
    ::close(fds[0]);
    return result;
}

TEST(AskOnTerminal, AsksAgainUntilAButtonIsNamedAndTakesOnlyItsLine)
{
    // The box takes its text before its caption, while the terminal shows the caption first:
    // "Check: Please remove ...".
    const ui::SShownBox disc{"Please remove your disc from the tray and click OK to continue !", "Check",
                             ui::MB_OKCANCEL | ui::MB_ICONWARNING, false};
    std::string shown;
    // "sure" names no button and brings the hint and a second prompt, "ok" answers, and "next"
    // stays in the pipe for whoever reads after.
    SPromptResult r = Ask(disc, "sure\nok\nnext\n", shown);
    EXPECT_EQ(r.End, EPromptEnd::Answered);
    EXPECT_EQ(r.Answer, ui::IDOK);
    // The typed words are absent because a pipe does not echo; hence the hint directly follows the
    // first prompt.
    EXPECT_EQ(shown, "\nCheck: Please remove your disc from the tray and click OK to continue !\n"
                     "[ok/cancel] Type ok or cancel.\n[ok/cancel] |rest=next\n");

    const ui::SShownBox restart{"After flashing, the system must be restarted.\nClick Yes to reboot your system.",
                                "Check", ui::MB_YESNO | ui::MB_ICONWARNING, false};
    r = Ask(restart, "no\n", shown);
    EXPECT_EQ(r.Answer, ui::IDNO);
    EXPECT_EQ(shown, "\nCheck: After flashing, the system must be restarted.\nClick Yes to reboot your system.\n"
                     "[yes/no] |rest=");

    // The input ends before an answer: no button is taken for one.
    r = Ask(restart, "maybe", shown);
    // Answer is not looked at here: End has to be checked before it.
    EXPECT_EQ(r.End, EPromptEnd::EndOfInput);
}

// The flash is confirmed by "y" or "yes" alone; anything else, an empty line too, is no.
TEST(AskToConfirm, OnlyYesConfirmsAndOnlyItsLineIsTaken)
{
    struct SCase {
        const char* Typed;
        EPromptEnd End;
        int Answer;
        const char* Rest;
    };
    // The whole line is judged, and only once: "ok" and "yes please" are answered no without a
    // second question. A bare Enter is no as well and leaves the later "y" unread. A "y" without
    // its line end does not confirm, as the input ended before the line did.
    const SCase cases[] = {
        {"y\nnext\n", EPromptEnd::Answered, ui::IDYES, "next\n"}, {" YES \n", EPromptEnd::Answered, ui::IDYES, ""},
        {"\ny\n", EPromptEnd::Answered, ui::IDNO, "y\n"},          {"ok\n", EPromptEnd::Answered, ui::IDNO, ""},
        {"yes please\n", EPromptEnd::Answered, ui::IDNO, ""},       {"y", EPromptEnd::EndOfInput, 0, ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Typed);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const std::string typed = c.Typed;
        ASSERT_EQ(::write(fds[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
        ::close(fds[1]);
        char* buffer = nullptr;
        std::size_t size = 0;
        std::FILE* out = open_memstream(&buffer, &size);
        const SPromptResult r = AskToConfirm("Flash drive 0 (YOVA) from 1.07 to 1.08?", fds[0], out);
        std::fclose(out);
        const std::string shown(buffer, size);
        std::free(buffer);
        char rest[64];
        const ssize_t left = ::read(fds[0], rest, sizeof rest);
        ::close(fds[0]);
        EXPECT_EQ(r.End, c.End);
        EXPECT_EQ(r.Answer, c.Answer);
        EXPECT_EQ(std::string(rest, left > 0 ? static_cast<std::size_t>(left) : 0), c.Rest);
        EXPECT_TRUE(shown.starts_with("Flash drive 0 (YOVA) from 1.07 to 1.08? [y/N] ")) << shown;
    }
}

// The hook runs in a signal handler, which may come between a failed call and the look at its
// errno: what the hook's own calls leave in errno must not reach the interrupted code.
TEST(InterruptHook, LeavesErrnoAsTheInterruptedCodeHadIt)
{
    // Static so that the lambda can reach it without a capture. It outlives the test body, so it
    // is set back to 0 for repeated runs in one process.
    static int calls = 0;
    calls = 0;
    platform::TInterruptHook hook([](platform::ESignal) {
        ++calls;
        errno = EIO;
    });
    // Differs from the EIO the hook sets, so a leaked value can be told from the kept one.
    errno = E2BIG;
    // raise returns only after the handler has run, so the count and errno can be read straight
    // away.
    std::raise(SIGINT);
    // Copied before the checks, since the code behind them may change errno itself.
    const int seen = errno;
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, E2BIG);
}

TEST(SummaryJson, FieldsInOrderNullsForWhatIsMissingAndTextsKeptAsTheyAre)
{
    SConsoleSummary s;
    s.DriveIndex = 1;
    s.DriveLine = "YOVA    DVD-RW YD-1608   1.07 ";
    s.FirmwareIdentity = "YOVA    DVD-RW YD-1608   1.08 051201";
    s.FirmwareCheckSum = "44A1";
    s.Outcome = "flash failed";
    s.Failure = "Flash failed !";
    s.ExitCode = 1;
    s.Restart = "failed";
    s.RevisionBefore = "1.07";
    s.RevisionAfter = "1.07";
    // The last text ends in a lone E9 byte, which is not valid UTF-8. The JSON carries the
    // replacement character EF BF BD in its place, while the quotes and the line break are
    // escaped.
    s.Log = {"Updating", "say \"hi\"\n", std::string("caf\xE9", 4)};
    SCommandRecord failed;
    // The JSON names parts of these bytes: 59 4F are the letters "YO", 38 the class and A0 the
    // function. FF FE is 65534, the same as Length below.
    failed.Cdb = {0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, 0x05, 0x01, 0xFF, 0xFE, 0x00, 0x00};
    failed.Direction = 0x10;  // out
    failed.Length = 65534;
    failed.SrbStatus = 0x04;
    failed.TargetStatus = 0x02;
    // Sense key 3 with 0C/00 comes out as MEDIUM ERROR and WRITE ERROR, both in the sense object
    // and in the description.
    failed.Sense = {true, 0x03, 0x03, 0x0C, 0x00, 0};
    s.FailedCommand = failed;
    // Comparing the whole string fixes the order of the fields and their types too: exitCode is a
    // number, checksum a string. File was never set, so it is null.
    EXPECT_EQ(SummaryJson(s),
              "{\"release\":\"" PROJECT_VERSION_TEXT "\",\"drive\":{\"index\":1,\"line\":\"YOVA    DVD-RW YD-1608   1.07 \"},"
              "\"firmware\":{\"identity\":\"YOVA    DVD-RW YD-1608   1.08 051201\",\"checksum\":\"44A1\",\"file\":null},"
              "\"outcome\":\"flash failed\",\"failure\":\"Flash failed !\","
              "\"failedCommand\":{\"cdb\":\"5A 00 38 59 4F A0 05 01 FF FE 00 00\",\"opcode\":\"5Ah\",\"vendorFunction\":\"A0h\","
              "\"command\":\"vendor YO class 38h function A0h\",\"direction\":\"out\",\"length\":65534,"
              "\"status\":\"SS_ERR\",\"hostStatus\":\"HASTAT_OK\",\"targetStatus\":\"CHECK CONDITION\","
              "\"sense\":{\"key\":3,\"keyName\":\"MEDIUM ERROR\",\"asc\":\"0Ch\",\"ascq\":\"00h\",\"name\":\"WRITE ERROR\"},"
              "\"timedOut\":false,\"description\":\"command 5Ah (vendor YO class 38h function A0h) failed: CHECK "
              "CONDITION, sense MEDIUM ERROR (3), 0C/00 WRITE ERROR\"},"
              "\"verified\":false,\"restart\":\"failed\","
              "\"exitCode\":1,\"revisionBefore\":\"1.07\",\"revisionAfter\":\"1.07\","
              "\"log\":[\"Updating\",\"say \\\"hi\\\"\\n\",\"caf\xEF\xBF\xBD\"]}");

    SConsoleSummary none;
    none.Outcome = "no fitting drive";
    none.File = "new.cvt";
    none.ExitCode = 3;
    // Missing values do not all look alike: drive, failure, failedCommand and the revisions become
    // null, identity and checksum empty strings, restart "no" and log an empty array.
    EXPECT_EQ(SummaryJson(none),
              "{\"release\":\"" PROJECT_VERSION_TEXT "\",\"drive\":null,\"firmware\":{\"identity\":\"\",\"checksum\":\"\",\"file\":\"new.cvt\"},"
              "\"outcome\":\"no fitting drive\",\"failure\":null,\"failedCommand\":null,\"verified\":false,\"restart\":\"no\",\"exitCode\":3,"
              "\"revisionBefore\":null,\"revisionAfter\":null,\"log\":[]}");
}

}  // namespace
}  // namespace yfs::console
