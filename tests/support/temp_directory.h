#pragma once
// A private directory under /tmp for one test, removed with everything in it afterwards.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace yfs::test {

class TTempDirectory {
public:
    TTempDirectory()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "yfs-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary directory");
        root_ = pattern;
    }
    ~TTempDirectory() { std::filesystem::remove_all(root_); }
    TTempDirectory(const TTempDirectory&) = delete;
    TTempDirectory& operator=(const TTempDirectory&) = delete;

    const std::filesystem::path& Root() const { return root_; }

private:
    std::filesystem::path root_;
};

}  // namespace yfs::test
