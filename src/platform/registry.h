// SPDX-License-Identifier: MIT
#pragma once
// The registry calls the Windows 9x drive functions need. Linux has no registry: the store is
// in memory and filled by whoever needs one (the tests); the 9x branch never runs here.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/scoped_override.h"

namespace yfs::platform {

inline constexpr long ERROR_SUCCESS = 0;
inline constexpr long ERROR_REG_FILE_NOT_FOUND = 2;
inline constexpr long ERROR_MORE_DATA = 234;
inline constexpr long ERROR_NO_MORE_ITEMS = 259;

inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_BINARY = 3;

using HKEY = std::intptr_t;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002;
inline constexpr std::uint32_t KEY_ALL_ACCESS = 0xF003F;

class IRegistry {
public:
    virtual ~IRegistry() = default;
    virtual long RegOpenKeyEx(HKEY root, const std::string& path, std::uint32_t access, HKEY& key) = 0;
    virtual long RegEnumKeyEx(HKEY key, std::uint32_t index, std::string& name, std::size_t nameRoom) = 0;
    // Reads at most `size` bytes; ERROR_MORE_DATA when the value is longer. `size` becomes the
    // value's length.
    virtual long RegQueryValueEx(HKEY key, const std::string& name, std::uint32_t& type, std::uint8_t* data,
                                 std::uint32_t& size) = 0;
    virtual long RegSetValueEx(HKEY key, const std::string& name, std::uint32_t type, const std::uint8_t* data,
                               std::uint32_t size) = 0;
    virtual long RegCloseKey(HKEY key) = 0;
};

// Keys by full path (case-insensitive, backslash-separated), each with its values.
class TMemoryRegistry final : public IRegistry {
public:
    struct SValue {
        std::uint32_t Type = REG_BINARY;
        std::vector<std::uint8_t> Data;
    };

    long RegOpenKeyEx(HKEY root, const std::string& path, std::uint32_t access, HKEY& key) override;
    long RegEnumKeyEx(HKEY key, std::uint32_t index, std::string& name, std::size_t nameRoom) override;
    long RegQueryValueEx(HKEY key, const std::string& name, std::uint32_t& type, std::uint8_t* data,
                         std::uint32_t& size) override;
    long RegSetValueEx(HKEY key, const std::string& name, std::uint32_t type, const std::uint8_t* data,
                       std::uint32_t size) override;
    long RegCloseKey(HKEY key) override;

    // Seeding and inspection: the key (and its parents) are created as needed.
    void SetValue(const std::string& path, const std::string& name, SValue value);
    void CreateKey(const std::string& path);
    const SValue* Value(const std::string& path, const std::string& name) const;
    // Keys that refuse to open, to model an unreadable instance key.
    std::vector<std::string> Unopenable;
    std::size_t OpenKeyCount() const { return open_.size(); }

private:
    static std::string Normal(const std::string& path);
    std::map<std::string, std::map<std::string, SValue>> keys_;  // normalised path -> values
    std::map<HKEY, std::string> open_;
    HKEY next_ = 1;
};

// The registry in use: the machine's (an empty one here) unless a test installed another.
IRegistry& Registry();

using TScopedRegistry = TScopedOverride<IRegistry>;

}  // namespace yfs::platform
