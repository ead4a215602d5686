// SPDX-License-Identifier: MIT
// The console switches: spellings, values, the defaults and enabling the parameter text gives,
// and the switches this updater refuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "config/parameters.h"
#include "main/console/console_options.h"

namespace yfs::console {
namespace {

// Checks how a command line and a parameter text together decide what a console run does. Each
// table row goes through Settings and ParseConsoleArguments; its error text is compared first, and
// its options only when the line is meant to be good. The help test builds its parameters with
// Settings too, so a switch turned off by a text is seen both refused by the parser and left out
// of the listing. No case depends on another.
SParameter Settings(const std::string& text)
{
    // data() of an empty std::string is not null, so the null pointer has to be passed explicitly
    // to ask for the built-in lines. A text that is not empty replaces them: "[Main]" with
    // "Updater=1" alone leaves g at its code default, and -g is refused.
    if (text.empty()) return LoadParametersFromText(nullptr, 0);
    return LoadParametersFromText(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Rows fill this by position, so a field inserted or moved here shifts the values of the rows
// below it without a compile error wherever the types still fit. New fields belong at the end,
// with a default, so that shorter rows stay valid.
struct SRow {
    const char* Name;
    std::vector<std::string> Arguments;
    std::string ParameterText;  // empty: the built-in lines
    std::string Error;          // the whole error text; empty when the line is good
    // What a good line gives.
    EConsoleAction Action = EConsoleAction::Update;
    // The order matters to the rows: "true, false, true, true, false, false, 3" reads as Yes, Json
    // and Restart set, Silent, Erase and Keep clear, then Drive 3.
    bool Yes = false, Silent = false, Json = false, Restart = false, Erase = false, Keep = false;
    // -1 stands for the first drive offered. It is also a value one can type: "-n -1" overrides
    // n=2 from the parameter text and brings back -1.
    int Drive = -1;
    // Stays without a value when no file is named, which is not the same as a file with an empty
    // name.
    std::optional<std::string> File = std::nullopt;
    std::string ParameterFile = "";
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in SRow's namespace;
// otherwise a failing row is printed as raw bytes.
void PrintTo(const SRow& row, std::ostream* os)
{
    *os << row.Name;
}

// A row that expects an error stops after the error text, as nothing behind it is compared. Some
// spellings are easy to misread: "-n-2" is the value -2 joined to -n, not a second switch; "-yx"
// accepts y and fails on x; after "--" the word "-odd.cvt" is a file.
const SRow Rows[] = {
    {"BuiltInDefaults", {}, "", ""},
    {"ShortSwitchesInOneWordAndAValueJoined", {"-sy", "-n1", "fw.yfs"}, "", "", EConsoleAction::Update, true, true,
     false, false, false, false, 1, "fw.yfs"},
    {"ValueAsTheNextArgument", {"-n", "2", "-ku"}, "", "", EConsoleAction::Update, false, false, false, false, true,
     true, 2},
    {"LongFormsAndTheEndOfSwitches", {"--drive=3", "--json", "--restart", "--yes", "--", "-odd.cvt"}, "", "",
     EConsoleAction::Update, true, false, true, true, false, false, 3, "-odd.cvt"},
    {"DefaultsFromTheParameterText", {}, "[Argument default value]\r\ns=1\r\nk=1\r\nu=1\r\nn=2\r\ny=1\r\n", "",
     EConsoleAction::Update, true, true, false, false, true, true, 2},
    {"MinusOneTakesTheFirstDriveOffered", {"-n", "-1"}, "[Argument default value]\r\nn=2\r\n", ""},
    {"OutputDefaultParameterFile", {"-p", "out.ini"}, "", "", EConsoleAction::OutputDefaultParameterFile, false,
     false, false, false, false, false, -1, std::nullopt, "out.ini"},
    {"Help", {"--help"}, "", "", EConsoleAction::Help},
    {"Version", {"-v"}, "", "", EConsoleAction::Version},
    {"DriveWithoutItsValue", {"-y", "-n"}, "", "-n, --drive needs its N"},
    {"DriveNotANumber", {"--drive", "1x"}, "", "-n takes a drive index (0, 1, ...; -1 for the first drive offered), not \"1x\""},
    {"DriveBelowMinusOne", {"-n-2"}, "", "-n takes a drive index (0, 1, ...; -1 for the first drive offered), not \"-2\""},
    {"FlagWithAValue", {"--silent=1"}, "", "--silent takes no value"},
    {"UnknownShort", {"-yx"}, "", "unknown option -x"},
    {"UnknownLong", {"--force"}, "", "unknown option --force"},
    {"TwoFiles", {"a.yfs", "b.yfs"}, "", "one firmware file at most: \"a.yfs\" and \"b.yfs\""},
    {"EraseIsRefused", {"-e", "MTK"}, "", "-e, --erase: this updater does not erase the flash ROM: it writes a whole firmware"},
    {"IdeFlashIsRefused", {"-y", "--ide-flash"}, "",
     "-i, --ide-flash: this updater does not flash over IDE: it uses ATAPI commands only"},
    {"RepeatIdeFlashIsRefused", {"-a3"}, "",
     "-a, --repeat-ide-flash: this updater does not flash over IDE: it uses ATAPI commands only"},
    {"SwitchNotEnabled", {"-s"}, "[Argument enabled]\r\ns=0\r\n", "-s, --silent is not enabled in this updater"},
    {"LongFormNotEnabledEither", {"--yes"}, "[Argument enabled]\r\ny=0\r\n", "-y, --yes is not enabled in this updater"},
    // The built-in lines enable g; the code default, which a packaged text without the key gets,
    // does not.
    {"CodeDefaultDisablesG", {"-g"}, "[Main]\r\nUpdater=1\r\n", "-g, --show-flash-type is not enabled in this updater"},
};

class ConsoleOptions : public ::testing::TestWithParam<SRow> {};

TEST_P(ConsoleOptions, ParseAsDocumented)
{
    const SRow& row = GetParam();
    const SConsoleCommand command = ParseConsoleArguments(row.Arguments, Settings(row.ParameterText));
    EXPECT_EQ(command.Error, row.Error);
    // The options of a refused line are no promise to the caller, so they stay unchecked. The test
    // asks the row, not the command: a good row that yields an error fails above and still has its
    // options compared.
    if (!row.Error.empty()) return;
    const SConsoleOptions& o = command.Options;
    EXPECT_EQ(o.Action, row.Action);
    EXPECT_EQ(o.Yes, row.Yes);
    EXPECT_EQ(o.Silent, row.Silent);
    EXPECT_EQ(o.Json, row.Json);
    EXPECT_EQ(o.Restart, row.Restart);
    // Not the refused -e, --erase: the rows that expect this give -ku on the line, or k=1 and u=1
    // in the parameter text.
    EXPECT_EQ(o.EraseReservedBlocks, row.Erase);
    EXPECT_EQ(o.KeepUnusedBlocks, row.Keep);
    EXPECT_EQ(o.Drive, row.Drive);
    EXPECT_EQ(o.File, row.File);
    EXPECT_EQ(o.ParameterFile, row.ParameterFile);
}

// The row's name becomes the last part of the test name, as in
// Switches/ConsoleOptions.ParseAsDocumented/Help. GoogleTest requires these names to be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Switches, ConsoleOptions, ::testing::ValuesIn(Rows),
                         [](const ::testing::TestParamInfo<SRow>& row) { return std::string(row.param.Name); });

bool HasLineStarting(const std::vector<std::string>& lines, const std::string& start)
{
    // rfind from position 0 can match only at the very start, so the leading blanks in the
    // callers' texts count. An empty list gives false, which would also satisfy an EXPECT_FALSE.
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}

TEST(ConsoleHelp, ListsTheEnabledSwitchesOrGivesTheUpdatersOwnHelp)
{
    const auto builtIn = ConsoleHelpLines(Settings(""));
    // The blank at the end makes sure the spelling stops there and a longer switch name does not
    // match.
    EXPECT_TRUE(HasLineStarting(builtIn, "  -y, --yes "));
    EXPECT_TRUE(HasLineStarting(builtIn, "  -n, --drive N "));
    EXPECT_TRUE(HasLineStarting(builtIn, "  --json "));
    EXPECT_FALSE(HasLineStarting(builtIn, "  -e, --erase")) << "a refused switch is not offered";
    // -s says what it does: it leaves out the run's own log lines, nothing else.
    EXPECT_TRUE(HasLineStarting(builtIn, "  -s, --silent                    silent mode, as the window's menu sets it: the log "
                                         "leaves out"));
    EXPECT_TRUE(HasLineStarting(builtIn, "                                  \"Updating\", \"Flashing finished !\", \"All Complete!\" "
                                         "and the"));
    // The limit is in bytes, which equals columns only while the help is plain ASCII.
    for (const std::string& line : builtIn) EXPECT_LE(line.size(), 100u) << line;
    // Every exit code a script can meet is listed.
    std::string text;
    // The exit status sentence is wrapped over several help lines, so it can be searched only in
    // the joined text. The line breaks in the expected text are part of the check: wrapping it
    // elsewhere fails the test.
    for (const std::string& line : builtIn) text += line + "\n";
    EXPECT_NE(text.find("Exit status: 0 flashed, 1 failed, 2 usage error or no one to answer a question, 3 no drive "
                        "fits\nthe firmware, 4 the flash stopped by a second Ctrl-C, 5 declined (the flash was not "
                        "confirmed:\nnothing changed), 130 stopped by Ctrl-C before the flash began (143 SIGTERM, 129 "
                        "SIGHUP)."),
              std::string::npos)
        << text;

    // Only y and n are turned off. The text does not mention s, which keeps its default and is
    // still listed.
    const auto withoutYes = ConsoleHelpLines(Settings("[Argument enabled]\r\ny=0\r\nn=0\r\n"));
    EXPECT_FALSE(HasLineStarting(withoutYes, "  -y, --yes"));
    EXPECT_FALSE(HasLineStarting(withoutYes, "  -n, --drive"));
    EXPECT_TRUE(HasLineStarting(withoutYes, "  -s, --silent"));

    // The updater's own help replaces the whole generated listing: the exact comparison leaves no
    // room for added switches or exit codes. Line ends are dropped, while the indent of "  /y" is
    // kept.
    const auto own = ConsoleHelpLines(Settings("[Updater Help]\r\nUPDATER /y /n:0\r\n  /y  ignore asking\r\n"));
    EXPECT_EQ(own, (std::vector<std::string>{"UPDATER /y /n:0", "  /y  ignore asking"}));
}

}  // namespace
}  // namespace yfs::console
