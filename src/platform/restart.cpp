/*
 * Reboots the machine through a child process, behind a pointer that scoped objects redirect and
 * put back, so nested ones must end in reverse order.
 */
#include "platform/restart.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace yfs::platform {

namespace {
TSystemRestarter systemRestarter;
IRestarter* currentRestarter = &systemRestarter;
}  // namespace

bool TSystemRestarter::RestartComputer()
{
    if (std::getenv("CI") != nullptr) {
        std::fprintf(stderr, "restart refused: running under CI\n");
        return false;
    }
    // posix_spawn takes argv as pointers to non-const char, hence writable arrays instead of
    // string literals.
    char program[] = "/bin/systemctl";
    char verb[] = "reboot";
    char* argv[] = {program, verb, nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    if (::waitpid(pid, &status, 0) < 0) return false;
    // A child killed by a signal counts as failure, like an exit status of 1.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

IRestarter& Restarter()
{
    return *currentRestarter;
}

TScopedRestarter::TScopedRestarter(IRestarter& restarter) : previous_(currentRestarter)
{
    currentRestarter = &restarter;
}

TScopedRestarter::~TScopedRestarter()
{
    currentRestarter = previous_;
}

}  // namespace yfs::platform
