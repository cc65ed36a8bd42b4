// The worker pool: persistent threads, each woken by its own job counter, spinning briefly between
// jobs, then sleeping on it.
#include "core/worker_pool.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// How long a worker keeps looking for the next job before it sleeps. A drawn or undrawn run hands
// out jobs far more often; a program that stopped running sleeps after this.
constexpr auto SPIN_TIME = std::chrono::microseconds(300);

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

// One worker's mailbox: the caller moves `epoch` on to give it a band of the current job.
struct alignas(64) WorkerSlot {
    std::atomic<uint32_t> epoch{0};
    std::atomic<bool> sleeping{false};  // asleep on epoch, or about to be
};

struct Pool {
    // The job: written by the caller before it moves the slots of the workers it uses, read by
    // those workers after; rewritten only once all of them have answered.
    BandJob job = nullptr;
    void* context = nullptr;
    int32_t band_count = 0;  // -1: the workers end

    WorkerSlot slots[MAX_WORKER_THREADS];
    alignas(64) std::atomic<int32_t> remaining{0};  // workers that have not yet finished their band
    std::atomic<bool> caller_sleeping{false};

    int32_t threads = 0;  // 0: not chosen yet
    int32_t started = 0;  // worker threads running (thread i takes band i)
    std::thread workers[MAX_WORKER_THREADS];
};

Pool pool;
std::once_flag exit_hook_once;

// Worker `index` (1 ..): waits for its slot to move on from `seen`, its value when the worker was
// started, spinning first, then sleeping on it. Only the workers a job needs are woken.
void worker_main(int32_t index, uint32_t seen) {
    WorkerSlot& slot = pool.slots[index];
    for (;;) {
        const auto spin_end = std::chrono::steady_clock::now() + SPIN_TIME;
        for (int spins = 0; slot.epoch.load(std::memory_order_acquire) == seen; ++spins) {
            cpu_relax();
            if ((spins & 63) == 63 && std::chrono::steady_clock::now() >= spin_end) {
                slot.sleeping.store(true, std::memory_order_seq_cst);
                slot.epoch.wait(seen, std::memory_order_seq_cst);
                slot.sleeping.store(false, std::memory_order_relaxed);
            }
        }
        seen = slot.epoch.load(std::memory_order_acquire);
        const int32_t bands = pool.band_count;
        if (bands < 0) return;  // the pool is stopping
        pool.job(pool.context, index, bands);
        if (pool.remaining.fetch_sub(1, std::memory_order_acq_rel) == 1 &&
            pool.caller_sleeping.load(std::memory_order_seq_cst)) {
            pool.remaining.notify_one();
        }
    }
}

// Gives workers 1 .. last their band of the job: their slots move on, the sleepers are woken.
void hand_out(BandJob job, void* context, int32_t band_count, int32_t last) {
    pool.job = job;
    pool.context = context;
    pool.band_count = band_count;
    for (int32_t i = 1; i <= last; ++i) {
        WorkerSlot& slot = pool.slots[i];
        slot.epoch.fetch_add(1, std::memory_order_seq_cst);
        if (slot.sleeping.load(std::memory_order_seq_cst)) slot.epoch.notify_one();
    }
}

void stop_workers() {
    if (pool.started == 0) return;
    hand_out(nullptr, nullptr, -1, pool.started);
    for (int32_t i = 1; i <= pool.started; ++i) pool.workers[i].join();
    pool.started = 0;
}

// Workers 1 .. threads - 1 running; the threads of another count are stopped first.
void start_workers(int32_t threads) {
    if (pool.started == threads - 1) return;
    stop_workers();
    std::call_once(exit_hook_once, [] { std::atexit(stop_workers); });
    for (int32_t i = 1; i < threads; ++i) {
        pool.workers[i] = std::thread(worker_main, i, pool.slots[i].epoch.load(std::memory_order_relaxed));
    }
    pool.started = threads - 1;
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

void run_bands(int32_t band_count, BandJob job, void* context) {
    band_count = std::clamp(band_count, 1, thread_count());
    if (band_count == 1) {
        job(context, 0, 1);
        return;
    }
    if (pool.started != thread_count() - 1) start_workers(thread_count());
    pool.remaining.store(band_count - 1, std::memory_order_relaxed);
    hand_out(job, context, band_count, band_count - 1);
    job(context, 0, band_count);

    // Wait for the workers: spin (their bands take about as long as band 0), then sleep.
    const auto spin_end = std::chrono::steady_clock::now() + SPIN_TIME;
    for (int spins = 0; pool.remaining.load(std::memory_order_acquire) != 0; ++spins) {
        cpu_relax();
        if ((spins & 63) == 63 && std::chrono::steady_clock::now() >= spin_end) {
            pool.caller_sleeping.store(true, std::memory_order_seq_cst);
            for (int32_t left; (left = pool.remaining.load(std::memory_order_seq_cst)) != 0;)
                pool.remaining.wait(left, std::memory_order_seq_cst);
            pool.caller_sleeping.store(false, std::memory_order_relaxed);
            break;
        }
    }
}
