// SPDX-License-Identifier: MIT
#include "platform/scsi_pass_through.h"

#include "platform/windows/windows_scsi_pass_through.h"

namespace yfs::platform {

// Supplies callers with the SCSI pass-through service, naming TWindowsScsiPassThrough as its
// Windows implementation.
IScsiPassThrough& ScsiPassThrough()
{
    return ServiceInUse<IScsiPassThrough, TWindowsScsiPassThrough>();
}

}  // namespace yfs::platform
