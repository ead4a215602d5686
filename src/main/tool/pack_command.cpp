// SPDX-License-Identifier: MIT
#include <CLI/CLI.hpp>

#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "config/payload_packer.h"
#include "firmware/cvt_image.h"
#include "main/tool/commands.h"
#include "main/tool/tool_io.h"

namespace yfs::tool {

namespace {

// Writes a copy of an updater executable with the given firmware and parameter files in its
// payload buffers. RunPack reads the executable into memory, checks each given input against the
// buffer it is meant for, lets PackPayload change the bytes in memory and writes them out last, so
// an earlier failure leaves the output untouched. The inputs, the contents and
// PayloadBufferLayouts share one index, which must mean the same buffer in all of them.
struct SPackOptions {
    std::string Executable;
    std::string Output;
    std::array<std::string, PayloadBufferLayouts.size()> Inputs;  // by EPayloadBuffer order
};

// Returns the exit status, so a check can report and leave in one statement.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "yfs-tool pack: %s\n", message.c_str());
    return 1;
}

int RunPack(const SPackOptions& options)
{
    // Compares the files, not the spelling, so a link to the executable is caught too. An output
    // that does not exist yet is not the same file, and the run goes on.
    if (IsSameFile(options.Executable, options.Output))
        return Fail("the output must not be the input executable: " + options.Output);

    SReadResult exe = ReadWholeFile(options.Executable);
    if (!exe.Bytes) return Fail(exe.Error);

    TPayloadContents contents;
    for (std::size_t i = 0; i < options.Inputs.size(); ++i) {
        if (options.Inputs[i].empty()) continue;
        SReadResult input = ReadWholeFile(options.Inputs[i]);
        if (!input.Bytes) return Fail(input.Error);
        const EPayloadBuffer buffer = PayloadBufferLayouts[i].Buffer;
        if (buffer == EPayloadBuffer::Cvt && !IsCvtFile(*input.Bytes))
            return Fail(options.Inputs[i] + ": not a CVT image (it does not begin with \"Philips\")");
        // A firmware file goes in only when it stands on its own: inside the buffer, whose rest
        // is zeros, a cut container would still parse and fail only at the user's checksum.
        if (buffer != EPayloadBuffer::Parameter) {
            if (const std::string refusal = FirmwareFileRefusal(options.Inputs[i], LoadFirmwareFile(*input.Bytes));
                !refusal.empty())
                return Fail(refusal);
        }
        // The CVT buffer takes its image with a length in front; the others take the file's bytes
        // as they are. The move empties the input, so the checks have to come first.
        contents[i] = buffer == EPayloadBuffer::Cvt ? MakeLengthPrefixedCvt(*input.Bytes) : std::move(*input.Bytes);
    }

    const std::string error = PackPayload(*exe.Bytes, contents);
    if (!error.empty()) return Fail(options.Executable + ": " + error);

    struct stat info {};
    if (::stat(options.Executable.c_str(), &info) != 0) return Fail(options.Executable + ": cannot read its permissions");
    // The output takes over the executable's permission bits, so 0755 stays 0755 and the copy can
    // be run. The mask drops the file-type bits of st_mode.
    const std::string writeError = WriteFileAtomically(options.Output, *exe.Bytes, info.st_mode & 07777);
    return writeError.empty() ? 0 : Fail(writeError);
}

}  // namespace

void AddPackCommand(CLI::App& app, int& exitCode)
{
    auto options = std::make_shared<SPackOptions>();
    CLI::App* cmd = app.add_subcommand("pack", "fill the payload buffers of an updater executable");
    cmd->add_option("exe", options->Executable, "the updater executable to start from (never modified)")->required();
    cmd->add_option("-o,--output", options->Output, "the packaged executable to write")->required();
    const char* descriptions[] = {"CVT image (.cvt) for the CVT buffer", "YFS3 container for the first YFS3 buffer",
                                  "YFS3 container for the second YFS3 buffer",
                                  "YFS3 container for the third YFS3 buffer", "parameter text (.ini)"};
    // descriptions is read by the same index, so a buffer added to the layouts needs its text at
    // the same place, or this reads past the array's end.
    for (std::size_t i = 0; i < PayloadBufferLayouts.size(); ++i)
        cmd->add_option("--" + std::string(PayloadBufferLayouts[i].Option), options->Inputs[i], descriptions[i]);
    cmd->callback([options, &exitCode] { exitCode = RunPack(*options); });
}

}  // namespace yfs::tool
