// The extension module vexilant._vexilant: the engine's grid for Python, its cells as numpy arrays.
//
// Every Python Grid owns one engine Grid and a mutex. The mutex is only ever taken with the GIL
// released, so a thread that waits for a grid never holds the GIL that the grid's owner needs to
// hand its step back: two threads on one grid take turns, chunk by chunk, and neither deadlocks.
// Long steps run in chunks of about 20 ms without the GIL; between chunks the signals are checked,
// so Ctrl+C ends g.step(10**12) at a whole generation with the generation count true. Every change
// of a grid is a GridChange (module_fork.h), so a forked child gets each grid whole and usable.
// SPDX-License-Identifier: MIT
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/cell_picture.h"
#include "engine/census.h"
#include "engine/grid.h"
#include "engine/grid_limits.h"
#include "engine/memory_need.h"
#include "engine/orbit.h"
#include "engine/pattern_placement.h"
#include "engine/pattern_reader.h"
#include "engine/rle_writer.h"
#include "engine/rule_notation.h"
#include "engine/user_values.h"
#include "engine/worker_pool.h"
#include "module_census.h"
#include "module_figures.h"
#include "module_fork.h"
#include "module_values.h"
#include "module_waiting.h"
#include "output/cell_rows.h"
#include "output/file_write.h"
#include "output/gif_file.h"
#include "output/indexed_picture.h"
#include "output/output_forms.h"
#include "output/picture_file.h"
#include "output/picture_scale.h"
#include "output/rle_file.h"
#include "render/rule_atlas.h"

namespace py = pybind11;
using vexilant::Grid;
using vexilant::WorkerPool;

namespace {

// One pool for every grid of the process, made on first use and never destroyed: a grid may be
// stepped from any thread up to the interpreter's last moment, and a concurrent job simply runs
// on its posting thread. The engine's pool finds its workers again in a forked child.
WorkerPool& shared_pool() {
    static WorkerPool* pool = new WorkerPool(0);
    return *pool;
}

struct PyGrid {
    Grid grid;
    std::mutex lock;  // held by whoever reads or changes grid; taken only without the GIL
    // Threads waiting for lock: a long step lets them in between its chunks, as the mutex itself,
    // taken again at once by the thread that let it go, would not.
    std::atomic<int> waiting{0};

    PyGrid() { register_grid_lock(&lock); }
    ~PyGrid() { unregister_grid_lock(&lock); }
    PyGrid(const PyGrid&) = delete;
    PyGrid& operator=(const PyGrid&) = delete;
};

// Whether src is a Grid that Grid.__new__ made without __init__: it holds no PyGrid, and pybind11
// would hand a call on it raw, unconstructed memory.
bool unmade_grid(py::handle src) {
    const py::detail::type_info* grid_type = py::detail::get_type_info(typeid(PyGrid));
    return grid_type != nullptr && PyObject_TypeCheck(src.ptr(), grid_type->type) &&
           !reinterpret_cast<py::detail::instance*>(src.ptr())
                ->get_value_and_holder(grid_type)
                .holder_constructed();
}

}  // namespace

// Every call on a Grid takes it through this caster, which refuses an unmade one.
namespace pybind11::detail {
template <>
class type_caster<PyGrid> : public type_caster_base<PyGrid> {
  public:
    bool load(handle src, bool convert) {
        if (unmade_grid(src))
            throw type_error(
                "this vexilant.Grid was never initialised (Grid.__new__ without __init__): "
                "make a grid with vexilant.Grid(size, rule, mirror)");
        return type_caster_base<PyGrid>::load(src, convert);
    }
};
}  // namespace pybind11::detail

namespace {

// Runs work(grid) with the GIL released and the grid's mutex held; work must not touch Python.
// The grid's mutex, counted in waiting while it is waited for.
std::unique_lock<std::mutex> take_grid(PyGrid& self) {
    self.waiting.fetch_add(1, std::memory_order_relaxed);
    std::unique_lock<std::mutex> hold(self.lock);
    self.waiting.fetch_sub(1, std::memory_order_relaxed);
    return hold;
}

template <class Work>
auto with_grid(PyGrid& self, Work&& work) {
    py::gil_scoped_release without_gil;
    const std::unique_lock<std::mutex> hold = take_grid(self);
    return work(self.grid);
}

// The same for work that changes the grid: one GridChange, which a fork waits for, so work must
// be short (a chunk of a step, an edit).
template <class Work>
auto changing_grid(PyGrid& self, Work&& work) {
    py::gil_scoped_release without_gil;
    const std::unique_lock<std::mutex> hold = take_grid(self);
    const GridChange change;
    return work(self.grid);
}

// Between two chunks of a long step: the threads that asked for the grid meanwhile take it first
// (for at most 2 ms, should one of them be slow to wake).
void let_waiting_threads_in(PyGrid& self) {
    if (self.waiting.load(std::memory_order_relaxed) == 0) return;
    py::gil_scoped_release without_gil;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
    while (self.waiting.load(std::memory_order_relaxed) > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
}

void allocate(Grid& grid, int32_t size) {
    std::string reason;
    bool made;
    {
        py::gil_scoped_release without_gil;
        made = grid.allocate(size, &reason);
    }
    if (!made) {
        if (reason.empty())
            reason = "not enough memory for a grid of " + std::to_string(size) + " cells across";
        PyErr_SetString(PyExc_MemoryError, reason.c_str());
        throw py::error_already_set();
    }
}

// A grid of size cells across under the rule, all dead or with the single live centre cell.
std::unique_ptr<PyGrid> make_grid(int32_t size, const vexilant::RuleChoice& rule, bool centre) {
    auto self = std::make_unique<PyGrid>();
    Grid& grid = self->grid;
    allocate(grid, size);
    grid.set_rule_entries(rule.entries);
    grid.set_mirror(rule.mirror);
    if (centre) grid.invert_centre();
    return self;
}

// Grid(size, rule, mirror): every value read (and refused) before any memory is taken.
std::unique_ptr<PyGrid> new_grid(const py::object& size, const py::object& rule, const py::object& mirror) {
    const int32_t n = read_size_arg(size);
    return make_grid(n, read_rule_arg(rule, mirror_choice(mirror)), true);
}

// A long step in chunks of generations, each one GridChange, doubled or halved towards 10 to 40 ms:
// between two chunks the caller looks for signals, and a fork never waits long.
class StepChunks {
  public:
    // Steps up to `left` generations of grid (whose mutex the caller holds) in one chunk, fewer
    // once *stop is set (stop may be null); returns how many.
    uint64_t step(Grid& grid, uint64_t left, const std::atomic<bool>* stop) {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        uint64_t stepped;
        {
            const GridChange change;
            stepped = grid.step(std::min(chunk_, left), &shared_pool(), stop);
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (seconds < 0.01 && chunk_ < (uint64_t{1} << 40))
            chunk_ *= 2;
        else if (seconds > 0.04 && chunk_ > 1)
            chunk_ /= 2;
        return stepped;
    }

  private:
    uint64_t chunk_ = 1;
};

void step(PyGrid& self, const py::object& generations) {
    uint64_t left = read_generations_arg(generations);
    StepChunks chunks;
    while (left > 0) {
        left -= with_grid(self, [&](Grid& grid) { return chunks.step(grid, left, nullptr); });
        if (PyErr_CheckSignals() != 0) throw py::error_already_set();
        let_waiting_threads_in(self);
    }
}

// Runs work(grid, stop, progress) on a thread of its own with the grid's mutex held, while this
// thread waits (run_interruptibly, module_waiting.h): Ctrl+C sets stop, which work must honour
// between generations, and is raised here once work has ended; report hears the progress. work
// only reads the grid, or changes it in GridChanges.
template <class Work>
auto interruptible_reporting(PyGrid& self, Work&& work, const py::object& report) {
    return run_interruptibly(
        [&](const std::atomic<bool>* stop, WorkProgress* progress) {
            std::lock_guard<std::mutex> hold(self.lock);
            return work(self.grid, stop, progress);
        },
        report);
}

// The same for work(grid, stop), with no report.
template <class Work>
auto interruptible(PyGrid& self, Work&& work) {
    return interruptible_reporting(
        self, [&](Grid& grid, const std::atomic<bool>* stop, WorkProgress*) { return work(grid, stop); },
        py::none());
}

// The same for work(grid, stop) that changes the grid however long it takes: it works on a copy,
// put in place in one GridChange when work ends (stopped or not), so a fork meanwhile finds the
// grid as it was.
template <class Work>
auto interruptible_change(PyGrid& self, Work&& work) {
    return interruptible(self, [&](Grid& grid, const std::atomic<bool>* stop) {
        Grid moving = grid;
        if (moving.empty()) throw std::bad_alloc();
        auto result = work(moving, stop);
        const GridChange change;
        grid = std::move(moving);
        return result;
    });
}

// The population of generations 0 .. generations from the grid as it is (which stays as it is);
// report hears the generations done.
py::array_t<int64_t> population_series_of(PyGrid& self, const py::object& generations,
                                          const py::object& report) {
    const uint64_t count = read_generations_arg(generations);
    const std::vector<int64_t> series = interruptible_reporting(
        self,
        [&](Grid& grid, const std::atomic<bool>* stop, WorkProgress* progress) {
            progress->total = count;
            return vexilant::population_series(grid, count, &shared_pool(), stop,
                                               [&](uint64_t done) { progress->done = done; });
        },
        report);
    py::array_t<int64_t> out(static_cast<py::ssize_t>(series.size()));
    std::memcpy(out.mutable_data(), series.data(), series.size() * sizeof(int64_t));
    return out;
}

// (preperiod, period) of the orbit from the grid as it is, or None within limit generations.
py::object find_cycle_of(PyGrid& self, const py::object& limit) {
    const uint64_t most = read_limit_arg(limit, self.grid.size());
    const vexilant::Cycle cycle = interruptible(self, [&](Grid& grid, const std::atomic<bool>* stop) {
        return vexilant::find_cycle(grid, most, &shared_pool(), stop);
    });
    if (!cycle.found) return py::none();
    return py::make_tuple(cycle.preperiod, cycle.period);
}

// Moves the grid on to generation `generation` (counted as g.generation counts), by its cycle when
// one is found within limit generations, else by stepping.
void jump(PyGrid& self, const py::object& target, const py::object& limit) {
    const uint64_t generation = read_generations_arg(target, "generation");
    // None: the search goes on as long as the growth; a limit bounds it, past which it steps on.
    const uint64_t most = limit.is_none() ? UINT64_MAX : read_limit_arg(limit, self.grid.size());
    interruptible_change(self, [&](Grid& grid, const std::atomic<bool>* stop) {
        if (generation < grid.generation()) return false;
        return vexilant::grow_in_orbit_time(&grid, generation - grid.generation(), &shared_pool(), stop, {},
                                            most)
            .reached;
    });
    if (generation < self.grid.generation())
        throw py::value_error("generation " + std::to_string(generation) + " lies before the grid's " +
                              std::to_string(self.grid.generation()) + ": a grid only moves on");
}

py::array_t<uint8_t> cells(PyGrid& self) {
    const py::ssize_t n = self.grid.size();  // fixed for the grid's life
    py::array_t<uint8_t> array({n, n});
    uint8_t* out = array.mutable_data();
    with_grid(self, [&](Grid& grid) {
        grid.cells_top_down(out, &shared_pool());
        return 0;
    });
    return array;
}

// The cell at row, column of the N x N grid (0 .. N - 1 each, checked by the caller).
int cell_of(PyGrid& self, int32_t row, int32_t column) {
    return with_grid(self, [&](Grid& grid) { return grid.cell_at(column, row); });
}

// Frames of the generation now and of every `every`-th after it up to `generations` more, as one
// (T, N, N) uint8 array; the grid is left `generations` on, as step(generations) leaves it. A
// history the memory cannot hold is refused (MemoryError, with what it needs) before anything is
// stepped. report hears the generations done.
py::array_t<uint8_t> history(PyGrid& self, const py::object& generations, const py::object& every,
                             const py::object& report) {
    const uint64_t count = read_generations_arg(generations);
    uint64_t spacing = 0;
    if (const vexilant::Refusal r =
            vexilant::read_whole_number(int_text(every, "every"), 1, UINT64_MAX, &spacing))
        raise_refusal("every", every, r);
    const int64_t n = self.grid.size();
    const uint64_t later_frames = count / spacing;
    const int64_t frame_bytes = n * n;
    const int64_t available = vexilant::memory_available();
    const bool representable = later_frames < static_cast<uint64_t>(PY_SSIZE_T_MAX / frame_bytes);
    const int64_t need = representable ? static_cast<int64_t>(later_frames + 1) * frame_bytes : INT64_MAX;
    if (!representable || (available >= 0 && need > available)) {
        const std::string frames = std::to_string(later_frames) + " + 1";
        const std::string needed =
            representable ? std::to_string(need / (1024 * 1024)) + " MiB" : "more than 8 EiB";
        std::string reason = "history(generations=" + std::to_string(count) +
                             ", every=" + std::to_string(spacing) + ") needs " + frames + " frames of " +
                             std::to_string(n) + " x " + std::to_string(n) + " cells, " + needed;
        if (available >= 0)
            reason += ", but only " + std::to_string(available / (1024 * 1024)) + " MiB is available";
        reason += ": ask for fewer generations, or a larger every";
        PyErr_SetString(PyExc_MemoryError, reason.c_str());
        throw py::error_already_set();
    }
    py::array_t<uint8_t> out({static_cast<py::ssize_t>(later_frames + 1), static_cast<py::ssize_t>(n),
                              static_cast<py::ssize_t>(n)});
    uint8_t* frames = out.mutable_data();
    interruptible_reporting(
        self,
        [&](Grid& grid, const std::atomic<bool>* stop, WorkProgress* progress) {
            progress->total = count;
            uint64_t done = 0;
            StepChunks chunks;
            auto step_on = [&](uint64_t ahead) {
                while (ahead > 0 && !stop->load()) {
                    const uint64_t stepped = chunks.step(grid, ahead, stop);
                    ahead -= stepped;
                    done += stepped;
                    progress->done = done;
                }
            };
            for (uint64_t frame = 0; frame <= later_frames && !stop->load(); ++frame) {
                if (frame > 0) step_on(spacing);
                if (stop->load()) break;
                grid.cells_top_down(frames + static_cast<size_t>(frame) * static_cast<size_t>(frame_bytes),
                                    &shared_pool());
            }
            step_on(count - later_frames * spacing);
            return 0;
        },
        report);
    return out;
}

// The stored eighth in a pickle's order, (x, y) = (0, 0), (0, 1), (1, 1), (0, 2), ...: visit(x, y,
// k) for the k-th cell of an N x N grid.
template <class Visit>
void each_stored_cell(int32_t n, Visit&& visit) {
    int64_t k = 0;
    for (int32_t y = 0; y <= n / 2; ++y)
        for (int32_t x = 0; x <= y; ++x, ++k) visit(x, y, k);
}

// The bytes of a pickle's cells for an N x N grid: a bit a stored cell, eight to a byte.
size_t state_bytes(int32_t n) {
    const int64_t h = n / 2, count = (h + 1) * (h + 2) / 2;
    return static_cast<size_t>((count + 7) / 8);
}

// The grid whole, for pickling: (size, rule digits, mirror, generation, cells), the cells the
// stored eighth's bits in each_stored_cell's order, with cell (x, y) at row N / 2 + y, column
// N / 2 + x, eight to a byte, the first in the high bit.
py::tuple state_of(PyGrid& self) {
    int32_t n = 0;
    std::string rule;
    bool mirror = false;
    uint64_t generation = 0;
    std::string bits;
    with_grid(self, [&](Grid& grid) {
        n = grid.size();
        rule = grid.rule_digits();
        mirror = grid.mirror();
        generation = grid.generation();
        bits.assign(state_bytes(n), '\0');
        each_stored_cell(n, [&](int32_t x, int32_t y, int64_t k) {
            if (grid.cell(x, y) != 0) bits[static_cast<size_t>(k / 8)] |= static_cast<char>(0x80 >> (k % 8));
        });
        return 0;
    });
    return py::make_tuple(n, rule, mirror, generation, py::bytes(bits));
}

// Sets the generation and the cells of state_of's form (a pickle's state: (1, generation, bits))
// on a grid of the same size.
void set_state(PyGrid& self, const py::object& state) {
    if (!py::isinstance<py::tuple>(state) || py::len(state) != 3 ||
        !py::isinstance<py::bytes>(py::tuple(state)[2]))
        throw py::type_error("a Grid's state is a tuple (1, generation, cells as bytes)");
    const py::tuple parts = state;
    if (!py::int_(1).equal(parts[0]))
        throw py::value_error("a Grid's state of form " + py::repr(parts[0]).cast<std::string>() +
                              " is not one this version reads (1)");
    const uint64_t generation = read_generations_arg(parts[1], "generation");
    const std::string bits = parts[2].cast<std::string>();
    const int32_t n = self.grid.size();
    if (bits.size() != state_bytes(n))
        throw py::value_error("a Grid's state for size " + std::to_string(n) + " holds " +
                              std::to_string(state_bytes(n)) + " bytes of cells, not " +
                              std::to_string(bits.size()));
    changing_grid(self, [&](Grid& grid) {
        each_stored_cell(n, [&](int32_t x, int32_t y, int64_t k) {
            grid.set_cell(x, y, (static_cast<uint8_t>(bits[static_cast<size_t>(k / 8)]) >> (7 - k % 8)) & 1);
        });
        grid.set_generation(generation);
        return 0;
    });
}

// Grids are equal when they go on alike: the same size, rule, mirror mode and cells. The
// generation is a count of steps, not part of the state (find_cycle's repeat is this equality).
py::object equal_grids(PyGrid& self, const py::object& other) {
    if (!py::isinstance<PyGrid>(other)) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
    PyGrid& that = other.cast<PyGrid&>();
    auto same = [](const Grid& a, const Grid& b) {
        return a.mirror() == b.mirror() && a.rule_digits() == b.rule_digits() && a.same_cells(b);
    };
    if (&that == &self) return py::bool_(true);
    bool equal;
    {
        py::gil_scoped_release without_gil;
        self.waiting.fetch_add(1, std::memory_order_relaxed);
        that.waiting.fetch_add(1, std::memory_order_relaxed);
        std::scoped_lock hold(self.lock, that.lock);  // both at once, in an order that cannot deadlock
        self.waiting.fetch_sub(1, std::memory_order_relaxed);
        that.waiting.fetch_sub(1, std::memory_order_relaxed);
        equal = same(self.grid, that.grid);
    }
    return py::bool_(equal);
}

// Octant cell (x, y) of the N x N array is at row h + y, column h + x; the caller has checked the
// array (square, odd, 0 and 1, symmetric).
std::unique_ptr<PyGrid> from_checked_cells(py::array_t<uint8_t, py::array::c_style> cells,
                                           const py::object& rule, const py::object& mirror) {
    const vexilant::RuleChoice chosen = read_rule_arg(rule, mirror_choice(mirror));
    auto self = make_grid(read_size_arg(py::int_(cells.shape(0)), "cells"), chosen, false);
    const uint8_t* in = cells.data();
    Grid& grid = self->grid;
    const int32_t h = grid.size() / 2;
    for (int32_t y = 0; y <= h; ++y)
        for (int32_t x = 0; x <= y; ++x)
            grid.set_cell(x, y, in[static_cast<size_t>(h + y) * grid.size() + (h + x)] != 0);
    return self;
}

// The B0 warning the renderer gives before it writes a pattern, or "".
std::string pattern_warning(const Grid& grid) {
    if (vexilant::golly_continues_exactly(grid.rule())) return {};
    return "the rule has B0 (block sum 0): the pattern written is exact, but Golly runs B0 rules "
           "differently on a bounded grid and will not continue it exactly";
}

py::tuple to_rle(PyGrid& self) {
    std::string text, warning;
    with_grid(self, [&](Grid& grid) {
        text = vexilant::rle_pattern_text(grid, grid.generation());
        warning = pattern_warning(grid);
        return 0;
    });
    return py::make_tuple(text, warning);
}

// Python's words for the setting that would mend a pattern's refusal.
std::string remedy_hint(vexilant::Remedy remedy) {
    switch (remedy) {
        case vexilant::Remedy::LargerSize:
            return " (give a larger size=)";
        case vexilant::Remedy::GiveSize:
            return " (give the grid's size with size=)";
        case vexilant::Remedy::GiveRule:
            return " (rule= gives the rule to use instead)";
        case vexilant::Remedy::Symmetrize:
            return " (symmetrize=True joins the eight images)";
        case vexilant::Remedy::None:
            break;
    }
    return {};
}

[[noreturn]] void refuse_pattern(const py::str& text, vexilant::Refusal refusal) {
    refusal.detail = "the pattern: " + refusal.detail + remedy_hint(refusal.remedy);
    refusal.fault = vexilant::Fault::Unusable;
    raise_refusal("text", text, refusal);
}

// A pattern placed as every front end places it (engine/pattern_placement.h): its grid decided by
// decide_pattern_grid from size (None: none given) and mirror, its rule the file's unless rule is
// given. Returns the grid and its warnings ("" for none).
py::tuple from_rle(const py::str& text_object, const py::object& size, bool symmetrize,
                   const py::object& rule, const py::object& mirror) {
    const std::string text = text_object;
    vexilant::PatternGridRequest request;
    request.mirror = mirror_choice(mirror);
    vexilant::RuleChoice chosen{0b1000101110, false};
    if (!rule.is_none()) {
        chosen = read_rule_arg(rule, request.mirror);
        if (chosen.mirror) request.mirror = vexilant::MirrorChoice::On;
    }
    if (!size.is_none()) request.size = read_size_arg(size);
    vexilant::PatternFile file;
    std::string reason;
    if (!vexilant::read_pattern_file(text, &file, &reason)) {
        vexilant::Refusal r;
        r.detail = reason;
        refuse_pattern(text_object, r);
    }
    vexilant::PatternGridChoice grid_choice;
    if (const vexilant::Refusal r = vexilant::decide_pattern_grid(file, request, &grid_choice))
        refuse_pattern(text_object, r);
    chosen.mirror = grid_choice.mirror;
    auto self = make_grid(grid_choice.size, chosen, false);
    vexilant::PatternChoices choices;
    choices.rule_given = !rule.is_none();
    choices.symmetrize = symmetrize;
    std::vector<std::string> warnings;
    vexilant::Refusal refused;
    {
        py::gil_scoped_release without_gil;
        refused = vexilant::place_pattern(text, file, choices, &self->grid, &warnings);
    }
    if (refused) refuse_pattern(text_object, refused);
    std::string warning;
    for (const std::string& each : warnings) warning += (warning.empty() ? "" : "; ") + each;
    return py::make_tuple(std::move(self), warning);
}

// The picture as PNG bytes in the colours given, each cell scale x scale pixels, for Jupyter's view
// of a grid: encoded a band of rows at a time, so only the file's bytes are held.
py::bytes picture_bytes(PyGrid& self, const py::object& color0, const py::object& color1,
                        const py::object& scale_object) {
    const uint32_t dead = read_color_arg(color0, "color0"), live = read_color_arg(color1, "color1");
    uint64_t scale = 1;
    if (const vexilant::Refusal r =
            vexilant::read_whole_number(int_text(scale_object, "scale"), 1, INT32_MAX, &scale))
        raise_refusal("scale", scale_object, r);
    const int32_t n = self.grid.size();
    const int64_t side = int64_t{n} * static_cast<int64_t>(scale);
    // The file at up to about a bit a pixel, held twice (as it is made and as the bytes returned),
    // and a band of the grid's rows and one scaled row. A side too long for any picture is refused
    // by its size alone: its square would not fit the arithmetic.
    const int64_t working = side > 0x7FFFFFFF ? 0 : side * side / 4 + int64_t{band_rows(n, n)} * n + side;
    const std::string refused = refuse_picture_size(side, side, OutputForm::Png, working);
    if (!refused.empty()) {
        PyErr_SetString(PyExc_MemoryError, ("scale=" + std::to_string(scale) + ": " + refused).c_str());
        throw py::error_already_set();
    }
    std::string error;
    std::vector<uint8_t> bytes;
    const bool encoded = with_grid(self, [&](Grid& grid) {
        const PictureText text = picture_text(grid.rule(), grid.generation(), grid.size(), grid.mirror());
        const ByteSink append = [&bytes](const uint8_t* data, size_t size) {
            bytes.insert(bytes.end(), data, data + size);
            return true;
        };
        return encode_png(grid_cell_rows(grid, dead, live, &shared_pool()), static_cast<int32_t>(scale), text,
                          append, &error);
    });
    if (!encoded) throw std::runtime_error("the PNG encoder failed: " + error);
    return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Writes the file as the renderer does, in the form its name (or format, when given) asks for by
// the one table of forms, through the programs' one file writer. Returns the warning of a pattern
// file ("" for none).
std::string save(PyGrid& self, const py::object& path_object, const py::object& format,
                 const py::object& color0, const py::object& color1) {
    const std::string path = py::str(path_object);
    if (path.empty() || path.find('\0') != std::string::npos) {
        // A NUL would end the name the system sees: "a\0b.png" would write "a".
        vexilant::Refusal r;
        r.fault = path.empty() ? vexilant::Fault::Empty : vexilant::Fault::BadForm;
        r.detail = path.empty() ? "a file name is needed" : "a file name holds no NUL byte";
        raise_refusal("path", path_object, r);
    }
    std::string word;
    if (!format.is_none()) {
        if (!py::isinstance<py::str>(format)) throw py::type_error("format must be a str or None");
        word = format.cast<std::string>();
    }
    OutputForm form = OutputForm::Bmp;
    if (const vexilant::Refusal r = decide_output_form(path, format.is_none() ? nullptr : word.c_str(),
                                                       OutputUse::Picture, false, &form))
        raise_refusal(!format.is_none() && r.value == word ? "format" : "path",
                      !format.is_none() && r.value == word ? format : path_object, r);
    const uint32_t dead = read_color_arg(color0, "color0"), live = read_color_arg(color1, "color1");
    std::string error, warning;
    // Written as it is made, a band of rows or a piece of text at a time: the N x N picture and
    // the pattern's whole text are never held.
    const bool written = with_grid(self, [&](Grid& grid) {
        if (form == OutputForm::Rle) {
            warning = pattern_warning(grid);
            return write_rle_file(path, grid, grid.generation(), &error);
        }
        const CellRows rows = grid_cell_rows(grid, dead, live, &shared_pool());
        if (form == OutputForm::Gif) return write_gif_picture_rows(path, rows, &error);
        const PictureText text = picture_text(grid.rule(), grid.generation(), grid.size(), grid.mirror());
        return write_picture_rows_as(path, form == OutputForm::Png, rows, 1, text, &error);
    });
    if (!written) {
        PyErr_SetString(PyExc_OSError, error.c_str());
        throw py::error_already_set();
    }
    return warning;
}

// The atlas as --atlas draws it, as rows of RGB pixels (height, width, 3); rules are (atlas index,
// mirror) pairs; report hears the thumbnails drawn.
py::array_t<uint8_t> atlas(const py::list& rules, const py::object& size, const py::object& generations,
                           const py::object& columns, const py::object& color0, const py::object& color1,
                           const py::object& report) {
    AtlasRequest request;
    request.grid_size = read_size_arg(size);
    request.generations = request.grid_size / 2;
    uint64_t number = 0;
    if (!generations.is_none()) {
        if (const vexilant::Refusal r = vexilant::read_whole_number(int_text(generations, "generations"), 0,
                                                                    ATLAS_MAX_GENERATIONS, &number))
            raise_refusal("generations", generations, r);
        request.generations = static_cast<int32_t>(number);
    }
    if (const vexilant::Refusal r =
            vexilant::read_whole_number(int_text(columns, "columns"), 1, ATLAS_MAX_COLUMNS, &number))
        raise_refusal("columns", columns, r);
    request.columns = static_cast<int32_t>(number);
    request.color0 = read_color_arg(color0, "color0");
    request.color1 = read_color_arg(color1, "color1");
    for (const py::handle rule : rules) {
        const py::tuple pair = rule.cast<py::tuple>();
        request.rules.push_back({read_atlas_index_arg(pair[0], "rules"), pair[1].cast<bool>()});
    }
    if (request.rules.empty()) {
        vexilant::Refusal r;
        r.fault = vexilant::Fault::Empty;
        r.detail = "an atlas needs at least one rule";
        raise_refusal("rules", py::list(), r);
    }
    int64_t width = 0, height = 0;
    atlas_size(request, &width, &height);
    if (width * height > (int64_t{1} << 32))
        throw py::value_error("an atlas of " + std::to_string(width) + " x " + std::to_string(height) +
                              " pixels is larger than 4 GiB");
    py::array_t<uint8_t> out(
        {static_cast<py::ssize_t>(height), static_cast<py::ssize_t>(width), py::ssize_t{3}});
    uint8_t* rgb = out.mutable_data();
    const bool drawn = run_interruptibly(
        [&](const std::atomic<bool>* stop, WorkProgress* progress) {
            progress->total = request.rules.size();
            IndexedPicture picture;
            const AtlasProgress drawing = [&](int64_t done, int64_t) {
                progress->done = static_cast<uint64_t>(done);
            };
            const bool drawn = draw_rule_atlas(request, &shared_pool(), &picture, drawing, {}, stop);
            if (drawn) {
                const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
                for (size_t i = 0; i < pixels; ++i) {
                    const uint32_t color = picture.palette[picture.pixels[i]];
                    rgb[3 * i] = static_cast<uint8_t>(color >> 16);
                    rgb[3 * i + 1] = static_cast<uint8_t>(color >> 8);
                    rgb[3 * i + 2] = static_cast<uint8_t>(color);
                }
            }
            return drawn;
        },
        report);
    if (!drawn) throw std::bad_alloc();
    return out;
}

// Writes data to path through the programs' one file writer (links followed, FIFOs and devices
// written into, a regular file replaced whole or not at all); OSError with the reason.
void write_file(const std::string& path, const py::bytes& data) {
    const std::string bytes = data;
    std::string error;
    bool written;
    {
        py::gil_scoped_release without_gil;
        written = write_file_bytes(path, std::vector<uint8_t>(bytes.begin(), bytes.end()), &error);
    }
    if (!written) {
        PyErr_SetString(PyExc_OSError, error.c_str());
        throw py::error_already_set();
    }
}

// The renderer's --rules list: rule texts and index ranges, as (atlas index, mirror) pairs.
std::vector<std::pair<int, bool>> read_rule_list_arg(const py::str& text, const py::object& mirror,
                                                     const char* parameter) {
    std::vector<vexilant::RuleChoice> rules;
    if (const vexilant::Refusal r = vexilant::read_rule_list(text, mirror_choice(mirror), &rules))
        raise_refusal(parameter, text, r);
    std::vector<std::pair<int, bool>> out;
    for (const vexilant::RuleChoice& rule : rules) out.emplace_back(rule.entries, rule.mirror);
    return out;
}

// A command line's list of sizes ("63,127"), each made odd.
std::vector<int32_t> read_size_list_arg(const py::str& text, const char* parameter) {
    std::vector<int32_t> sizes;
    if (const vexilant::Refusal r = vexilant::read_size_list(text, &sizes)) raise_refusal(parameter, text, r);
    return sizes;
}

// A command line's list of seeds ("1,5-9").
std::vector<uint64_t> read_seed_list_arg(const py::str& text, const char* parameter) {
    std::vector<uint64_t> seeds;
    if (const vexilant::Refusal r = vexilant::read_number_list(text, 0, UINT64_MAX, &seeds))
        raise_refusal(parameter, text, r);
    return seeds;
}

// A command line's cycle limit.
uint64_t read_cycle_limit_arg(const py::str& text, const char* parameter) {
    uint64_t limit = 0;
    if (const vexilant::Refusal r = vexilant::read_cycle_limit(text, &limit))
        raise_refusal(parameter, text, r);
    return limit;
}

// The form the output name asks for ("csv", ...) for a use ("picture", "census", "series", "plot").
std::string output_form_arg(const py::str& path, const std::string& use_name, const char* parameter) {
    const OutputUse use = use_name == "census"   ? OutputUse::Census
                          : use_name == "series" ? OutputUse::Series
                          : use_name == "plot"   ? OutputUse::Plot
                                                 : OutputUse::Picture;
    OutputForm form = OutputForm::Bmp;
    if (const vexilant::Refusal r = decide_output_form(path, nullptr, use, true, &form))
        raise_refusal(parameter, path, r);
    return form_word(form);
}

}  // namespace

PYBIND11_MODULE(_vexilant, m) {
    m.doc() = "The engine of Vexilant: the compiled half of the vexilant package.";
    define_invalid_value(m);
    watch_forks();
    m.attr("MAX_GRID_SIZE") = vexilant::MAX_GRID_SIZE;
    m.attr("DEFAULT_GRID_SIZE") = vexilant::DEFAULT_GRID_SIZE;
    m.attr("VERSION") = VEXILANT_VERSION;

    // Registered under the package's name, so signatures and help() say vexilant.Grid.
    const py::object own_name = m.attr("__name__");
    m.attr("__name__") = "vexilant";
    py::class_<PyGrid>(m, "Grid", R"(An N x N grid of the symmetric block-sum automaton (N odd).

Grid(size=127, rule="12359", mirror=None) starts from the single live centre
cell at generation 0. The rule is the digits of the block sums (the live cells
of a cell's 3 x 3 block, itself included) that give a live cell; an "m" in it
turns mirror mode on; Golly's B/S notation ("B1235/S01248") is read too.
mirror=True turns mirror mode on as well; mirror=False beside a rule with an
"m" is refused (InvalidValue) rather than one of them silently winning. An
even size becomes the next odd one, as vexilant-render's -s makes it. In
mirror mode the ring beyond the edge repeats the ring inside it; otherwise the
surroundings are dead. Only one eighth of the grid is stored: the cells always
keep the eight symmetries of the square about the centre.

A grid may be used from several threads: calls on one grid take turns.)")
        .def(py::init(&new_grid), py::arg("size") = vexilant::DEFAULT_GRID_SIZE, py::arg("rule") = "12359",
             py::arg("mirror") = py::none())
        .def("step", &step, py::arg("generations") = 1,
             R"(Steps the given number of generations (default 1).

Large grids share each generation among all cores. The GIL is released while
it runs; Ctrl+C (KeyboardInterrupt) stops it within a fraction of a second,
between two generations, with `generation` counting those done.)")
        .def_property_readonly(
            "generation",
            [](PyGrid& self) { return with_grid(self, [](Grid& g) { return g.generation(); }); },
            "Generations stepped since the grid was made (int).")
        .def_property_readonly(
            "size", [](PyGrid& self) { return self.grid.size(); }, "N, the cells across (odd).")
        .def_property(
            "rule", [](PyGrid& self) { return with_grid(self, [](Grid& g) { return g.rule_digits(); }); },
            [](PyGrid& self, const py::object& text) {
                // Read first, so a refused rule changes nothing.
                const vexilant::RuleChoice rule = read_rule_arg(text, vexilant::MirrorChoice::Unset);
                changing_grid(self, [&](Grid& g) {
                    g.set_rule_entries(rule.entries);
                    if (rule.mirror) g.set_mirror(true);
                    return 0;
                });
            },
            "The rule as its digits (\"12359\"); set it as digits (an \"m\" also turns\n"
            "mirror mode on) or in B/S notation. It applies from the next generation on.")
        .def_property_readonly(
            "rule_bs", [](PyGrid& self) { return with_grid(self, [](Grid& g) { return g.rule_bs(); }); },
            "The rule in Golly's B/S notation (\"B1235/S01248\").")
        .def_property(
            "mirror", [](PyGrid& self) { return with_grid(self, [](Grid& g) { return g.mirror(); }); },
            [](PyGrid& self, const py::object& on) {
                if (mirror_choice(on) == vexilant::MirrorChoice::Unset)
                    throw py::type_error("mirror must be True or False, not None");
                const bool mirror = on.cast<bool>();
                changing_grid(self, [&](Grid& g) {
                    g.set_mirror(mirror);
                    return 0;
                });
            },
            "Mirror mode (bool): beyond the edge the ring inside it repeats; off, the\n"
            "surroundings are dead.")
        .def_property_readonly("cells", &cells,
                               "The cells as a new numpy uint8 array (size, size) of 0 and 1, row 0 at\n"
                               "the top. Changing it does not change the grid.")
        .def_property_readonly(
            "population",
            [](PyGrid& self) { return with_grid(self, [](Grid& g) { return g.population(); }); },
            "Live cells of the whole N x N grid (int).")
        .def("_population_series", &population_series_of, py::arg("generations"), py::arg("report"))
        .def("_history", &history, py::arg("generations"), py::arg("every"), py::arg("report"))
        .def("_cell", &cell_of, py::arg("row"), py::arg("column"))
        .def("_state", &state_of)
        .def("_set_state", &set_state, py::arg("state"))
        .def("__eq__", &equal_grids, py::arg("other"),
             R"(Whether other is a grid that goes on alike: the same size, rule, mirror mode and
cells. The generation is not compared: it counts the steps taken, and the same
state reached at two generations is a repeat (find_cycle's). A grid changes in
place, so it has no hash and is no set member or dict key: key by g.to_rle()
or g.cells.tobytes() instead.)")
        .def("find_cycle", &find_cycle_of, py::arg("limit") = py::none(),
             R"(The exact cycle the grid's future runs into, as (preperiod, period), counted from
the grid as it is now (generation 0): generations preperiod .. preperiod +
period - 1 repeat for ever. None when no repeat is found within limit
generations (default: the engine's limit for the grid's size, the same as
vexilant-render's and the page's). Whole states are compared, never hashes.
Ctrl+C stops it.)")
        .def("jump", &jump, py::arg("generation"), py::arg("limit") = py::none(),
             R"(Moves the grid on to the given generation (as .generation counts), however far
(up to 2**64 - 1), in the orbit's own time: the cycle search runs as the grid
grows, so once the orbit closes into its cycle the rest is a jump (10**18
generations cost the preperiod and a few periods), and never more generations
are stepped than stepping all of the way. limit bounds the search (None: as
long as the growth). The cells are exactly those stepping would give. Ctrl+C
stops it, leaving the grid as it was.)")
        .def(
            "copy",
            [](PyGrid& self) {
                auto copy = std::make_unique<PyGrid>();
                with_grid(self, [&](Grid& g) {
                    copy->grid = g;
                    return 0;
                });
                if (copy->grid.empty()) throw std::bad_alloc();
                return copy;
            },
            "An independent grid with the same cells, rule, mirror mode and generation.")
        .def(
            "invert",
            [](PyGrid& self) {
                changing_grid(self, [](Grid& g) {
                    g.invert();
                    return 0;
                });
            },
            "Flips every cell (the viewer's I).")
        .def(
            "invert_centre",
            [](PyGrid& self) {
                changing_grid(self, [](Grid& g) {
                    g.invert_centre();
                    return 0;
                });
            },
            "Flips the centre cell (the viewer's C).")
        .def(
            "randomize",
            [](PyGrid& self, const py::object& seed_object) {
                const uint64_t seed = read_seed_arg(seed_object);
                changing_grid(self, [&](Grid& g) {
                    g.randomize(seed);
                    g.set_generation(0);  // a fresh fill is a new start, as -x starts one
                    return 0;
                });
            },
            py::arg("seed"),
            "Replaces the cells by the symmetric random fill of seed (0 to 2**64 - 1): the\n"
            "same seed gives the same cells on every machine, as vexilant-render -x. A fresh\n"
            "fill is a new start: the generation count begins again at 0.")
        .def(
            "dual",
            [](PyGrid& self) {
                changing_grid(self, [](Grid& g) {
                    g.dual();
                    return 0;
                });
            },
            "Reflects each quadrant about its anti-diagonal (the viewer's duality).")
        .def("_to_rle", &to_rle)
        .def("_picture_bytes", &picture_bytes, py::arg("color0"), py::arg("color1"), py::arg("scale") = 1)
        .def("_save", &save)
        .def_static("_from_checked_cells", &from_checked_cells)
        .def_static("_from_rle", &from_rle);

    m.attr("__name__") = own_name;

    m.def("_atlas", &atlas, py::arg("rules"), py::arg("size"), py::arg("generations"), py::arg("columns"),
          py::arg("color0"), py::arg("color1"), py::arg("report") = py::none());
    m.def(
        "_is_initialised", [](const py::handle& grid) { return !unmade_grid(grid); }, py::arg("grid"));
    m.def(
        "_atlas_index", [](const py::object& index) { return read_atlas_index_arg(index); },
        py::arg("index"));
    m.def("_write_file", &write_file);
    m.def("_read_rule_list", &read_rule_list_arg, py::arg("text"), py::arg("mirror"),
          py::arg("parameter") = "rules");
    m.def("_read_size_list", &read_size_list_arg, py::arg("text"), py::arg("parameter") = "sizes");
    m.def("_read_seed_list", &read_seed_list_arg, py::arg("text"), py::arg("parameter") = "seeds");
    m.def("_read_cycle_limit", &read_cycle_limit_arg, py::arg("text"), py::arg("parameter") = "cycle_limit");
    m.def("_output_form", &output_form_arg, py::arg("path"), py::arg("use"), py::arg("parameter") = "path");
    m.def(
        "default_cycle_limit",
        [](const py::object& size) { return vexilant::default_cycle_limit(read_size_arg(size)); },
        py::arg("size"),
        "The cycle search's limit when none is given, for a grid of size cells across: about 2**30\n"
        "cell updates, 1000 to 10**6 generations. The renderer, the page and this module all use it.");
    define_census(m);
    define_figure_style(m);
}
