// SPDX-License-Identifier: MIT
#include "flash/flash_window.h"

#include "platform/clock.h"

#include <algorithm>
#include <cstring>

#include "drive/atapi_transport.h"
#include "drive/drive_control.h"
#include "platform/sense_data.h"
#include "flash/flash_texts.h"

namespace yfs {

// Gives the flash procedures their log output, pauses, progress callbacks and drive wait, and cuts
// the firmware into the pieces that commands send. Procedures take the image from FlashImage and
// pass it to ImagePiece, which pads a piece past the end. The sense helper reads state held by the
// transport, so it has to be asked right after the failed command.
void AddLogLine(SFlashContext& context, const std::string& text)
{
    ui::TListBox& list = context.ListBox1;
    list.AddItem(text);
    list.SetItemIndex(static_cast<int>(list.Items().size()) - 1);
    list.Repaint();
}

void DeleteFirstLogLine(SFlashContext& context)
{
    context.ListBox1.DeleteItem(0);
}

void SleepRepainting(SFlashContext& context, std::uint32_t ms)
{
    constexpr std::uint32_t SliceMs = 50;
    platform::IClock& clock = platform::Clock();
    // A 120 ms pause sleeps 50, 50 and 20 ms; zero returns at once.
    while (ms > 0) {
        const std::uint32_t slice = ms < SliceMs ? ms : SliceMs;
        clock.Sleep(slice);
        ms -= slice;
        context.Application.ProcessPaintMessages();
    }
}

void PumpWindowMessages(SFlashContext& context)
{
    context.Application.ProcessMessages();
}

void EnterPhase(SFlashContext& context, EFlashPhase phase)
{
    // The callback is optional; without one the stage change passes silently.
    if (context.PhaseChanged) context.PhaseChanged(phase);
}

void EnterBank(SFlashContext& context, std::uint32_t place, std::uint32_t count)
{
    if (context.BankChanged) context.BankChanged(place, count);
}

void ShowWarningBanner(SFlashContext& context)
{
    PumpWindowMessages(context);
    AddLogLine(context, "WARNING !!!");
    AddLogLine(context, "Please wait for at least one minute!");
    AddLogLine(context, "Flashing is processing...");
}

TFlashResult WaitReady(SFlashContext& context, EDriveIndex drive)
{
    // Just the no-answer outcome becomes a failure; other results of the wait let the procedure go
    // on.
    if (context.WaitDriveReady(drive) == EDriveWait::NoAnswer) return DriveNoLongerAnswersText;
    return std::nullopt;
}

std::span<std::uint8_t> FlashImage(SFlashContext& context)
{
    SLoadedFirmware& f = context.Firmware;
    return {f.FirmwareData.data(), std::min<std::size_t>(f.FirmwareDataLength, f.FirmwareData.size())};
}

std::uint8_t* ImagePiece(std::span<std::uint8_t> image, std::size_t offset, std::size_t count,
                         std::vector<std::uint8_t>& scratch)
{
    // Subtracting from the size, after the offset test, keeps a huge count from wrapping the sum.
    // The result points into the image or into scratch, so scratch must outlive the command and
    // its next use replaces the bytes.
    if (offset <= image.size() && count <= image.size() - offset) return image.data() + offset;
    scratch.assign(count, 0);
    if (offset < image.size()) std::memcpy(scratch.data(), image.data() + offset, image.size() - offset);
    return scratch.data();
}

bool DriveRefusedLastCommand()
{
    const SSenseData sense = AtapiTransport().LastSense();
    // Without sense data the answer is false, so a drive that vanished is not taken for one that
    // refused.
    return sense.Present && sense.Key == SenseKeyIllegalRequest;
}

}  // namespace yfs
