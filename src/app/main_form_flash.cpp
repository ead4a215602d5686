// The main window's flash-engine members: each forwards to the engine with this window's
// context.

#include "app/main_form.h"
#include "flash/flash_procedures.h"
#include "flash/flash_window.h"
#include "flash/verify.h"

namespace yfs {

SFlashContext TMainForm::FlashContext()
{
    return SFlashContext{Application,
                         ListBox1,
                         ProgressBar1,
                         [this](EDriveIndex drive) { return yfs::WaitDriveReady(drive, DriveWaitContext()); },
                         TextBuffer ? TextBuffer->data() : nullptr,
                         Silent,
                         Firmware};
}

void TMainForm::AddLogLine(const std::string& text)
{
    SFlashContext context = FlashContext();
    yfs::AddLogLine(context, text);
}

void TMainForm::PumpWindowMessages()
{
    SFlashContext context = FlashContext();
    yfs::PumpWindowMessages(context);
}

TFlashResult TMainForm::AtapiFlashAli(EDriveIndex drive)
{
    SFlashContext context = FlashContext();
    return yfs::AtapiFlashAli(context, drive);
}

TFlashResult TMainForm::AtapiFlashMtk(EDriveIndex drive)
{
    SFlashContext context = FlashContext();
    return yfs::AtapiFlashMtk(context, drive);
}

TFlashResult TMainForm::AtapiFlashMtk3(EDriveIndex drive)
{
    SFlashContext context = FlashContext();
    return yfs::AtapiFlashMtk3(context, drive);
}

TFlashResult TMainForm::AtapiFlashMtk5(EDriveIndex drive)
{
    SFlashContext context = FlashContext();
    return yfs::AtapiFlashMtk5(context, drive);
}

TFlashResult TMainForm::AtapiFlashMtk6(EDriveIndex drive)
{
    SFlashContext context = FlashContext();
    return yfs::AtapiFlashMtk6(context, drive);
}

TFlashResult TMainForm::FlashCvtImage(EDriveIndex drive, std::span<const std::uint8_t> image, int blockCount,
                                      std::uint16_t word1, std::uint16_t word2)
{
    SFlashContext context = FlashContext();
    return yfs::FlashCvtImage(context, drive, image, blockCount, word1, word2);
}

bool TMainForm::VerifyFlash(EDriveIndex drive, std::uint16_t expected)
{
    SFlashContext context = FlashContext();
    return yfs::VerifyFlash(context, drive, expected);
}

bool TMainForm::ReadRomData(EDriveIndex drive, std::uint8_t* destination)
{
    SFlashContext context = FlashContext();
    return yfs::ReadRomData(context, drive, destination);
}

}  // namespace yfs
