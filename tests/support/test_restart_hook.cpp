// SPDX-License-Identifier: MIT
// Linked into every test program and into the library preloaded into the programs the tests
// start. Two guards, so that no test can restart the machine it runs on:
// - the hook the system's restarter looks for: it answers in place of the system, "not restarted";
// - on Linux, a stand-in for posix_spawn that refuses to start systemctl, should the hook ever be
//   missed.

#include "support/test_restart_hook.h"

#if !defined(_WIN32)
#include <dlfcn.h>
#include <spawn.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstring>

#if defined(_WIN32)
// Exported from the executable itself, where the restarter looks for it.
#define YFS_HOOK_EXPORT __declspec(dllexport)
#else
#define YFS_HOOK_EXPORT __attribute__((visibility("default")))
#endif

namespace {

std::atomic<int> hookCalls{0};

#if !defined(_WIN32)
bool RestartsTheMachine(const char* path)
{
    if (path == nullptr) return false;
    const char* slash = std::strrchr(path, '/');
    const char* name = slash != nullptr ? slash + 1 : path;
    for (const char* program : {"systemctl", "reboot", "shutdown", "halt", "poweroff", "init", "telinit"})
        if (std::strcmp(name, program) == 0) return true;
    return false;
}
#endif

}  // namespace

namespace yfs::test {

int TestRestartHookCalls()
{
    return hookCalls.load();
}

}  // namespace yfs::test

extern "C" {

YFS_HOOK_EXPORT int yfs_test_restart_hook()
{
    hookCalls.fetch_add(1);
    return 0;
}

#if !defined(_WIN32)
__attribute__((visibility("default"))) int posix_spawn(pid_t* pid, const char* path,
                                                       const posix_spawn_file_actions_t* actions,
                                                       const posix_spawnattr_t* attributes, char* const argv[],
                                                       char* const envp[])
{
    if (RestartsTheMachine(path)) return EPERM;
    using TSpawn = int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                           char* const[], char* const[]);
    static const auto real = reinterpret_cast<TSpawn>(::dlsym(RTLD_NEXT, "posix_spawn"));
    if (real == nullptr) return ENOSYS;
    return real(pid, path, actions, attributes, argv, envp);
}

#endif

}  // extern "C"
