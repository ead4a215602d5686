// SPDX-License-Identifier: MIT
#include "drive/win9x_registry.h"

#include <gtest/gtest.h>

namespace yfs {
namespace {

using platform::TMemoryRegistry;

// Checks how the auto-insert setting of a drive is found, read and written in an in-memory
// registry. The identity text leads to a device key, the revision picks one instance key below it,
// and the setting is a single byte there. Both access functions search anew on each call and must
// leave no key open.
const std::string Identity = "YOVA    DVD-RW YD-1608  1.07";  // model (24) and revision (4)
// The 24 model characters plus the first revision character make 25, with spaces turned into
// underscores; that is why the name ends in "1" from "1.07".
const std::string DeviceKey = "Enum\\SCSI\\YOVA____DVD-RW_YD-1608__1";

TMemoryRegistry::SValue Text(const std::string& text)
{
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);  // stored with its terminating NUL
    return {platform::REG_SZ, bytes};
}

TMemoryRegistry::SValue Byte(std::uint8_t b)
{
    return {platform::REG_BINARY, {b}};
}

class Win9xRegistry : public ::testing::Test {
protected:
    TMemoryRegistry registry_;
    // Declared after the registry, so it is destroyed first and never refers to a registry that is
    // gone.
    platform::TScopedRegistry use_{registry_};
};

TEST_F(Win9xRegistry, DeviceKeyNameTakes25CharactersWithUnderscores)
{
    EXPECT_EQ(ScsiEnumKeyPath(Identity), DeviceKey);
}

TEST_F(Win9xRegistry, FindsTheInstanceWithTheDrivesRevision)
{
    registry_.SetValue(DeviceKey + "\\A&0", "RevisionLevel", Text("1.05"));
    registry_.SetValue(DeviceKey + "\\A&0", "AutoInsertNotification", Byte(1));
    registry_.SetValue(DeviceKey + "\\B&1", "RevisionLevel", Text("1.07abc"));  // only the first four bytes count
    // Both instances start at 1, so reading alone cannot show which was chosen. Writing 0 can:
    // only the one with revision 1.07 may change.
    registry_.SetValue(DeviceKey + "\\B&1", "AutoInsertNotification", Byte(1));

    EXPECT_EQ(ReadAutoInsertNotification(Identity), 1);
    EXPECT_TRUE(WriteAutoInsertNotification(Identity, 0));
    EXPECT_EQ(ReadAutoInsertNotification(Identity), 0);
    EXPECT_EQ(registry_.Value(DeviceKey + "\\B&1", "AutoInsertNotification")->Data, std::vector<std::uint8_t>{0});
    EXPECT_EQ(registry_.Value(DeviceKey + "\\A&0", "AutoInsertNotification")->Data, std::vector<std::uint8_t>{1});
    EXPECT_EQ(registry_.OpenKeyCount(), 0u);
}

// Each step removes the obstacle before it, so the next lookup gets one stage further and fails
// there.
TEST_F(Win9xRegistry, WhatCannotBeFoundReadsAsTwo)
{
    EXPECT_EQ(ReadAutoInsertNotification(Identity), 2);  // no device key
    EXPECT_FALSE(WriteAutoInsertNotification(Identity, 0));
    registry_.CreateKey(DeviceKey);
    EXPECT_EQ(ReadAutoInsertNotification(Identity), 2);  // no instance keys
    registry_.SetValue(DeviceKey + "\\A&0", "RevisionLevel", Text("1.07"));
    EXPECT_EQ(ReadAutoInsertNotification(Identity), 2);  // value absent
    registry_.SetValue(DeviceKey + "\\A&0", "AutoInsertNotification", {platform::REG_BINARY, {1, 0}});
    EXPECT_EQ(ReadAutoInsertNotification(Identity), 2);  // longer than one byte
    registry_.Unopenable = {DeviceKey + "\\A&0"};
    EXPECT_FALSE(WriteAutoInsertNotification(Identity, 1));
    EXPECT_EQ(registry_.OpenKeyCount(), 0u);
}

}  // namespace
}  // namespace yfs
