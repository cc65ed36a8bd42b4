// A persistent pool of worker threads that runs one job split into bands, the caller taking part.
//
// The threads are started on first use and kept for the life of the process. Between jobs each one
// spins for a short while (a run hands out the next generation within microseconds) and then sleeps
// on a futex until the next job, so an idle program costs nothing. Handing out a job allocates
// nothing. Jobs come from one thread at a time (the program's main thread); a job's bands must not
// start jobs of their own.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// Most threads a job is split over, the caller's included.
constexpr int32_t MAX_WORKER_THREADS = 64;

// Bands a job is best split into per thread: enough for threads that finish early, or start late,
// to even out, few enough that claiming them costs little.
constexpr int32_t BANDS_PER_THREAD = 2;

// The processors this process may run on (sched_getaffinity), at least 1.
int32_t available_cores();

// The thread count the program uses by default: VEXILANT_THREADS when it holds a number from 1 to
// MAX_WORKER_THREADS, else available_cores(), at most MAX_WORKER_THREADS.
int32_t default_thread_count();

// How many threads jobs may use from now on, the caller's included: 1 .. MAX_WORKER_THREADS, a count
// of 0 or below meaning default_thread_count(). Only between jobs.
void set_thread_count(int32_t threads);
int32_t thread_count();  // default_thread_count() until set_thread_count is called

// Tells the processor the thread is waiting in a loop for another one (a spinning thread leaves
// the core's shared resources to others and uses less power).
inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

// One band of a job: band is 0 .. band_count - 1.
using BandJob = void (*)(void* context, int32_t band, int32_t band_count);

// Runs job(context, b, band_count) once for every band b, 0 <= b < band_count, and returns when all
// are done; every write of a band is visible to the caller then. The caller and up to
// thread_count() - 1 workers claim the bands in turn, so more bands than threads even out bands
// of unequal cost and threads the system does not run at once. With one band or one thread the
// caller runs them all.
void run_bands(int32_t band_count, BandJob job, void* context);

// The bands a job is worth splitting into: one per min_work_per_band units of its work (pixels,
// cells), at least 1, at most its `items` (rows, tiles) and BANDS_PER_THREAD per thread; 1 with
// one thread.
int32_t bands_worth(int64_t work, int64_t min_work_per_band, int32_t items);

// The first of `items` consecutive items (rows, tiles) in band `band` of band_count nearly equal
// bands; band_count gives items. Band b holds items band_start(b) .. band_start(b + 1) - 1.
inline int32_t band_start(int32_t items, int32_t band, int32_t band_count) {
    return static_cast<int32_t>(static_cast<int64_t>(items) * band / band_count);
}
