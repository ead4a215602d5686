// SPDX-License-Identifier: MIT
#pragma once
// Runs a program with arguments (no shell) and collects its exit status and output.

#include <string>
#include <vector>

namespace yfs::test {

struct SProcessResult {
    int ExitCode = -1;  // -1 when it did not exit normally
    int Signal = 0;     // the signal that ended it, if one did
    std::string Out;
    std::string Err;
};

// With `outputClosed` the program's standard output is a pipe nobody reads: closed before it
// starts, as `| head` leaves it once head has ended.
SProcessResult RunProcess(const std::vector<std::string>& argv, bool outputClosed = false);

}  // namespace yfs::test
