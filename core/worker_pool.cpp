// The worker pool: persistent threads that claim the bands of a job together with the caller;
// between jobs they spin briefly on one shared job word, then sleep, each on its own mailbox.
//
// A job is posted by one store that every spinning worker sees at once, so handing it out costs the
// caller no round trip per worker; only sleeping workers are woken one by one. Each thread reports
// the bands it ran with one subtraction, not one per band.
//
// Bands are claimed, not assigned: on a busy machine a worker may be descheduled for milliseconds,
// and a job waiting for that one worker's bands would wait as long. Each thread taking part has a
// run of consecutive bands of its own, which it claims first, band by band (so that from one
// generation to the next the same rows stay in the same core's cache); then it claims what is left
// in the others' runs. A late worker costs at most the band it already holds.
// SPDX-License-Identifier: MIT
#include "core/worker_pool.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>

namespace {

// How long a worker keeps looking for the next job before it sleeps. A drawn or undrawn run hands
// out jobs far more often; a program that stopped running sleeps after this.
constexpr auto SPIN_TIME = std::chrono::microseconds(300);

// One worker's mailbox, used only to wake it from sleep: the caller counts a call in it when the
// worker is asleep, or about to be, at the time a job is posted.
struct alignas(64) WorkerSlot {
    std::atomic<uint32_t> calls{0};
    std::atomic<bool> sleeping{false};  // asleep on calls, or about to be
};

// A job's description. Two are kept, for jobs of even and odd numbers: a worker that wakes late
// may still read the previous job's while the caller writes the next one's.
struct JobRecord {
    std::atomic<BandJob> job{nullptr};
    std::atomic<void*> context{nullptr};
    std::atomic<int32_t> band_count{0};
    std::atomic<int32_t> runs{0};  // threads taking part, each with a run of bands
};

// A run of bands: the job's number (high 32 bits) and the run's next band not yet claimed.
struct alignas(64) BandRun {
    std::atomic<uint64_t> claim{0};
};

constexpr uint32_t STOP_JOB = 0xFFFFFFFFu;  // job number that tells the workers to end

struct Pool {
    alignas(64) std::atomic<uint32_t> posted{0};  // the latest job's number; written by the caller only
    alignas(64) JobRecord records[2];
    BandRun runs[MAX_WORKER_THREADS];
    alignas(64) std::atomic<int32_t> unfinished{0};  // bands of the current job not yet reported done
    std::atomic<bool> caller_sleeping{false};
    WorkerSlot slots[MAX_WORKER_THREADS];

    uint32_t last_job = 0;  // caller only
    int32_t threads = 0;    // 0: not chosen yet
    int32_t started = 0;    // worker threads running, in slots 1 .. started
    pthread_t workers[MAX_WORKER_THREADS];
    uint32_t first_seen[MAX_WORKER_THREADS];  // the job posted last when each worker was started
};

Pool pool;
std::once_flag exit_hook_once;

// Reports `done` bands of the current job as finished; true when they were the last ones.
bool report_done(int32_t done) {
    if (pool.unfinished.fetch_sub(done, std::memory_order_acq_rel) != done) return false;
    if (pool.caller_sleeping.load(std::memory_order_seq_cst)) pool.unfinished.notify_one();
    return true;
}

// Claims and runs bands of run `run` of job `number` until the run is used up or the job is over;
// returns how many it ran.
int32_t run_bands_of_run(uint32_t number, int32_t run, BandJob job, void* context, int32_t band_count,
                         int32_t runs) {
    const int32_t end = band_start(band_count, run + 1, runs);
    int32_t done = 0;
    uint64_t seen = pool.runs[run].claim.load(std::memory_order_acquire);
    for (;;) {
        if (static_cast<uint32_t>(seen >> 32) != number) return done;
        const int32_t band = static_cast<int32_t>(seen & 0xFFFFFFFFu);
        if (band >= end) return done;
        if (!pool.runs[run].claim.compare_exchange_weak(seen, seen + 1, std::memory_order_acq_rel)) continue;
        job(context, band, band_count);
        ++done;
        seen = pool.runs[run].claim.load(std::memory_order_acquire);
    }
}

// Thread `self` (0 the caller) takes bands of job `number`: its own run first, then the others'.
void run_claimed_bands(uint32_t number, int32_t self) {
    const JobRecord& record = pool.records[number & 1];
    // Read before claiming: a successful claim proves the job was still this one while they were
    // read, since its record is rewritten only for the job after the next.
    const BandJob job = record.job.load(std::memory_order_relaxed);
    void* const context = record.context.load(std::memory_order_relaxed);
    const int32_t band_count = record.band_count.load(std::memory_order_relaxed);
    const int32_t runs = record.runs.load(std::memory_order_relaxed);
    if (runs <= 0 || self >= runs) return;
    // The own run in one report; when that was the job's last band there is nothing left to take.
    const int32_t own = run_bands_of_run(number, self, job, context, band_count, runs);
    if (own > 0 && report_done(own)) return;
    for (int32_t k = 1; k < runs; ++k) {
        const int32_t taken = run_bands_of_run(number, (self + k) % runs, job, context, band_count, runs);
        if (taken > 0 && report_done(taken)) return;
    }
}

// Worker `index`: waits for a job posted after job `seen` (the latest when the worker was started),
// spinning first, then sleeping; takes bands of it; ends on STOP_JOB. A worker that wakes late may
// miss a job: its bands are claimed by the others, never lost.
void worker_main(int32_t index, uint32_t seen) {
    WorkerSlot* slot = &pool.slots[index];
    for (;;) {
        const auto spin_end = std::chrono::steady_clock::now() + SPIN_TIME;
        for (int spins = 0; pool.posted.load(std::memory_order_acquire) == seen; ++spins) {
            cpu_relax();
            if ((spins & 63) == 63 && std::chrono::steady_clock::now() >= spin_end) {
                // The call count is read before the flag is raised, and the job looked at after:
                // a job posted before the caller saw the flag is seen here, any later one counts
                // a call, so the wait cannot miss it.
                const uint32_t calls = slot->calls.load(std::memory_order_seq_cst);
                slot->sleeping.store(true, std::memory_order_seq_cst);
                if (pool.posted.load(std::memory_order_seq_cst) == seen)
                    slot->calls.wait(calls, std::memory_order_seq_cst);
                slot->sleeping.store(false, std::memory_order_relaxed);
            }
        }
        const uint32_t number = pool.posted.load(std::memory_order_acquire);
        seen = number;
        if (number == STOP_JOB) return;
        run_claimed_bands(number, index);
    }
}

void* worker_thread(void* slot_index) {
    const auto index = static_cast<int32_t>(reinterpret_cast<intptr_t>(slot_index));
    worker_main(index, pool.first_seen[index]);
    return nullptr;
}

// Posts job `number` to every worker, waking those that sleep.
void post_job(uint32_t number) {
    pool.posted.store(number, std::memory_order_seq_cst);
    for (int32_t i = 1; i <= pool.started; ++i) {
        WorkerSlot& slot = pool.slots[i];
        if (slot.sleeping.load(std::memory_order_seq_cst)) {
            slot.calls.fetch_add(1, std::memory_order_seq_cst);
            slot.calls.notify_one();
        }
    }
}

void stop_workers() {
    if (pool.started == 0) return;
    post_job(STOP_JOB);
    for (int32_t i = 1; i <= pool.started; ++i) pthread_join(pool.workers[i], nullptr);
    pool.started = 0;
    // Workers started later wait for a job after this one: were it STOP_JOB, the next stop would
    // look like no new job to those that never saw one in between.
    pool.posted.store(pool.last_job, std::memory_order_relaxed);
}

// Workers 1 .. threads - 1 running; the threads of another count are stopped first. pthreads
// rather than std::thread: a thread the system refuses (a thread limit, or no room for its stack
// under RLIMIT_AS) is an error code, not an exception that ends the program. The job then runs on
// the threads that did start, and the count stays there, so the next job does not try again.
void start_workers(int32_t threads) {
    if (pool.started == threads - 1) return;
    stop_workers();
    std::call_once(exit_hook_once, [] { std::atexit(stop_workers); });
    int32_t started = 0;
    for (int32_t i = 1; i < threads; ++i) {
        pool.first_seen[i] = pool.posted.load(std::memory_order_relaxed);
        if (pthread_create(&pool.workers[i], nullptr, worker_thread, reinterpret_cast<void*>(intptr_t{i})) !=
            0)
            break;
        started = i;
    }
    pool.started = started;
    if (started < threads - 1) pool.threads = started + 1;
}

// A thread count from the environment, 0 when it holds none.
int32_t environment_threads() {
    const char* text = std::getenv("VEXILANT_THREADS");
    if (text == nullptr || *text == '\0') return 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < 1 || value > MAX_WORKER_THREADS) return 0;
    return static_cast<int32_t>(value);
}

}  // namespace

int32_t available_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

int32_t default_thread_count() {
    const int32_t from_environment = environment_threads();
    if (from_environment > 0) return from_environment;
    return std::min(available_cores(), MAX_WORKER_THREADS);
}

void set_thread_count(int32_t threads) {
    pool.threads = threads <= 0 ? default_thread_count() : std::min(threads, MAX_WORKER_THREADS);
}

int32_t thread_count() {
    if (pool.threads == 0) pool.threads = default_thread_count();
    return pool.threads;
}

int32_t bands_worth(int64_t work, int64_t min_work_per_band, int32_t items) {
    if (thread_count() == 1) return 1;
    const int64_t most = std::min<int64_t>(items, int64_t{BANDS_PER_THREAD} * thread_count());
    return static_cast<int32_t>(std::clamp<int64_t>(work / min_work_per_band, 1, std::max<int64_t>(most, 1)));
}

void run_bands(int32_t band_count, BandJob job, void* context) {
    if (band_count <= 1 || thread_count() == 1) {
        for (int32_t band = 0; band < std::max(band_count, 1); ++band)
            job(context, band, std::max(band_count, 1));
        return;
    }
    if (pool.started != thread_count() - 1) start_workers(thread_count());
    // Job numbers go round, never STOP_JOB.
    uint32_t number = pool.last_job + 1;
    if (number == STOP_JOB) number = 0;
    pool.last_job = number;
    const int32_t runs = std::min(pool.started + 1, band_count);
    JobRecord& record = pool.records[number & 1];
    record.job.store(job, std::memory_order_relaxed);
    record.context.store(context, std::memory_order_relaxed);
    record.band_count.store(band_count, std::memory_order_relaxed);
    record.runs.store(runs, std::memory_order_relaxed);
    pool.unfinished.store(band_count, std::memory_order_relaxed);
    for (int32_t run = 0; run < runs; ++run) {
        const uint64_t first = static_cast<uint64_t>(band_start(band_count, run, runs));
        pool.runs[run].claim.store((static_cast<uint64_t>(number) << 32) | first, std::memory_order_release);
    }
    post_job(number);
    run_claimed_bands(number, 0);

    // Wait for the bands the workers hold: spin (they take about as long as the caller's), then
    // sleep.
    const auto spin_end = std::chrono::steady_clock::now() + SPIN_TIME;
    for (int spins = 0; pool.unfinished.load(std::memory_order_acquire) != 0; ++spins) {
        cpu_relax();
        if ((spins & 63) == 63 && std::chrono::steady_clock::now() >= spin_end) {
            pool.caller_sleeping.store(true, std::memory_order_seq_cst);
            for (int32_t left; (left = pool.unfinished.load(std::memory_order_seq_cst)) != 0;)
                pool.unfinished.wait(left, std::memory_order_seq_cst);
            pool.caller_sleeping.store(false, std::memory_order_relaxed);
            break;
        }
    }
}
