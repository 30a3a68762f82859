#include "scene/drawarr.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

struct Entry {
    float depth;
    TShape* shape;
};

// Far to near, with not-a-number depths ahead of all others: a strict weak order for any
// input, so the sort never reads past the array.
bool drawnBefore(const Entry& a, const Entry& b) {
    const bool aNaN = std::isnan(a.depth);
    const bool bNaN = std::isnan(b.depth);
    if (aNaN || bNaN)
        return aNaN && !bNaN;
    return a.depth > b.depth;
}

} // namespace

TShape* sort_list(TShape* head) {
    if (!head)
        return nullptr;
    std::vector<Entry> entries;
    try {
        size_t n = 0;
        for (const TShape* s = head; s; s = s->next)
            ++n;
        entries.reserve(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // Each depth is asked once; the sort then moves plain records.
    for (TShape* s = head; s; s = s->next)
        entries.push_back(Entry{s->depth(), s});
    std::sort(entries.begin(), entries.end(), drawnBefore);
    for (size_t j = 0; j + 1 < entries.size(); ++j)
        entries[j].shape->next = entries[j + 1].shape;
    entries.back().shape->next = nullptr;
    return entries.front().shape;
}
