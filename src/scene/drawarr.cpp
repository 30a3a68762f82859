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

// An entry is a shape's key in the high half and its place in the list in the low half: eight
// bytes move per entry and pass, half of a key and pointer.
constexpr int kIndexBits = 32;

uint32_t keyOf(uint64_t entry) {
    return static_cast<uint32_t>(entry >> kIndexBits);
}

// Least significant digit of the key first, 11 bits per pass: three stable passes over the n
// entries, moving them between entries and buffer; a pass whose digit is the same for every key
// is skipped. Returns the array that holds the result.
uint64_t* radixSort(uint64_t* entries, uint64_t* buffer, size_t n) {
    if (n == 0)
        return entries;
    constexpr int kBits = 11;
    constexpr size_t kBuckets = size_t{1} << kBits;
    std::vector<std::array<uint32_t, kBuckets>> counts(3);
    for (auto& c : counts)
        c.fill(0);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t key = keyOf(entries[i]);
        ++counts[0][key & (kBuckets - 1)];
        ++counts[1][(key >> kBits) & (kBuckets - 1)];
        ++counts[2][key >> (2 * kBits)];
    }
    for (int pass = 0; pass < 3; ++pass) {
        std::array<uint32_t, kBuckets>& c = counts[pass];
        const int shift = kIndexBits + pass * kBits;
        if (c[(entries[0] >> shift) & (kBuckets - 1)] == n)
            continue;
        uint32_t offset = 0;
        for (uint32_t& count : c) {
            const uint32_t here = count;
            count = offset;
            offset += here;
        }
        for (size_t i = 0; i < n; ++i)
            buffer[c[(entries[i] >> shift) & (kBuckets - 1)]++] = entries[i];
        std::swap(entries, buffer);
    }
    return entries;
}

} // namespace

uint32_t drawingKey(float depth) {
    if (std::isnan(depth))
        return 0;
    uint32_t bits = 0;
    std::memcpy(&bits, &depth, sizeof bits);
    // Ascending order of the float values, then reversed.
    const uint32_t ascending = (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
    return ~ascending;
}

uint64_t* sortDrawingEntries(uint64_t* entries, uint64_t* buffer, size_t n) {
    return radixSort(entries, buffer, n);
}

TShape* sort_list(TShape* head) {
    if (!head)
        return nullptr;
    size_t n = 0;
    bool inOrder = true; // a list Molecule2Shape made is in order already
    uint32_t before = 0;
    for (const TShape* s = head; s; s = s->next, ++n) {
        const uint32_t key = drawingKey(s->depth());
        inOrder = inOrder && key >= before;
        before = key;
    }
    if (inOrder)
        return head;
    if (n > UINT32_MAX)
        return nullptr; // more than an entry can number; the list is untouched
    // Left uninitialised: every entry is written before it is read.
    std::unique_ptr<TShape*[]> shapes(new (std::nothrow) TShape*[n]);
    std::unique_ptr<uint64_t[]> entries(new (std::nothrow) uint64_t[n]);
    std::unique_ptr<uint64_t[]> buffer(new (std::nothrow) uint64_t[n]);
    if (!shapes || !entries || !buffer)
        return nullptr; // the list is untouched
    size_t i = 0;
    for (TShape* s = head; s; s = s->next, ++i) {
        shapes[i] = s;
        entries[i] = static_cast<uint64_t>(drawingKey(s->depth())) << kIndexBits | i;
    }
    uint64_t* sorted = nullptr;
    try {
        sorted = radixSort(entries.get(), buffer.get(), n);
    } catch (const std::bad_alloc&) {
        return nullptr; // the list is still untouched
    }
    TShape* first = shapes[static_cast<uint32_t>(sorted[0])];
    TShape* last = first;
    for (size_t j = 1; j < n; ++j) {
        TShape* s = shapes[static_cast<uint32_t>(sorted[j])];
        last->next = s;
        last = s;
    }
    last->next = nullptr;
    return first;
}
