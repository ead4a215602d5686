// SPDX-License-Identifier: MIT
// A line of the update history, byte for byte: an update's, and a restore's with the backup it
// wrote back; each read back as the record it was written from, and a line of an older release
// that did not carry the program's version.

#include "config/update_history.h"

#include <gtest/gtest.h>

namespace yfs {
namespace {

TEST(UpdateHistory, AnUpdateLineAndARestoreLine)
{
    SUpdateRecord r;
    r.Time = "2026-12-16T00:36:25Z";
    r.UpdaterFile = "/demo/yfs-updater";
    r.UpdaterVersion = "yfs-updater v5.04f 2005/07/28";
    r.DriveModel = "YOVA    DVD-RW YD-1608  ";
    r.RevisionBefore = "1.08";
    r.FirmwareRevision = "1.07";
    r.Family = "MTK3 Type";
    r.Outcome = "complete";
    r.Verified = true;
    r.RevisionAfter = "1.07";
    const std::string update =
        "{\"time\":\"2026-12-16T00:36:25Z\","
        "\"updater\":{\"file\":\"/demo/yfs-updater\",\"version\":\"yfs-updater v5.04f 2005/07/28\","
        "\"release\":\"" PROJECT_VERSION_TEXT "\"},"
        "\"drive\":{\"model\":\"YOVA    DVD-RW YD-1608  \",\"revisionBefore\":\"1.08\"},"
        "\"firmware\":{\"revision\":\"1.07\",\"family\":\"MTK3 Type\"},"
        "\"outcome\":\"complete\",\"verified\":true,\"revisionAfter\":\"1.07\"";
    EXPECT_EQ(UpdateRecordJson(r), update + "}");
    const auto readUpdate = ParseUpdateRecord(update + "}");
    ASSERT_TRUE(readUpdate);
    EXPECT_EQ(readUpdate->RestoredBackup, "");
    EXPECT_EQ(readUpdate->Release, PROJECT_VERSION_TEXT);
    EXPECT_EQ(readUpdate->UpdaterVersion, "yfs-updater v5.04f 2005/07/28");

    r.RestoredBackup = "/demo/b.bin";
    const std::string restore = update + ",\"restore\":{\"backup\":\"/demo/b.bin\"}}";
    EXPECT_EQ(UpdateRecordJson(r), restore);
    const auto readRestore = ParseUpdateRecord(restore);
    ASSERT_TRUE(readRestore);
    EXPECT_EQ(readRestore->RestoredBackup, "/demo/b.bin");
    EXPECT_EQ(UpdateRecordJson(*readRestore), restore);
}

TEST(UpdateHistory, ALineWrittenBeforeTheProgramHadAVersionOfItsOwn)
{
    const auto older = ParseUpdateRecord(
        "{\"time\":\"2026-12-15T16:40:00Z\",\"updater\":{\"file\":\"u\",\"version\":\"yfs-updater v5.04f 2005/07/28\"},"
        "\"outcome\":\"complete\",\"verified\":false}");
    ASSERT_TRUE(older);
    EXPECT_EQ(older->Release, "");
}

}  // namespace
}  // namespace yfs
