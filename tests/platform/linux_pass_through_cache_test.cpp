// SPDX-License-Identifier: MIT
// The Linux pass-through keeps the node and the descriptor of a drive letter between commands:
// found once, opened once per access mode, kept across the callers' open and close, and forgotten
// after any failed call so that the next open finds and opens the node afresh. Against stand-ins
// for the node lookup, open, close and the SG_IO call.

#include <gtest/gtest.h>

#include <fcntl.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "drive/pass_through_adapter.h"
#include "platform/clock.h"
#include "platform/fake_sg_io.h"
#include "platform/linux/linux_scsi_pass_through.h"

namespace yfs::platform {
namespace {

using test::SSgIoAnswer;

const std::vector<unsigned char> MediumChanged{0x70, 0, 0x06, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x28, 0x00, 0, 0, 0, 0};
const std::vector<unsigned char> NoMedium{0x70, 0, 0x02, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x3A, 0x00, 0, 0, 0, 0};

// Descriptors far above anything the process holds, so a stray real close() cannot hit one.
constexpr int FirstFakeFd = 700000;

class TFakeNodes final : public test::TFakeSgIo {
public:
    std::map<int, std::string> Nodes{{2, "/dev/sg0"}, {3, "/dev/sg1"}};
    std::map<int, int> Lookups;          // letter -> lookups
    std::vector<std::string> Opened;     // "node flags" per open
    std::vector<int> OpenFlags;
    std::vector<int> Closed;             // descriptors closed
    std::vector<int> OpenErrors;         // errno for the next opens, 0 to succeed
    std::vector<int> DriveTypes{2};      // CD-ROM letters (for the adapter)
    std::string Group = "cdrom";         // the group every node belongs to
    BYTE InquiryTag = 'A';

    // Descriptors open now: opened and not closed.
    std::size_t OpenNow() const { return Opened.size() - Closed.size(); }

    std::uint32_t GetDriveType(int letter) override
    {
        for (int l : DriveTypes)
            if (l == letter) return DRIVE_CDROM;
        return DRIVE_NO_ROOT_DIR;
    }

protected:
    std::string NodeGroup(const std::string&) override { return Group; }
    std::string FindCommandNode(int letter) override
    {
        ++Lookups[letter];
        const auto it = Nodes.find(letter);
        return it == Nodes.end() ? std::string() : it->second;
    }
    int OpenNode(const std::string& node, int flags) override
    {
        if (!OpenErrors.empty()) {
            const int error = OpenErrors.front();
            OpenErrors.erase(OpenErrors.begin());
            if (error != 0) {
                errno = error;
                return -1;
            }
        }
        Opened.push_back(node);
        OpenFlags.push_back(flags);
        return FirstFakeFd + static_cast<int>(Opened.size()) - 1;
    }
    int CloseFd(int fd) override
    {
        Closed.push_back(fd);
        return 0;
    }
    // The kernel's answer, and to a good INQUIRY a CD-ROM drive, tagged.
    int SubmitSgIo(int fd, sg_io_hdr_t& io) override
    {
        const int result = TFakeSgIo::SubmitSgIo(fd, io);
        if (result != 0) return result;
        if (io.cmdp[0] == 0x12 && io.dxfer_len >= 36) {
            std::memset(io.dxferp, 0, io.dxfer_len);
            static_cast<unsigned char*>(io.dxferp)[0] = 0x05;
            static_cast<unsigned char*>(io.dxferp)[8] = InquiryTag;
        }
        return 0;
    }
};

SCSI_PASS_THROUGH_DIRECT_WITH_SENSE TestUnitReady()
{
    SCSI_PASS_THROUGH_DIRECT_WITH_SENSE r{};
    r.Sptd.Length = sizeof(SCSI_PASS_THROUGH_DIRECT);
    r.Sptd.CdbLength = 12;
    r.Sptd.DataIn = SCSI_IOCTL_DATA_UNSPECIFIED;
    r.Sptd.TimeOutValue = 30;
    r.Sptd.SenseInfoLength = 24;
    r.Sptd.SenseInfoOffset = offsetof(SCSI_PASS_THROUGH_DIRECT_WITH_SENSE, SenseBuf);
    return r;
}

constexpr std::uint32_t ReadWrite = GENERIC_READ | GENERIC_WRITE;

// One command as the adapter sends it: open, call, close. The call's result.
bool OpenUseClose(TLinuxScsiPassThrough& pt, int letter, std::uint32_t access, HANDLE* used = nullptr)
{
    const HANDLE handle = pt.OpenDrive(letter, access);
    EXPECT_NE(handle, INVALID_HANDLE_VALUE);
    if (used != nullptr) *used = handle;
    auto request = TestUnitReady();
    const bool ok = pt.DeviceIoControl(handle, request);
    EXPECT_TRUE(pt.CloseHandle(handle));
    return ok;
}

TEST(LinuxPassThroughCache, TheNodeIsFoundOnceAndTheDescriptorKeptAcrossOpenAndClose)
{
    TFakeNodes pt;
    HANDLE first = INVALID_HANDLE_VALUE, handle = INVALID_HANDLE_VALUE;
    ASSERT_TRUE(OpenUseClose(pt, 2, ReadWrite, &first));
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(OpenUseClose(pt, 2, ReadWrite, &handle));
        EXPECT_EQ(handle, first);
    }
    // A completed command with CHECK CONDITION (no disc) is no failure: the descriptor stays.
    pt.Answers = {{.Status = 0x02, .Sense = NoMedium}};
    EXPECT_TRUE(OpenUseClose(pt, 2, ReadWrite, &handle));
    EXPECT_EQ(handle, first);
    EXPECT_EQ(pt.Lookups, (std::map<int, int>{{2, 1}}));
    EXPECT_EQ(pt.Opened, std::vector<std::string>{"/dev/sg0"});
    EXPECT_EQ(pt.OpenFlags, std::vector<int>{O_RDWR | O_NONBLOCK | O_CLOEXEC});
    EXPECT_TRUE(pt.Closed.empty());
    EXPECT_EQ(pt.Submitted, std::vector<int>(7, static_cast<int>(first)));

    // Each letter has its own node and descriptor.
    ASSERT_TRUE(OpenUseClose(pt, 3, ReadWrite, &handle));
    ASSERT_TRUE(OpenUseClose(pt, 3, ReadWrite));
    EXPECT_NE(handle, first);
    EXPECT_EQ(pt.Lookups, (std::map<int, int>{{2, 1}, {3, 1}}));
    EXPECT_EQ(pt.Opened, (std::vector<std::string>{"/dev/sg0", "/dev/sg1"}));

    // Two handles open at once on a letter share the descriptor; it outlives both.
    const HANDLE a = pt.OpenDrive(2, ReadWrite), b = pt.OpenDrive(2, ReadWrite);
    EXPECT_EQ(a, first);
    EXPECT_EQ(b, first);
    EXPECT_TRUE(pt.CloseHandle(a));
    EXPECT_TRUE(pt.CloseHandle(b));
    EXPECT_TRUE(pt.Closed.empty());
    EXPECT_EQ(pt.Opened.size(), 2u);
}

TEST(LinuxPassThroughCache, AReadOnlyHandleIsNeverServedFromAReadWriteDescriptorNorTheOtherWay)
{
    TFakeNodes pt;
    HANDLE readWrite = INVALID_HANDLE_VALUE, readOnly = INVALID_HANDLE_VALUE, handle = INVALID_HANDLE_VALUE;
    ASSERT_TRUE(OpenUseClose(pt, 2, ReadWrite, &readWrite));
    ASSERT_TRUE(OpenUseClose(pt, 2, GENERIC_READ, &readOnly));
    EXPECT_NE(readOnly, readWrite);
    ASSERT_EQ(pt.OpenFlags, (std::vector<int>{O_RDWR | O_NONBLOCK | O_CLOEXEC, O_RDONLY | O_NONBLOCK | O_CLOEXEC}));
    // Alternating, each access gets its own descriptor back, none opened again.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(OpenUseClose(pt, 2, ReadWrite, &handle));
        EXPECT_EQ(handle, readWrite);
        ASSERT_TRUE(OpenUseClose(pt, 2, GENERIC_READ, &handle));
        EXPECT_EQ(handle, readOnly);
    }
    EXPECT_EQ(pt.Opened.size(), 2u);
    EXPECT_EQ(pt.Lookups[2], 1);

    // Refused for writing (no write permission): the read-only descriptor still serves reading,
    // the node is not looked up again, and the refusal is no read-write descriptor.
    TFakeNodes refused;
    EXPECT_EQ(refused.AccessProblem(), "");
    refused.OpenErrors = {EACCES};
    EXPECT_EQ(refused.OpenDrive(2, ReadWrite), INVALID_HANDLE_VALUE);
    EXPECT_EQ(refused.GetLastError(), ERROR_ACCESS_DENIED);
    // The refusal is kept for the user, with the node and its group.
    EXPECT_EQ(refused.AccessProblem(), "No permission to use the drive: /dev/sg0 (group cdrom) cannot be opened for "
                                       "reading and writing. Add the user to the group cdrom and log in again, or run "
                                       "as root.");
    ASSERT_TRUE(OpenUseClose(refused, 2, GENERIC_READ, &readOnly));
    refused.OpenErrors = {EACCES};
    EXPECT_EQ(refused.OpenDrive(2, ReadWrite), INVALID_HANDLE_VALUE);
    ASSERT_TRUE(OpenUseClose(refused, 2, GENERIC_READ, &handle));
    EXPECT_EQ(handle, readOnly);
    EXPECT_EQ(refused.OpenFlags, std::vector<int>{O_RDONLY | O_NONBLOCK | O_CLOEXEC});
    EXPECT_EQ(refused.Lookups[2], 1);
}

// After every kind of failed call the letter's node and descriptors are forgotten: the handle
// the caller holds is closed when the caller closes it (not before, not twice), and the next
// open looks the node up and opens it again.
TEST(LinuxPassThroughCache, AnyFailedCallDropsTheNodeAndDescriptorsAndTheNextOpenStartsAfresh)
{
    struct SCase {
        const char* name;
        SSgIoAnswer answer;
        std::uint32_t error;
    };
    const SCase cases[] = {
        {"medium may have changed", {.Status = 0x02, .Sense = MediumChanged}, ERROR_MEDIA_CHANGED},
        {"drive gone (DID_NO_CONNECT)", {0, 0, 0x00, 0x01}, ERROR_INVALID_HANDLE},
        {"device removed under the handle", {-1, ENODEV}, ERROR_INVALID_HANDLE},
        {"stale descriptor", {-1, EBADF}, ERROR_INVALID_HANDLE},
        {"host time-out", {0, 0, 0x00, 0x03}, ERROR_SEM_TIMEOUT},
        {"host error with good status", {0, 0, 0x00, 0x07}, ERROR_IO_DEVICE},
        {"no permission for this command", {-1, EPERM}, ERROR_ACCESS_DENIED},
        {"busy", {-1, EBUSY}, ERROR_BUSY},
        {"anything else", {-1, EIO}, ERROR_IO_DEVICE},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeNodes pt;
        HANDLE readOnly = INVALID_HANDLE_VALUE;
        ASSERT_TRUE(OpenUseClose(pt, 2, GENERIC_READ, &readOnly));
        const HANDLE handle = pt.OpenDrive(2, ReadWrite);
        pt.Answers = {c.answer};
        auto request = TestUnitReady();
        EXPECT_FALSE(pt.DeviceIoControl(handle, request));
        EXPECT_EQ(pt.GetLastError(), c.error);
        // The read-only descriptor nobody holds is closed at once; the held one stays open.
        EXPECT_EQ(pt.Closed, std::vector<int>{static_cast<int>(readOnly)});
        EXPECT_TRUE(pt.CloseHandle(handle));
        EXPECT_EQ(pt.Closed, (std::vector<int>{static_cast<int>(readOnly), static_cast<int>(handle)}));

        HANDLE again = INVALID_HANDLE_VALUE;
        ASSERT_TRUE(OpenUseClose(pt, 2, ReadWrite, &again));
        EXPECT_EQ(pt.Lookups[2], 2);
        EXPECT_EQ(pt.Opened.size(), 3u);
        EXPECT_NE(again, handle);
        EXPECT_EQ(pt.Submitted.back(), static_cast<int>(again));
        EXPECT_EQ(pt.OpenNow(), 1u);
    }
}

TEST(LinuxPassThroughCache, ANodeThatCannotBeOpenedIsLookedUpAgain)
{
    TFakeNodes pt;
    pt.OpenErrors = {ENOENT};
    EXPECT_EQ(pt.OpenDrive(2, ReadWrite), INVALID_HANDLE_VALUE);
    EXPECT_EQ(pt.GetLastError(), ERROR_FILE_NOT_FOUND);
    pt.Nodes[2] = "/dev/sg4";  // the drive came back under another node
    ASSERT_TRUE(OpenUseClose(pt, 2, ReadWrite));
    EXPECT_EQ(pt.Lookups[2], 2);
    EXPECT_EQ(pt.Opened, std::vector<std::string>{"/dev/sg4"});

    // No node at all: nothing opened, and it is asked for again next time.
    pt.Nodes.erase(3);
    EXPECT_EQ(pt.OpenDrive(3, ReadWrite), INVALID_HANDLE_VALUE);
    EXPECT_EQ(pt.GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(pt.OpenDrive(3, ReadWrite), INVALID_HANDLE_VALUE);
    EXPECT_EQ(pt.Lookups[3], 2);
    EXPECT_EQ(pt.OpenDrive(26, ReadWrite), INVALID_HANDLE_VALUE);
    EXPECT_EQ(pt.OpenDrive(-1, ReadWrite), INVALID_HANDLE_VALUE);
}

// A command that moved data, in or out, leaves the descriptor's buffer holding its bytes, which
// the driver would hand to the next command reading fewer: the descriptor is retired (closed once
// its handle is), and the next open opens the node again without looking it up.
TEST(LinuxPassThroughCache, ACommandThatMovedDataRetiresTheDescriptor)
{
    for (const std::uint8_t dataIn : {SCSI_IOCTL_DATA_IN, SCSI_IOCTL_DATA_OUT}) {
        SCOPED_TRACE(dataIn == SCSI_IOCTL_DATA_IN ? "data in" : "data out");
        TFakeNodes pt;
        HANDLE first = INVALID_HANDLE_VALUE, handle = INVALID_HANDLE_VALUE;
        ASSERT_TRUE(OpenUseClose(pt, 2, ReadWrite, &first));
        std::vector<std::uint8_t> data(16);
        handle = pt.OpenDrive(2, ReadWrite);
        ASSERT_EQ(handle, first);
        auto request = TestUnitReady();
        request.Sptd.DataIn = dataIn;
        request.Sptd.DataTransferLength = static_cast<std::uint32_t>(data.size());
        request.Sptd.DataBuffer = data.data();
        ASSERT_TRUE(pt.DeviceIoControl(handle, request));
        EXPECT_TRUE(pt.Closed.empty());  // still held
        EXPECT_TRUE(pt.CloseHandle(handle));
        EXPECT_EQ(pt.Closed, std::vector<int>{static_cast<int>(first)});

        ASSERT_TRUE(OpenUseClose(pt, 2, ReadWrite, &handle));
        EXPECT_NE(handle, first);
        ASSERT_TRUE(OpenUseClose(pt, 2, ReadWrite, &first));
        EXPECT_EQ(first, handle);  // no data: kept again
        EXPECT_EQ(pt.Lookups[2], 1);
        EXPECT_EQ(pt.Opened.size(), 2u);
        EXPECT_EQ(pt.OpenNow(), 1u);
    }
}

// The adapter over this layer: every command opens and closes, yet the node is found once and
// opened once for all commands without data; a changed medium still fails the call, the adapter
// inquires again on a fresh descriptor and repeats the command once, on a fresh descriptor too.
TEST(LinuxPassThroughCache, TheAdapterReusesTheDescriptorAndItsMediumChangeRepeatStartsAfresh)
{
    TVirtualClock clock;
    TScopedClock useClock(clock);
    TFakeNodes pt;
    TScopedScsiPassThrough usePassThrough(pt);
    TPassThroughAdapter adapter;
    ASSERT_EQ(adapter.PassThroughInit(), 1);
    EXPECT_EQ(adapter.Drive(2).InquiryData[8], 'A');
    const int inquired = pt.Submitted.front();
    EXPECT_EQ(pt.Closed, std::vector<int>{inquired});  // the inquiry read data

    SRB_ExecSCSICmd b{};
    b.SRB_Cmd = SC_EXEC_SCSI_CMD;
    b.SRB_SenseLen = SENSE_LEN;
    b.SRB_CDBLen = 12;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(adapter.PassThroughSendCommand(&b), SS_COMP);
    EXPECT_EQ(pt.Lookups[2], 1);
    EXPECT_EQ(pt.Opened.size(), 2u);
    EXPECT_EQ(pt.Closed, std::vector<int>{inquired});
    const int kept = pt.Submitted[1];
    EXPECT_NE(kept, inquired);
    EXPECT_EQ(std::vector<int>(pt.Submitted.begin() + 1, pt.Submitted.end()), std::vector<int>(10, kept));

    pt.Answers = {{.Status = 0x02, .Sense = MediumChanged}};
    pt.InquiryTag = 'B';
    EXPECT_EQ(adapter.PassThroughSendCommand(&b), SS_COMP);
    EXPECT_EQ(adapter.Drive(2).InquiryData[8], 'B');  // inquired again
    EXPECT_EQ(pt.Lookups[2], 2);
    ASSERT_EQ(pt.Opened.size(), 4u);
    // The failed command on the kept descriptor, the new inquiry on a fresh one, the repeat on
    // another fresh one; all but the last closed.
    ASSERT_EQ(pt.Submitted.size(), 14u);
    EXPECT_EQ(pt.Submitted[11], kept);
    EXPECT_EQ(pt.Submitted[12], FirstFakeFd + 2);
    EXPECT_EQ(pt.Submitted[13], FirstFakeFd + 3);
    EXPECT_EQ(pt.Closed, (std::vector<int>{inquired, kept, FirstFakeFd + 2}));
    EXPECT_EQ(pt.OpenNow(), 1u);
}

}  // namespace
}  // namespace yfs::platform
