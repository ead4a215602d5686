// SPDX-License-Identifier: MIT
// The files of a flash backup: the SHA-256 that ties the description to the bytes, the
// description's JSON text, and what reading a backup refuses.

#include "config/backup_description.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/sha256.h"
#include "support/temp_directory.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace yfs {
namespace {

namespace fs = std::filesystem;
using TBytes = std::vector<std::uint8_t>;

TBytes Repeated(char c, std::size_t n)
{
    return TBytes(n, static_cast<std::uint8_t>(c));
}

TBytes Text(const std::string& text)
{
    return TBytes(text.begin(), text.end());
}

// The published test vectors, and lengths at the edges of the padding (55 bytes fit one last
// block, 56 need two, 64 are a whole block); the last digests are those of sha256sum.
TEST(Sha256, PublishedVectorsAndPaddingEdges)
{
    struct Case {
        const char* What;
        TBytes Bytes;
        const char* Digest;
    };
    const Case cases[] = {
        {"empty", {}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", Text("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"448 bits", Text("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"a million a", Repeated('a', 1000000), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {"55 a", Repeated('a', 55), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {"64 a", Repeated('a', 64), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {"01 02 03 04", {1, 2, 3, 4}, "9f64a747e1b97f131fabb6b447296c9b6f0201e79fb3c5356e6c77e89b6a806a"},
    };
    for (const Case& c : cases) EXPECT_EQ(Sha256Hex(c.Bytes), c.Digest) << c.What;
}

// The description as it is written, byte for byte; a drive text's bytes above 7Fh are kept as
// Latin-1 and read back as the same bytes.
const std::string Fixture =
    "{\n"
    "  \"model\": \"YOVA    DVD-RW YD-1608  \",\n"
    "  \"revision\": \"1.07\",\n"
    "  \"hardwareId\": \"A\xC3\xA9\",\n"
    "  \"flashType\": \"MTK3 Type\",\n"
    "  \"length\": 4,\n"
    "  \"time\": \"2026-12-16T00:10:00Z\",\n"
    "  \"sha256\": \"9f64a747e1b97f131fabb6b447296c9b6f0201e79fb3c5356e6c77e89b6a806a\"\n"
    "}\n";

// The fixture with one piece of its text replaced.
std::string FixtureWith(const std::string& from, const std::string& to)
{
    std::string text = Fixture;
    text.replace(text.find(from), from.size(), to);
    return text;
}

SBackupDescription FixtureDescription()
{
    SBackupDescription d;
    d.Model = "YOVA    DVD-RW YD-1608  ";
    d.Revision = "1.07";
    d.HardwareId = "A\xE9";
    d.FlashType = "MTK3 Type";
    d.Length = 4;
    d.Time = "2026-12-16T00:10:00Z";
    d.Sha256 = "9f64a747e1b97f131fabb6b447296c9b6f0201e79fb3c5356e6c77e89b6a806a";
    return d;
}

TEST(BackupDescription, WrittenAndReadAsTheFixtureSays)
{
    EXPECT_EQ(BackupDescriptionJson(FixtureDescription()), Fixture);
    std::string error;
    const auto read = ParseBackupDescription(Fixture, error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->Model, "YOVA    DVD-RW YD-1608  ");
    EXPECT_EQ(read->HardwareId, "A\xE9");
    EXPECT_EQ(read->FlashType, "MTK3 Type");
    EXPECT_EQ(read->Length, 4u);
    EXPECT_EQ(read->Time, "2026-12-16T00:10:00Z");
    EXPECT_EQ(read->Sha256, FixtureDescription().Sha256);

    // yfs-tool does not know the flash type: null.
    const auto withoutType = ParseBackupDescription(FixtureWith("\"MTK3 Type\"", "null"), error);
    ASSERT_TRUE(withoutType) << error;
    EXPECT_FALSE(withoutType->FlashType);
}

TEST(BackupDescription, WhatIsNoDescription)
{
    struct Case {
        const char* What;
        std::string Text;
        std::string Error;
    };
    const Case cases[] = {
        {"not JSON", "{\"model\": ", "it is not a JSON object"},
        {"an array", "[1]", "it is not a JSON object"},
        {"model missing", FixtureWith("\"model\"", "\"modell\""), "its \"model\" is missing or not a text"},
        {"revision a number", FixtureWith("\"1.07\"", "1.07"), "its \"revision\" is missing or not a text"},
        {"model null", FixtureWith("\"YOVA    DVD-RW YD-1608  \"", "null"), "its \"model\" is missing or not a text"},
        {"a character above FFh", FixtureWith("A\xC3\xA9", "A\xE2\x82\xAC"),
         "its \"hardwareId\" holds a character a drive cannot report"},
        {"length negative", FixtureWith("\"length\": 4", "\"length\": -4"), "its \"length\" is missing or not a byte count"},
        {"length a text", FixtureWith("\"length\": 4", "\"length\": \"4\""),
         "its \"length\" is missing or not a byte count"},
        {"digest too short", FixtureWith("806a\"", "806\""), "its \"sha256\" is not 64 lower-case hexadecimal digits"},
        {"digest in capitals", FixtureWith("9f64a7", "9F64A7"), "its \"sha256\" is not 64 lower-case hexadecimal digits"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseBackupDescription(c.Text, error)) << c.What;
        EXPECT_EQ(error, c.Error) << c.What;
    }
}

class BackupFiles : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    static void Write(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    test::TTempDirectory temp_;
    const fs::path dir_ = temp_.Root();
};

// The bytes and then their description, whose length and digest come from the bytes.
TEST_F(BackupFiles, WritesTheBytesAndTheirDescription)
{
    SBackupDescription d = FixtureDescription();
    d.Length = 99;
    d.Sha256 = "left for the writer";
    ASSERT_EQ(WriteBackupFiles(Path("b.bin"), {1, 2, 3, 4}, d), "");
    EXPECT_EQ(Read(Path("b.bin")), std::string("\x01\x02\x03\x04"));
    EXPECT_EQ(BackupDescriptionPath(Path("b.bin")), Path("b.bin.json"));
    EXPECT_EQ(Read(Path("b.bin.json")), Fixture);

    const SBackupFile read = ReadBackupFiles(Path("b.bin"), 16);
    EXPECT_EQ(read.Refusal, "");
    EXPECT_EQ(read.Bytes, (TBytes{1, 2, 3, 4}));
    ASSERT_TRUE(read.Description);
    EXPECT_EQ(read.Description->Model, d.Model);

    // A description that cannot be written fails the backup, which says so.
    fs::remove(Path("b.bin.json"));
    fs::create_directory(Path("b.bin.json"));
    EXPECT_NE(WriteBackupFiles(Path("b.bin"), {1, 2, 3, 4}, d).find("the backup was written, but not its description: "),
              std::string::npos);
}

// A backup is refused with the reason before anything else is done with it; a bare file without
// a description is a backup.
TEST_F(BackupFiles, WhatReadingABackupRefuses)
{
    const std::string bytes("\x01\x02\x03\x04", 4);
    struct Case {
        const char* What;
        std::string Bytes;        // none: the backup's path is a folder, or missing when Description is "missing"
        std::string Description;  // empty: none beside the bytes
        std::string Refusal;      // with PATH for the backup's path
    };
    const std::string fixture = Fixture;
    const Case cases[] = {
        {"bare file", bytes, "", ""},
        {"described", bytes, fixture, ""},
        {"no file", "", "missing", "the backup PATH is not there"},
        {"a folder", "", "", "the backup PATH is not a regular file"},
        {"empty", std::string(), "nothing", "the backup PATH is empty"},
        {"longer than the flash", std::string(17, 'x'), "",
         "the backup PATH holds 17 bytes, more than the 16 bytes of flash it could have been read from"},
        {"description not JSON", bytes, "{", "the description of the backup, PATH.json, is damaged: it is not a JSON object"},
        {"cut", bytes.substr(0, 3), fixture,
         "the backup PATH holds 3 bytes, but its description PATH.json says 4 bytes: the file was cut or changed"},
        {"a byte changed", std::string("\x01\x02\x03\x05", 4), fixture,
         "the bytes of the backup PATH are not those its description PATH.json names (their SHA-256 differs): the "
         "file was changed or damaged"},
        {"another digest", bytes, FixtureWith("9f64a7", "0f64a7"),
         "the bytes of the backup PATH are not those its description PATH.json names (their SHA-256 differs): the "
         "file was changed or damaged"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string path = Path("backup" + std::to_string(n++) + ".bin");
        if (c.Description == "nothing") {
            Write(path, "");
        } else if (c.Bytes.empty() && c.Description.empty()) {
            fs::create_directory(path);
        } else if (!c.Bytes.empty()) {
            Write(path, c.Bytes);
            if (!c.Description.empty()) Write(path + ".json", c.Description);
        }
        std::string expected = c.Refusal;
        for (std::size_t at; (at = expected.find("PATH")) != std::string::npos;) expected.replace(at, 4, path);
        const SBackupFile read = ReadBackupFiles(path, 16);
        EXPECT_EQ(read.Refusal, expected);
        if (expected.empty()) {
            EXPECT_EQ(read.Bytes, TBytes(c.Bytes.begin(), c.Bytes.end()));
            EXPECT_EQ(read.Description.has_value(), !c.Description.empty());
        }
    }
#if !defined(_WIN32)
    // A FIFO is no backup, and reading it does not wait for a writer.
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    EXPECT_EQ(ReadBackupFiles(Path("fifo"), 16).Refusal, "the backup " + Path("fifo") + " is not a regular file");
    // A description that is there but cannot be read, here a link to nothing, is damaged: the
    // backup is not taken for a bare file.
    Write(Path("linked.bin"), bytes);
    fs::create_symlink(Path("nowhere.json"), Path("linked.bin.json"));
    EXPECT_EQ(ReadBackupFiles(Path("linked.bin"), 16).Refusal,
              "the description of the backup, " + Path("linked.bin.json") +
                  ", is damaged: it cannot be read, or is no regular file of at most 64 KiB");
#endif
}

}  // namespace
}  // namespace yfs
