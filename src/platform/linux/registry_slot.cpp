// Linux has no registry: the machine's registry is an empty in-memory store, so the Windows 9x
// functions find no drive key there.

#include "platform/registry.h"

namespace yfs::platform {

IRegistry*& RegistrySlot()
{
    static TMemoryRegistry machineRegistry;
    static IRegistry* current = &machineRegistry;
    return current;
}

}  // namespace yfs::platform
