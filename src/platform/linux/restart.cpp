// SPDX-License-Identifier: MIT
#include "platform/restart.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace yfs::platform {

bool TSystemRestarter::RestartComputer()
{
    // A test program, or a program a test started, answers for the system: no test reaches the
    // real restart.
    using THook = int (*)();
    if (const auto hook = reinterpret_cast<THook>(::dlsym(RTLD_DEFAULT, TestRestartHookSymbol))) return hook() != 0;
    char program[] = "/bin/systemctl";
    char verb[] = "reboot";
    char* argv[] = {program, verb, nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    if (::waitpid(pid, &status, 0) < 0) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

IRestarter& Restarter()
{
    return ServiceInUse<IRestarter, TSystemRestarter>();
}

}  // namespace yfs::platform
