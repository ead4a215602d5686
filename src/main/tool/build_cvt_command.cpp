// SPDX-License-Identifier: MIT
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>

#include "firmware/cvt_image.h"
#include "firmware/firmware_writer.h"
#include "main/tool/commands.h"
#include "main/tool/tool_io.h"

namespace yfs::tool {

namespace {

// Gathers what a CVT file is made from: an identification text, a data file and two trailer words.
// The command line fills it, and RunBuildCvt checks the data, builds the file and writes it.
struct SBuildCvtOptions {
    std::string Output;
    std::string Ident = "Philips";
    std::string Data;
    // Wider than the 16 bits that are stored; the range check on the option keeps the later cast
    // from losing anything.
    std::uint32_t FirstWord = 0;
    std::uint32_t SecondWord = 0;
};

// Carries an error from any step in `written.Error`, so one message and one exit code serve them
// all.
int RunBuildCvt(const SBuildCvtOptions& o)
{
    SReadResult data = ReadWholeFile(o.Data);
    SWriteResult written;
    // A read error is handled first because the size tests need the bytes. Of the sizes, 32768
    // passes as two blocks, while 20000 leaves a remainder and is refused.
    if (!data.Bytes)
        written.Error = data.Error;
    else if (data.Bytes->empty() || data.Bytes->size() % CvtBlockSize != 0)
        written.Error = o.Data + ": the data is " + std::to_string(data.Bytes->size()) +
                        " bytes; a whole CVT image holds 16384 x n bytes of data (n = 1, 2, ...)";
    else
        written = BuildCvtFile(o.Ident, *data.Bytes, static_cast<std::uint16_t>(o.FirstWord),
                               static_cast<std::uint16_t>(o.SecondWord));
    // Writes only when building succeeded; a write error then takes the same path to the message
    // below.
    if (written.Error.empty()) written.Error = WriteFileAtomically(o.Output, written.Bytes, 0644);
    if (written.Error.empty()) return 0;
    std::fprintf(stderr, "yfs-tool build-cvt: %s\n", written.Error.c_str());
    return 1;
}

}  // namespace

// The callback shares ownership of the options, which must survive until parsing.
void AddBuildCvtCommand(CLI::App& app, int& exitCode)
{
    auto o = std::make_shared<SBuildCvtOptions>();
    CLI::App* cmd = app.add_subcommand("build-cvt", "build a CVT file from an identification text, data and two words");
    cmd->add_option("-o,--output", o->Output, "CVT file to write")->required();
    cmd->add_option("--ident", o->Ident, "identification text, beginning with Philips (at most 36 bytes)");
    cmd->add_option("--data", o->Data, "the image data, whole 16 KiB blocks")->required();
    cmd->add_option("--first-word", o->FirstWord, "first trailer word")->check(CLI::Range(0, 0xFFFF));
    cmd->add_option("--second-word", o->SecondWord, "second trailer word")->check(CLI::Range(0, 0xFFFF));
    cmd->callback([o, &exitCode] { exitCode = RunBuildCvt(*o); });
}

}  // namespace yfs::tool
