// The simulated ASPI provider as a plug-in library named WNASPI32.DLL, with the two entry points
// of the ASPI library. It reads its drives from wnaspi32-sim.ini beside itself on first use.

#include <dlfcn.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>

#include "sim/sim_config.h"

namespace {

yfs::sim::TSimAspiProvider& Provider()
{
    static yfs::sim::TSimAspiProvider provider;
    static std::once_flag configured;
    std::call_once(configured, [] {
        Dl_info info{};
        std::string directory = ".";
        if (::dladdr(reinterpret_cast<void*>(&Provider), &info) != 0 && info.dli_fname != nullptr) {
            const std::string path = info.dli_fname;
            const auto slash = path.rfind('/');
            if (slash != std::string::npos) directory = path.substr(0, slash);
        }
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
