// SPDX-License-Identifier: MIT
// The JSON summary of a restore: the member only a restore has, after the others.

#include <gtest/gtest.h>

#include "main/console/console_summary.h"

namespace yfs::console {
namespace {

// Fills in the summary of a refused restore by hand and checks its JSON twice: the whole text
// while the backup's revision is unset, then the end alone once it is set.
TEST(SummaryJson, ARestoreNamesItsBackupAndTheRevisionInIt)
{
    SConsoleSummary s;
    s.Outcome = "refused before the flash";
    s.Failure = "the backup b.bin is empty";
    s.ExitCode = 1;
    s.RestoredBackup = "b.bin";
    // Compared as a whole, so a member renamed, moved or added fails here; the unset
    // RestoredRevision must come out as null, not "".
    EXPECT_EQ(SummaryJson(s),
              "{\"release\":\"" PROJECT_VERSION_TEXT "\",\"drive\":null,\"firmware\":{\"identity\":\"\",\"checksum\":\"\",\"file\":null},"
              "\"outcome\":\"refused before the flash\",\"failure\":\"the backup b.bin is empty\","
              "\"failedCommand\":null,\"verified\":false,\"restart\":\"no\",\"exitCode\":1,"
              "\"revisionBefore\":null,\"revisionAfter\":null,\"log\":[],"
              "\"restore\":{\"backup\":\"b.bin\",\"revision\":null}}");
    s.RestoredRevision = "1.07";
    const std::string json = SummaryJson(s);
    // The two closing braces, restore's and the summary's, pin restore as the last member.
    EXPECT_TRUE(json.ends_with(",\"restore\":{\"backup\":\"b.bin\",\"revision\":\"1.07\"}}")) << json;
}

}  // namespace
}  // namespace yfs::console
