// The wait of the module's long calls: signals and progress looked at while the work runs.
// SPDX-License-Identifier: MIT
#include "module_waiting.h"

#include <chrono>

namespace {

// Often enough that Ctrl+C ends a call well within 0.1 s (the work stops at its next generation or
// thumbnail), rarely enough to cost nothing next to the work.
constexpr std::chrono::milliseconds LOOK_EVERY{20};

}  // namespace

void wait_interruptibly(std::future<void>& done, std::atomic<bool>* stop, const WorkProgress& progress,
                        const py::object& report) {
    uint64_t shown_done = UINT64_MAX, shown_total = UINT64_MAX;
    auto tell = [&] {
        if (report.is_none()) return;
        const uint64_t total = progress.total.load(), so_far = progress.done.load();
        if (so_far == shown_done && total == shown_total) return;
        shown_done = so_far;
        shown_total = total;
        report(so_far, total);
    };
    try {
        for (;;) {
            bool ready;
            {
                py::gil_scoped_release without_gil;
                ready = done.wait_for(LOOK_EVERY) == std::future_status::ready;
            }
            if (ready) break;
            if (PyErr_CheckSignals() != 0) throw py::error_already_set();
            tell();
        }
    } catch (...) {
        *stop = true;
        {
            py::gil_scoped_release without_gil;
            done.wait();
        }
        throw;
    }
    done.get();
    tell();
}
