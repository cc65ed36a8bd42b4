// A long computation that SIGINT, SIGTERM and SIGHUP end cleanly: while a SignalStop lives, such a
// signal (to any thread) only sets its flag, which the computation honours between generations;
// the program then says how far it got and ends as the signal ends it, with nothing written.
// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>

class SignalStop {
  public:
    SignalStop();   // installs the handler, where the signal is not ignored (nohup keeps its way)
    ~SignalStop();  // puts the earlier dispositions back
    SignalStop(const SignalStop&) = delete;
    SignalStop& operator=(const SignalStop&) = delete;

    // The flag for the computation: set once a signal came.
    const std::atomic<bool>* flag() const;
    // The signal that came, 0 for none.
    int signal_number() const;
    // Puts the earlier dispositions back and raises the signal that came again: for a program
    // that ended its computation on it and wrote nothing, to end as that signal ends it.
    [[noreturn]] void end_as_signalled();
};
