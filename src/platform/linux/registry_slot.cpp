// SPDX-License-Identifier: MIT
// Linux has no registry: the machine's registry is an empty in-memory store, so the Windows 9x
// functions find no drive key there.

#include "platform/registry.h"

namespace yfs::platform {

IRegistry& Registry()
{
    return ServiceInUse<IRegistry, TMemoryRegistry>();
}

}  // namespace yfs::platform
