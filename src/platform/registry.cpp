// SPDX-License-Identifier: MIT
#include "platform/registry.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace yfs::platform {

// Keeps a registry in two maps: normalised key paths to their values, and open handles to those
// paths. Opening turns a path into a handle; enumerating, querying, setting and closing go through
// that handle and answer ERROR_REG_FILE_NOT_FOUND once it is closed. Seeding goes by path and
// needs no handle. A path must pass through Normal before it meets the key map, or the lookup
// misses.
std::string TMemoryRegistry::Normal(const std::string& path)
{
    std::string n;
    for (char c : path) n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    while (!n.empty() && n.back() == '\\') n.pop_back();
    return n;
}

void TMemoryRegistry::CreateKey(const std::string& path)
{
    std::string n = Normal(path);
    // Each pass adds one level: "a\b\c" gives "a", "a\b" and, once find returns npos, the whole
    // path. Keys already there keep their values.
    for (std::size_t at = 0; at != std::string::npos;) {
        at = n.find('\\', at + 1);
        keys_[n.substr(0, at)];
    }
}

void TMemoryRegistry::SetValue(const std::string& path, const std::string& name, SValue value)
{
    CreateKey(path);
    keys_[Normal(path)][name] = std::move(value);
}

const TMemoryRegistry::SValue* TMemoryRegistry::Value(const std::string& path, const std::string& name) const
{
    const auto key = keys_.find(Normal(path));
    if (key == keys_.end()) return nullptr;
    const auto value = key->second.find(name);
    return value == key->second.end() ? nullptr : &value->second;
}

long TMemoryRegistry::RegOpenKeyEx(HKEY root, const std::string& path, std::uint32_t, HKEY& key)
{
    std::string full = Normal(path);
    if (root != HKEY_LOCAL_MACHINE) {
        const auto parent = open_.find(root);
        if (parent == open_.end()) return ERROR_REG_FILE_NOT_FOUND;
        full = parent->second + "\\" + full;
    }
    if (!keys_.contains(full)) return ERROR_REG_FILE_NOT_FOUND;
    for (const auto& refused : Unopenable)
        if (Normal(refused) == full) return ERROR_REG_FILE_NOT_FOUND;
    // Each open gets a new number, so a closed handle is never mistaken for a later one.
    key = next_++;
    open_[key] = full;
    return ERROR_SUCCESS;
}

long TMemoryRegistry::RegEnumKeyEx(HKEY key, std::uint32_t index, std::string& name, std::size_t nameRoom)
{
    const auto open = open_.find(key);
    if (open == open_.end()) return ERROR_REG_FILE_NOT_FOUND;
    const std::string prefix = open->second + "\\";
    std::uint32_t at = 0;
    for (const auto& [path, values] : keys_) {
        // Direct children only: under "a", "a\b" counts and "a\b\c" does not. The map's sorted
        // order fixes which child an index means.
        if (path.compare(0, prefix.size(), prefix) != 0 || path.find('\\', prefix.size()) != std::string::npos)
            continue;
        if (at++ == index) {
            name = path.substr(prefix.size());
            // The room must include a terminator: a 4-character name needs 5.
            return name.size() < nameRoom ? ERROR_SUCCESS : ERROR_MORE_DATA;
        }
    }
    return ERROR_NO_MORE_ITEMS;
}

long TMemoryRegistry::RegQueryValueEx(HKEY key, const std::string& name, std::uint32_t& type, std::uint8_t* data,
                                      std::uint32_t& size)
{
    const auto open = open_.find(key);
    if (open == open_.end()) return ERROR_REG_FILE_NOT_FOUND;
    const SValue* value = Value(open->second, name);
    if (value == nullptr) return ERROR_REG_FILE_NOT_FOUND;
    type = value->Type;
    const auto length = static_cast<std::uint32_t>(value->Data.size());
    // Too small a buffer stays untouched, while type and the needed length are still reported.
    if (length > size) {
        size = length;
        return ERROR_MORE_DATA;
    }
    if (length > 0) std::memcpy(data, value->Data.data(), length);
    size = length;
    return ERROR_SUCCESS;
}

long TMemoryRegistry::RegSetValueEx(HKEY key, const std::string& name, std::uint32_t type, const std::uint8_t* data,
                                    std::uint32_t size)
{
    const auto open = open_.find(key);
    if (open == open_.end()) return ERROR_REG_FILE_NOT_FOUND;
    keys_[open->second][name] = {type, std::vector<std::uint8_t>(data, data + size)};
    return ERROR_SUCCESS;
}

long TMemoryRegistry::RegCloseKey(HKEY key)
{
    return open_.erase(key) > 0 ? ERROR_SUCCESS : ERROR_REG_FILE_NOT_FOUND;
}

}  // namespace yfs::platform
