// SPDX-License-Identifier: MIT
#include "main/console/console_options.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <span>

namespace yfs::console {

namespace {

// Help texts start in this column and run to HelpWidth, which leaves them 100 - 34 = 66 characters
// a line.
constexpr std::size_t HelpColumn = 34;
constexpr std::size_t HelpWidth = 100;

using TApply = void (*)(SConsoleOptions&, const std::string& value, std::string& error);

// One row serves both the parser and the help, so a switch is added in one place. The combination
// of null fields decides how it is treated: without Value it takes no value, without Enabled the
// settings cannot turn it off, and without Apply it is recognised but always refused. The lambdas
// in the table capture nothing, which is what lets them be stored as plain function pointers.
struct SSwitch {
    char Short;          // 0: a long form only
    const char* Long;
    bool SArgumentEnabled::*Enabled;  // the key that enables it; none for this front end's own
    const char* Value;   // the name of its value; none for a flag
    const char* Help;
    TApply Apply;        // none: the switch is refused with its help text as the reason
};

// Accepts only a whole decimal number from -1 up. "1x" fails because the parse stops before the
// end, "+1" because from_chars takes no plus sign, "-2" by the range check, and a number too large
// for 32 bits by the error code. On an error the drive chosen before is left as it was.
void ParseDrive(SConsoleOptions& o, const std::string& value, std::string& error)
{
    std::int32_t n = 0;
    const char* end = value.data() + value.size();
    const auto [at, ec] = std::from_chars(value.data(), end, n);
    if (value.empty() || ec != std::errc() || at != end || n < -1)
        error = "-n takes a drive index (0, 1, ...; -1 for the first drive offered), not \"" + value + "\"";
    else
        o.Drive = n;
}

// The switches, in the order the help lists them.
constexpr SSwitch Switches[] = {
    {'s', "silent", &SArgumentEnabled::s, nullptr,
     "silent mode, as the window's menu sets it: the log leaves out \"Updating\", \"Flashing finished !\", \"All "
     "Complete!\" and the read-back's lines; boxes, questions, the plan and the outcome are still printed",
     [](SConsoleOptions& o, const std::string&, std::string&) { o.Silent = true; }},
    {'n', "drive", &SArgumentEnabled::n, "N",
     "flash the drive with index N (the number on its drive line); otherwise the first drive offered", ParseDrive},
    {'y', "yes", &SArgumentEnabled::y, nullptr,
     "ignore asking questions: answer each with OK or Yes, but No or Cancel to those that restart the computer "
     "(--restart answers those)",
     [](SConsoleOptions& o, const std::string&, std::string&) { o.Yes = true; }},
    {'k', "erase-reserved-blocks", &SArgumentEnabled::k, nullptr,
     "set the Overwrite Reserved Blocks flag as the window's menu does (the flash procedures do not read it)",
     [](SConsoleOptions& o, const std::string&, std::string&) { o.EraseReservedBlocks = true; }},
    {'u', "keep-unused-blocks", &SArgumentEnabled::u, nullptr,
     "set the Keep Unused Blocks flag as the window's menu does (the flash procedures do not read it)",
     [](SConsoleOptions& o, const std::string&, std::string&) { o.KeepUnusedBlocks = true; }},
    {'d', "show-checksum", &SArgumentEnabled::d, nullptr, "show the checksum (the checksum line is always printed)",
     [](SConsoleOptions&, const std::string&, std::string&) {}},
    {'p', "output-default-parameter-file", &SArgumentEnabled::p, "FILE",
     "write the default parameter file to FILE and stop",
     [](SConsoleOptions& o, const std::string& value, std::string& error) {
         // An empty value can arrive as "--output-default-parameter-file=" or as an empty
         // argument. The fields are still set after the error, so a caller has to look at Error
         // before it uses the options.
         if (value.empty()) error = "-p takes the name of the file to write";
         o.Action = EConsoleAction::OutputDefaultParameterFile;
         o.ParameterFile = value;
     }},
    {'h', "help", &SArgumentEnabled::h, nullptr, "show this help",
     [](SConsoleOptions& o, const std::string&, std::string&) { o.Action = EConsoleAction::Help; }},
    {'v', "version", &SArgumentEnabled::v, nullptr, "show version information",
     [](SConsoleOptions& o, const std::string&, std::string&) { o.Action = EConsoleAction::Version; }},
    {0, "restart", nullptr, nullptr, "answer Yes or OK when the update asks to restart the computer",
     [](SConsoleOptions& o, const std::string&, std::string&) { o.Restart = true; }},
    {0, "backup", nullptr, "FILE",
     "read the drive's current firmware into FILE before the first write; no flash when that fails",
     [](SConsoleOptions& o, const std::string& value, std::string& error) {
         if (value.empty()) error = "--backup takes the name of the file to write";
         o.Backup = value;
     }},
    {0, "restore", nullptr, "FILE",
     "write the backup FILE (taken by --backup or yfs-tool drive N read-flash) back into the drive this updater's "
     "firmware fits, in place of that firmware, with the same checks; a backup of another drive is refused",
     [](SConsoleOptions& o, const std::string& value, std::string& error) {
         if (value.empty()) error = "--restore takes the name of the backup to write back";
         o.Restore = value;
     }},
    {0, "trace", nullptr, "FILE",
     "write every command sent to a drive into FILE, one line each: the command block, direction, length, status, "
     "sense and time",
     [](SConsoleOptions& o, const std::string& value, std::string& error) {
         if (value.empty()) error = "--trace takes the name of the file to write";
         o.Trace = value;
     }},
    {0, "json", nullptr, nullptr,
     "print one JSON object at the end (drive, firmware, outcome, failure, verified, revisions, log); the run's "
     "lines go to standard error",
     [](SConsoleOptions& o, const std::string&, std::string&) { o.Json = true; }},
    // Work this updater does not do.
    {'e', "erase", &SArgumentEnabled::e, "TYPE", "this updater does not erase the flash ROM: it writes a whole firmware",
     nullptr},
    {'i', "ide-flash", &SArgumentEnabled::i, nullptr, "this updater does not flash over IDE: it uses ATAPI commands only",
     nullptr},
    {'a', "repeat-ide-flash", &SArgumentEnabled::a, "N",
     "this updater does not flash over IDE: it uses ATAPI commands only", nullptr},
    {'g', "show-flash-type", &SArgumentEnabled::g, nullptr,
     "the flash ROM type is shown in IDE mode only, which this updater does not have", nullptr},
    {'c', "check-drive-data", &SArgumentEnabled::c, nullptr, "this updater does not check the drive data", nullptr},
    {'b', "check-yfs-buffer", &SArgumentEnabled::b, nullptr, "this updater does not check the YFS3 buffer", nullptr},
    {'m', "output-parameter-buffer", &SArgumentEnabled::m, nullptr,
     "this updater does not output its parameter buffer", nullptr},
    {'o', "output-yfs-buffer", &SArgumentEnabled::o, nullptr, "this updater does not output its YFS3 buffer", nullptr},
    {'f', "fix-data-checksum", &SArgumentEnabled::f, nullptr, "this updater does not get the fixed-data checksum",
     nullptr},
    {'t', "test-parameter-file", &SArgumentEnabled::t, nullptr, "this updater does not get a test parameter file",
     nullptr},
    {'r', "replace-reserved-blocks", &SArgumentEnabled::r, nullptr,
     "this updater does not replace the data in the reserved blocks", nullptr},
};

// Gives "-n, --drive" for a switch with a letter and "--backup" for one without. The error texts
// and the help both use it, so they name a switch the same way.
std::string Spelling(const SSwitch& s)
{
    std::string text;
    if (s.Short != 0) text = std::string("-") + s.Short + ", ";
    return text + "--" + s.Long;
}

// Why the switch cannot be used here, or nothing.
std::string Refusal(const SSwitch& s, const SArgumentEnabled& enabled)
{
    // Tested before the missing Apply, so a switch that is both disabled and not supported is
    // reported as not enabled. The null test must come first, because the member pointer cannot be
    // used when there is none.
    if (s.Enabled != nullptr && !(enabled.*s.Enabled)) return Spelling(s) + " is not enabled in this updater";
    if (s.Apply == nullptr) return Spelling(s) + ": " + s.Help;
    return {};
}

const SSwitch* FindShort(char c)
{
    for (const SSwitch& s : Switches)
        if (s.Short == c) return &s;
    return nullptr;
}

// The name must match in full: "--back" is an unknown option, not a short way to write "--backup".
const SSwitch* FindLong(const std::string& name)
{
    for (const SSwitch& s : Switches)
        if (name == s.Long) return &s;
    return nullptr;
}

}  // namespace

// Starts from the defaults in the settings, then applies the arguments from left to right, so a
// later -n replaces an earlier one. Parsing ends at the first error, and the options then hold
// whatever was applied up to that point.
SConsoleCommand ParseConsoleArguments(const std::vector<std::string>& arguments, const SParameter& settings)
{
    SConsoleCommand command;
    SConsoleOptions& o = command.Options;
    const SArgumentDefault& preset = settings.ArgumentDefault;
    // The flags among the switches only ever set an option to true. A default that is on here,
    // such as silent mode, therefore cannot be turned off from the command line, while the drive
    // default can be replaced with -n.
    o.Silent = preset.s;
    o.EraseReservedBlocks = preset.k;
    o.KeepUnusedBlocks = preset.u;
    o.Yes = preset.y;
    o.Drive = preset.n;

    std::string& error = command.Error;
    bool optionsEnded = false;
    // The index also moves inside `apply`, when a switch takes the next argument as its value.
    for (std::size_t i = 0; i < arguments.size() && error.empty(); ++i) {
        const std::string& arg = arguments[i];
        // A lone "-" and an empty argument count as file names. The length test also keeps arg[0]
        // and, further down, arg[1] within the text.
        const bool takesRest = optionsEnded || arg.size() < 2 || arg[0] != '-';
        if (!takesRest && arg == "--") {
            // Everything after "--" is a file name, so "-- -x.yfs" names the file "-x.yfs". A
            // second "--" would be taken as a file name as well.
            optionsEnded = true;
            continue;
        }
        if (takesRest) {
            if (o.File) {
                error = "one firmware file at most: \"" + *o.File + "\" and \"" + arg + "\"";
            } else {
                o.File = arg;
            }
            continue;
        }
        // The value of a switch that takes one: the rest of its word, or the next argument.
        auto apply = [&](const SSwitch& s, std::optional<std::string> value) {
            // Checked before any value is looked for, so a refused switch is reported as refused,
            // not as lacking its value, and does not use up the next argument.
            if (std::string refused = Refusal(s, settings.ArgumentEnabled); !refused.empty()) {
                error = refused;
                return;
            }
            if (s.Value == nullptr) {
                // Only the long form can bring a value here, as in "--yes=1"; a flag inside a word
                // of letters is passed none.
                if (value) error = "--" + std::string(s.Long) + " takes no value";
                if (error.empty()) s.Apply(o, {}, error);
                return;
            }
            if (!value) {
                if (i + 1 >= arguments.size()) {
                    error = Spelling(s) + " needs its " + s.Value;
                    return;
                }
                // Takes the next argument whatever it looks like. That makes "-n -1" work, but it
                // also means that "-p -y" names a file "-y" and does not set the yes option.
                // Advancing the index keeps the main loop from reading the value again.
                value = arguments[++i];
            }
            s.Apply(o, *value, error);
        };
        if (arg[1] == '-') {
            // Splits at the first equals sign only: "--drive=1" gives "drive" and "1", and
            // "--backup=a=b" gives the value "a=b". A name followed by "=" and nothing else has an
            // empty value, which differs from having none: the next argument is not taken.
            const std::size_t equals = arg.find('=');
            const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            const SSwitch* s = FindLong(name);
            if (s == nullptr) {
                error = "unknown option " + arg;
            } else {
                apply(*s, equals == std::string::npos ? std::nullopt : std::optional(arg.substr(equals + 1)));
            }
            continue;
        }
        // A word of one-letter switches: "-sy", "-n1", "-n 1".
        for (std::size_t k = 1; k < arg.size() && error.empty(); ++k) {
            const SSwitch* s = FindShort(arg[k]);
            if (s == nullptr) {
                error = std::string("unknown option -") + arg[k];
                break;
            }
            // A switch with a value ends the word, since the rest of the word is that value:
            // "-sn1" sets silent mode and then drive 1, while "-n" at the end of a word takes the
            // next argument. A switch that has a value but no Apply goes to the call below, where
            // it is refused.
            if (s->Value != nullptr && s->Apply != nullptr) {
                apply(*s, k + 1 < arg.size() ? std::optional(arg.substr(k + 1)) : std::nullopt);
                break;
            }
            apply(*s, std::nullopt);
        }
    }
    return command;
}

std::vector<std::string> ConsoleHelpLines(const SParameter& settings)
{
    // Help lines from the settings replace the whole text, the list of switches included.
    if (!settings.UpdaterHelp.empty()) return settings.UpdaterHelp;
    std::vector<std::string> lines = {
        "usage: yfs-updater --console [switches] [FILE]",
        "Runs the update without a window: starts up as the window does (FILE, a .yfs or .cvt file, loaded as",
        "the Load button does), flashes the drive, verifies it when the settings ask for it, and prints",
        "every log line, message and question. Questions are asked on the terminal; -y answers them.",
        "Exit status: 0 flashed, 1 failed, 2 usage error or no one to answer a question, 3 no drive fits",
        "the firmware, 4 the flash stopped by a second Ctrl-C, 5 declined (the flash was not confirmed:",
        "nothing changed), 130 stopped by Ctrl-C before the flash began (143 SIGTERM, 129 SIGHUP).",
        "During the flash Ctrl-C only warns; pressed twice it stops the flash at",
        "its next pause. SIGTERM and SIGHUP wait until the flash and its verification are over. After the",
        "flash any of them answers the closing question No. A closed output does not stop the run.",
        "switches:"};
    for (const SSwitch& s : Switches) {
        // Uses the parser's own test, so the help lists just the switches that
        // ParseConsoleArguments would accept with these settings.
        if (s.Apply == nullptr || !Refusal(s, settings.ArgumentEnabled).empty()) continue;
        // The switch, then its text in a column of its own, folded at word boundaries.
        std::string line = "  " + Spelling(s) + (s.Value != nullptr ? std::string(" ") + s.Value : std::string());
        // Keeps at least two blanks between the switch and its text. "-p,
        // --output-default-parameter-file FILE" with its indent is 42 characters, so it gets a
        // line of its own and the text starts on the next one.
        if (line.size() + 2 > HelpColumn) {
            lines.push_back(line);
            line.clear();
        }
        // Pads the switch to the column, or makes a blank column when the line was just cleared.
        line.resize(HelpColumn, ' ');
        std::size_t from = 0;
        const std::string text = s.Help;
        while (from < text.size()) {
            std::size_t end = std::min(text.size(), from + (HelpWidth - HelpColumn));
            if (end < text.size()) {
                // The search includes the position just past the last character that fits, so a
                // word that ends exactly at the limit stays on the line.
                const std::size_t blank = text.rfind(' ', end);
                // A blank before `from` belongs to a line already written. Without this test a
                // word longer than 66 characters would move the end back and the loop would not
                // advance; with it, such a word is cut at the limit.
                if (blank != std::string::npos && blank > from) end = blank;
            }
            lines.push_back(line + text.substr(from, end - from));
            // Lines after the first carry no switch, only the blank column.
            line.assign(HelpColumn, ' ');
            from = end;
            while (from < text.size() && text[from] == ' ') ++from;
        }
    }
    return lines;
}

}  // namespace yfs::console
