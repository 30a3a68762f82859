#include "scene/drawarr.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace {

struct Entry {
    uint32_t key;
    TShape* shape;
};

// A key whose ascending order is the drawing order: depths far to near, not-a-number first.
uint32_t drawingKey(float depth) {
    if (std::isnan(depth))
        return 0;
    uint32_t bits = 0;
    std::memcpy(&bits, &depth, sizeof bits);
    // Ascending order of the float values, then reversed.
    const uint32_t ascending = (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
    return ~ascending;
}

// Least significant digit first, 11 bits per pass: three stable passes over the n entries,
// moving them between entries and buffer; a pass whose digit is the same for every key is
// skipped. Returns the array that holds the result.
Entry* radixSort(Entry* entries, Entry* buffer, size_t n) {
    constexpr int Bits = 11;
    constexpr size_t Buckets = size_t{1} << Bits;
    std::vector<std::array<size_t, Buckets>> counts(3);
    for (auto& c : counts)
        c.fill(0);
    for (size_t i = 0; i < n; ++i)
        for (int pass = 0; pass < 3; ++pass)
            ++counts[pass][(entries[i].key >> (pass * Bits)) & (Buckets - 1)];
    for (int pass = 0; pass < 3; ++pass) {
        std::array<size_t, Buckets>& c = counts[pass];
        const int shift = pass * Bits;
        if (c[(entries[0].key >> shift) & (Buckets - 1)] == n)
            continue;
        size_t offset = 0;
        for (size_t& count : c) {
            const size_t here = count;
            count = offset;
            offset += here;
        }
        for (size_t i = 0; i < n; ++i)
            buffer[c[(entries[i].key >> shift) & (Buckets - 1)]++] = entries[i];
        std::swap(entries, buffer);
    }
    return entries;
}

} // namespace

TShape* sort_list(TShape* head) {
    if (!head)
        return nullptr;
    size_t n = 0;
    for (const TShape* s = head; s; s = s->next)
        ++n;
    // Left uninitialised: every entry is written before it is read.
    std::unique_ptr<Entry[]> entries(new (std::nothrow) Entry[n]);
    std::unique_ptr<Entry[]> buffer(new (std::nothrow) Entry[n]);
    if (!entries || !buffer)
        return nullptr; // the list is untouched
    size_t i = 0;
    for (TShape* s = head; s; s = s->next)
        entries[i++] = Entry{drawingKey(s->depth()), s};
    Entry* sorted = nullptr;
    try {
        sorted = radixSort(entries.get(), buffer.get(), n);
    } catch (const std::bad_alloc&) {
        return nullptr; // the list is still untouched
    }
    for (size_t j = 0; j + 1 < n; ++j)
        sorted[j].shape->next = sorted[j + 1].shape;
    sorted[n - 1].shape->next = nullptr;
    return sorted[0].shape;
}
