// The stop flag that a terminating signal sets while a long computation runs.
// SPDX-License-Identifier: MIT
#include "render/signal_stop.h"

#include <signal.h>

#include <cstdlib>

namespace {

constexpr int STOPPING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int SIGNAL_COUNT = 3;

// One SignalStop at a time (the renderer's growth): the handler has no argument to find it by.
std::atomic<bool> stop_flag{false};
std::atomic<int> stop_signal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the handler needs lock-free words");

struct sigaction earlier[SIGNAL_COUNT];
bool installed[SIGNAL_COUNT];

void on_stopping_signal(int signal_number) {
    int expected = 0;
    stop_signal.compare_exchange_strong(expected, signal_number);
    stop_flag.store(true);
}

}  // namespace

SignalStop::SignalStop() {
    stop_flag = false;
    stop_signal = 0;
    for (int i = 0; i < SIGNAL_COUNT; ++i) {
        installed[i] = false;
        if (sigaction(STOPPING_SIGNALS[i], nullptr, &earlier[i]) != 0) continue;
        if (earlier[i].sa_handler == SIG_IGN && !(earlier[i].sa_flags & SA_SIGINFO)) continue;
        struct sigaction stopping = {};
        stopping.sa_handler = on_stopping_signal;
        stopping.sa_flags = SA_RESTART;  // the computation's own calls go on; it looks at the flag
        sigemptyset(&stopping.sa_mask);
        installed[i] = sigaction(STOPPING_SIGNALS[i], &stopping, nullptr) == 0;
    }
}

SignalStop::~SignalStop() {
    for (int i = 0; i < SIGNAL_COUNT; ++i)
        if (installed[i]) sigaction(STOPPING_SIGNALS[i], &earlier[i], nullptr);
}

const std::atomic<bool>* SignalStop::flag() const { return &stop_flag; }

int SignalStop::signal_number() const { return stop_signal.load(); }

void SignalStop::end_as_signalled() {
    const int signal_number = stop_signal.load();
    for (int i = 0; i < SIGNAL_COUNT; ++i) {
        if (installed[i]) sigaction(STOPPING_SIGNALS[i], &earlier[i], nullptr);
        installed[i] = false;
    }
    // The signal is not blocked here (it was never held off), so it is delivered before raise returns.
    raise(signal_number);
    std::_Exit(128 + signal_number);  // a handler of the earlier disposition that returned
}
