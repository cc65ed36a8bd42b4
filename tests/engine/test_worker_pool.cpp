// The worker pool's guarantees: every band of a job exactly once, nested and concurrent jobs that
// complete, worker indexes of their own, ordered hand-out, use after fork, and the thread counts.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <latch>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/grid.h"
#include "engine/step_paths.h"
#include "engine/worker_pool.h"
#include "support/detached_scenario.h"

using namespace vexilant;

// ThreadSanitizer cannot follow a child of a multi-threaded fork that starts threads: by default it
// ends the child, and with die_after_fork=0 it finds the new threads reusing the ids of the
// parent's, which it still counts as running.
#if defined(__SANITIZE_THREAD__)
#define UNDER_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define UNDER_THREAD_SANITIZER 1
#endif
#endif

namespace {

// A few hundred cycles of work, so that the bands of one job overlap in time.
void spin(int32_t count) {
    for (int32_t i = 0; i < count; ++i) cpu_relax();
}

// The runs of each band of one job, and the calls that broke the job's contract.
struct BandTally {
    BandTally(int32_t bands, int32_t pool_threads, int32_t spins = 0)
        : runs(static_cast<size_t>(bands)), band_count(bands), threads(pool_threads), work(spins) {}
    std::vector<std::atomic<int32_t>> runs;
    const int32_t band_count;
    const int32_t threads;
    const int32_t work;
    std::atomic<int32_t> faults{0};         // a band out of range, the wrong count, a worker out of range
    std::atomic<int32_t> on_workers{0};     // bands that got a worker index other than 0
    std::atomic<uint64_t> workers_seen{0};  // bit w: worker w (below 64) ran a band

    bool each_band_once() const {
        return faults.load() == 0 && std::all_of(runs.begin(), runs.end(),
                                                 [](const std::atomic<int32_t>& r) { return r.load() == 1; });
    }
};

void tally_band(void* context, int32_t band, int32_t band_count, int32_t worker) {
    BandTally& tally = *static_cast<BandTally*>(context);
    if (band < 0 || band >= tally.band_count || band_count != tally.band_count || worker < 0 ||
        worker >= tally.threads) {
        tally.faults.fetch_add(1);
        return;
    }
    spin(tally.work);
    tally.runs[static_cast<size_t>(band)].fetch_add(1, std::memory_order_relaxed);
    if (worker != 0) tally.on_workers.fetch_add(1, std::memory_order_relaxed);
    if (worker < 64) tally.workers_seen.fetch_or(uint64_t{1} << worker, std::memory_order_relaxed);
}

// Sets VEXILANT_THREADS for one test and puts back what was there.
class ThreadsVariable {
  public:
    ThreadsVariable() {
        if (const char* old = std::getenv(NAME)) saved_ = old;
    }
    ~ThreadsVariable() {
        if (saved_)
            setenv(NAME, saved_->c_str(), 1);
        else
            unsetenv(NAME);
    }
    void set(const char* value) { setenv(NAME, value, 1); }
    void clear() { unsetenv(NAME); }

  private:
    static constexpr const char* NAME = "VEXILANT_THREADS";
    std::optional<std::string> saved_;
};

}  // namespace

TEST(WorkerPool, EveryBandRunsOnceWithTheBandCountAskedFor) {
    for (int32_t threads : {1, 2, 3, 8}) {
        WorkerPool pool(threads);
        // Alternating band counts, fewer and more than the threads, many times: a worker reading
        // a job late would run a band twice or one of the wrong job.
        for (int round = 0; round < 2000; ++round) {
            BandTally tally(1 + round % (2 * threads + 1), threads);
            pool.run(tally.band_count, tally_band, &tally);
            ASSERT_TRUE(tally.each_band_once()) << threads << " threads, " << tally.band_count << " bands";
        }
    }
}

// Without a pool every band runs on the calling thread, as worker 0.
TEST(WorkerPool, WithoutAPoolTheCallerRunsEveryBand) {
    BandTally tally(5, 1);
    run_bands(nullptr, 5, tally_band, &tally);
    EXPECT_TRUE(tally.each_band_once());
    EXPECT_EQ(bands_worth(nullptr, int64_t{1} << 40, 1, 1000), 1);
}

// Workers that no job has needed yet must still end when the thread count changes, and when the
// pool goes (a stop that looked like "no new job" to them would hang here).
TEST(WorkerPool, ChangingTheCountEndsWorkersNeverCalled) {
    auto ran = std::make_shared<std::atomic<int32_t>>(0);
    const bool ended = finishes_within(HANG_LIMIT, [ran] {
        WorkerPool pool(8);
        for (int32_t threads : {8, 3, 8, 2}) {
            pool.set_threads(threads);
            BandTally tally(2, threads);
            pool.run(2, tally_band, &tally);
            if (tally.each_band_once()) ran->fetch_add(1);
        }
    });
    ASSERT_TRUE(ended) << "the pool hung";
    EXPECT_EQ(ran->load(), 4);
}

TEST(WorkerPool, ThreadCountDefaultsAndIsClamped) {
    EXPECT_GE(available_cores(), 1);
    // No job runs on these: a clamped pool would start MAX_WORKER_THREADS - 1 threads.
    WorkerPool automatic(0), negative(-3), huge(MAX_WORKER_THREADS + 5), three(3);
    EXPECT_EQ(automatic.threads(), default_thread_count());
    EXPECT_EQ(negative.threads(), default_thread_count());
    EXPECT_EQ(huge.threads(), MAX_WORKER_THREADS);
    EXPECT_EQ(three.threads(), 3);
    three.set_threads(MAX_WORKER_THREADS + 1);
    EXPECT_EQ(three.threads(), MAX_WORKER_THREADS);
    three.set_threads(0);
    EXPECT_EQ(three.threads(), default_thread_count());
    three.set_threads(2);
    EXPECT_EQ(three.threads(), 2);
}

namespace {

struct Nested {
    WorkerPool pool{4};
    static constexpr int32_t OUTER = 8, INNER = 5;
    std::atomic<int32_t> outer_runs[OUTER];
    std::atomic<int32_t> inner_runs[OUTER][INNER];
    std::atomic<int32_t> faults{0};  // an inner band elsewhere than on its poster, or misnumbered
    std::atomic<int32_t> rounds_whole{0};
};

struct Inner {
    Nested* nested;
    int32_t outer_band;
    std::thread::id poster;
};

}  // namespace

// A band that posts a job to its own pool: the pool is held by the outer job, so the inner one
// must run on the posting thread, every band once. A pool that waited for the workers to be free
// would wait for the very band that waits, and hang.
TEST(WorkerPool, AJobPostedFromABandRunsInlineAndCompletes) {
    auto nested = std::make_shared<Nested>();
    constexpr int32_t ROUNDS = 300;
    const bool ended = finishes_within(HANG_LIMIT, [nested] {
        Nested& n = *nested;
        for (int round = 0; round < ROUNDS; ++round) {
            for (auto& r : n.outer_runs) r = 0;
            for (auto& row : n.inner_runs)
                for (auto& r : row) r = 0;
            n.pool.run(
                Nested::OUTER,
                [](void* context, int32_t band, int32_t, int32_t) {
                    Nested& n = *static_cast<Nested*>(context);
                    n.outer_runs[band].fetch_add(1);
                    Inner inner{&n, band, std::this_thread::get_id()};
                    spin(200);
                    n.pool.run(
                        Nested::INNER,
                        [](void* context, int32_t band, int32_t band_count, int32_t worker) {
                            Inner& inner = *static_cast<Inner*>(context);
                            if (std::this_thread::get_id() != inner.poster || band_count != Nested::INNER ||
                                worker != 0)
                                inner.nested->faults.fetch_add(1);
                            inner.nested->inner_runs[inner.outer_band][band].fetch_add(1);
                        },
                        &inner);
                },
                &n);
            bool whole = true;
            for (int32_t o = 0; o < Nested::OUTER; ++o) {
                whole = whole && n.outer_runs[o].load() == 1;
                for (int32_t i = 0; i < Nested::INNER; ++i) whole = whole && n.inner_runs[o][i].load() == 1;
            }
            if (whole) n.rounds_whole.fetch_add(1);
        }
    });
    ASSERT_TRUE(ended) << "a job posted from a band of another job on the same pool hung";
    EXPECT_EQ(nested->rounds_whole.load(), ROUNDS);
    EXPECT_EQ(nested->faults.load(), 0);
}

// Two threads post jobs to one pool at once: one of them holds the workers, the other's jobs run
// on its own thread; neither waits for ever, and no band is lost or run twice.
TEST(WorkerPool, JobsPostedFromTwoThreadsAtOnceBothComplete) {
    struct Shared {
        WorkerPool pool{4};
        std::latch start{2};
        std::atomic<int32_t> jobs_whole[2] = {0, 0};
    };
    auto shared = std::make_shared<Shared>();
    constexpr int32_t JOBS = 1000;
    const bool ended = finishes_within(HANG_LIMIT, [shared] {
        auto post = [shared](int32_t poster) {
            shared->start.arrive_and_wait();
            for (int32_t j = 0; j < JOBS; ++j) {
                BandTally tally(1 + (j + poster) % 9, shared->pool.threads(), 100);
                shared->pool.run(tally.band_count, tally_band, &tally);
                if (tally.each_band_once()) shared->jobs_whole[poster].fetch_add(1);
            }
        };
        std::thread first(post, 0), second(post, 1);
        first.join();
        second.join();
    });
    ASSERT_TRUE(ended) << "two threads posting to one pool hung";
    EXPECT_EQ(shared->jobs_whole[0].load(), JOBS);
    EXPECT_EQ(shared->jobs_whole[1].load(), JOBS);
}

// Bands running at the same moment never share a worker index, so scratch memory indexed by it is
// each thread's own; and the workers do run bands.
TEST(WorkerPool, BandsRunningAtOnceHaveWorkerIndexesOfTheirOwn) {
    struct Exclusive {
        std::vector<std::atomic<bool>> in_use;
        std::vector<std::atomic<bool>> seen;
        std::atomic<int32_t> out_of_range{0}, shared_index{0};
        explicit Exclusive(int32_t threads)
            : in_use(static_cast<size_t>(threads)), seen(static_cast<size_t>(threads)) {}
    };
    WorkerPool pool(6);
    Exclusive exclusive(pool.threads());
    for (int round = 0; round < 500; ++round)
        pool.run(
            48,
            [](void* context, int32_t, int32_t, int32_t worker) {
                Exclusive& e = *static_cast<Exclusive*>(context);
                if (worker < 0 || worker >= static_cast<int32_t>(e.in_use.size())) {
                    e.out_of_range.fetch_add(1);
                    return;
                }
                e.seen[static_cast<size_t>(worker)].store(true);
                if (e.in_use[static_cast<size_t>(worker)].exchange(true, std::memory_order_acq_rel))
                    e.shared_index.fetch_add(1);
                spin(300);
                e.in_use[static_cast<size_t>(worker)].store(false, std::memory_order_release);
            },
            &exclusive);
    EXPECT_EQ(exclusive.out_of_range.load(), 0);
    EXPECT_EQ(exclusive.shared_index.load(), 0);
    const auto indexes_seen = std::count_if(exclusive.seen.begin(), exclusive.seen.end(),
                                            [](const std::atomic<bool>& s) { return s.load(); });
    EXPECT_GT(indexes_seen, 1) << "no worker ever took a band, so nothing was checked";
}

// run_in_order hands out every index once, in increasing order, so index i may wait for the
// work of i - 1 (here a chain through every index) and see what it wrote.
TEST(WorkerPool, RunInOrderLetsAnIndexWaitForTheOneBefore) {
    constexpr int32_t COUNT = 2000;
    struct Chain {
        std::optional<WorkerPool> pool;
        int32_t threads = 1;
        int32_t value[COUNT] = {};
        std::atomic<bool> ready[COUNT] = {};
        std::atomic<int32_t> hits[COUNT] = {};
        std::atomic<int32_t> faults{0};
    };
    for (int32_t threads : {0, 1, 4}) {  // 0: no pool
        auto chain = std::make_shared<Chain>();
        if (threads > 0) {
            chain->pool.emplace(threads);
            chain->threads = threads;
        }
        const bool ended = finishes_within(HANG_LIMIT, [chain] {
            Chain& c = *chain;
            run_in_order(c.pool ? &*c.pool : nullptr, COUNT, [&c](int32_t worker, int32_t index) {
                if (worker < 0 || worker >= c.threads || index < 0 || index >= COUNT) {
                    c.faults.fetch_add(1);
                    return;
                }
                c.hits[index].fetch_add(1);
                int32_t before = 0;
                if (index > 0) {
                    while (!c.ready[index - 1].load(std::memory_order_acquire)) std::this_thread::yield();
                    before = c.value[index - 1];
                }
                c.value[index] = before + 1;
                c.ready[index].store(true, std::memory_order_release);
            });
        });
        ASSERT_TRUE(ended) << "the chain deadlocked with "
                           << (threads == 0 ? "no pool" : std::to_string(threads) + " threads");
        EXPECT_EQ(chain->faults.load(), 0);
        for (int32_t i = 0; i < COUNT; ++i) ASSERT_EQ(chain->hits[i].load(), 1) << "index " << i;
        EXPECT_EQ(chain->value[COUNT - 1], COUNT);
    }
    int32_t calls = 0;
    run_in_order(nullptr, 0, [&calls](int32_t, int32_t) { ++calls; });
    EXPECT_EQ(calls, 0);
}

namespace {

// The child's side of the fork test, without gtest: 0 when all went well, else what failed.
int use_pool_in_child(WorkerPool& pool) {
    // The parent's workers are not in this process: the first job runs on this thread, later ones
    // on workers the pool starts for this process.
    bool workers_took_part = false;
    for (int round = 0; round < 2000 && !workers_took_part; ++round) {
        BandTally tally(16, pool.threads(), 200);
        pool.run(16, tally_band, &tally);
        if (!tally.each_band_once()) return 1;
        workers_took_part = round > 0 && tally.on_workers.load() > 0;
    }
    if (!workers_took_part) return 2;
    Grid grown, alone;
    if (!grown.allocate(1023) || grown.set_rule("1357")) return 3;
    if (step_band_count(1023, &pool) < 2) return 4;
    grown.randomize(21);
    alone = grown;
    if (grown.step(5, &pool) != 5) return 5;
    alone.step(5);
    return grown.same_cells(alone) && grown.generation() == 5 ? 0 : 6;
}

}  // namespace

// A child forked from a process whose pool had started its workers uses the same pool, steps a
// grid on it, destroys it (joining the workers it started itself) and exits normally.
TEST(WorkerPool, AForkedChildUsesThePoolAndExitsNormally) {
#ifdef UNDER_THREAD_SANITIZER
    GTEST_SKIP() << "ThreadSanitizer does not support threads started after a multi-threaded fork";
#endif
    auto pool = std::make_unique<WorkerPool>(4);
    // Fork only once every worker has run a band: a thread still starting may hold a lock of the
    // memory allocator (a sanitizer's does not guard itself against fork), which the child would
    // then never get.
    // Bounded by time, not by rounds: on a machine of two busy cores a worker may wake late
    // for many rounds in a row, each of which the others finish before it.
    uint64_t workers_seen = 0;
    const auto all_seen_by = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (workers_seen != 0xF && std::chrono::steady_clock::now() < all_seen_by) {
        BandTally tally(16, 4, 2000);
        pool->run(16, tally_band, &tally);
        ASSERT_TRUE(tally.each_band_once());
        workers_seen |= tally.workers_seen.load();
    }
    ASSERT_EQ(workers_seen, 0xFu) << "not every worker of the pool ran a band within 30 s";
    // Output still buffered would be written again by the child's exit.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    ASSERT_NE(child, -1) << "fork failed";
    if (child == 0) {
        const int code = use_pool_in_child(*pool);
        pool.reset();
        std::exit(code);
    }

    // The parent's pool is unaffected.
    {
        BandTally tally(16, 4, 200);
        pool->run(16, tally_band, &tally);
        EXPECT_TRUE(tally.each_band_once());
    }

    int status = 0;
    pid_t reaped = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((reaped = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        const timespec pause{0, 10'000'000};
        nanosleep(&pause, nullptr);
    }
    if (reaped == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the child did not end within 20 s";
    }
    ASSERT_EQ(reaped, child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal "
                                   << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a job's bands, 2: no worker started in the child, 3/4: grid "
                                         "set-up, 5/6: the grid stepped on the pool differs";
}

TEST(WorkerPool, ReadThreadCount) {
    const struct {
        const char* text;
        int32_t threads;  // 0: available_cores()
    } accepted[] = {{"1", 1}, {"8", 8}, {"1024", 1024}, {"0", 0}};
    for (const auto& c : accepted) {
        int32_t threads = -7;
        std::string error = "stale";
        ASSERT_TRUE(read_thread_count(c.text, &threads, &error)) << '"' << c.text << '"';
        EXPECT_EQ(threads, c.threads == 0 ? available_cores() : c.threads) << '"' << c.text << '"';
    }
    // "4294967297" is 1 when read into 32 bits.
    for (const char* text : {"-1", "1025", "junk", "", "4x", " 4", "+4", "4294967297"}) {
        int32_t threads = -7;
        std::string error;
        EXPECT_FALSE(read_thread_count(text, &threads, &error)) << '"' << text << '"';
        EXPECT_NE(error.find('"' + std::string(text) + '"'), std::string::npos) << error;
    }
}

TEST(WorkerPool, DefaultThreadCountReadsTheEnvironment) {
    ThreadsVariable variable;
    const int32_t cores = std::min(available_cores(), MAX_WORKER_THREADS);
    std::string warning = "stale";

    variable.clear();
    EXPECT_EQ(default_thread_count(&warning), cores);
    EXPECT_EQ(warning, "");

    variable.set("3");
    warning = "stale";
    EXPECT_EQ(default_thread_count(&warning), 3);
    EXPECT_EQ(warning, "");
    EXPECT_EQ(WorkerPool(0).threads(), 3);

    variable.set("0");
    EXPECT_EQ(default_thread_count(&warning), available_cores());
    EXPECT_EQ(warning, "");

    for (const char* bad : {"junk", "2000", "-2"}) {
        variable.set(bad);
        EXPECT_EQ(default_thread_count(&warning), cores) << bad;
        EXPECT_NE(warning.find("VEXILANT_THREADS"), std::string::npos) << warning;
        EXPECT_NE(warning.find('"' + std::string(bad) + '"'), std::string::npos) << warning;
        EXPECT_EQ(WorkerPool(0).threads(), cores) << bad;
    }
}
