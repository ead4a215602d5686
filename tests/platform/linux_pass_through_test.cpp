// SPDX-License-Identifier: MIT
// The Linux pass-through against a stand-in for the SG_IO call: what the request becomes on the
// way down (direction, lengths, time-out, sense room), and what the kernel's answer becomes on the
// way up (status, residual, sense, and the error codes the adapter's retry depends on).

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/fake_sg_io.h"
#include "platform/linux/linux_scsi_pass_through.h"

namespace yfs::platform {
namespace {

using test::SSgIoAnswer;
using test::TFakeSgIo;

// Sends pass-through requests through the Linux DeviceIoControl with the SG_IO step replaced, so
// that no device is opened and descriptor 3 is merely a non-negative number. The request is both
// input and output: the call under test writes status, transferred length and sense back into it,
// so each case builds a fresh one here. Two tables drive most checks: the first reads the header
// the fake keeps in Seen, the second sets the fake's Answer and reads what the caller gets. The
// last test overrides SubmitSgIo itself to raise a signal in the middle of a command.
SCSI_PASS_THROUGH_DIRECT_WITH_SENSE Request(std::uint8_t dataIn, std::uint32_t length, void* buffer)
{
    SCSI_PASS_THROUGH_DIRECT_WITH_SENSE r{};
    r.Sptd.Length = sizeof(SCSI_PASS_THROUGH_DIRECT);
    r.Sptd.CdbLength = 12;
    r.Sptd.DataIn = dataIn;
    r.Sptd.DataTransferLength = length;
    r.Sptd.DataBuffer = buffer;
    r.Sptd.TimeOutValue = 30;
    r.Sptd.SenseInfoLength = 24;
    // Counted from the start of the outer structure, not from Sptd's own end; the first test
    // expects the header's sbp to come out as SenseBuf.
    r.Sptd.SenseInfoOffset = offsetof(SCSI_PASS_THROUGH_DIRECT_WITH_SENSE, SenseBuf);
    // Twelve bytes, as CdbLength says. The first test spells out the same bytes again, so a change
    // here needs one there.
    const std::uint8_t cdb[12] = {0x5A, 0x00, 0x38, 'Y', 'O', 0xA0, 0x05, 0x01, 0x9C, 0x42, 0x00, 0x00};
    std::memcpy(r.Sptd.Cdb, cdb, sizeof cdb);
    return r;
}

TEST(LinuxPassThrough, DirectionLengthTimeOutAndSenseRoomOnTheWayDown)
{
    struct SCase {
        const char* name;
        std::uint8_t dataIn;
        std::uint32_t length;
        int direction;
    };
    // A zero length gives SG_DXFER_NONE whatever DataIn says; DataIn decides the direction only
    // when there are bytes to move.
    const SCase cases[] = {
        {"data out: every flash write", SCSI_IOCTL_DATA_OUT, 40002, SG_DXFER_TO_DEV},
        {"data in", SCSI_IOCTL_DATA_IN, 256, SG_DXFER_FROM_DEV},
        {"no data", SCSI_IOCTL_DATA_UNSPECIFIED, 0, SG_DXFER_NONE},
        {"no data even when marked out", SCSI_IOCTL_DATA_OUT, 0, SG_DXFER_NONE},
        {"unspecified with a length reads: never sends bytes unasked", SCSI_IOCTL_DATA_UNSPECIFIED, 16,
         SG_DXFER_FROM_DEV},
    };
    // Large enough for the longest case, 40002 bytes. The pointer is expected in dxferp even when
    // the length is 0.
    std::vector<std::uint8_t> data(65536);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeSgIo sg;
        auto r = Request(c.dataIn, c.length, data.data());
        ASSERT_TRUE(sg.DeviceIoControl(3, r));
        EXPECT_EQ(sg.Seen.interface_id, 'S');
        EXPECT_EQ(sg.Seen.dxfer_direction, c.direction);
        EXPECT_EQ(sg.Seen.dxfer_len, c.length);
        EXPECT_EQ(sg.Seen.dxferp, data.data());
        // TimeOutValue is in seconds and the sg header counts milliseconds: 30 becomes 30000.
        EXPECT_EQ(sg.Seen.timeout, 30000u);
        EXPECT_EQ(sg.Seen.mx_sb_len, 24);
        EXPECT_EQ(sg.Seen.sbp, r.SenseBuf);
        EXPECT_EQ(sg.Cdb, (std::vector<unsigned char>{0x5A, 0x00, 0x38, 'Y', 'O', 0xA0, 0x05, 0x01, 0x9C, 0x42, 0x00, 0x00}));
    }
}

TEST(LinuxPassThrough, TheKernelsAnswerOnTheWayUp)
{
    // This sense and the next differ only in bytes 2 and 12 (0x05 and 0x24 against 0x06 and 0x28).
    // With the rest of the answer equal, that alone turns a completed call into
    // ERROR_MEDIA_CHANGED.
    const std::vector<unsigned char> illegal{0x70, 0, 0x05, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x24, 0x00, 0, 0, 0, 0};
    const std::vector<unsigned char> changed{0x70, 0, 0x06, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x28, 0x00, 0, 0, 0, 0};
    struct SCase {
        const char* name;
        SSgIoAnswer answer;
        bool ok;
        std::uint32_t error;  // when not ok
        std::uint8_t status;
        std::uint32_t length;
        bool senseCopied;
    };
    // Answers are positional: result, errno, SCSI status, host status, driver status, residual,
    // sense. Those left out at the end keep their defaults, so {} is a good, full transfer. A
    // residual of 1000 leaves 4096 - 1000 = 3096 bytes.
    const SCase cases[] = {
        {"good", {}, true, 0, 0x00, 4096, false},
        {"short transfer: the residual comes off the length", {0, 0, 0x00, 0, 0, 1000}, true, 0, 0x00, 3096, false},
        {"residual larger than the request is ignored", {0, 0, 0x00, 0, 0, 9999}, true, 0, 0x00, 4096, false},
        {"CHECK CONDITION with sense is a completed call", {0, 0, 0x02, 0, 0x08, 0, illegal}, true, 0, 0x02, 4096, true},
        {"unit attention, medium may have changed", {0, 0, 0x02, 0, 0x08, 0, changed}, false, ERROR_MEDIA_CHANGED, 0x02,
         4096, true},
        {"host error with good status (DID_ERROR)", {0, 0, 0x00, 0x07}, false, ERROR_IO_DEVICE, 0x00, 4096, false},
        {"host time-out", {0, 0, 0x00, 0x03}, false, ERROR_SEM_TIMEOUT, 0x00, 4096, false},
        {"driver time-out", {0, 0, 0x00, 0, 0x06}, false, ERROR_SEM_TIMEOUT, 0x00, 4096, false},
        {"drive gone (DID_NO_CONNECT)", {0, 0, 0x00, 0x01}, false, ERROR_INVALID_HANDLE, 0x00, 4096, false},
        {"device removed under the handle", {-1, ENODEV}, false, ERROR_INVALID_HANDLE, 0x00, 4096, false},
        {"stale descriptor", {-1, EBADF}, false, ERROR_INVALID_HANDLE, 0x00, 4096, false},
        {"no permission for this command", {-1, EPERM}, false, ERROR_ACCESS_DENIED, 0x00, 4096, false},
        {"busy", {-1, EBUSY}, false, ERROR_BUSY, 0x00, 4096, false},
        {"anything else", {-1, EIO}, false, ERROR_IO_DEVICE, 0x00, 4096, false},
    };
    std::vector<std::uint8_t> data(4096);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeSgIo sg;
        sg.Answer = c.answer;
        // Built anew for each case, because the call may shorten DataTransferLength: after the
        // short transfer it holds 3096.
        auto r = Request(SCSI_IOCTL_DATA_IN, 4096, data.data());
        EXPECT_EQ(sg.DeviceIoControl(3, r), c.ok);
        if (!c.ok) {
            EXPECT_EQ(sg.GetLastError(), c.error);
        }
        // With a result of -1 the ioctl itself failed and there is no SCSI status to compare.
        if (c.answer.Result == 0) {
            EXPECT_EQ(r.Sptd.ScsiStatus, c.status);
        }
        EXPECT_EQ(r.Sptd.DataTransferLength, c.length);
        if (c.senseCopied) {
            // Both sense arrays are 18 bytes long, fewer than the 24 the request has room for, so
            // only that part is compared.
            EXPECT_EQ(std::vector<unsigned char>(r.SenseBuf, r.SenseBuf + 18), c.answer.Sense);
        }
    }
}

TEST(LinuxPassThrough, InvalidHandleNeverReachesTheKernel)
{
    TFakeSgIo sg;
    std::vector<std::uint8_t> data(16);
    auto r = Request(SCSI_IOCTL_DATA_IN, 16, data.data());
    // A marker: a request that goes down sets this to 'S', as the first test checks, so a 0
    // afterwards shows that nothing was submitted.
    sg.Seen.interface_id = 0;
    EXPECT_FALSE(sg.DeviceIoControl(-1, r));
    EXPECT_EQ(sg.GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(sg.Seen.interface_id, 0);
}

// Ctrl-C, SIGTERM or SIGHUP while the drive has a command: the SCSI generic driver would stop
// waiting and fail the call with the command still running in the drive, so the signal waits
// until the drive answers.
volatile std::sig_atomic_t interrupts = 0;

// Plays a drive that is busy when the signal arrives, then answers with success.
class TInterruptedSgIo final : public TLinuxScsiPassThrough {
public:
    explicit TInterruptedSgIo(int signal) : signal_(signal) {}
    // Stays -1 if SubmitSgIo never runs, which the expected 0 would tell apart from a signal held
    // back.
    int HeardDuringTheCommand = -1;

protected:
    int SubmitSgIo(int, sg_io_hdr_t& io) override
    {
        // An unblocked signal would run its handler before raise returns, and the next line would
        // read 1. Reading 0 shows that the signal is still pending.
        std::raise(signal_);
        HeardDuringTheCommand = interrupts;
        // Fills in what the kernel would report for a good, complete transfer, so that
        // DeviceIoControl returns true.
        io.status = 0;
        io.host_status = 0;
        io.driver_status = 0;
        io.resid = 0;
        io.sb_len_wr = 0;
        return 0;
    }

private:
    int signal_;
};

TEST(LinuxPassThrough, CtrlCAndRequestsToEndWaitUntilTheDriveHasAnswered)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        struct sigaction counting {};
        counting.sa_handler = [](int) { interrupts = interrupts + 1; };
        sigemptyset(&counting.sa_mask);
        struct sigaction previous {};
        ASSERT_EQ(sigaction(signal, &counting, &previous), 0);
        // The counter is shared by all three passes, and each expects exactly one signal.
        interrupts = 0;
        TInterruptedSgIo passThrough(signal);
        std::vector<std::uint8_t> data(40002, 0x5A);
        SCSI_PASS_THROUGH_DIRECT_WITH_SENSE r = Request(SCSI_IOCTL_DATA_OUT, 40002, data.data());
        const bool ok = passThrough.DeviceIoControl(3, r);
        const int heardAfter = interrupts;
        // Put back before the expectations, but after the call and the reading of the counter: the
        // held signal must reach the counting handler, as the default action would end the test
        // program.
        sigaction(signal, &previous, nullptr);
        EXPECT_TRUE(ok);
        EXPECT_EQ(passThrough.HeardDuringTheCommand, 0);
        EXPECT_EQ(heardAfter, 1);
    }
}

}  // namespace
}  // namespace yfs::platform
