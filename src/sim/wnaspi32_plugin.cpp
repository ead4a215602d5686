// The simulated ASPI provider as a plug-in library named WNASPI32.DLL, with the two entry points
// of the ASPI library. It reads its drives from wnaspi32-sim.ini beside itself on first use.

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <fstream>
#include <mutex>
#include <sstream>

#include "sim/sim_config.h"

namespace {

// The file this library was mapped from. The updater loads it through the descriptor it checked
// (/proc/self/fd/N, which names nothing once closed), so the name the loader kept is no guide:
// the kernel's map of this process names the file itself.
std::string LibraryPath(const void* inside)
{
    std::ifstream maps("/proc/self/maps");
    const auto address = reinterpret_cast<std::uintptr_t>(inside);
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode, path;
        fields >> range >> perms >> offset >> device >> inode;
        std::getline(fields >> std::ws, path);
        const auto dash = range.find('-');
        if (dash == std::string::npos || path.empty() || path[0] != '/') continue;
        const auto begin = std::stoull(range.substr(0, dash), nullptr, 16);
        const auto end = std::stoull(range.substr(dash + 1), nullptr, 16);
        if (address >= begin && address < end) return path;
    }
    Dl_info info{};
    if (::dladdr(inside, &info) != 0 && info.dli_fname != nullptr) return info.dli_fname;
    return {};
}

yfs::sim::TSimAspiProvider& Provider()
{
    static yfs::sim::TSimAspiProvider provider;
    static std::once_flag configured;
    std::call_once(configured, [] {
        std::string directory = ".";
        const std::string path = LibraryPath(reinterpret_cast<const void*>(&Provider));
        if (const auto slash = path.rfind('/'); slash != std::string::npos) directory = path.substr(0, slash);
        std::ifstream file(directory + "/" + yfs::sim::SimProviderConfigName);
        std::stringstream text;
        text << file.rdbuf();
        const std::string error = yfs::sim::ConfigureSimProvider(provider, text.str(), directory);
        if (!error.empty())
            std::fprintf(stderr, "WNASPI32.DLL (simulated): %s/%s: %s\n", directory.c_str(),
                         yfs::sim::SimProviderConfigName, error.c_str());
    });
    return provider;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) yfs::DWORD GetASPI32SupportInfo()
{
    return Provider().GetASPI32SupportInfo();
}

extern "C" __attribute__((visibility("default"))) yfs::DWORD SendASPI32Command(void* block)
{
    return Provider().SendASPI32Command(block);
}

// Asked by the updater before it restarts the computer: non-zero when the configuration says the
// drives are a demo's. A real provider has no such entry point.
extern "C" __attribute__((visibility("default"))) int YfsProviderDeclinesRestart()
{
    return Provider().DeclinesRestart ? 1 : 0;
}
