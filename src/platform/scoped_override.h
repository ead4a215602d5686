#pragma once
// Process-wide services (the clock, the pass-through, the registry, the restarter, the drive
// transport) are reached through a slot that holds the one in use. Tests put their own in the slot
// for the life of a scoped object and the previous one comes back afterwards.

namespace yfs::platform {

template <class T, T*& (*Slot)()>
class TScopedOverride {
public:
    explicit TScopedOverride(T& replacement) : previous_(Slot()) { Slot() = &replacement; }
    ~TScopedOverride() { Slot() = previous_; }
    TScopedOverride(const TScopedOverride&) = delete;
    TScopedOverride& operator=(const TScopedOverride&) = delete;

private:
    T* previous_;
};

}  // namespace yfs::platform
