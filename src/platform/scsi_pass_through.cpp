/*
 * Keeps one pointer to the pass-through in use, the Linux one until a scoped object redirects it.
 */
#include "platform/scsi_pass_through.h"

#include "platform/linux_scsi_pass_through.h"

namespace yfs::platform {

namespace {
TLinuxScsiPassThrough machinePassThrough;
IScsiPassThrough* currentPassThrough = &machinePassThrough;
}  // namespace

IScsiPassThrough& ScsiPassThrough()
{
    return *currentPassThrough;
}

TScopedScsiPassThrough::TScopedScsiPassThrough(IScsiPassThrough& passThrough) : previous_(currentPassThrough)
{
    // Only the address is kept, so passThrough must outlive this object.
    currentPassThrough = &passThrough;
}

TScopedScsiPassThrough::~TScopedScsiPassThrough()
{
    currentPassThrough = previous_;
}

}  // namespace yfs::platform
