/*
 * Runs a read directly when the file is small, else on a worker thread while the calling thread
 * steps a progress bar. The two meet in a ReadControl, carrying progress one way and cancelling
 * the other, and in a WorkerState whose lock guards the end flag and any exception.
 */
#include "app/readprogress.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "readers/input.h"
#include "ui/progress.h"

namespace {

// Steps of the bar, and the longest the window waits for the worker between two rounds of its
// messages: less than a frame at 60 Hz.
constexpr int kBarSteps = 1000;
constexpr auto kPumpInterval = std::chrono::milliseconds(10);

std::uint64_t& progressFileSize() {
    static std::uint64_t bytes = kProgressFileSize;
    return bytes;
}

// The worker's end, which the window's thread waits for between its rounds of messages.
struct WorkerState {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::exception_ptr error;
};

} // namespace

void setProgressFileSize(std::uint64_t bytes) {
    progressFileSize() = bytes == 0 ? kProgressFileSize : bytes;
}

bool readWithProgress(HWND owner, const std::string& file, const std::function<void()>& read) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    // When the size cannot be had, read runs here and meets the problem itself.
    if (error || size <= progressFileSize()) {
        read();
        return true;
    }
    ReadControl control;
    WorkerState state;
    std::thread worker([&] {
        ReadControlScope scope(control);
        std::exception_ptr thrown;
        // An exception leaving a thread's function would end the program, so it is carried over
        // and thrown again after the join.
        try {
            read();
        } catch (...) {
            thrown = std::current_exception();
        }
        const std::lock_guard<std::mutex> hold(state.lock);
        state.error = thrown;
        state.done = true;
        state.ended.notify_all();
    });
    {
        ProgressBar bar(owner, "Reading the file...", kBarSteps, 0);
        std::unique_lock<std::mutex> hold(state.lock);
        while (!state.done) {
            // Released while the bar handles messages, so the worker can report its end meanwhile.
            hold.unlock();
            const double share =
                static_cast<double>(control.Done.load()) / static_cast<double>(size);
            // A quarter read gives step 250.
            if (!bar.step(static_cast<int>(std::min(share, 1.0) * kBarSteps)))
                control.Cancel = true;
            hold.lock();
            state.ended.wait_for(hold, kPumpInterval, [&] { return state.done; });
        }
    }
    // The worker uses this function's locals, so it must end before they go.
    worker.join();
    if (state.error)
        std::rethrow_exception(state.error);
    return !control.Cancel;
}
