// SPDX-License-Identifier: MIT
#pragma once
// The Linux pass-through with a stand-in for the SG_IO call: it records each request as it goes
// down and answers it as the kernel would, from a queue of answers the test sets, then from the
// standing answer.

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/linux/linux_scsi_pass_through.h"

namespace yfs::platform::test {

// The kernel's answer to one SG_IO call: a failed call (Result and errno), or the status words,
// the residual and the sense bytes of a completed one.
struct SSgIoAnswer {
    int Result = 0;
    int Errno = 0;
    unsigned char Status = 0;
    unsigned short HostStatus = 0;
    unsigned short DriverStatus = 0;
    int Resid = 0;
    std::vector<unsigned char> Sense;
};

class TFakeSgIo : public TLinuxScsiPassThrough {
public:
    std::deque<SSgIoAnswer> Answers;  // for the next SG_IO calls, then Answer
    SSgIoAnswer Answer;
    sg_io_hdr_t Seen{};               // the last request as it reached the call
    std::vector<unsigned char> Cdb;   // its command bytes
    std::vector<int> Submitted;       // the descriptor of every call

protected:
    int SubmitSgIo(int fd, sg_io_hdr_t& io) override
    {
        Submitted.push_back(fd);
        Seen = io;
        Cdb.assign(io.cmdp, io.cmdp + io.cmd_len);
        SSgIoAnswer answer = Answer;
        if (!Answers.empty()) {
            answer = Answers.front();
            Answers.pop_front();
        }
        if (answer.Result != 0) {
            errno = answer.Errno;
            return answer.Result;
        }
        io.status = answer.Status;
        io.masked_status = static_cast<unsigned char>(answer.Status >> 1);
        io.host_status = answer.HostStatus;
        io.driver_status = answer.DriverStatus;
        io.resid = answer.Resid;
        // No more sense than the request made room for, as the driver copies it.
        const std::size_t n = std::min<std::size_t>(answer.Sense.size(), io.mx_sb_len);
        if (n > 0) std::memcpy(io.sbp, answer.Sense.data(), n);
        io.sb_len_wr = static_cast<unsigned char>(n);
        return 0;
    }
};

}  // namespace yfs::platform::test
