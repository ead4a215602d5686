// SPDX-License-Identifier: MIT
// The machine's registry, reached through the system's own calls. The 9x branch of the update
// reads and writes the drives' keys under HKEY_LOCAL_MACHINE\Enum\SCSI here; the NT family has no
// such keys, and the branch does not run there.

#include "platform/registry.h"

#include <windows.h>

namespace {
// The system's predefined key, taken before its macro gives way to our constant of that name.
const ::HKEY SystemLocalMachine = HKEY_LOCAL_MACHINE;
}  // namespace

// Our names the system's header defines as macros.
#undef RegOpenKeyEx
#undef RegEnumKeyEx
#undef RegQueryValueEx
#undef RegSetValueEx
#undef HKEY_LOCAL_MACHINE

namespace yfs::platform {

namespace {

class TWindowsRegistry final : public IRegistry {
public:
    long RegOpenKeyEx(HKEY root, const std::string& path, std::uint32_t access, HKEY& key) override
    {
        ::HKEY opened = nullptr;
        const LONG result = ::RegOpenKeyExA(System(root), path.c_str(), 0, access, &opened);
        if (result == ERROR_SUCCESS) key = reinterpret_cast<HKEY>(opened);
        return result;
    }

    long RegEnumKeyEx(HKEY key, std::uint32_t index, std::string& name, std::size_t nameRoom) override
    {
        if (nameRoom == 0 || nameRoom > 0xFFFF) return ERROR_MORE_DATA;
        std::string buffer(nameRoom, '\0');
        DWORD length = static_cast<DWORD>(nameRoom);
        const LONG result =
            ::RegEnumKeyExA(System(key), index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_SUCCESS) name.assign(buffer.data(), length);
        return result;
    }

    long RegQueryValueEx(HKEY key, const std::string& name, std::uint32_t& type, std::uint8_t* data,
                         std::uint32_t& size) override
    {
        DWORD systemType = 0;
        DWORD length = size;
        const LONG result = ::RegQueryValueExA(System(key), name.c_str(), nullptr, &systemType, data, &length);
        type = systemType;
        size = length;
        return result;
    }

    long RegSetValueEx(HKEY key, const std::string& name, std::uint32_t type, const std::uint8_t* data,
                       std::uint32_t size) override
    {
        return ::RegSetValueExA(System(key), name.c_str(), 0, type, data, size);
    }

    long RegCloseKey(HKEY key) override { return ::RegCloseKey(System(key)); }

private:
    // Our HKEY_LOCAL_MACHINE is the system's predefined key; every other key is a handle the
    // system gave out.
    static ::HKEY System(HKEY key)
    {
        if (key == platform::HKEY_LOCAL_MACHINE) return SystemLocalMachine;
        return reinterpret_cast<::HKEY>(key);
    }
};

}  // namespace

IRegistry& Registry()
{
    return ServiceInUse<IRegistry, TWindowsRegistry>();
}

}  // namespace yfs::platform
