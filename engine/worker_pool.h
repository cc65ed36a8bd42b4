// A pool of worker threads that runs one job split into bands, the caller taking part.
//
// The threads are started on a pool's first job and kept until it is destroyed. Between jobs each
// one spins for a short while (a run hands out the next generation within microseconds) and then
// sleeps on a futex until the next job, so an idle pool costs nothing. Handing out a job allocates
// nothing.
//
// Any thread may post a job at any time. The pool runs one job at a time on its threads: a job
// posted while another one holds them (from a band of that job, or from a second thread) runs all
// its bands on the posting thread instead, so a nested or concurrent job never deadlocks. A child
// process forked from one that used the pool can use it too: it finds the workers it lacks and
// starts its own.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "api.h"

namespace vexilant {

/// Bands a job is best split into per thread: enough for threads that finish early, or start late,
/// to even out, few enough that claiming them costs little.
constexpr int32_t BANDS_PER_THREAD = 2;

/// Most threads a pool is asked to use: far more than any machine's cores, few enough that the
/// per-thread records stay small. Larger counts are refused by read_thread_count.
constexpr int32_t MAX_WORKER_THREADS = 1024;

/// The processors this process may run on (sched_getaffinity where there is one), at least 1.
VEXILANT_API int32_t available_cores();

/// Reads a thread count as -j and VEXILANT_THREADS give it: a decimal number from 1 to
/// MAX_WORKER_THREADS, or 0 for available_cores(). False, with *error a sentence that quotes the text,
/// for anything else.
VEXILANT_API bool read_thread_count(const char* text, int32_t* threads, std::string* error);

/// The thread count a pool uses when none is given: VEXILANT_THREADS when read_thread_count accepts
/// it, else available_cores(). *warning (when given) is set to the reason a set VEXILANT_THREADS was
/// not used, and cleared otherwise.
VEXILANT_API int32_t default_thread_count(std::string* warning = nullptr);

/// Tells the processor the thread is waiting in a loop for another one (a spinning thread leaves
/// the core's shared resources to others and uses less power).
inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

/// One band of a job: band is 0 .. band_count - 1. worker (0 .. threads() - 1) is different for
/// every thread that runs bands of one job at the same time, for scratch memory of its own; bands
/// run on the posting thread alone get 0.
using BandJob = void (*)(void* context, int32_t band, int32_t band_count, int32_t worker);

/// The worker threads that jobs split into bands run on; see the top of this header.
class WorkerPool {
  public:
    /// threads: the caller's included; 0 or below is default_thread_count(), at most
    /// MAX_WORKER_THREADS. No thread starts before the first job.
    VEXILANT_API explicit WorkerPool(int32_t threads = 0);
    VEXILANT_API ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    /// How many threads jobs may use from now on, as the constructor reads it. Waits for a job
    /// that runs on the pool's threads to end first.
    VEXILANT_API void set_threads(int32_t threads);
    VEXILANT_API int32_t threads() const;  ///< the threads jobs may use, the caller's included

    /// Runs job(context, b, band_count, worker) once for every band b, 0 <= b < band_count, and
    /// returns when all are done; every write of a band is visible to the caller then. The caller
    /// and up to threads() - 1 workers claim the bands in turn, so more bands than threads even out
    /// bands of unequal cost and threads the system does not run at once. With one band, one
    /// thread, or while another job holds the workers, the caller runs them all.
    VEXILANT_API void run(int32_t band_count, BandJob job, void* context);

    /// The bands a job is worth splitting into: one per min_work_per_band units of its work
    /// (pixels, cells), at least 1, at most its `items` (rows, tiles) and BANDS_PER_THREAD per
    /// thread; 1 with one thread.
    VEXILANT_API int32_t bands_worth(int64_t work, int64_t min_work_per_band, int32_t items) const;

    struct State;

  private:
    std::unique_ptr<State> state_;
};

/// run and bands_worth for callers with an optional pool: without one, every band runs on the
/// calling thread and a job is worth one band.
VEXILANT_API void run_bands(WorkerPool* pool, int32_t band_count, BandJob job, void* context);
/// WorkerPool::bands_worth, or 1 without a pool.
VEXILANT_API int32_t bands_worth(const WorkerPool* pool, int64_t work, int64_t min_work_per_band,
                                 int32_t items);

/// Calls work(worker, index) once for every index 0 .. count - 1 on the pool's threads (on the
/// calling thread alone without a pool), handing the indexes out in increasing order as threads
/// become free, so the work of an index may wait for that of a smaller one: it has been handed out
/// already, to a thread that is running it. work for different indexes must not write the same
/// memory; worker is as for a BandJob.
VEXILANT_API void run_in_order(WorkerPool* pool, int32_t count,
                               const std::function<void(int32_t worker, int32_t index)>& work);

/// The first of `items` consecutive items (rows, tiles) in band `band` of band_count nearly equal
/// bands; band_count gives items. Band b holds items band_start(b) .. band_start(b + 1) - 1.
inline int32_t band_start(int32_t items, int32_t band, int32_t band_count) {
    return static_cast<int32_t>(static_cast<int64_t>(items) * band / band_count);
}

}  // namespace vexilant
