#include "main/updater_form.h"

#include "config/payload_image.h"
#include "platform/dynamic_library.h"

namespace yfs {

std::unique_ptr<TMainForm> MakeUpdaterForm(ui::IApplication& application)
{
    application.Title = platform::ExecutableTitle();
    return std::make_unique<TMainForm>(
        application, [] { return LoadParameters(); },
        [](EPayloadBuffer buffer) { return PayloadContentBytes(buffer); });
}

}  // namespace yfs
