// SPDX-License-Identifier: MIT
#pragma once
// The last records of a kind, kept in a ring of fixed capacity, with the count of all records
// ever added. Adding copies one record and never allocates once the ring is full.

#include <cstddef>
#include <vector>

namespace yfs::sim {

template <class T>
class TRecordRing {
public:
    explicit TRecordRing(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

    void Add(const T& record)
    {
        ++total_;
        if (ring_.size() < capacity_) {
            ring_.push_back(record);
            return;
        }
        ring_[next_] = record;
        next_ = (next_ + 1) % capacity_;
    }
    // Every record added so far, the ones the ring no longer keeps included.
    std::size_t size() const { return total_; }
    // The records kept, oldest first.
    std::vector<T> Records() const
    {
        std::vector<T> records;
        records.reserve(ring_.size());
        for (std::size_t i = 0; i < ring_.size(); ++i) records.push_back(ring_[(next_ + i) % ring_.size()]);
        return records;
    }
    const T* Newest() const { return ring_.empty() ? nullptr : &ring_[(next_ + ring_.size() - 1) % ring_.size()]; }
    std::size_t Capacity() const { return capacity_; }
    // Keeps at most `capacity` records (at least one); the oldest go first.
    void SetCapacity(std::size_t capacity)
    {
        std::vector<T> kept = Records();
        capacity_ = capacity == 0 ? 1 : capacity;
        if (kept.size() > capacity_) kept.erase(kept.begin(), kept.end() - static_cast<std::ptrdiff_t>(capacity_));
        ring_ = std::move(kept);
        next_ = 0;
    }

private:
    std::size_t capacity_;
    std::vector<T> ring_;
    std::size_t next_ = 0;  // where the next record goes once the ring is full
    std::size_t total_ = 0;
};

}  // namespace yfs::sim
