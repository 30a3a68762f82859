#pragma once

// Reading a large structure file without freezing the window: the read runs on a worker
// thread while the window goes on painting and ticking, with a progress bar whose Cancel (or
// Escape) stops it.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/window.h"

// Files larger than this on disk (a compressed file by its compressed size) are read behind the
// progress bar; smaller ones are read at once on the window's thread.
constexpr std::uint64_t kProgressFileSize = std::uint64_t{50} << 20;

// Runs read, which opens and reads file and touches nothing the window uses. A large file is
// read on a worker thread behind a progress bar over owner, which shows the share of the file
// read; the window's messages are handled meanwhile. False when the user cancelled: read has
// then returned and whatever it read is to be dropped. What read throws reaches the caller.
bool readWithProgress(HWND owner, const std::string& file, const std::function<void()>& read);

// Test seam: the size above which the bar is used; kProgressFileSize again with 0.
void setProgressFileSize(std::uint64_t bytes);
