#pragma once

// Test seam of the progress bar: the time of work before it shows.

// Milliseconds of work before every progress bar shows, whatever its own
// delay; a negative value gives each bar its own again.
void setProgressBarDelay(int milliseconds);
