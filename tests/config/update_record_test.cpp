// SPDX-License-Identifier: MIT
// One line of the update history, written out byte by byte, and read back from a line of an
// older release that did not carry the program's version.

#include <gtest/gtest.h>

#include "config/update_history.h"

namespace yfs {
namespace {

TEST(UpdateRecord, OneLineWithTheReleaseInTheUpdaterObject)
{
    SUpdateRecord r;
    r.Time = "2026-12-15T16:40:00Z";
    r.UpdaterFile = "/home/u/yfs-updater";
    r.UpdaterVersion = "yfs-updater v5.04f 2005/07/28";
    r.DriveModel = "YOVA    DVD-RW YD-1608  ";
    r.RevisionBefore = "1.07";
    r.FirmwareRevision = "1.08";
    r.Family = "MTK3 Type";
    r.Outcome = "complete";
    r.Verified = true;
    r.RevisionAfter = "1.08";
    const std::string line =
        "{\"time\":\"2026-12-15T16:40:00Z\","
        "\"updater\":{\"file\":\"/home/u/yfs-updater\",\"version\":\"yfs-updater v5.04f 2005/07/28\","
        "\"release\":\"" PROJECT_VERSION_TEXT "\"},"
        "\"drive\":{\"model\":\"YOVA    DVD-RW YD-1608  \",\"revisionBefore\":\"1.07\"},"
        "\"firmware\":{\"revision\":\"1.08\",\"family\":\"MTK3 Type\"},"
        "\"outcome\":\"complete\",\"verified\":true,\"revisionAfter\":\"1.08\"}";
    EXPECT_EQ(UpdateRecordJson(r), line);

    const auto back = ParseUpdateRecord(line);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Release, PROJECT_VERSION_TEXT);
    EXPECT_EQ(back->UpdaterVersion, "yfs-updater v5.04f 2005/07/28");

    // A line written before the program had a version of its own.
    const auto older = ParseUpdateRecord(
        "{\"time\":\"2026-12-15T16:40:00Z\",\"updater\":{\"file\":\"u\",\"version\":\"yfs-updater v5.04f 2005/07/28\"},"
        "\"outcome\":\"complete\",\"verified\":false}");
    ASSERT_TRUE(older);
    EXPECT_EQ(older->Release, "");
}

}  // namespace
}  // namespace yfs
