// SPDX-License-Identifier: MIT
// What the console prints of the window: plain lines for files and pipes, a progress line
// redrawn in place on a terminal.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "main/console/console_view.h"
#include "ui/application.h"

namespace yfs::console {
namespace {

TEST(ProgressLine, BarPercentPositionAndTheCurrentLineInTheTerminalsWidth)
{
    struct SRow {
        int Position, Max;
        const char* Current;
        int Columns;
        const char* Line;
    };
    const SRow rows[] = {
        {0, 100, "", 80, "[--------------------]   0% 0/100"},
        {50, 100, "Writing", 80, "[##########----------]  50% 50/100  Writing"},
        {4095, 4096, "a\tb\nc", 80, "[###################-]  99% 4095/4096  a b c"},
        {4096, 4096, "", 80, "[####################] 100% 4096/4096"},
        {150, 100, "", 80, "[####################] 100% 100/100"},  // past the end: the bar is full
        {-5, 100, "", 80, "[--------------------]   0% 0/100"},
        {3, 0, "", 80, "[####################] 100% 1/1"},  // no max: nothing divides by zero
        {50, 100, "Writing", 30, "[##########----------]  50% 5"},  // one column short of 30
    };
    for (const SRow& r : rows)
        EXPECT_EQ(ProgressLine(r.Position, r.Max, r.Current, r.Columns), r.Line) << r.Position << "/" << r.Max;
}

class ConsoleViewTest : public ::testing::Test {
protected:
    void SetUp() override { out_ = open_memstream(&buffer_, &size_); }
    void TearDown() override
    {
        std::fclose(out_);
        std::free(buffer_);
    }
    // What was printed since the last call.
    std::string Printed()
    {
        std::fflush(out_);
        const std::string all(buffer_, size_);
        const std::string fresh = all.substr(taken_);
        taken_ = all.size();
        return fresh;
    }
    void Attach(TConsoleView& view)
    {
        log_.SetObserver(&view);
        progress_.SetObserver(&view);
    }

    std::FILE* out_ = nullptr;
    char* buffer_ = nullptr;
    std::size_t size_ = 0;
    std::size_t taken_ = 0;
    ui::TListBox log_{"ListBox1", nullptr};
    ui::TProgressBar progress_{"ProgressBar1", nullptr};
};

TEST_F(ConsoleViewTest, PlainLinesGiveNewLogLinesOnceAndProgressInQuarters)
{
    TConsoleView view(log_, progress_, out_);
    Attach(view);
    log_.AddItem("Updating");
    log_.AddItem("two\nlines");
    EXPECT_EQ(Printed(), "log: Updating\nlog: two\\x0Alines\n");
    // A list that scrolls: the first line leaves as a new one comes.
    log_.DeleteItem(0);
    log_.AddItem("third");
    EXPECT_EQ(Printed(), "log: third\n");
    log_.ClearItems();
    log_.AddItem("after clearing");
    EXPECT_EQ(Printed(), "log: after clearing\n");

    progress_.Max = 100;
    // The bar at 0 outside any stage is the window locked for a run, before its plan: no line.
    progress_.SetPosition(0);
    EXPECT_EQ(Printed(), "");
    for (int p = 0; p <= 100; ++p) progress_.SetPosition(p);
    EXPECT_EQ(Printed(), "progress: 1/100\nprogress: 25/100\nprogress: 50/100\nprogress: 75/100\nprogress: 100/100\n");

    view.BoxShown({"Please remove your disc", "Check", ui::MB_OKCANCEL | ui::MB_ICONWARNING, false}, ui::IDOK);
    view.BoxShown({"Flash failed !", "yfs-updater", ui::MB_OK, true, true}, ui::IDOK);
    EXPECT_EQ(Printed(), "question: Check: Please remove your disc -> OK\nbox: yfs-updater: Flash failed !\n");
    EXPECT_EQ(view.LogSeen(), (std::vector<std::string>{"Updating", "two\nlines", "third", "after clearing"}));
}

TEST_F(ConsoleViewTest, OnATerminalTheProgressLineStaysBelowTheLogAndIsRedrawnOnlyWhenItChanges)
{
    TConsoleView view(log_, progress_, out_, 60);
    Attach(view);
    log_.AddItem("Updating");
    EXPECT_EQ(Printed(), "Updating\n");
    progress_.Max = 1000;
    progress_.SetPosition(100);
    EXPECT_EQ(Printed(), "\r\033[K[##------------------]  10% 100/1000  Updating");
    progress_.SetPosition(105);  // still 10%
    EXPECT_EQ(Printed(), "");
    log_.AddItem("Verifying");
    EXPECT_EQ(Printed(), "\r\033[KVerifying\n\r\033[K[##------------------]  10% 105/1000  Verifying");
    view.BoxShown({"Verify error", "Error", ui::MB_OK, true}, ui::IDOK);
    EXPECT_EQ(Printed(), "\r\033[KError: Verify error\n");
    progress_.SetPosition(1000);
    EXPECT_EQ(Printed(), "\r\033[K[####################] 100% 1000/1000  Verifying");
    view.Say("outcome: complete");
    EXPECT_EQ(Printed(), "\r\033[Koutcome: complete\n");
}

// To a file or pipe each quarter of the bar is printed once per stage, named: a read-back that
// runs the bar from 0 to its max once per bank gives five lines, not five per bank. On a
// terminal the progress line names the stage.
TEST_F(ConsoleViewTest, PlainProgressGivesEachQuarterOncePerStage)
{
    TConsoleView view(log_, progress_, out_);
    Attach(view);
    progress_.Max = 100;
    view.SetPhase("writing");
    progress_.SetPosition(50);
    EXPECT_EQ(Printed(), "progress: 50/100 writing\n");
    view.SetPhase("reading back");
    for (int bank = 0; bank < 16; ++bank)
        for (int p = 1; p <= 100; ++p) progress_.SetPosition(p);
    EXPECT_EQ(Printed(), "progress: 1/100 reading back\nprogress: 25/100 reading back\nprogress: 50/100 reading "
                         "back\nprogress: 75/100 reading back\nprogress: 100/100 reading back\n");
    view.SetPhase("comparing");
    progress_.SetPosition(0);
    progress_.SetPosition(100);
    EXPECT_EQ(Printed(), "progress: 0/100 comparing\nprogress: 100/100 comparing\n");
}

TEST_F(ConsoleViewTest, OnATerminalTheProgressLineNamesTheStage)
{
    TConsoleView view(log_, progress_, out_, 80);
    Attach(view);
    progress_.Max = 1000;
    progress_.SetPosition(100);
    EXPECT_EQ(Printed(), "\r\033[K[##------------------]  10% 100/1000");
    view.SetPhase("waiting");
    EXPECT_EQ(Printed(), "\r\033[K[##------------------]  10% 100/1000 waiting");
    log_.AddItem("Flashing is processing...");
    EXPECT_EQ(Printed(), "\r\033[KFlashing is processing...\n\r\033[K[##------------------]  10% 100/1000 waiting  "
                         "Flashing is processing...");
    EXPECT_EQ(ProgressLine(500, 1000, "Read ROM Data", 80, "reading back"),
              "[##########----------]  50% 500/1000 reading back  Read ROM Data");

    // The bank the stage has come to, beside the stage, redrawn as it changes; a new stage starts
    // without one.
    log_.ClearItems();
    Printed();
    view.SetPhase("writing");
    view.SetBank(2, 16);
    EXPECT_EQ(Printed(), "\r\033[K[##------------------]  10% 100/1000 writing\r\033[K[##------------------]  10% 100/1000 "
                         "writing bank 3/16");
    view.SetBank(2, 16);
    EXPECT_EQ(Printed(), "");
    view.SetPhase("waiting");
    EXPECT_EQ(Printed(), "\r\033[K[##------------------]  10% 100/1000 waiting");
}

// What a drive or a file says may hold an escape sequence: on a terminal it is shown escaped in
// log lines, in message boxes (whose line feeds stay) and in the view's own lines.
TEST_F(ConsoleViewTest, OnATerminalControlBytesFromDrivesAndFilesAreEscaped)
{
    TConsoleView view(log_, progress_, out_, 80);
    Attach(view);
    const std::string title = "\x1b]0;owned\x07";
    log_.AddItem("Model: DVD" + title);
    EXPECT_EQ(Printed(), "Model: DVD\\x1B]0;owned\\x07\n");
    view.BoxShown({"Drive DVD" + title + "\nis not the one", "Error", ui::MB_OK, true}, ui::IDOK);
    EXPECT_EQ(Printed(), "Error: Drive DVD\\x1B]0;owned\\x07\nis not the one\n");
    view.Say("drive 0: DVD" + title);
    EXPECT_EQ(Printed(), "drive 0: DVD\\x1B]0;owned\\x07\n");
}

}  // namespace
}  // namespace yfs::console
