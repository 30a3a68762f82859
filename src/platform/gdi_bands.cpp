#include "platform/gdi_bands.h"

#include <sched.h>

#include <algorithm>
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

// Worker threads started on first use and kept for the run; each waits for
// the next picture, draws its band and reports back.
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
        {
            std::lock_guard<std::mutex> lock(mutex_);
            job_ = &band;
            count_ = count;
            pending_ = count - 1;
            ++generation_;
        }
        start_.notify_all();
        band(0);
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return pending_ == 0; });
        job_ = nullptr;
    }

private:
    void ensure(int workers) {
        while (static_cast<int>(threads_.size()) < workers) {
            const int index = static_cast<int>(threads_.size()) + 1;
            threads_.emplace_back([this, index] { loop(index); });
        }
    }

    void loop(int index) {
        unsigned long seen = 0;
        for (;;) {
            const std::function<void(int)>* job = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                start_.wait(lock, [&] { return stop_ || generation_ != seen; });
                if (stop_)
                    return;
                seen = generation_;
                if (index < count_)
                    job = job_;
            }
            if (!job)
                continue;
            (*job)(index);
            std::lock_guard<std::mutex> lock(mutex_);
            if (--pending_ == 0)
                done_.notify_one();
        }
    }

    std::mutex mutex_;
    std::condition_variable start_;
    std::condition_variable done_;
    std::vector<std::thread> threads_;
    const std::function<void(int)>* job_ = nullptr;
    int count_ = 0;
    int pending_ = 0;
    unsigned long generation_ = 0;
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
