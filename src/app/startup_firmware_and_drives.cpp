// The second half of start-up: the firmware from the payload buffers (Updater mode) or the list
// of CD-ROM drives (file mode).

#include "app/main_form.h"

namespace yfs {

bool TMainForm::StartupFirmwareAndDrives()
{
    // Not built yet: drive enumeration and the payload firmware check come with the drive layer.
    // Until then the window opens with an empty drive selector and Start disabled, as file mode
    // does when no drive is attached.
    return true;
}

}  // namespace yfs
