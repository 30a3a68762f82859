#include "scene/drawarr.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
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

// Least significant digit first, 11 bits per pass: three passes over the entries, each one
// stable, whatever the keys are. A pass whose digit is the same for every key is skipped.
void radixSort(std::vector<Entry>& entries, std::vector<Entry>& buffer) {
    constexpr int Bits = 11;
    constexpr size_t Buckets = size_t{1} << Bits;
    std::vector<std::array<size_t, Buckets>> counts(3);
    for (auto& c : counts)
        c.fill(0);
    for (const Entry& e : entries)
        for (int pass = 0; pass < 3; ++pass)
            ++counts[pass][(e.key >> (pass * Bits)) & (Buckets - 1)];
    const size_t n = entries.size();
    for (int pass = 0; pass < 3; ++pass) {
        std::array<size_t, Buckets>& c = counts[pass];
        const int shift = pass * Bits;
        if (c[(entries.front().key >> shift) & (Buckets - 1)] == n)
            continue;
        size_t offset = 0;
        for (size_t& count : c) {
            const size_t here = count;
            count = offset;
            offset += here;
        }
        for (const Entry& e : entries)
            buffer[c[(e.key >> shift) & (Buckets - 1)]++] = e;
        entries.swap(buffer);
    }
}

} // namespace

TShape* sort_list(TShape* head) {
    if (!head)
        return nullptr;
    size_t n = 0;
    for (const TShape* s = head; s; s = s->next)
        ++n;
    std::vector<Entry> entries;
    std::vector<Entry> buffer;
    try {
        entries.resize(n);
        buffer.resize(n);
        size_t i = 0;
        for (TShape* s = head; s; s = s->next)
            entries[i++] = Entry{drawingKey(s->depth()), s};
        radixSort(entries, buffer);
    } catch (const std::bad_alloc&) {
        return nullptr; // the list is untouched until here
    }
    for (size_t j = 0; j + 1 < n; ++j)
        entries[j].shape->next = entries[j + 1].shape;
    entries[n - 1].shape->next = nullptr;
    return entries[0].shape;
}
