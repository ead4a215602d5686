// SPDX-License-Identifier: MIT
#include "platform/scsi_pass_through.h"

#include "platform/linux/linux_scsi_pass_through.h"

namespace yfs::platform {

// Hands out the pass-through in use: TLinuxScsiPassThrough unless another is installed.
IScsiPassThrough& ScsiPassThrough()
{
    return ServiceInUse<IScsiPassThrough, TLinuxScsiPassThrough>();
}

}  // namespace yfs::platform
