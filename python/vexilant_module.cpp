// The extension module vexilant._vexilant: the engine's grid for Python, its cells as numpy arrays.
//
// Every Python Grid owns one engine Grid and a mutex. The mutex is only ever taken with the GIL
// released, so a thread that waits for a grid never holds the GIL that the grid's owner needs to
// hand its step back: two threads on one grid take turns, chunk by chunk, and neither deadlocks.
// Long steps run in chunks of about 20 ms without the GIL; between chunks the signals are checked,
// so Ctrl+C ends g.step(10**12) at a whole generation with the generation count true.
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
#include "engine/octant_store.h"
#include "engine/orbit.h"
#include "engine/pattern_placement.h"
#include "engine/pattern_reader.h"
#include "engine/rle_writer.h"
#include "engine/rule_notation.h"
#include "engine/worker_pool.h"
#include "output/bmp_file.h"
#include "output/file_write.h"
#include "output/indexed_picture.h"
#include "output/picture_file.h"
#include "output/rle_file.h"
#include "render/census_run.h"
#include "render/render_options.h"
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
};

// Runs work(grid) with the GIL released and the grid's mutex held; work must not touch Python.
template <class Work>
auto with_grid(PyGrid& self, Work&& work) {
    py::gil_scoped_release without_gil;
    std::lock_guard<std::mutex> hold(self.lock);
    return work(self.grid);
}

// The renderer's own reading of one option value (its wording for a refusal, without the program's
// name and the pointer to --help): "--rule=...", "--color0=...".
RenderOptions read_render_option(const std::string& word) {
    std::string program = "vexilant-render";
    std::string argument = word;
    char* argv[] = {program.data(), argument.data(), nullptr};
    RenderOptions options = parse_render_options(2, argv);
    if (!options.error.empty()) {
        std::string message = options.error;
        const std::string prefix = "vexilant-render: ";
        if (message.rfind(prefix, 0) == 0) message.erase(0, prefix.size());
        message.erase(message.find('\n'));
        throw py::value_error(message);
    }
    return options;
}

uint32_t read_color(const std::string& text) { return read_render_option("--color0=" + text).color0; }

// A rule as the renderer's -r reads it (digits, m), or in Golly's B/S notation.
void apply_rule(Grid& grid, const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789mM") == std::string::npos) {
        read_render_option("--rule=" + text);  // the renderer's refusal of an empty rule
        grid.set_rule(text);
        return;
    }
    std::string reason;
    Grid probe;
    if (!probe.set_rule(text, &reason)) {
        if (text[0] != 'B' && text[0] != 'b') read_render_option("--rule=" + text);
        throw py::value_error("invalid rule '" + text + "': " + reason);
    }
    std::memcpy(grid.rule_table, probe.rule_table, sizeof grid.rule_table);
}

// The size as the renderer's -s takes it: 1 to MAX_GRID_SIZE, an even size the next odd one.
int32_t read_size(int64_t size) {
    if (size < 1 || size > vexilant::MAX_GRID_SIZE)
        throw py::value_error("size '" + std::to_string(size) + "' out of range: the grid is 1 to " +
                              std::to_string(vexilant::MAX_GRID_SIZE) + " cells across");
    return static_cast<int32_t>(size) | 1;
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

std::unique_ptr<PyGrid> make_grid(int64_t size, const std::string& rule, bool mirror, bool centre) {
    auto self = std::make_unique<PyGrid>();
    Grid& grid = self->grid;
    grid.mirror_mode = mirror;
    apply_rule(grid, rule);  // before the memory: a bad rule is refused at once
    allocate(grid, read_size(size));
    grid.set_mirror(grid.mirror_mode);
    if (centre) grid.invert_centre();
    return self;
}

void step(PyGrid& self, int64_t count) {
    if (count < 0)
        throw py::value_error("invalid number of generations '" + std::to_string(count) +
                              "': it is 0 or more");
    using Clock = std::chrono::steady_clock;
    WorkerPool& pool = shared_pool();
    uint64_t left = static_cast<uint64_t>(count);
    uint64_t chunk = 1;  // doubled or halved towards chunks of 10 to 40 ms
    while (left > 0) {
        const uint64_t now = std::min(chunk, left);
        const double seconds = with_grid(self, [&](Grid& grid) {
            const Clock::time_point start = Clock::now();
            grid.step(now, &pool);
            return std::chrono::duration<double>(Clock::now() - start).count();
        });
        left -= now;
        if (PyErr_CheckSignals() != 0) throw py::error_already_set();
        if (seconds < 0.01 && chunk < (uint64_t{1} << 40))
            chunk *= 2;
        else if (seconds > 0.04 && chunk > 1)
            chunk /= 2;
    }
}

// Runs work(grid, stop) on a thread of its own with the grid's mutex held, while this thread waits
// without the GIL and looks for Ctrl+C every 50 ms: a signal sets stop, which work must honour
// between generations, and is raised here once work has ended.
template <class Work>
auto interruptible(PyGrid& self, Work&& work) {
    std::atomic<bool> stop{false};
    auto done = std::async(std::launch::async, [&] {
        std::lock_guard<std::mutex> hold(self.lock);
        return work(self.grid, &stop);
    });
    for (;;) {
        bool ready;
        {
            py::gil_scoped_release without_gil;
            ready = done.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready;
        }
        if (ready) break;
        if (PyErr_CheckSignals() != 0) {
            stop = true;
            {
                py::gil_scoped_release without_gil;
                done.wait();
            }
            throw py::error_already_set();
        }
    }
    return done.get();
}

uint64_t read_count(int64_t value, const char* what) {
    if (value < 0)
        throw py::value_error(std::string("invalid ") + what + " '" + std::to_string(value) +
                              "': it is 0 or more");
    return static_cast<uint64_t>(value);
}

// The population of generations 0 .. generations from the grid as it is (which stays as it is).
py::array_t<int64_t> population_series_of(PyGrid& self, int64_t generations) {
    const uint64_t count = read_count(generations, "number of generations");
    const std::vector<int64_t> series = interruptible(self, [&](Grid& grid, const std::atomic<bool>*) {
        return vexilant::population_series(grid, count, &shared_pool());
    });
    py::array_t<int64_t> out(static_cast<py::ssize_t>(series.size()));
    std::memcpy(out.mutable_data(), series.data(), series.size() * sizeof(int64_t));
    return out;
}

// (preperiod, period) of the orbit from the grid as it is, or None within limit generations.
py::object find_cycle_of(PyGrid& self, int64_t limit) {
    const uint64_t most = read_count(limit, "cycle limit");
    const vexilant::Cycle cycle = interruptible(self, [&](Grid& grid, const std::atomic<bool>* stop) {
        return vexilant::find_cycle(grid, most, &shared_pool(), stop);
    });
    if (!cycle.found) return py::none();
    return py::make_tuple(cycle.preperiod, cycle.period);
}

// Moves the grid on to generation `generation` (counted as g.generation counts), by its cycle when
// one is found within limit generations, else by stepping.
void jump(PyGrid& self, uint64_t generation, int64_t limit) {
    const uint64_t most = read_count(limit, "cycle limit");
    interruptible(self, [&](Grid& grid, const std::atomic<bool>* stop) {
        if (generation < grid.generation) return false;
        const uint64_t ahead = generation - grid.generation;
        const vexilant::Cycle cycle =
            ahead > most ? vexilant::find_cycle(grid, most, &shared_pool(), stop) : vexilant::Cycle{};
        if (cycle.found) return vexilant::jump_to_generation(&grid, cycle, ahead, &shared_pool(), stop);
        return grid.step(ahead, &shared_pool(), stop) == ahead;
    });
    if (generation < self.grid.generation)
        throw py::value_error("generation " + std::to_string(generation) + " lies before the grid's " +
                              std::to_string(self.grid.generation) + ": a grid only moves on");
}

py::array_t<uint8_t> cells(PyGrid& self) {
    const py::ssize_t n = self.grid.grid_size;  // fixed for the grid's life
    py::array_t<uint8_t> array({n, n});
    uint8_t* out = array.mutable_data();
    with_grid(self, [&](Grid& grid) {
        grid.cells_top_down(out, &shared_pool());
        return 0;
    });
    return array;
}

// Octant cell (x, y) of the N x N array is at row h + y, column h + x; the caller has checked the
// array (square, odd, 0 and 1, symmetric).
std::unique_ptr<PyGrid> from_checked_cells(py::array_t<uint8_t, py::array::c_style> cells,
                                           const std::string& rule, bool mirror) {
    const int64_t n = cells.shape(0);
    auto self = make_grid(n, rule, mirror, false);
    const uint8_t* in = cells.data();
    Grid& grid = self->grid;
    const int32_t h = grid.grid_size / 2;
    for (int32_t y = 0; y <= h; ++y)
        for (int32_t x = 0; x <= y; ++x)
            grid.cur_cells[vexilant::cell_index(x, y)] = in[static_cast<size_t>(h + y) * n + (h + x)] != 0;
    return self;
}

// An optional whole number (None, or an int): refuses anything else with a TypeError.
int64_t optional_int(const py::object& value, const char* what) {
    if (!py::isinstance<py::int_>(value) || py::isinstance<py::bool_>(value))
        throw py::type_error(std::string(what) + " must be an int or None, not " +
                             std::string(py::str(value.get_type().attr("__name__"))));
    return value.cast<int64_t>();
}

vexilant::PatternFacts facts_of(const Grid& grid) {
    return {grid.grid_size, grid.rule_table, grid.mirror_mode, static_cast<double>(grid.generation)};
}

// The B0 warning the renderer gives before it writes a pattern, or "".
std::string pattern_warning(const Grid& grid) {
    if (vexilant::golly_continues_exactly(grid.rule_table)) return {};
    return "the rule has B0 (block sum 0): the pattern written is exact, but Golly runs B0 rules "
           "differently on a bounded grid and will not continue it exactly";
}

py::tuple to_rle(PyGrid& self) {
    std::string text, warning;
    with_grid(self, [&](Grid& grid) {
        text = vexilant::rle_pattern_text(grid.cur_cells, facts_of(grid));
        warning = pattern_warning(grid);
        return 0;
    });
    return py::make_tuple(text, warning);
}

// The smallest odd size that holds the pattern where it is placed: by its position (Vexilant's own
// files), or its box centred.
int64_t pattern_size(const vexilant::PatternFile& file) {
    if (file.box_width == 0 || file.box_height == 0) return 1;
    if (!file.has_position) return std::max(file.box_width, file.box_height) | 1;
    const int64_t reach = std::max({std::llabs(file.box_x), std::llabs(file.box_x + file.box_width - 1),
                                    std::llabs(file.box_y), std::llabs(file.box_y + file.box_height - 1)});
    return 2 * reach + 1;
}

// A pattern placed as the renderer's --pattern places it: the file's rule unless rule is given,
// the file's own grid, else the size given, else the smallest that holds it. Returns the grid and
// its warnings ("" for none).
py::tuple from_rle(const std::string& text, py::object size, bool symmetrize, py::object rule) {
    vexilant::PatternFile file;
    std::string reason;
    if (!vexilant::read_pattern_file(text, &file, &reason)) throw py::value_error("the pattern: " + reason);
    vexilant::PatternGrid asked;
    if (!vexilant::pattern_grid(file, !size.is_none(), &asked, &reason))
        throw py::value_error("the pattern: " + reason);
    const int64_t n = !size.is_none() ? optional_int(size, "size") : asked.given ? asked.size : pattern_size(file);
    if (size.is_none() && n > vexilant::MAX_GRID_SIZE)
        throw py::value_error("the pattern: it reaches " + std::to_string(n / 2) +
                              " cells from the centre, more than a grid of " +
                              std::to_string(vexilant::MAX_GRID_SIZE) + " holds");
    auto self = make_grid(n, rule.is_none() ? std::string("12359") : py::str(rule).cast<std::string>(),
                          asked.mirror, false);
    Grid& grid = self->grid;
    vexilant::PatternChoices choices;
    choices.rule_given = !rule.is_none();
    choices.size_given = !size.is_none();
    choices.symmetrize = symmetrize;
    choices.rule_hint = "rule= gives the rule to use instead";
    choices.size_hint = "give a larger size=";
    std::vector<std::string> warnings;
    bool placed;
    {
        py::gil_scoped_release without_gil;
        placed = vexilant::place_pattern(text, file, choices, &grid, &warnings, &reason);
    }
    if (!placed) throw py::value_error("the pattern: " + reason);
    grid.set_mirror(grid.mirror_mode);
    std::string warning;
    for (const std::string& each : warnings) warning += (warning.empty() ? "" : "; ") + each;
    return py::make_tuple(std::move(self), warning);
}

// The picture file's bytes as the renderer makes them: "png" or "bmp".
py::bytes picture_bytes(PyGrid& self, const std::string& form, const std::string& color0,
                        const std::string& color1) {
    const uint32_t dead = read_color(color0), live = read_color(color1);
    std::vector<uint8_t> bytes;
    std::string error;
    with_grid(self, [&](Grid& grid) {
        const int32_t n = grid.grid_size;
        std::vector<uint8_t> bits(static_cast<size_t>(vexilant::image_bytes(n, n)), 0);
        grid.expand(bits.data(), &shared_pool());
        vexilant::ImageInfo info = {};
        vexilant::fill_image_info(&info, n, n, dead, live);
        if (form == "png")
            bytes = png_file_bytes(
                info, bits.data(),
                picture_text(grid.rule_table, static_cast<double>(grid.generation), n, grid.mirror_mode),
                &error);
        else
            bytes = bmp_file_bytes(info, bits.data());
        return 0;
    });
    if (bytes.empty()) throw std::runtime_error("the PNG encoder failed: " + error);
    return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Writes the file as the renderer does, through its all-or-nothing writer: form "png", "bmp" or
// "rle". Returns the warning of a pattern file ("" for none).
std::string save(PyGrid& self, const std::string& path, const std::string& form, const std::string& color0,
                 const std::string& color1) {
    const uint32_t dead = read_color(color0), live = read_color(color1);
    std::string error, warning;
    const bool written = with_grid(self, [&](Grid& grid) {
        const int32_t n = grid.grid_size;
        if (form == "rle") {
            warning = pattern_warning(grid);
            return write_rle_file(path, grid.cur_cells, facts_of(grid), &error);
        }
        std::vector<uint8_t> bits(static_cast<size_t>(vexilant::image_bytes(n, n)), 0);
        grid.expand(bits.data(), &shared_pool());
        vexilant::ImageInfo info = {};
        vexilant::fill_image_info(&info, n, n, dead, live);
        const PictureText text =
            picture_text(grid.rule_table, static_cast<double>(grid.generation), n, grid.mirror_mode);
        return write_picture_file_as(path, form == "png", info, bits.data(), text, &error);
    });
    if (!written) {
        PyErr_SetString(PyExc_OSError, error.c_str());
        throw py::error_already_set();
    }
    return warning;
}

// The atlas as --atlas draws it, as rows of RGB pixels (height, width, 3).
py::array_t<uint8_t> atlas(const std::vector<std::pair<int, bool>>& rules, int64_t size,
                           py::object generations, int64_t columns, const std::string& color0,
                           const std::string& color1) {
    AtlasRequest request;
    request.grid_size = read_size(size);
    if (generations.is_none()) {
        request.generations = request.grid_size / 2;
    } else {
        const int64_t g = optional_int(generations, "generations");
        if (g < 0 || g > INT32_MAX)
            throw py::value_error("invalid number of generations '" + std::to_string(g) +
                                  "': it goes from 0 to 2147483647");
        request.generations = static_cast<int32_t>(g);
    }
    if (columns < 1 || columns > 1024)
        throw py::value_error("invalid number of columns '" + std::to_string(columns) +
                              "': it goes from 1 to 1024");
    request.columns = static_cast<int32_t>(columns);
    request.color0 = read_color(color0);
    request.color1 = read_color(color1);
    for (const auto& [entries, mirror] : rules) {
        if (entries < 0 || entries >= ATLAS_RULE_COUNT)
            throw py::value_error("invalid atlas index '" + std::to_string(entries) +
                                  "': it goes from 0 to 1023");
        request.rules.push_back({static_cast<uint16_t>(entries), mirror});
    }
    if (request.rules.empty()) throw py::value_error("the rule list is empty");
    int64_t width = 0, height = 0;
    atlas_size(request, &width, &height);
    if (width * height > (int64_t{1} << 32))
        throw py::value_error("an atlas of " + std::to_string(width) + " x " + std::to_string(height) +
                              " pixels is larger than 4 GiB");
    py::array_t<uint8_t> out(
        {static_cast<py::ssize_t>(height), static_cast<py::ssize_t>(width), py::ssize_t{3}});
    uint8_t* rgb = out.mutable_data();
    bool drawn;
    {
        py::gil_scoped_release without_gil;
        IndexedPicture picture;
        drawn = draw_rule_atlas(request, &shared_pool(), &picture, [](int64_t, int64_t) {});
        if (drawn) {
            const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
            for (size_t i = 0; i < pixels; ++i) {
                const uint32_t color = picture.palette[picture.pixels[i]];
                rgb[3 * i] = static_cast<uint8_t>(color >> 16);
                rgb[3 * i + 1] = static_cast<uint8_t>(color >> 8);
                rgb[3 * i + 2] = static_cast<uint8_t>(color);
            }
        }
    }
    if (!drawn) throw std::bad_alloc();
    return out;
}

// The census rows of the cases (entries, mirror, size, seed or None, cycle limit or 0 for the
// renderer's default), each as vexilant-render --census writes it, in the order given. The cases
// are shared among the cores; each runs on one thread, so the rows do not depend on the count.
// one_thread runs them all on the calling thread: a task of a cluster whose every worker already
// has a core of its own must not start a pool of threads too.
py::list census_rows(const std::vector<std::tuple<int, bool, int64_t, py::object, uint64_t>>& cases,
                     bool one_thread) {
    std::vector<vexilant::CensusCase> all;
    for (const auto& [entries, mirror, size, seed, limit] : cases) {
        if (entries < 0 || entries >= ATLAS_RULE_COUNT)
            throw py::value_error("invalid atlas index '" + std::to_string(entries) +
                                  "': it goes from 0 to 1023");
        vexilant::CensusCase one;
        one.entries = static_cast<uint16_t>(entries);
        one.mirror = mirror;
        one.grid_size = read_size(size);
        one.seeded = !seed.is_none();
        if (one.seeded) one.seed = seed.cast<uint64_t>();
        one.limit = limit > 0 ? limit : default_cycle_limit(one.grid_size);
        all.push_back(one);
    }
    std::vector<vexilant::CensusResult> results(all.size());
    {
        py::gil_scoped_release without_gil;
        // Without a pool run_in_order runs every case on this thread, and no pool is started.
        vexilant::run_in_order(one_thread ? nullptr : &shared_pool(), static_cast<int32_t>(all.size()),
                               [&](int32_t, int32_t index) {
                                   results[static_cast<size_t>(index)] =
                                       vexilant::run_census_case(all[static_cast<size_t>(index)]);
                               });
    }
    py::list rows;
    for (size_t i = 0; i < all.size(); ++i) {
        const vexilant::CensusCase& one = all[i];
        const vexilant::CensusResult& result = results[i];
        if (!result.ok) throw std::bad_alloc();
        vexilant::RuleTable table;
        vexilant::rule_table_from_entries(one.entries, table);
        const vexilant::Cycle& cycle = result.cycle;
        py::dict row;
        row["rule"] = vexilant::rule_digits(table);
        row["rule_bs"] = vexilant::rule_to_bs(table);
        row["size"] = one.grid_size;
        row["mirror"] = one.mirror;
        row["seed"] = one.seeded ? py::object(py::int_(one.seed)) : py::object(py::str("centre"));
        row["cycle_limit"] = one.limit;
        row["preperiod"] = cycle.found ? py::object(py::int_(cycle.preperiod)) : py::none();
        row["period"] = cycle.found ? py::object(py::int_(cycle.period)) : py::none();
        row["population"] = cycle.population_end;
        row["population_min"] = cycle.population_min;
        row["population_max"] = cycle.population_max;
        row["searched"] = cycle.searched;
        row["class"] = vexilant::orbit_class_name(result.kind);
        rows.append(row);
    }
    return rows;
}

// The census table's rows (each its 13 values in column order: text, whole numbers, None where no
// cycle was found) as the renderer's CSV or JSON text. seed is "centre" or a number's text.
std::string census_table_text(const std::vector<std::vector<py::object>>& rows, bool json) {
    constexpr size_t SEED = 4;
    std::vector<CensusRowValues> values;
    values.reserve(rows.size());
    for (const std::vector<py::object>& row : rows) {
        if (row.size() != 13) throw py::value_error("a census row has 13 values, not " + std::to_string(row.size()));
        CensusRowValues v;
        for (size_t c = 0; c < row.size(); ++c) {
            const bool text_column = c == 0 || c == 1 || c == 12 || (c == SEED && py::str(row[c]).cast<std::string>() == "centre");
            v.null.push_back(row[c].is_none());
            v.text.push_back(row[c].is_none() ? std::string() : py::str(row[c]).cast<std::string>());
            v.number.push_back(!text_column);
        }
        values.push_back(std::move(v));
    }
    return json ? census_json(values) : census_csv(values);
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

// The cases vexilant-render --census would run for its command line words (after the program's
// name), in the table's order, each as (entries, mirror, size, seed or None, cycle limit, rule
// text), and the output file -o names. The renderer's refusal of the words is a ValueError.
std::pair<py::list, std::string> census_plan(std::vector<std::string> words) {
    std::vector<std::string> all = {"vexilant-render", "--census"};
    all.insert(all.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& word : all) argv.push_back(word.data());
    argv.push_back(nullptr);
    const RenderOptions options = parse_render_options(static_cast<int>(all.size()), argv.data());
    std::string reason = options.error;
    std::vector<vexilant::CensusCase> cases;
    if (reason.empty() && options.proceed) reason = census_cases_of(options, &cases);
    if (!reason.empty()) {
        const std::string prefix = "vexilant-render: ";
        if (reason.rfind(prefix, 0) == 0) reason.erase(0, prefix.size());
        const size_t end = reason.find('\n');
        if (end != std::string::npos) reason.erase(end);
        throw py::value_error(reason);
    }
    if (!options.proceed) throw py::value_error("not a census command line");
    py::list out;
    for (const vexilant::CensusCase& one : cases) {
        vexilant::RuleTable table;
        vexilant::rule_table_from_entries(one.entries, table);
        out.append(py::make_tuple(one.entries, one.mirror, one.grid_size,
                                  one.seeded ? py::object(py::int_(one.seed)) : py::none(), one.limit,
                                  vexilant::rule_digits(table)));
    }
    return {out, options.output_path};
}

// The renderer's --rules list: rule texts and index ranges, as (atlas index, mirror) pairs.
std::vector<std::pair<int, bool>> read_rule_list(const std::string& text, bool mirror) {
    std::vector<AtlasRule> rules;
    const std::string reason = parse_rule_list(text, mirror, &rules);
    if (!reason.empty()) throw py::value_error(reason);
    std::vector<std::pair<int, bool>> out;
    for (const AtlasRule& rule : rules) out.emplace_back(rule.entries, rule.mirror);
    return out;
}

}  // namespace

PYBIND11_MODULE(_vexilant, m) {
    m.doc() = "The engine of Vexilant: the compiled half of the vexilant package.";
    m.attr("MAX_GRID_SIZE") = vexilant::MAX_GRID_SIZE;
    m.attr("VERSION") = VEXILANT_VERSION;

    // Registered under the package's name, so signatures and help() say vexilant.Grid.
    const py::object own_name = m.attr("__name__");
    m.attr("__name__") = "vexilant";
    py::class_<PyGrid>(m, "Grid", R"(An N x N grid of the symmetric block-sum automaton (N odd).

Grid(size=127, rule="12359", mirror=False) starts from the single live centre
cell at generation 0. The rule is the digits of the block sums (the live cells
of a cell's 3 x 3 block, itself included) that give a live cell; an "m" in it
turns mirror mode on; Golly's B/S notation ("B1235/S01248") is read too. An
even size becomes the next odd one, as vexilant-render's -s makes it. In
mirror mode the ring beyond the edge repeats the ring inside it; otherwise the
surroundings are dead. Only one eighth of the grid is stored: the cells always
keep the eight symmetries of the square about the centre.

A grid may be used from several threads: calls on one grid take turns.)")
        .def(py::init([](int64_t size, const std::string& rule, bool mirror) {
                 return make_grid(size, rule, mirror, true);
             }),
             py::arg("size") = 127, py::arg("rule") = "12359", py::arg("mirror") = false)
        .def("step", &step, py::arg("generations") = 1,
             R"(Steps the given number of generations (default 1).

Large grids share each generation among all cores. The GIL is released while
it runs; Ctrl+C (KeyboardInterrupt) stops it within a fraction of a second,
between two generations, with `generation` counting those done.)")
        .def_property_readonly(
            "generation", [](PyGrid& self) { return with_grid(self, [](Grid& g) { return g.generation; }); },
            "Generations stepped since the grid was made (int).")
        .def_property_readonly(
            "size", [](PyGrid& self) { return self.grid.grid_size; }, "N, the cells across (odd).")
        .def_property(
            "rule", [](PyGrid& self) { return with_grid(self, [](Grid& g) { return g.rule_digits(); }); },
            [](PyGrid& self, const std::string& text) {
                Grid probe;  // read first, so a refused rule changes nothing
                apply_rule(probe, text);
                with_grid(self, [&](Grid& g) {
                    std::memcpy(g.rule_table, probe.rule_table, sizeof g.rule_table);
                    if (probe.mirror_mode) g.set_mirror(true);
                    return 0;
                });
            },
            "The rule as its digits (\"12359\"); set it as digits (an \"m\" also turns\n"
            "mirror mode on) or in B/S notation. It applies from the next generation on.")
        .def_property_readonly(
            "rule_bs", [](PyGrid& self) { return with_grid(self, [](Grid& g) { return g.rule_bs(); }); },
            "The rule in Golly's B/S notation (\"B1235/S01248\").")
        .def_property(
            "mirror", [](PyGrid& self) { return with_grid(self, [](Grid& g) { return g.mirror_mode; }); },
            [](PyGrid& self, bool on) {
                with_grid(self, [&](Grid& g) {
                    g.set_mirror(on);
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
        .def("population_series", &population_series_of, py::arg("generations"),
             R"(The population of the next generations: a numpy int64 array of generations + 1
values, the first the grid's own population now. The grid does not change.)")
        .def("find_cycle", &find_cycle_of, py::arg("limit") = 1000000,
             R"(The exact cycle the grid's future runs into, as (preperiod, period), counted from
the grid as it is now (generation 0): generations preperiod .. preperiod +
period - 1 repeat for ever. None when no repeat is found within limit
generations. Whole states are compared, never hashes. Ctrl+C stops it.)")
        .def("jump", &jump, py::arg("generation"), py::arg("limit") = 1000000,
             R"(Moves the grid on to the given generation (as .generation counts), however far
(up to 2**64 - 1): by its cycle when one is found within limit generations,
else by stepping. The cells are exactly those stepping would give.)")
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
                with_grid(self, [](Grid& g) {
                    g.invert();
                    return 0;
                });
            },
            "Flips every cell (the viewer's I).")
        .def(
            "invert_centre",
            [](PyGrid& self) {
                with_grid(self, [](Grid& g) {
                    g.invert_centre();
                    return 0;
                });
            },
            "Flips the centre cell (the viewer's C).")
        .def(
            "randomize",
            [](PyGrid& self, uint64_t seed) {
                with_grid(self, [&](Grid& g) {
                    g.randomize(seed);
                    return 0;
                });
            },
            py::arg("seed"),
            "Replaces the cells by the symmetric random fill of seed (0 to 2**64 - 1): the\n"
            "same seed gives the same cells on every machine, as vexilant-render -x.")
        .def(
            "dual",
            [](PyGrid& self) {
                with_grid(self, [](Grid& g) {
                    g.dual();
                    return 0;
                });
            },
            "Reflects each quadrant about its anti-diagonal (the viewer's duality).")
        .def("_to_rle", &to_rle)
        .def("_picture_bytes", &picture_bytes)
        .def("_save", &save)
        .def_static("_from_checked_cells", &from_checked_cells)
        .def_static("_from_rle", &from_rle);

    m.attr("__name__") = own_name;

    m.def("_atlas", &atlas);
    m.def("_census", &census_rows, py::arg("cases"), py::arg("one_thread") = false);
    m.def("_census_plan", &census_plan);
    m.def("_census_table_text", &census_table_text, py::arg("rows"), py::arg("json"));
    m.attr("CENSUS_TABLE_SQL") = CENSUS_TABLE_SQL;
    m.attr("CENSUS_INSERT_SQL") = CENSUS_INSERT_SQL;
    m.def("_write_file", &write_file);
    m.def("_read_rule_list", &read_rule_list);
    m.def("_read_color", &read_color);
}
