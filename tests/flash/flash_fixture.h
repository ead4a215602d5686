// SPDX-License-Identifier: MIT
#pragma once
// A drive for the flash procedures' tests that records every command it receives (command bytes,
// direction, length, the data sent, and where the progress bar stood) and answers as the test
// says: good status, CHECK CONDITION with any 18 sense bytes, or no answer at all. It stands
// behind the platform's pass-through, so the transport and its built-in adapter run unchanged,
// on the virtual clock.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drive/atapi_transport.h"
#include "drive/drive_wait.h"
#include "drive/pass_through_adapter.h"
#include "flash/flash_context.h"
#include "platform/clock.h"
#include "platform/scsi_pass_through.h"
#include "support/flash_window.h"
#include "ui/scripted_application.h"

namespace yfs::test {

using TCdb = std::array<std::uint8_t, 12>;

enum class EDir { None, In, Out };

struct SSentCommand {
    TCdb Cdb{};
    EDir Direction = EDir::None;
    std::uint32_t Length = 0;
    std::vector<std::uint8_t> Data;  // what went out
    int Position = 0;                // the progress bar when the command went out
    std::uint64_t TimeMs = 0;
};

struct SDriveAnswer {
    enum class EKind { Good, Check, None } Kind = EKind::Good;
    std::array<std::uint8_t, 18> Sense{};
};

inline SDriveAnswer Good()
{
    return {};
}

// CHECK CONDITION with fixed-format sense: byte 2 whole, ASC, ASCQ and the progress word.
inline SDriveAnswer Check(std::uint8_t byte2, std::uint8_t asc, std::uint8_t ascq, std::uint16_t progress = 0)
{
    SDriveAnswer answer{SDriveAnswer::EKind::Check, {}};
    answer.Sense[0] = 0x70;
    answer.Sense[2] = byte2;
    answer.Sense[5] = static_cast<std::uint8_t>(progress >> 8);
    answer.Sense[6] = static_cast<std::uint8_t>(progress);
    answer.Sense[7] = 10;
    answer.Sense[12] = asc;
    answer.Sense[13] = ascq;
    return answer;
}

// The drive has dropped off the bus: the call fails and no sense comes back.
inline SDriveAnswer NoAnswer()
{
    return {SDriveAnswer::EKind::None, {}};
}

class TFlashDrive final : public platform::IScsiPassThrough {
public:
    std::vector<SSentCommand> Sent;
    // Answers for the coming TEST UNIT READY commands; good status once they run out.
    std::deque<SDriveAnswer> ReadyAnswers;
    // The answer to any other command (good status when unset).
    std::function<SDriveAnswer(const SSentCommand&)> Answer;
    std::function<int()> Position;
    // Every TEST UNIT READY gets no answer.
    bool Vanished = false;
    // A procedure or wait that sends more commands than this never ends: the test fails at once
    // instead of hanging on the virtual clock.
    std::size_t CommandLimit = 200000;
    struct TCommandLimitReached {};

    std::uint32_t GetDriveType(int letter) override { return letter == 2 ? platform::DRIVE_CDROM : platform::DRIVE_NO_ROOT_DIR; }
    platform::HANDLE OpenDrive(int, std::uint32_t) override { return 1; }
    bool CloseHandle(platform::HANDLE) override { return true; }
    std::uint32_t GetLastError() override { return lastError_; }
    std::string DeviceName(int) override { return "test"; }

    bool DeviceIoControl(platform::HANDLE, platform::SCSI_PASS_THROUGH_DIRECT_WITH_SENSE& request) override
    {
        platform::SCSI_PASS_THROUGH_DIRECT& s = request.Sptd;
        auto* buffer = static_cast<std::uint8_t*>(s.DataBuffer);
        if (s.Cdb[0] == 0x12) {  // INQUIRY of the transport's scan: a CD-ROM drive
            if (buffer != nullptr && s.DataTransferLength > 0) buffer[0] = 0x05;
            s.ScsiStatus = 0;
            return true;
        }
        if (Sent.size() >= CommandLimit) {
            ADD_FAILURE() << "more than " << CommandLimit << " commands: the wait does not end";
            throw TCommandLimitReached{};
        }
        SSentCommand sent;
        std::memcpy(sent.Cdb.data(), s.Cdb, 12);
        sent.Length = s.DataTransferLength;
        sent.Direction = s.DataTransferLength == 0                     ? EDir::None
                         : s.DataIn == platform::SCSI_IOCTL_DATA_OUT ? EDir::Out
                                                                      : EDir::In;
        if (sent.Direction == EDir::Out) sent.Data.assign(buffer, buffer + s.DataTransferLength);
        sent.Position = Position ? Position() : 0;
        sent.TimeMs = platform::Clock().NowMs();
        Sent.push_back(sent);

        SDriveAnswer answer;
        if (sent.Cdb[0] == 0x00 && Vanished) {
            answer = NoAnswer();
        } else if (sent.Cdb[0] == 0x00 && !ReadyAnswers.empty()) {
            answer = ReadyAnswers.front();
            ReadyAnswers.pop_front();
        } else if (sent.Cdb[0] != 0x00 && Answer) {
            answer = Answer(sent);
        }
        if (answer.Kind == SDriveAnswer::EKind::None) {
            lastError_ = platform::ERROR_SEM_TIMEOUT;
            return false;
        }
        s.ScsiStatus = answer.Kind == SDriveAnswer::EKind::Good ? 0x00 : 0x02;
        if (answer.Kind == SDriveAnswer::EKind::Check)
            std::memcpy(request.SenseBuf, answer.Sense.data(), std::min<std::size_t>(s.SenseInfoLength, 18));
        return true;
    }

private:
    std::uint32_t lastError_ = 0;
};

// The flash context of a window with a 65 536-wide progress bar, over the recording drive.
class FlashTest : public ::testing::Test, public test::TFlashWindow {
protected:
    FlashTest()
    {
        Drive.Position = [this] { return ProgressBar1.Position(); };
        STransportOptions options;
        options.ProviderDirectory = "/nonexistent";
        options.Print = [](const std::string&) {};
        UseAdapter(options, adapter_);
        transport_ = std::make_unique<TAtapiImp>(options);
        useTransport_ = std::make_unique<TScopedAtapiTransport>(*transport_);
        Drive.Sent.clear();
    }

    void LoadImage(std::vector<std::uint8_t> image)
    {
        Firmware.FirmwareDataLength = static_cast<std::uint32_t>(image.size());
        Firmware.FirmwareData = std::move(image);
    }

    std::vector<SSentCommand> Sent(std::uint8_t opcode) const
    {
        std::vector<SSentCommand> found;
        for (const SSentCommand& c : Drive.Sent)
            if (c.Cdb[0] == opcode) found.push_back(c);
        return found;
    }
    std::vector<TCdb> Cdbs() const
    {
        std::vector<TCdb> cdbs;
        for (const SSentCommand& c : Drive.Sent) cdbs.push_back(c.Cdb);
        return cdbs;
    }
    std::vector<std::string> Log() const { return ListBox1.Items(); }

    platform::TVirtualClock Clock;
    TFlashDrive Drive;

private:
    platform::TScopedClock useClock_{Clock};
    platform::TScopedScsiPassThrough usePassThrough_{Drive};
    TPassThroughAdapter adapter_;
    std::unique_ptr<TAtapiImp> transport_;
    std::unique_ptr<TScopedAtapiTransport> useTransport_;
};

inline const std::vector<std::string> Banner = {"WARNING !!!", "Please wait for at least one minute!",
                                                "Flashing is processing..."};
inline constexpr TCdb TestUnitReady{};

// Image bytes [offset, offset + count) with zero bytes past its end.
inline std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& image, std::size_t offset, std::size_t count)
{
    std::vector<std::uint8_t> bytes(count, 0);
    for (std::size_t i = 0; i < count && offset + i < image.size(); ++i) bytes[i] = image[offset + i];
    return bytes;
}

// An image whose bytes differ from offset to offset and are never zero.
inline std::vector<std::uint8_t> Pattern(std::size_t length)
{
    std::vector<std::uint8_t> image(length);
    for (std::size_t i = 0; i < length; ++i) image[i] = static_cast<std::uint8_t>(1 + (i * 7 + i / 251) % 255);
    return image;
}

}  // namespace yfs::test
