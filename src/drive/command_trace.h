// SPDX-License-Identifier: MIT
#pragma once
// The command trace a user can send: every packet command the transport sends to a drive, one
// line each in the simulated drive's trace format, written as it happens so that a run that
// ends badly leaves every command before its end in the file.

#include <cstdio>
#include <memory>
#include <string>

#include "drive/command_record.h"

namespace yfs {

class TCommandTraceFile {
public:
    // The file made (or emptied) for writing; none, with the reason in `error`, when it cannot be.
    static std::unique_ptr<TCommandTraceFile> Create(const std::string& path, std::string& error);
    ~TCommandTraceFile();
    TCommandTraceFile(const TCommandTraceFile&) = delete;
    TCommandTraceFile& operator=(const TCommandTraceFile&) = delete;

    void Write(const SCommandRecord& record);
    // The first write that failed, or empty.
    const std::string& WriteError() const { return writeError_; }

private:
    explicit TCommandTraceFile(std::FILE* file) : file_(file) {}
    std::FILE* file_;
    std::string writeError_;
};

}  // namespace yfs
