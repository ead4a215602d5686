// SPDX-License-Identifier: MIT
// What the single instance is on every system: the last refusal, said on standard error and
// kept for the front ends that report it.

#include "platform/single_instance.h"

#include <cstdio>

namespace yfs::platform {

namespace {

std::string lastRefusal;

}  // namespace

const std::string& LastLockRefusal()
{
    return lastRefusal;
}

TSingleInstanceLock::~TSingleInstanceLock()
{
    Release();
}

bool TSingleInstanceLock::Refuse(const std::string& title, std::string why)
{
    refusal_ = std::move(why);
    lastRefusal = refusal_;
    std::fprintf(stderr, "%s: %s\n", title.c_str(), refusal_.c_str());
    return false;
}

}  // namespace yfs::platform
