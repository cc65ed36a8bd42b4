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
// in the others' runs. A late worker costs at most the band it already holds, and a caller whose
// workers are gone (in a forked child) runs every band itself.
// SPDX-License-Identifier: MIT
#include "worker_pool.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace vexilant {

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

int32_t clamp_threads(int32_t threads) {
    return threads <= 0 ? default_thread_count() : std::min(threads, MAX_WORKER_THREADS);
}

}  // namespace

struct WorkerPool::State {
    alignas(64) std::atomic<uint32_t> posted{0};  // the latest job's number; written by the holder only
    alignas(64) JobRecord records[2];
    alignas(64) std::atomic<int32_t> unfinished{0};  // bands of the current job not yet reported done
    std::atomic<bool> caller_sleeping{false};
    // Read by every thread at every claim, written only while no worker runs: a line of their own,
    // which the holder's writes below never invalidate.
    alignas(64) BandRun* runs = nullptr;  // [threads]
    WorkerSlot* slots = nullptr;          // [threads]

    // Set while a thread posts jobs to the workers; a job that finds it set runs on its own thread.
    alignas(64) std::atomic<bool> held{false};
    std::atomic<int32_t> threads{1};
    // Only the thread holding the workers reads and writes these.
    uint32_t last_job = 0;
    int32_t started = 0;  // worker threads running, in slots 1 .. started
    pid_t owner = 0;      // the process that started them
    std::unique_ptr<BandRun[]> own_runs;
    std::unique_ptr<WorkerSlot[]> own_slots;
    std::vector<pthread_t> workers;    // [i] is worker i's thread, i >= 1
    std::vector<uint32_t> first_seen;  // the job posted last when each worker was started

    // Reports `done` bands of the current job as finished; true when they were the last ones.
    bool report_done(int32_t done) {
        if (unfinished.fetch_sub(done, std::memory_order_acq_rel) != done) return false;
        if (caller_sleeping.load(std::memory_order_seq_cst)) unfinished.notify_one();
        return true;
    }

    // Claims and runs bands of run `run` of job `number` until the run is used up or the job is
    // over; returns how many it ran.
    int32_t run_bands_of_run(uint32_t number, int32_t run, BandJob job, void* context, int32_t band_count,
                             int32_t run_count, int32_t worker) {
        const int32_t end = band_start(band_count, run + 1, run_count);
        int32_t done = 0;
        uint64_t seen = runs[run].claim.load(std::memory_order_acquire);
        for (;;) {
            if (static_cast<uint32_t>(seen >> 32) != number) return done;
            const int32_t band = static_cast<int32_t>(seen & 0xFFFFFFFFu);
            if (band >= end) return done;
            if (!runs[run].claim.compare_exchange_weak(seen, seen + 1, std::memory_order_acq_rel)) continue;
            job(context, band, band_count, worker);
            ++done;
            seen = runs[run].claim.load(std::memory_order_acquire);
        }
    }

    // Thread `self` (0 the caller) takes bands of job `number`: its own run first, then the
    // others'. Returns how many it ran.
    int32_t run_claimed_bands(uint32_t number, int32_t self) {
        const JobRecord& record = records[number & 1];
        // Read before claiming: a successful claim proves the job was still this one while they
        // were read, since its record is rewritten only for the job after the next.
        const BandJob job = record.job.load(std::memory_order_relaxed);
        void* const context = record.context.load(std::memory_order_relaxed);
        const int32_t band_count = record.band_count.load(std::memory_order_relaxed);
        const int32_t run_count = record.runs.load(std::memory_order_relaxed);
        if (run_count <= 0 || self >= run_count) return 0;
        int32_t total = 0;
        // The own run in one report; when that was the job's last band there is nothing left.
        const int32_t own = run_bands_of_run(number, self, job, context, band_count, run_count, self);
        total += own;
        if (own > 0 && report_done(own)) return total;
        for (int32_t k = 1; k < run_count; ++k) {
            const int32_t taken =
                run_bands_of_run(number, (self + k) % run_count, job, context, band_count, run_count, self);
            total += taken;
            if (taken > 0 && report_done(taken)) return total;
        }
        return total;
    }

    // Worker `index`: waits for a job posted after job `seen` (the latest when the worker was
    // started), spinning first, then sleeping; takes bands of it; ends on STOP_JOB. A worker that
    // wakes late may miss a job: its bands are claimed by the others, never lost.
    void worker_main(int32_t index, uint32_t seen) {
        WorkerSlot* slot = &slots[index];
        for (;;) {
            const auto spin_end = std::chrono::steady_clock::now() + SPIN_TIME;
            for (int spins = 0; posted.load(std::memory_order_acquire) == seen; ++spins) {
                cpu_relax();
                if ((spins & 63) == 63 && std::chrono::steady_clock::now() >= spin_end) {
                    // The call count is read before the flag is raised, and the job looked at
                    // after: a job posted before the caller saw the flag is seen here, any later
                    // one counts a call, so the wait cannot miss it.
                    const uint32_t calls = slot->calls.load(std::memory_order_seq_cst);
                    slot->sleeping.store(true, std::memory_order_seq_cst);
                    if (posted.load(std::memory_order_seq_cst) == seen)
                        slot->calls.wait(calls, std::memory_order_seq_cst);
                    slot->sleeping.store(false, std::memory_order_relaxed);
                }
            }
            const uint32_t number = posted.load(std::memory_order_acquire);
            seen = number;
            if (number == STOP_JOB) return;
            run_claimed_bands(number, index);
        }
    }

    // Posts job `number` to every worker, waking those that sleep.
    void post_job(uint32_t number) {
        posted.store(number, std::memory_order_seq_cst);
        for (int32_t i = 1; i <= started; ++i) {
            WorkerSlot& slot = slots[i];
            if (slot.sleeping.load(std::memory_order_seq_cst)) {
                slot.calls.fetch_add(1, std::memory_order_seq_cst);
                slot.calls.notify_one();
            }
        }
    }

    // Ends the workers and waits for them; in a forked child, whose process has none of them,
    // only forgets them.
    void stop_workers() {
        if (started == 0) return;
        if (owner == getpid()) {
            post_job(STOP_JOB);
            for (int32_t i = 1; i <= started; ++i) pthread_join(workers[i], nullptr);
        }
        started = 0;
        // Workers started later wait for a job after this one: were it STOP_JOB, the next stop
        // would look like no new job to those that never saw one in between.
        posted.store(last_job, std::memory_order_relaxed);
    }

    // Workers 1 .. count - 1 running. pthreads rather than std::thread: a thread the system
    // refuses (a thread limit, or no room for its stack under RLIMIT_AS) is an error code, not an
    // exception that ends the program. The job then runs on the threads that did start, and the
    // count stays there, so the next job does not try again.
    void start_workers(int32_t count) {
        stop_workers();
        own_runs = std::make_unique<BandRun[]>(static_cast<size_t>(count));
        own_slots = std::make_unique<WorkerSlot[]>(static_cast<size_t>(count));
        runs = own_runs.get();
        slots = own_slots.get();
        workers.assign(static_cast<size_t>(count), pthread_t{});
        first_seen.assign(static_cast<size_t>(count), 0);
        owner = getpid();
        int32_t running = 0;
        for (int32_t i = 1; i < count; ++i) {
            first_seen[i] = posted.load(std::memory_order_relaxed);
            auto* start = new WorkerStart{this, i};
            if (pthread_create(&workers[i], nullptr, worker_thread, start) != 0) {
                delete start;
                break;
            }
            running = i;
        }
        started = running;
        if (running < count - 1) threads.store(running + 1, std::memory_order_relaxed);
    }

    struct WorkerStart {
        State* state;
        int32_t index;
    };

    static void* worker_thread(void* start) {
        const WorkerStart begin = *static_cast<WorkerStart*>(start);
        delete static_cast<WorkerStart*>(start);
        begin.state->worker_main(begin.index, begin.state->first_seen[begin.index]);
        return nullptr;
    }

    // Runs a job on the workers; the caller holds them.
    void run_on_workers(int32_t band_count, BandJob job, void* context) {
        const int32_t wanted = threads.load(std::memory_order_relaxed);
        if (started != wanted - 1) start_workers(wanted);
        // Job numbers go round, never STOP_JOB.
        uint32_t number = last_job + 1;
        if (number == STOP_JOB) number = 0;
        last_job = number;
        const int32_t run_count = std::min(started + 1, band_count);
        JobRecord& record = records[number & 1];
        record.job.store(job, std::memory_order_relaxed);
        record.context.store(context, std::memory_order_relaxed);
        record.band_count.store(band_count, std::memory_order_relaxed);
        record.runs.store(run_count, std::memory_order_relaxed);
        unfinished.store(band_count, std::memory_order_relaxed);
        for (int32_t run = 0; run < run_count; ++run) {
            const uint64_t first = static_cast<uint64_t>(band_start(band_count, run, run_count));
            runs[run].claim.store((static_cast<uint64_t>(number) << 32) | first, std::memory_order_release);
        }
        post_job(number);
        const int32_t ran_here = run_claimed_bands(number, 0);

        // Wait for the bands the workers hold: spin (they take about as long as the caller's),
        // then sleep.
        const auto spin_end = std::chrono::steady_clock::now() + SPIN_TIME;
        for (int spins = 0; unfinished.load(std::memory_order_acquire) != 0; ++spins) {
            cpu_relax();
            if ((spins & 63) == 63 && std::chrono::steady_clock::now() >= spin_end) {
                caller_sleeping.store(true, std::memory_order_seq_cst);
                for (int32_t left; (left = unfinished.load(std::memory_order_seq_cst)) != 0;)
                    unfinished.wait(left, std::memory_order_seq_cst);
                caller_sleeping.store(false, std::memory_order_relaxed);
                break;
            }
        }
        // No worker took a band: they may be asleep, or, after a fork, not in this process at
        // all. Only then is the process asked (a system call), and missing workers are forgotten
        // so that the next job starts new ones.
        if (ran_here == band_count && started > 0 && owner != getpid()) stop_workers();
    }

    void hold() {
        for (bool expected = false; !held.compare_exchange_weak(expected, true, std::memory_order_acquire);
             expected = false)
            std::this_thread::yield();
    }
    void release() { held.store(false, std::memory_order_release); }
};

int32_t available_cores() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
    return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

bool read_thread_count(const char* text, int32_t* threads, std::string* error) {
    const char* digit = text;
    while (*digit >= '0' && *digit <= '9') ++digit;
    if (*text != '\0' && *digit == '\0' && digit - text <= 5) {
        const long value = std::strtol(text, nullptr, 10);
        if (value <= MAX_WORKER_THREADS) {
            *threads =
                value == 0 ? std::min(available_cores(), MAX_WORKER_THREADS) : static_cast<int32_t>(value);
            return true;
        }
    }
    if (error != nullptr)
        *error = "invalid thread count \"" + std::string(text) + "\": a count is a number from 1 to " +
                 std::to_string(MAX_WORKER_THREADS) + ", or 0 for every core";
    return false;
}

int32_t default_thread_count(std::string* warning) {
    if (warning != nullptr) warning->clear();
    const char* text = std::getenv("VEXILANT_THREADS");
    if (text != nullptr && *text != '\0') {
        int32_t threads = 0;
        std::string why;
        if (read_thread_count(text, &threads, &why)) return threads;
        if (warning != nullptr) *warning = "VEXILANT_THREADS is not used: " + why;
    }
    return std::min(available_cores(), MAX_WORKER_THREADS);
}

WorkerPool::WorkerPool(int32_t threads) : state_(std::make_unique<State>()) {
    state_->threads.store(clamp_threads(threads), std::memory_order_relaxed);
}

WorkerPool::~WorkerPool() { state_->stop_workers(); }

void WorkerPool::set_threads(int32_t threads) {
    state_->hold();
    state_->threads.store(clamp_threads(threads), std::memory_order_relaxed);
    state_->release();
}

int32_t WorkerPool::threads() const { return state_->threads.load(std::memory_order_relaxed); }

int32_t WorkerPool::bands_worth(int64_t work, int64_t min_work_per_band, int32_t items) const {
    const int32_t count = threads();
    if (count == 1) return 1;
    const int64_t most = std::min<int64_t>(items, int64_t{BANDS_PER_THREAD} * count);
    return static_cast<int32_t>(std::clamp<int64_t>(work / min_work_per_band, 1, std::max<int64_t>(most, 1)));
}

void WorkerPool::run(int32_t band_count, BandJob job, void* context) {
    bool expected = false;
    if (band_count > 1 && threads() > 1 &&
        state_->held.compare_exchange_strong(expected, true, std::memory_order_acquire)) {
        state_->run_on_workers(band_count, job, context);
        state_->release();
        return;
    }
    for (int32_t band = 0; band < std::max(band_count, 1); ++band)
        job(context, band, std::max(band_count, 1), 0);
}

void run_bands(WorkerPool* pool, int32_t band_count, BandJob job, void* context) {
    if (pool != nullptr) {
        pool->run(band_count, job, context);
        return;
    }
    for (int32_t band = 0; band < std::max(band_count, 1); ++band)
        job(context, band, std::max(band_count, 1), 0);
}

namespace {

struct InOrderJob {
    const std::function<void(int32_t, int32_t)>* work;
    int32_t count;
    std::atomic<int32_t> next{0};
};

// One band per thread, each taking the next index until none is left.
void drain_in_order(void* context, int32_t, int32_t, int32_t worker) {
    auto* job = static_cast<InOrderJob*>(context);
    for (int32_t index = job->next.fetch_add(1); index < job->count; index = job->next.fetch_add(1))
        (*job->work)(worker, index);
}

}  // namespace

void run_in_order(WorkerPool* pool, int32_t count,
                  const std::function<void(int32_t worker, int32_t index)>& work) {
    if (count <= 0) return;
    InOrderJob job;
    job.work = &work;
    job.count = count;
    const int32_t threads = pool == nullptr ? 1 : pool->threads();
    run_bands(pool, std::min(threads, count), drain_in_order, &job);
}

int32_t bands_worth(const WorkerPool* pool, int64_t work, int64_t min_work_per_band, int32_t items) {
    return pool == nullptr ? 1 : pool->bands_worth(work, min_work_per_band, items);
}

}  // namespace vexilant
