#include "platform/scsi_pass_through.h"

#include "platform/linux/linux_scsi_pass_through.h"

namespace yfs::platform {

IScsiPassThrough*& ScsiPassThroughSlot()
{
    static TLinuxScsiPassThrough machinePassThrough;
    static IScsiPassThrough* current = &machinePassThrough;
    return current;
}

}  // namespace yfs::platform
