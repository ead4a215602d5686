#pragma once
// Runs a program with arguments (no shell) and collects its exit status and output.

#include <string>
#include <vector>

namespace yfs::test {

struct SProcessResult {
    int ExitCode = -1;  // -1 when it did not exit normally
    std::string Out;
    std::string Err;
};

SProcessResult RunProcess(const std::vector<std::string>& argv);

}  // namespace yfs::test
