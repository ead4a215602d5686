#include "config/file_utils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/temp_directory.h"

namespace yfs {
namespace {

class FileUtils : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    test::TTempDirectory temp_;
    const std::filesystem::path dir_ = temp_.Root();
};

TEST_F(FileUtils, LengthOfMissingEmptyDirectoryAndFile)
{
    EXPECT_EQ(GetFileLength(Path("missing")), 0u);
    std::ofstream(Path("empty")).close();
    EXPECT_EQ(GetFileLength(Path("empty")), 0u);
    EXPECT_EQ(GetFileLength(dir_.string()), 0u);
    std::ofstream(Path("five"), std::ios::binary) << "12345";
    EXPECT_EQ(GetFileLength(Path("five")), 5u);
}

TEST_F(FileUtils, WriteTextFileWritesCrLfLines)
{
    EXPECT_EQ(WriteTextFile(Path("t"), {"a", "bc"}), 7u);
    std::uint8_t bytes[16] = {};
    ASSERT_TRUE(ReadFileBinary(Path("t"), sizeof bytes, bytes));  // a short read still succeeds
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 7), "a\r\nbc\r\n");
    EXPECT_EQ(GetFileLength(Path("t")), 7u);
}

TEST_F(FileUtils, FailuresAreResults)
{
    std::uint8_t byte = 0;
    EXPECT_FALSE(ReadFileBinary(Path("missing"), 1, &byte));
    EXPECT_FALSE(ReadFileBinary(dir_.string(), 1, &byte));
    EXPECT_FALSE(WriteFileBinary(Path("no/such/dir/file"), &byte, 1));
    EXPECT_EQ(WriteTextFile(Path("no/such/dir/file"), {"x"}), 0u);
    // A write that cannot reach the device is a failure, not a success.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_FALSE(WriteFileBinary("/dev/full", &byte, 1));
    }
}

}  // namespace
}  // namespace yfs
