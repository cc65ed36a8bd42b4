// Worker threads over a shared counter of pieces.
// SPDX-License-Identifier: MIT
#include "render/parallel_jobs.h"

#include <pthread.h>

#include <atomic>
#include <vector>

namespace {

struct SharedJob {
    const std::function<void(int32_t, int32_t)>* work;
    int32_t count;
    std::atomic<int32_t> next{0};
};

struct WorkerSlot {
    SharedJob* job;
    int32_t worker;
};

void drain(SharedJob* job, int32_t worker) {
    for (int32_t index = job->next.fetch_add(1); index < job->count; index = job->next.fetch_add(1))
        (*job->work)(worker, index);
}

void* worker_main(void* argument) {
    auto* slot = static_cast<WorkerSlot*>(argument);
    drain(slot->job, slot->worker);
    return nullptr;
}

}  // namespace

void run_in_parallel(int32_t count, int32_t jobs,
                     const std::function<void(int32_t worker, int32_t index)>& work) {
    if (count <= 0) return;
    int32_t threads = jobs < 1 ? 1 : jobs;
    if (threads > count) threads = count;
    SharedJob job;
    job.work = &work;
    job.count = count;

    // pthreads rather than std::thread: a thread the system refuses is an error code, not an
    // exception, and its share simply goes to the threads that did start. The caller is worker 0.
    std::vector<WorkerSlot> slots(static_cast<size_t>(threads));
    std::vector<pthread_t> started;
    started.reserve(slots.size());
    for (int32_t worker = 1; worker < threads; ++worker) {
        slots[worker] = {&job, worker};
        pthread_t thread;
        if (pthread_create(&thread, nullptr, worker_main, &slots[worker]) != 0) break;
        started.push_back(thread);
    }
    drain(&job, 0);
    for (pthread_t thread : started) pthread_join(thread, nullptr);
}
