#pragma once

// Test seam of the progress bar: the time of work before it shows.

// Milliseconds of work before a progress bar shows (500 unless set).
void SetProgressBarDelay(int milliseconds);
