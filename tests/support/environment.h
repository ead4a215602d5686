// SPDX-License-Identifier: MIT
#pragma once
// Setting and removing environment variables in a test, on every system the tests run on.

#include <cstdlib>
#include <optional>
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

// A variable set (or, with no value, removed) for the life of the object, and put back as it was
// when the object goes, also when an assertion ends the test early.
class TScopedEnvironment {
public:
    TScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name)
    {
        if (const char* old = std::getenv(name)) previous_ = old;
        if (value)
            SetEnvironment(name, *value);
        else
            UnsetEnvironment(name);
    }
    ~TScopedEnvironment()
    {
        if (previous_)
            SetEnvironment(name_, *previous_);
        else
            UnsetEnvironment(name_);
    }
    TScopedEnvironment(const TScopedEnvironment&) = delete;
    TScopedEnvironment& operator=(const TScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> previous_;
};

}  // namespace yfs::test
