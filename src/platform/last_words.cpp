// SPDX-License-Identifier: MIT
// The last words a program says before the system ends it: kept for both systems, said by the
// Windows console's control handler.

#include <atomic>

#include "platform/terminal.h"

namespace yfs::platform {

namespace {

std::atomic<void (*)()> lastWords{nullptr};

}  // namespace

void SetLastWords(void (*words)())
{
    lastWords.store(words);
}

void SayLastWords()
{
    if (void (*words)() = lastWords.exchange(nullptr)) words();
}

}  // namespace yfs::platform
