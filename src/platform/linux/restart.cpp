#include "platform/restart.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace yfs::platform {

bool TSystemRestarter::RestartComputer()
{
    if (std::getenv("CI") != nullptr) {
        std::fprintf(stderr, "restart refused: running under CI\n");
        return false;
    }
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
