// The fork handlers of the module: changes of grids waited for, grid mutexes made anew in the child.
// SPDX-License-Identifier: MIT
#include "module_fork.h"

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <new>
#include <unordered_set>

namespace {

struct ForkWatch {
    std::mutex registry;  // guards grid_locks; held by the forking thread across fork
    std::unordered_set<std::mutex*> grid_locks;
    std::mutex gate;                     // guards changing and forking; held across fork too
    std::condition_variable gate_moved;  // changing fell to 0, or forking ended
    int64_t changing = 0;                // GridChanges under way
    bool forking = false;                // a fork waits for the changes to end
};

// Made once and never destroyed: a grid may change, and a process fork, up to the last moment.
ForkWatch& watch() {
    static ForkWatch* state = new ForkWatch;
    return *state;
}

void before_fork() {
    ForkWatch& w = watch();
    w.registry.lock();
    w.gate.lock();
    w.forking = true;
    // Waits with the gate released, and holds it again when every change has ended.
    std::unique_lock<std::mutex> held(w.gate, std::adopt_lock);
    w.gate_moved.wait(held, [&] { return w.changing == 0; });
    held.release();
}

void after_fork_in_parent() {
    ForkWatch& w = watch();
    w.forking = false;
    w.gate.unlock();
    w.gate_moved.notify_all();
    w.registry.unlock();
}

// Only the forking thread lives on here. Threads of the parent may have held any grid mutex, and
// may have been waiting on the gate: the mutexes and the condition are built anew (their old state
// refers to threads that are gone; none is destroyed, which would be undefined with waiters).
void after_fork_in_child() {
    ForkWatch& w = watch();
    for (std::mutex* lock : w.grid_locks) new (lock) std::mutex;
    new (&w.gate_moved) std::condition_variable;
    new (&w.gate) std::mutex;
    w.changing = 0;
    w.forking = false;
    w.registry.unlock();
}

}  // namespace

void watch_forks() {
    static std::once_flag once;
    std::call_once(once, [] {
        watch();
        pthread_atfork(before_fork, after_fork_in_parent, after_fork_in_child);
    });
}

void register_grid_lock(std::mutex* lock) {
    ForkWatch& w = watch();
    std::lock_guard<std::mutex> hold(w.registry);
    w.grid_locks.insert(lock);
}

void unregister_grid_lock(std::mutex* lock) {
    ForkWatch& w = watch();
    std::lock_guard<std::mutex> hold(w.registry);
    w.grid_locks.erase(lock);
}

GridChange::GridChange() {
    ForkWatch& w = watch();
    std::unique_lock<std::mutex> held(w.gate);
    w.gate_moved.wait(held, [&] { return !w.forking; });
    ++w.changing;
}

GridChange::~GridChange() {
    ForkWatch& w = watch();
    std::lock_guard<std::mutex> held(w.gate);
    if (--w.changing == 0 && w.forking) w.gate_moved.notify_all();
}
