// SPDX-License-Identifier: MIT
// The simulated ASPI provider as a plug-in library named WNASPI32.DLL, with the two entry points
// of the ASPI library. It reads its drives from wnaspi32-sim.ini beside itself on first use.

#include <cstdio>
#include <string>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/dynamic_library.h"
#include "platform/file_names.h"
#include "sim/sim_config.h"

#if defined(_WIN32)
#define YFS_PROVIDER_ENTRY extern "C" __declspec(dllexport)
#else
#define YFS_PROVIDER_ENTRY extern "C" __attribute__((visibility("default")))
#endif

namespace {

yfs::sim::TSimAspiProvider& Provider()
{
    static yfs::sim::TSimAspiProvider provider;
    static std::once_flag configured;
    std::call_once(configured, [] {
        std::string directory = yfs::platform::ModuleDirectoryOf(reinterpret_cast<const void*>(&Provider));
        if (directory.empty()) directory = ".";
        // Read whole and as it is: no line-end translation, so the text is the same on every system.
        std::ifstream file(yfs::platform::PathFromUtf8(directory + "/" + yfs::sim::SimProviderConfigName), std::ios::binary);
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

YFS_PROVIDER_ENTRY yfs::DWORD GetASPI32SupportInfo()
{
    return Provider().GetASPI32SupportInfo();
}

YFS_PROVIDER_ENTRY yfs::DWORD SendASPI32Command(void* block)
{
    return Provider().SendASPI32Command(block);
}

// Asked by the updater before it restarts the computer: non-zero when the configuration says the
// drives are a demo's. A real provider has no such entry point.
YFS_PROVIDER_ENTRY int YfsProviderDeclinesRestart()
{
    return Provider().DeclinesRestart ? 1 : 0;
}
