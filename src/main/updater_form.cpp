// SPDX-License-Identifier: MIT
#include "main/updater_form.h"

#include "config/payload_image.h"
#include "firmware/cvt_image.h"
#include "firmware/yfs_container.h"
#include "platform/dynamic_library.h"

namespace yfs {

// Builds the main form around two callbacks, one that loads the settings and one that fetches a
// payload buffer's bytes, and tells whether those buffers hold firmware.
std::unique_ptr<TMainForm> MakeUpdaterForm(ui::IApplication& application)
{
    application.Title = platform::ExecutableTitle();
    return std::make_unique<TMainForm>(
        application, [] { return LoadParameters(); },
        [](EPayloadBuffer buffer) { return PayloadContentBytes(buffer); });
}

bool PayloadCarriesFirmware()
{
    if (IsCvtImage(PayloadContentBytes(EPayloadBuffer::Cvt))) return true;
    // One filled buffer is enough; a length of 0 counts as no container.
    for (const EPayloadBuffer buffer : {EPayloadBuffer::Yfs1, EPayloadBuffer::Yfs2, EPayloadBuffer::Yfs3})
        if (GetYFSLength(PayloadContentBytes(buffer)) != 0) return true;
    return false;
}

}  // namespace yfs
