// Long calls of the module: the work on a thread of its own, the caller waiting for it with the
// GIL released, stopping it on Ctrl+C and telling a Python callable how far it has come.
//
// Any long call of the module is written this way (the census's too):
//
//     std::vector<Row> rows = run_interruptibly(
//         [&](const std::atomic<bool>* stop, WorkProgress* progress) {
//             progress->total = cases.size();
//             for (...) { if (*stop) break; ...; progress->done += 1; }
//             return rows;
//         },
//         report);
//
// where report is None or a callable report(done, total) (the package's vexilant._progress makes
// one from a call's progress= argument: True draws a bar on stderr). The work must not touch
// Python and must end soon after *stop is set; it is set on Ctrl+C and when report raises, and the
// exception is raised here once the work has ended. A work that throws a C++ exception has it
// raised here too (pybind11 turns it into Python's).
// SPDX-License-Identifier: MIT
#pragma once

#include <pybind11/pybind11.h>

#include <atomic>
#include <cstdint>
#include <future>
#include <optional>
#include <utility>

namespace py = pybind11;

// How far a work has come, in units of its own (generations, thumbnails, cases): written by the
// work, read by the waiting thread.
struct WorkProgress {
    std::atomic<uint64_t> done{0};
    std::atomic<uint64_t> total{0};
};

// Waits for done with the GIL released, every few milliseconds looking for signals and for
// progress to hand to report (None, or called as report(done, total) whenever done or total moved,
// and once more when the work has ended). On a signal or an exception from report, sets *stop,
// waits for the work and raises. Rethrows what the work threw.
void wait_interruptibly(std::future<void>& done, std::atomic<bool>* stop, const WorkProgress& progress,
                        const py::object& report);

template <class Work>
auto run_interruptibly(Work&& work, const py::object& report) {
    using Result =
        decltype(work(static_cast<const std::atomic<bool>*>(nullptr), static_cast<WorkProgress*>(nullptr)));
    std::atomic<bool> stop{false};
    WorkProgress progress;
    std::optional<Result> result;
    std::future<void> done = std::async(std::launch::async, [&] { result.emplace(work(&stop, &progress)); });
    wait_interruptibly(done, &stop, progress, report);
    return std::move(*result);
}
