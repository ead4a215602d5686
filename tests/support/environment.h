// SPDX-License-Identifier: MIT
#pragma once
// Setting and removing environment variables in a test, on every system the tests run on.

#include <cstdlib>
#include <string>

namespace yfs::test {

inline void SetEnvironment(const char* name, const std::string& value)
{
#if defined(_WIN32)
    ::_putenv_s(name, value.c_str());
#else
    ::setenv(name, value.c_str(), 1);
#endif
}

inline void UnsetEnvironment(const char* name)
{
#if defined(_WIN32)
    ::_putenv_s(name, "");  // an empty value removes the variable there
#else
    ::unsetenv(name);
#endif
}

}  // namespace yfs::test
