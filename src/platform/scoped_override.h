// SPDX-License-Identifier: MIT
#pragma once
// Process-wide services (the clock, the pass-through, the registry, the restarter, the drive
// transport, the version record) are each reached through one slot. A slot is empty unless a
// test, or a program that builds its own, has put one there for the life of a scoped object; an
// empty slot means the machine's own service, made on first use.

namespace yfs::platform {

template <class T>
T*& ServiceSlot()
{
    static T* installed = nullptr;
    return installed;
}

// The service in use: the installed one, else the machine's own `Machine`.
template <class T, class Machine>
T& ServiceInUse()
{
    if (T* installed = ServiceSlot<T>()) return *installed;
    static Machine machine;
    return machine;
}

// Installs `replacement` for the life of the object; the previous one comes back afterwards.
template <class T>
class TScopedOverride {
public:
    explicit TScopedOverride(T& replacement) : previous_(ServiceSlot<T>()) { ServiceSlot<T>() = &replacement; }
    ~TScopedOverride() { ServiceSlot<T>() = previous_; }
    TScopedOverride(const TScopedOverride&) = delete;
    TScopedOverride& operator=(const TScopedOverride&) = delete;

private:
    T* previous_;
};

}  // namespace yfs::platform
