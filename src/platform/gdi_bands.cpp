#include "platform/gdi_bands.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace gdibands {
namespace {

constexpr int MaxBands = 16;

int chosen = 0; // 0: from the cores

// The cores this process may run on (taskset narrows them), else all the machine's.
int fromCores() {
    static const int cores = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0)
            return CPU_COUNT(&set);
        return static_cast<int>(std::thread::hardware_concurrency());
    }();
    return std::clamp(cores, 1, MaxBands);
}

// Waits a moment without giving up the core.
inline void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// How long the caller spins for the workers to finish before it sleeps: being woken takes
// about as long as a band of a large picture.
constexpr auto SpinDone = std::chrono::milliseconds(2);

// How long a worker looks for the next picture before it sleeps.
constexpr auto SpinStart = std::chrono::microseconds(200);

// Worker threads started on first use and kept for the run; each waits for the next picture,
// draws its band and reports back. The caller hands out a picture by bumping generation_.
class Workers {
public:
    ~Workers() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        start_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }

    void run(int count, const std::function<void(int)>& band) {
        ensure(count - 1);
        job_ = &band;
        count_ = count;
        // Every worker reports, drawing or not: none still reads job_ or count_ once run returns.
        pending_.store(static_cast<int>(threads_.size()), std::memory_order_relaxed);
        {
            // Under the lock, so that a worker about to sleep sees the new picture.
            std::lock_guard<std::mutex> lock(mutex_);
            generation_.fetch_add(1, std::memory_order_release);
        }
        start_.notify_all();
        band(0);
        const auto spinUntil = std::chrono::steady_clock::now() + SpinDone;
        while (pending_.load(std::memory_order_acquire) != 0) {
            if (std::chrono::steady_clock::now() < spinUntil) {
                pause();
            } else {
                std::unique_lock<std::mutex> lock(mutex_);
                done_.wait(lock, [&] { return pending_.load(std::memory_order_acquire) == 0; });
            }
        }
    }

private:
    void ensure(int workers) {
        const unsigned long seen = generation_.load(std::memory_order_relaxed);
        while (static_cast<int>(threads_.size()) < workers) {
            const int index = static_cast<int>(threads_.size()) + 1;
            threads_.emplace_back([this, index, seen] { loop(index, seen); });
        }
    }

    void loop(int index, unsigned long seen) {
        int last = 0; // bands of the last picture
        for (;;) {
            // A picture's passes follow each other closely: look for the next one a moment
            // before sleeping, which costs a wake-up of every worker.
            // With few cores a spinning worker takes one from the caller's other work.
            const auto spinUntil = std::chrono::steady_clock::now() + SpinStart;
            const bool spin = last >= SpinningBands;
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
            if (index < last)
                (*job_)(index);
            if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                std::lock_guard<std::mutex> lock(mutex_);
                done_.notify_one();
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable start_;
    std::condition_variable done_;
    std::vector<std::thread> threads_;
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

void run(int count, const std::function<void(int)>& band) {
    if (count <= 1) {
        if (count == 1)
            band(0);
        return;
    }
    workers().run(count, band);
}

void setBandCount(int count) {
    chosen = std::clamp(count, 0, MaxBands);
}

} // namespace gdibands
