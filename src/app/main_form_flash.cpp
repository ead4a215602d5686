// SPDX-License-Identifier: MIT
// The main window's flash-engine members: each forwards to the engine with this window's
// context.

#include "app/main_form.h"
#include "flash/flash_procedures.h"
#include "flash/flash_window.h"
#include "flash/verify.h"

namespace yfs {

// Bundles the window's widgets, settings and callbacks into one context, so that the flash code
// can show progress and wait for the drive without knowing the form. The lambda captures this and
// the text buffer goes in as a raw pointer, so a context must not outlive the window, nor be used
// after FormClose has reset TextBuffer. FlashTheFirmware hands such a context straight to the
// ATAPI procedure it looked up, while CVT flashing and verification go through the members below.
SFlashContext TMainForm::FlashContext()
{
    return SFlashContext{Application,
                         ListBox1,
                         ProgressBar1,
                         [this](EDriveIndex drive) { return yfs::WaitDriveReady(drive, DriveWaitContext()); },
                         TextBuffer ? TextBuffer->data() : nullptr,
                         Silent,
                         Firmware,
                         FlashPhaseChanged,
                         FlashBankChanged};
}

void TMainForm::AddLogLine(const std::string& text)
{
    InFlashContext(yfs::AddLogLine, text);
}

void TMainForm::PumpWindowMessages()
{
    InFlashContext(yfs::PumpWindowMessages);
}

TFlashResult TMainForm::AtapiFlashAli(EDriveIndex drive)
{
    return InFlashContext(yfs::AtapiFlashAli, drive);
}

TFlashResult TMainForm::AtapiFlashMtk(EDriveIndex drive)
{
    return InFlashContext(yfs::AtapiFlashMtk, drive);
}

TFlashResult TMainForm::AtapiFlashMtk3(EDriveIndex drive)
{
    return InFlashContext(yfs::AtapiFlashMtk3, drive);
}

TFlashResult TMainForm::AtapiFlashMtk5(EDriveIndex drive)
{
    return InFlashContext(yfs::AtapiFlashMtk5, drive);
}

TFlashResult TMainForm::AtapiFlashMtk6(EDriveIndex drive)
{
    return InFlashContext(yfs::AtapiFlashMtk6, drive);
}

// FlashTheFirmware passes the header checksum as word1 and the second check word as word2.
TFlashResult TMainForm::FlashCvtImage(EDriveIndex drive, std::span<const std::uint8_t> image, int blockCount,
                                      std::uint16_t word1, std::uint16_t word2)
{
    return InFlashContext(yfs::FlashCvtImage, drive, image, blockCount, word1, word2);
}

// A false result makes VerifyTheFlash end the run as VerifyFailed.
bool TMainForm::VerifyFlash(EDriveIndex drive, std::uint16_t expected)
{
    return InFlashContext(yfs::VerifyFlash, drive, expected);
}

bool TMainForm::ReadRomData(EDriveIndex drive, std::uint8_t* destination)
{
    return InFlashContext(yfs::ReadRomData, drive, destination);
}

}  // namespace yfs
