#include "platform/gdi_bands.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/tuning.h"
#include "platform/gdi_seams.h"

namespace gdibands {
namespace {

int chosen = 0; // 0: from the cores

// Set on a thread while it draws a band (the caller's thread for the whole pass): a band that
// handed out bands of its own would wait for workers busy with its own pass.
thread_local bool drawingBand = false;

// Marks the thread as drawing a band while it lives.
class InBand {
public:
    InBand() : was_(drawingBand) { drawingBand = true; }
    ~InBand() { drawingBand = was_; }
    InBand(const InBand&) = delete;
    InBand& operator=(const InBand&) = delete;

private:
    bool was_;
};

// Bands 0 .. count - 1 on the calling thread, one after another.
void runHere(int count, const std::function<void(int)>& band) {
    const InBand in;
    for (int k = 0; k < count; ++k)
        band(k);
}

// The cores this process may run on (taskset narrows them), else all the machine's.
int fromCores() {
    static const int cores = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0)
            return CPU_COUNT(&set);
        return static_cast<int>(std::thread::hardware_concurrency());
    }();
    return std::clamp(cores, 1, tuning::kMaxBands);
}

// Waits a moment without giving up the core.
inline void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// A band's drawing keeps its data on the heap, so workers have small stacks
// (tuning::kWorkerStack).

// Starts left before thread creation fails, for tests; negative: no limit.
int startsLeft = -1;

// Worker threads started when a picture first needs them and kept for the run; each waits for
// the next picture, draws its band and reports back. The caller hands out a picture by bumping
// generation_. A band whose worker could not start is drawn on the calling thread.
class Workers {
public:
    ~Workers() { stop(); }

    // Runs the bands; rethrows, once every band is done, the first exception one threw.
    void run(int count, const std::function<void(int)>& band) {
        ensure(count - 1);
        const int started = static_cast<int>(threads_.size());
        if (started == 0) {
            runHere(count, band);
            return;
        }
        const InBand in;
        failure_ = nullptr;
        job_ = &band;
        count_ = count;
        // Every worker reports, drawing or not: none still reads job_ or count_ once run returns.
        pending_.store(started, std::memory_order_relaxed);
        {
            // Under the lock, so that a worker about to sleep sees the new picture.
            std::lock_guard<std::mutex> lock(mutex_);
            generation_.fetch_add(1, std::memory_order_release);
        }
        start_.notify_all();
        draw(0);
        // The bands no worker draws.
        for (int k = started + 1; k < count; ++k)
            draw(k);
        const auto spinUntil = std::chrono::steady_clock::now() + tuning::kCallerSpin;
        while (pending_.load(std::memory_order_acquire) != 0) {
            if (std::chrono::steady_clock::now() < spinUntil) {
                pause();
            } else {
                std::unique_lock<std::mutex> lock(mutex_);
                done_.wait(lock, [&] { return pending_.load(std::memory_order_acquire) == 0; });
            }
        }
        job_ = nullptr;
        if (failure_) {
            std::exception_ptr failure = nullptr;
            std::swap(failure, failure_);
            std::rethrow_exception(failure);
        }
    }

    // Serves one caller at a time; false, with nothing done, while another thread is served.
    bool tryRun(int count, const std::function<void(int)>& band) {
        std::unique_lock<std::mutex> use(inUse_, std::try_to_lock);
        if (!use.owns_lock())
            return false;
        run(count, band);
        return true;
    }

    // Ends every worker; the next picture that needs them starts them again.
    void stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        start_.notify_all();
        for (pthread_t t : threads_)
            pthread_join(t, nullptr);
        threads_.clear();
        stop_ = false;
        refused_ = false;
    }

private:
    struct Start {
        Workers* workers;
        int index;
        unsigned long seen;
    };

    static void* entry(void* arg) {
        const std::unique_ptr<Start> start(static_cast<Start*>(arg));
        start->workers->loop(start->index, start->seen);
        return nullptr;
    }

    // Starts workers up to the given number; after the system once refused
    // a thread no more are tried, so a process short of threads or memory
    // does not ask again for every pass.
    void ensure(int workers) {
        const unsigned long seen = generation_.load(std::memory_order_relaxed);
        while (!refused_ && static_cast<int>(threads_.size()) < workers) {
            const int index = static_cast<int>(threads_.size()) + 1;
            refused_ = !startOne(index, seen);
        }
    }

    bool startOne(int index, unsigned long seen) {
        if (startsLeft == 0)
            return false;
        try {
            threads_.reserve(threads_.size() + 1);
        } catch (const std::bad_alloc&) {
            return false;
        }
        auto* start = new (std::nothrow) Start{this, index, seen};
        if (start == nullptr)
            return false;
        pthread_attr_t attr;
        if (pthread_attr_init(&attr) != 0) {
            delete start;
            return false;
        }
        pthread_attr_setstacksize(&attr, tuning::kWorkerStack);
        pthread_t thread;
        const bool started = pthread_create(&thread, &attr, &Workers::entry, start) == 0;
        pthread_attr_destroy(&attr);
        if (!started) {
            delete start;
            return false;
        }
        threads_.push_back(thread);
        if (startsLeft > 0)
            --startsLeft;
        return true;
    }

    void loop(int index, unsigned long seen) {
        int last = 0; // bands of the last picture
        for (;;) {
            // A picture's passes follow each other closely: look for the next one a moment
            // before sleeping, which costs a wake-up of every worker.
            // With few cores a spinning worker takes one from the caller's other work.
            const auto spinUntil = std::chrono::steady_clock::now() + tuning::kWorkerSpin;
            const bool spin = last >= tuning::kSpinningBands;
            unsigned long now = seen;
            for (int k = 0; (now = generation_.load(std::memory_order_acquire)) == seen; ++k) {
                if (!spin || ((k & 63) == 63 && std::chrono::steady_clock::now() >= spinUntil))
                    break;
                pause();
            }
            if (now != seen) {
                seen = now;
            } else {
                std::unique_lock<std::mutex> lock(mutex_);
                start_.wait(lock, [&] {
                    return stop_ || generation_.load(std::memory_order_acquire) != seen;
                });
                if (stop_)
                    return;
                seen = generation_.load(std::memory_order_acquire);
            }
            last = count_; // read before reporting: the caller writes it again after
            if (index < last) {
                const InBand in;
                draw(index);
            }
            if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                std::lock_guard<std::mutex> lock(mutex_);
                done_.notify_one();
            }
        }
    }

    // Band k of the job; what it throws is kept for the caller (the first of them).
    void draw(int k) {
        try {
            (*job_)(k);
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!failure_)
                failure_ = std::current_exception();
        }
    }

    std::mutex inUse_; // held by the caller being served
    std::mutex mutex_;
    std::exception_ptr failure_; // under mutex_ while workers draw
    std::condition_variable start_;
    std::condition_variable done_;
    std::vector<pthread_t> threads_;
    bool refused_ = false; // the system refused a thread
    // Written by the caller before generation_ is bumped, read by the workers after.
    const std::function<void(int)>* job_ = nullptr;
    int count_ = 0;
    std::atomic<int> pending_{0};
    std::atomic<unsigned long> generation_{0};
    bool stop_ = false;
};

Workers& workers() {
    static Workers w;
    return w;
}

} // namespace

int bandCount() {
    return chosen > 0 ? chosen : fromCores();
}

int bandsFor(size_t work, size_t workPerBand) {
    if (chosen > 0)
        return chosen;
    const size_t worth = workPerBand > 0 ? work / workPerBand : work;
    return static_cast<int>(std::clamp<size_t>(worth, 1, static_cast<size_t>(fromCores())));
}

void run(int count, const std::function<void(int)>& band) {
    assert(!drawingBand && "bands handed out from inside a band");
    if (count <= 1 || drawingBand || !workers().tryRun(count, band))
        runHere(count, band);
}

bool inBand() {
    return drawingBand;
}

void Steps::add(size_t pieces, std::function<void(size_t)> piece) {
    steps_.emplace_back();
    steps_.back().pieces = pieces;
    steps_.back().piece = std::move(piece);
}

void Steps::run(bool parallel) {
    const int threads = parallel ? bandCount() : 1;
    if (threads <= 1) {
        for (Step& s : steps_)
            for (size_t c = 0; c < s.pieces; ++c)
                s.piece(c);
        return;
    }
    gdibands::run(threads, [this](int) {
        for (Step& s : steps_) {
            take(s);
            await(s);
            if (failed_.load(std::memory_order_acquire))
                return;
        }
    });
}

// Does pieces of s until none is left; the thread that finishes the last one wakes those that
// sleep on it.
void Steps::take(Step& s) {
    for (size_t c; (c = s.next.fetch_add(1, std::memory_order_relaxed)) < s.pieces;) {
        if (failed_.load(std::memory_order_relaxed))
            return;
        try {
            s.piece(c);
        } catch (...) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                failed_.store(true, std::memory_order_release);
            }
            stepDone_.notify_all();
            throw; // carried back by the pool
        }
        if (s.done.fetch_add(1, std::memory_order_acq_rel) + 1 == s.pieces) {
            std::lock_guard<std::mutex> lock(mutex_);
            stepDone_.notify_all();
        }
    }
}

// Waits until every piece of s is done, or the work failed: a moment looking, then asleep.
void Steps::await(const Step& s) {
    auto over = [&] {
        return s.done.load(std::memory_order_acquire) >= s.pieces ||
               failed_.load(std::memory_order_acquire);
    };
    const auto lookUntil = std::chrono::steady_clock::now() + tuning::kStepSpin;
    for (int k = 0; !over(); ++k) {
        if ((k & 63) == 63 && std::chrono::steady_clock::now() >= lookUntil) {
            std::unique_lock<std::mutex> lock(mutex_);
            stepDone_.wait(lock, over);
            return;
        }
        pause();
    }
}

void setBandCount(int count) {
    chosen = std::clamp(count, 0, tuning::kMaxBands);
}

} // namespace gdibands

void SetBandThreadStarts(int starts) {
    gdibands::workers().stop();
    gdibands::startsLeft = starts < 0 ? -1 : starts;
}
