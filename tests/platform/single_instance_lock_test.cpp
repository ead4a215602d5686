// SPDX-License-Identifier: MIT
// The single-instance lock against what another local user could plant before the updater runs:
// a directory of theirs or one they can enter, a symbolic link for the directory or the lock
// file, a lock they hold. A directory of another user is made by stating another owner than the
// one that made it, so no test needs root.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/single_instance.h"
#include "support/environment.h"
#include "support/temp_directory.h"

namespace yfs::platform {
namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

class LockDirectory : public ::testing::Test {
protected:
    test::TTempDirectory temp_;
    const std::string parent_ = temp_.Root().string();
    const std::string dir_ = parent_ + "/yfs-updater-test";
    const uid_t me_ = ::geteuid();
};

TEST_F(LockDirectory, MissingDirectoryIsCreatedPrivateWhateverTheUmask)
{
    const mode_t old = ::umask(0);  // would leave 0777 to a careless mkdir
    const SPrivateDirectory made = OpenPrivateDirectory(dir_, me_);
    ::umask(0277);  // would strip the owner's write and search bits
    const SPrivateDirectory strict = OpenPrivateDirectory(dir_ + "-strict", me_);
    ::umask(old);
    ASSERT_TRUE(made) << made.Error;
    EXPECT_EQ(made.Path, dir_);
    EXPECT_EQ(ModeOf(dir_), 0700u);
    ASSERT_TRUE(strict) << strict.Error;
    EXPECT_EQ(ModeOf(dir_ + "-strict"), 0700u);

    TSingleInstanceLock lock;
    ASSERT_TRUE(lock.AcquireIn(dir_, me_, "yfs-updater"));
    EXPECT_EQ(ModeOf(dir_ + "/yfs-updater.lock"), 0600u);
}

TEST_F(LockDirectory, PlantedDirectoriesAreRefusedWithTheReason)
{
    struct Case {
        const char* Attack;
        std::function<void(const std::string&)> Plant;
        uid_t Owner;  // whom the updater runs as
        const char* Reason;
    };
    const std::string elsewhere = parent_ + "/attacker";
    fs::create_directory(elsewhere);
    ::chmod(elsewhere.c_str(), 0700);
    const Case cases[] = {
        {"another user's directory", [](const std::string& d) { ::mkdir(d.c_str(), 0700); }, me_ + 1,
         "belongs to user"},
        {"world-writable directory", [](const std::string& d) {
             ::mkdir(d.c_str(), 0700);
             ::chmod(d.c_str(), 0777);
         },
         me_, "mode 0777"},
        {"group-readable directory", [](const std::string& d) {
             ::mkdir(d.c_str(), 0700);
             ::chmod(d.c_str(), 0750);
         },
         me_, "mode 0750"},
        {"sticky shared directory", [](const std::string& d) {
             ::mkdir(d.c_str(), 0700);
             ::chmod(d.c_str(), 01733);
         },
         me_, "mode 1733"},
        {"symbolic link to a private directory elsewhere",
         [&elsewhere](const std::string& d) { fs::create_directory_symlink(elsewhere, d); }, me_, "symbolic link"},
        {"file in place of the directory", [](const std::string& d) { ::close(::open(d.c_str(), O_CREAT | O_WRONLY, 0600)); },
         me_, "not a directory"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string dir = dir_ + std::to_string(n++);
        c.Plant(dir);
        const mode_t before = ModeOf(dir);
        const SPrivateDirectory opened = OpenPrivateDirectory(dir, c.Owner);
        EXPECT_FALSE(opened) << c.Attack;
        EXPECT_NE(opened.Error.find(dir), std::string::npos) << c.Attack << ": " << opened.Error;
        EXPECT_NE(opened.Error.find(c.Reason), std::string::npos) << c.Attack << ": " << opened.Error;
        EXPECT_EQ(ModeOf(dir), before) << c.Attack << ": a refused directory is left as it was";

        // The lock refuses it as well, says so on standard error and creates nothing inside.
        TSingleInstanceLock lock;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(lock.AcquireIn(dir, c.Owner, "yfs-updater")) << c.Attack;
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(lock.Refused()) << c.Attack;
        EXPECT_NE(said.find(c.Reason), std::string::npos) << c.Attack << ": " << said;
    }
    EXPECT_TRUE(fs::is_empty(elsewhere)) << "nothing is created through the link";
}

TEST_F(LockDirectory, PlantedLockFilesAreRefused)
{
    ASSERT_TRUE(OpenPrivateDirectory(dir_, me_));
    const std::string lockFile = dir_ + "/yfs-updater.lock";
    const std::string target = parent_ + "/chosen-by-attacker";
    struct Case {
        const char* Attack;
        std::function<void()> Plant;
        const char* Reason;
    };
    const Case cases[] = {
        // The updater creates nothing where the link points.
        {"symbolic link", [&] { fs::create_symlink(target, lockFile); }, "symbolic link"},
        // Refused at once: the updater does not block on it.
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(lockFile.c_str(), 0600), 0); }, "not a regular file"},
        // Others could open, and so hold, it.
        {"lock file of mode 0666",
         [&] {
             ::close(::open(lockFile.c_str(), O_CREAT | O_WRONLY, 0600));
             ::chmod(lockFile.c_str(), 0666);
         },
         "not a regular file private"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Attack);
        fs::remove(lockFile);
        c.Plant();
        TSingleInstanceLock lock;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(lock.AcquireIn(dir_, me_, "yfs-updater"));
        EXPECT_NE(::testing::internal::GetCapturedStderr().find(c.Reason), std::string::npos);
        EXPECT_TRUE(lock.Refused());
        EXPECT_EQ(LastLockRefusal(), lock.Refusal()) << "what the program tells apart from another instance";
    }
    EXPECT_FALSE(fs::exists(target));

    // The title cannot lead out of the directory.
    fs::remove(lockFile);
    TSingleInstanceLock lock;
    EXPECT_TRUE(lock.AcquireIn(dir_, me_, "../escape"));
    EXPECT_TRUE(fs::exists(dir_ + "/.._escape.lock"));
    EXPECT_FALSE(fs::exists(parent_ + "/escape.lock"));
}

TEST_F(LockDirectory, OneHolderPerTitleAndNoneForOthers)
{
    TSingleInstanceLock first, second, other;
    ASSERT_TRUE(first.AcquireIn(dir_, me_, "yfs-updater"));
    EXPECT_FALSE(second.AcquireIn(dir_, me_, "yfs-updater"));
    EXPECT_FALSE(second.Refused()) << "held by another instance is no refusal";
    EXPECT_TRUE(other.AcquireIn(dir_, me_, "another-title"));
    first.Release();
    EXPECT_TRUE(second.AcquireIn(dir_, me_, "yfs-updater"));
    // Nobody but the owner can enter the directory to open, and so hold, the lock.
    EXPECT_EQ(ModeOf(dir_) & 077, 0u);
    EXPECT_EQ(ModeOf(dir_ + "/yfs-updater.lock") & 077, 0u);
}

TEST_F(LockDirectory, RuntimeDirectoryIsUsedOnlyWhenPrivate)
{
    const std::string fallback = "/tmp/yfs-updater-" + std::to_string(me_);
    {
        // A private runtime directory of this user is used as it is.
        ASSERT_TRUE(OpenPrivateDirectory(dir_, me_));
        test::TScopedEnvironment runtime("XDG_RUNTIME_DIR", dir_);
        EXPECT_EQ(PrivateRuntimeDirectory().Path, dir_);
    }
    {
        // One that others can enter (or one that is missing: it is never created) gives way to
        // the private folder under /tmp.
        const std::string open = parent_ + "/open";
        ::mkdir(open.c_str(), 0700);
        ::chmod(open.c_str(), 0755);
        test::TScopedEnvironment runtime("XDG_RUNTIME_DIR", open);
        const SPrivateDirectory dir = PrivateRuntimeDirectory();
        if (dir) EXPECT_EQ(dir.Path, fallback);
        else EXPECT_NE(dir.Error.find(fallback), std::string::npos) << dir.Error;
        test::TScopedEnvironment missing("XDG_RUNTIME_DIR", parent_ + "/missing");
        EXPECT_NE(PrivateRuntimeDirectory().Path, parent_ + "/missing");
        EXPECT_FALSE(fs::exists(parent_ + "/missing"));
    }
}

}  // namespace
}  // namespace yfs::platform
