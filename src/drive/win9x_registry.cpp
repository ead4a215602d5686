// SPDX-License-Identifier: MIT
#include "drive/win9x_registry.h"

namespace yfs {

using namespace yfs::platform;

namespace {
// One more than the 24-character model, so the key name also takes in the first character of the
// revision. That character, at index 24, is used again when the revision is compared.
constexpr std::size_t DeviceNameLength = 25;
constexpr std::size_t RevisionAt = 24;
constexpr std::size_t KeyNameRoom = 256;

// Identity characters past its end count as NUL, as in the fixed-size buffer they come from.
char IdentityAt(const std::string& identity, std::size_t i)
{
    return i < identity.size() ? identity[i] : '\0';
}
}  // namespace

std::string ScsiEnumKeyPath(const std::string& identity)
{
    std::string name = identity.substr(0, DeviceNameLength);
    for (char& c : name)
        if (c == ' ') c = '_';
    return "Enum\\SCSI\\" + name;
}

bool OpenScsiEnumKey(const std::string& identity, HKEY& key)
{
    // On success the caller owns the key and must close it.
    return Registry().RegOpenKeyEx(HKEY_LOCAL_MACHINE, ScsiEnumKeyPath(identity), KEY_ALL_ACCESS, key) == ERROR_SUCCESS;
}

std::vector<std::string> ListInstanceKeys(HKEY key)
{
    std::vector<std::string> names;
    std::string name;
    // Any failure ends the list, not just the end of the keys, and the names found so far are
    // returned.
    for (std::uint32_t index = 0; Registry().RegEnumKeyEx(key, index, name, KeyNameRoom) == ERROR_SUCCESS; ++index)
        names.push_back(name);
    return names;
}

bool FindDriveInstanceKey(const std::string& identity, HKEY& key)
{
    IRegistry& registry = Registry();
    HKEY device = 0;
    if (!OpenScsiEnumKey(identity, device)) return false;
    for (const std::string& name : ListInstanceKeys(device)) {
        HKEY instance = 0;
        if (registry.RegOpenKeyEx(device, name, KEY_ALL_ACCESS, instance) != ERROR_SUCCESS) {
            // An instance that cannot be opened ends the whole search, even if a later one would
            // match.
            registry.RegCloseKey(device);
            return false;
        }
        // Zeroed, so a missing value reads as an empty revision. That matches only an identity
        // with no revision characters.
        std::uint8_t revision[8] = {};
        std::uint32_t type = 0, size = sizeof revision;
        (void)registry.RegQueryValueEx(instance, "RevisionLevel", type, revision, size);
        bool match = true;
        for (std::size_t i = 0; i < 4; ++i) {
            const char expected = IdentityAt(identity, RevisionAt + i);
            if (static_cast<char>(revision[i]) != expected) {
                match = false;
                break;
            }
            // A shorter revision matches once both end together: "1.0" is compared up to its NUL.
            // Of a longer one only the first four characters count.
            if (expected == '\0') break;
        }
        if (match) {
            registry.RegCloseKey(device);
            // Ownership passes to the caller, who must close the key. When the search fails, the
            // caller's variable is left unchanged.
            key = instance;
            return true;
        }
        registry.RegCloseKey(instance);
    }
    registry.RegCloseKey(device);
    return false;
}

std::uint8_t ReadAutoInsertNotification(const std::string& identity)
{
    HKEY key = 0;
    if (!FindDriveInstanceKey(identity, key)) return AutoInsertNotificationUnknown;
    std::uint8_t value = 0;
    // Room for a single byte, the form in which WriteAutoInsertNotification stores the value.
    std::uint32_t type = 0, size = 1;
    const long result = Registry().RegQueryValueEx(key, "AutoInsertNotification", type, &value, size);
    Registry().RegCloseKey(key);
    // A stored 2 cannot be told apart from a missing drive or a failed query.
    return result == ERROR_SUCCESS ? value : AutoInsertNotificationUnknown;
}

bool WriteAutoInsertNotification(const std::string& identity, std::uint8_t value)
{
    HKEY key = 0;
    if (!FindDriveInstanceKey(identity, key)) return false;
    const long result = Registry().RegSetValueEx(key, "AutoInsertNotification", REG_BINARY, &value, 1);
    Registry().RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

}  // namespace yfs
