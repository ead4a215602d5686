// The window's commands other than Start.

#include "app/main_form.h"

namespace yfs {

void TMainForm::BitBtn4Click()
{
    // Closing the main window ends the program; the close handler releases what it holds.
    FormClose();
    Application.Terminate();
}

void TMainForm::FormClose()
{
    TextBuffer.reset();
    Firmware.Release();
}

}  // namespace yfs
