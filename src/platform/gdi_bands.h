#pragma once

// The one pool of worker threads of the program: they draw the bands of rows of
// one off-screen picture at once, and make a picture's shapes in steps. The
// caller's thread takes a band too and returns when every band is done, so to
// the rest of the program it stays one call on one thread.
//
// - Workers start when a pass first needs them, with small stacks; a band
//   whose worker cannot start is done on the calling thread.
// - What a band throws is carried back: run rethrows the first exception once
//   every band has finished, so no worker is left with a job that is gone.
// - One pass at a time: a band must not hand out bands itself (asserted; when
//   assertions are off the inner pass runs on its own thread, one band after
//   another), and a second thread calling while a pass runs gets its bands
//   done on its own thread.
// - Nobody spins without bound: waiting threads look a moment, then sleep.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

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
// others on worker threads, and returns once all are done; then rethrows the
// first exception a band threw. count must not exceed bandCount().
void run(int count, const std::function<void(int)>& band);

// Whether the calling thread is doing a band of a pass.
bool inBand();

// Work in steps on the pool. A step is cut into pieces that any thread takes
// as it comes free; a thread goes on to the next step once every piece of this
// one is done, so a step may read all that the steps before it wrote. What the
// steps write must not depend on which thread does which piece: the result is
// the same on one thread, and the same whether the threads run together or one
// after another. A piece that throws ends the work: the pieces not yet taken
// are not done, and run rethrows.
class Steps {
public:
    void add(size_t pieces, std::function<void(size_t)> piece);
    // On bandCount() threads when parallel, else on the calling thread alone.
    void run(bool parallel);

private:
    struct Step {
        size_t pieces = 0;
        std::function<void(size_t)> piece;
        std::atomic<size_t> next{0};
        std::atomic<size_t> done{0};
    };
    void take(Step& s);
    void await(const Step& s);

    std::deque<Step> steps_; // not moved: the counters are atomic
    std::atomic<bool> failed_{false};
    std::mutex mutex_;
    std::condition_variable stepDone_;
};

} // namespace gdibands
