#pragma once

// Threads that draw the bands of rows of one off-screen picture at once. The
// caller's thread draws a band too and returns when every band is drawn, so
// to the rest of the program drawing stays one call on one thread.

#include <cstddef>
#include <functional>

namespace gdibands {

// How many bands a picture is drawn in: the cores the process may run on (at
// most 16), or what setBandCount chose; 1 draws on the caller's thread alone.
int bandCount();

// How many bands work items are worth drawing in, at least workPerBand a
// band: a band costs a fixed time to hand out and wait for, which the work
// of a small picture does not repay. At most bandCount(); what setBandCount
// chose, when it chose.
int bandsFor(size_t work, size_t workPerBand);

// Runs band(0) .. band(count - 1), band(0) on the calling thread and the
// others on worker threads, and returns once all are done. count must not
// exceed bandCount().
void run(int count, const std::function<void(int)>& band);

// For tests and benchmarks: the number of bands, whatever the work (1 draws
// on the caller's thread alone, as without bands); 0 returns to the
// processor's cores, and to bands chosen from the work.
void setBandCount(int count);

} // namespace gdibands
