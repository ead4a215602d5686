// SPDX-License-Identifier: MIT
// The maker's tool's file handling on every system it runs on.

#include "main/tool/tool_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_directory.h"

namespace yfs::tool {
namespace {

class ToolIo : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return (temp_.Root() / name).string(); }
    void Write(const char* name, const std::string& bytes) const
    {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    test::TTempDirectory temp_;
};

// The executable to pack is read byte for byte: CR LF and 1Ah inside it are data.
TEST_F(ToolIo, WholeFileIsReadAsBinary)
{
    const std::string bytes("MZ\r\n\x1A\n\0\r\xFF", 9);
    Write("yfs-updater.exe", bytes);
    const SReadResult read = ReadWholeFile(Path("yfs-updater.exe"));
    ASSERT_TRUE(read.Bytes) << read.Error;
    EXPECT_EQ(std::string(read.Bytes->begin(), read.Bytes->end()), bytes);
    EXPECT_FALSE(ReadWholeFile(Path("missing")).Bytes);
    // An empty file is read as no bytes: the commands say what they need of it.
    Write("empty", "");
    const SReadResult empty = ReadWholeFile(Path("empty"));
    ASSERT_TRUE(empty.Bytes) << empty.Error;
    EXPECT_TRUE(empty.Bytes->empty());
    // A folder is no file to pack (Linux opens it and sees it is none; Windows refuses the open).
    const SReadResult folder = ReadWholeFile(temp_.Root().string());
    EXPECT_FALSE(folder.Bytes);
    EXPECT_EQ(folder.Error.rfind(temp_.Root().string() + ": ", 0), 0u) << folder.Error;
}

// pack refuses to write over its own input, and only then: two files are two files even where the
// system reports no inode numbers (Windows), one file is one file under another spelling.
TEST_F(ToolIo, SameFileIsTheFileSystemsIdentity)
{
    Write("updater", "one");
    Write("output", "two");
    Write("copy", "one");
    std::filesystem::create_directory(Path("folder"));
    const std::string inFolder = (temp_.Root() / "folder" / ".." / "updater").string();
    struct SCase {
        std::string A, B;
        bool Same;
    };
    const SCase cases[] = {
        {Path("updater"), Path("updater"), true},
        {Path("updater"), inFolder, true},
        {Path("updater"), Path("output"), false},
        {Path("updater"), Path("copy"), false},
        {Path("updater"), Path("missing"), false},
        {Path("missing"), Path("missing"), false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.A + " / " + c.B);
        EXPECT_EQ(IsSameFile(c.A, c.B), c.Same);
    }
    std::error_code linked;
    std::filesystem::create_hard_link(Path("updater"), Path("hard-link"), linked);
    if (!linked) {
        EXPECT_TRUE(IsSameFile(Path("updater"), Path("hard-link")));
    }
}

}  // namespace
}  // namespace yfs::tool
