#pragma once
// How the home panel reaches the grid worker.  The windows take a poster so
// that a test can record what they post instead of running a worker.
#include <cstdint>
#include <functional>

using WorkerPoster = std::function<bool(unsigned int message, uintptr_t wParam, intptr_t lParam)>;

// Posts to the running grid worker (false when none runs).  Any thread.
WorkerPoster GridWorkerPoster();
