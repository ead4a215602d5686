// The main window's drive-control members: tray, medium, the wait for readiness and the CVT
// block write.

#include <cstdio>

#include "app/main_form.h"
#include "drive/atapi_transport.h"
#include "drive/drive_control.h"
#include "platform/clock.h"

namespace yfs {

namespace {
constexpr std::uint32_t ReadyPollMs = 200;
constexpr BYTE SenseKeyNotReady = 0x02;
constexpr BYTE AscMediumNotPresent = 0x3A;
}  // namespace

bool TMainForm::CloseTray(EDriveIndex drive)
{
    return SendCloseTray(drive);
}

bool TMainForm::OpenTray(EDriveIndex drive)
{
    return SendOpenTray(drive);
}

bool TMainForm::IsTrayOpen(EDriveIndex drive)
{
    return (ReadMediaStatus(drive) & 0x01) != 0;
}

bool TMainForm::IsMediaPresent(EDriveIndex drive)
{
    return (ReadMediaStatus(drive) & 0x02) != 0;
}

void TMainForm::WaitDriveReady(EDriveIndex drive)
{
    // No limit: only the drive ends the wait. While it lasts the status bar says how long it has
    // been waiting, so the user can tell a slow drive from a hung program.
    const std::uint64_t start = platform::Clock().NowMs();
    const std::string before = StatusBar1.Panels().empty() ? std::string() : StatusBar1.Panels()[0].Text;
    bool shown = false;
    while (!IsDriveReady(drive)) {
        AtapiTransport().GetSenseData(LastSenseData);
        if ((LastSenseData[2] & 0x0F) == SenseKeyNotReady && LastSenseData[12] == AscMediumNotPresent) break;
        platform::Clock().Sleep(ReadyPollMs);
        const std::uint64_t seconds = (platform::Clock().NowMs() - start) / 1000;
        if (seconds >= 1) {
            char text[64];
            std::snprintf(text, sizeof text, "Waiting for the drive: %llu s", static_cast<unsigned long long>(seconds));
            StatusBar1.SetPanelText(0, text);
            Application.ProcessMessages();
            shown = true;
        }
    }
    if (shown) StatusBar1.SetPanelText(0, before);
}

bool TMainForm::WriteCvtBlock(EDriveIndex drive, const BYTE* block, std::uint16_t word1, std::uint16_t word2,
                              std::uint32_t n, std::uint32_t c)
{
    return SendCvtBlock(drive, block, word1, word2, n, c);
}

}  // namespace yfs
