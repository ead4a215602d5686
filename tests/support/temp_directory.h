// SPDX-License-Identifier: MIT
#pragma once
// A private directory under the system's temporary folder for one test, removed with everything in
// it afterwards.

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

namespace yfs::test {

class TTempDirectory {
public:
    TTempDirectory()
    {
#if defined(_WIN32)
        // No mkdtemp: a random name, made only when it did not exist.
        std::random_device random;
        for (int attempt = 0; attempt < 100 && root_.empty(); ++attempt) {
            const auto candidate = std::filesystem::temp_directory_path() / ("yfs-test-" + std::to_string(random()));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error)) root_ = candidate;
        }
        if (root_.empty()) throw std::runtime_error("cannot make a temporary directory");
#else
        std::string pattern = (std::filesystem::temp_directory_path() / "yfs-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary directory");
        root_ = pattern;
#endif
    }
    ~TTempDirectory() { std::filesystem::remove_all(root_); }
    TTempDirectory(const TTempDirectory&) = delete;
    TTempDirectory& operator=(const TTempDirectory&) = delete;

    const std::filesystem::path& Root() const { return root_; }

private:
    std::filesystem::path root_;
};

}  // namespace yfs::test
