// The census's cases, rows and table texts for Python, by the engine's census table.
//
// A case travels as (entries, mirror, size, seed or None, cycle limit), a row as its values in
// the table's column order, each of its column's type: str for text, int for integers, bool for
// flags, None where missing (the centre's seed, the cycle's numbers where none was found). So a
// row pickles small for a Dask worker, and it reads back to the same CSV, JSON and table.
// SPDX-License-Identifier: MIT
#include "module_census.h"

#include <pybind11/stl.h>

#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "engine/census.h"
#include "engine/worker_pool.h"
#include "module_values.h"
#include "module_waiting.h"
#include "output/census_table.h"
#include "render/census_database.h"

using namespace vexilant;

namespace {

using CaseTuple = std::tuple<int, bool, int32_t, std::optional<uint64_t>, uint64_t>;

WorkerPool& census_pool() {
    static WorkerPool* pool = new WorkerPool(0);  // kept for the life of the process, like the grids' pool
    return *pool;
}

// A rule's atlas index, 0 to 1023: what an int in census()'s and atlas()'s rules is. An int that
// is none, such as 1357, is refused rather than read as the digits it looks like.
CensusCase case_of(const CaseTuple& tuple) {
    const auto& [entries, mirror, size, seed, limit] = tuple;
    CensusCase one;
    one.entries = read_atlas_index_arg(py::int_(entries), "rules");
    one.mirror = mirror;
    one.grid_size = read_size_arg(py::int_(size));
    one.seeded = seed.has_value();
    one.seed = seed.value_or(0);
    one.limit = limit > 0 ? limit : default_cycle_limit(one.grid_size);
    return one;
}

CaseTuple tuple_of(const CensusCase& one) {
    return {one.entries, one.mirror, one.grid_size,
            one.seeded ? std::optional<uint64_t>(one.seed) : std::nullopt, one.limit};
}

// A value as Python holds it in a row: None where missing, else by the column's type.
py::object python_value(const CensusValue& value, const CensusColumn& column) {
    if (value.null) return py::none();
    if (column.type == CensusType::Flag) return py::bool_(value.number != 0);
    if (column.type == CensusType::Integer) return py::int_(value.number);
    return py::str(value.text);
}

// A row's Python value back as the engine's, of the column's type.
CensusValue engine_value(const py::handle& value, const CensusColumn& column) {
    CensusValue v;
    if (value.is_none()) {
        v.null = true;
    } else if (column.type == CensusType::Text) {
        if (!py::isinstance<py::str>(value))
            throw py::type_error(std::string("a census row's ") + column.name + " is a str, not " +
                                 py::str(py::type::of(value).attr("__name__")).cast<std::string>());
        v.text = value.cast<std::string>();
    } else {
        v.number = value.cast<int64_t>();
    }
    return v;
}

// A row of Python values (in column order) as the engine's.
CensusRowValues engine_row(const py::handle& row) {
    const py::sequence values = py::reinterpret_borrow<py::sequence>(row);
    if (py::len(values) != CENSUS_COLUMN_COUNT)
        throw py::value_error("a census row has " + std::to_string(CENSUS_COLUMN_COUNT) + " values, not " +
                              std::to_string(py::len(values)));
    CensusRowValues out;
    for (int c = 0; c < CENSUS_COLUMN_COUNT; ++c) out.push_back(engine_value(values[c], CENSUS_COLUMNS[c]));
    return out;
}

py::list python_row(const CensusRowValues& values, const std::vector<int>& columns) {
    py::list row;
    for (size_t c = 0; c < values.size(); ++c)
        row.append(python_value(values[c], CENSUS_COLUMNS[columns[c]]));
    return row;
}

std::vector<int> all_columns() {
    std::vector<int> columns;
    for (int c = 0; c < CENSUS_COLUMN_COUNT; ++c) columns.push_back(c);
    return columns;
}

// The plan's cases, in the table's order: sizes, then rules, then starts.
std::vector<CaseTuple> census_cases_of(const std::vector<std::pair<int, bool>>& rules, const py::list& sizes,
                                       const py::list& seeds, const py::object& limit) {
    CensusPlan plan;
    for (const auto& [entries, mirror] : rules)
        plan.rules.push_back({read_atlas_index_arg(py::int_(entries), "rules"), mirror});
    for (const py::handle size : sizes) plan.sizes.push_back(read_size_arg(size, "sizes"));
    plan.starts.clear();
    for (const py::handle seed : seeds)
        plan.starts.push_back(seed.is_none() ? std::nullopt
                                             : std::optional<uint64_t>(read_seed_arg(seed, "seeds")));
    plan.limit = limit.is_none() ? 0 : read_limit_arg(limit, 1, "cycle_limit");
    std::vector<CensusCase> cases;
    if (const Refusal r = census_cases(plan, &cases)) {
        // A limit or seed above the table's integers, or more cases than a census takes.
        const bool number = r.fault == Fault::OutOfRange && r.high == CENSUS_LARGEST_NUMBER;
        if (number && plan.limit > CENSUS_LARGEST_NUMBER) raise_refusal("cycle_limit", limit, r);
        if (number) raise_refusal("seeds", py::int_(py::str(r.value)), r);
        raise_refusal("cases", py::str(r.value), r);
    }
    std::vector<CaseTuple> out;
    out.reserve(cases.size());
    for (const CensusCase& one : cases) out.push_back(tuple_of(one));
    return out;
}

// The rows of the cases, in the order given, each case on one thread: the rows do not depend on
// the threads. one_thread runs them all on the calling thread: a task of a cluster whose every
// worker already has a core of its own must not start a pool of threads too. They run off this
// thread so that Ctrl+C stops them (between two generations of each case running) and report
// hears the cases done.
py::list census_rows(const std::vector<CaseTuple>& tuples, bool one_thread, const py::object& report) {
    std::vector<CensusCase> cases;
    for (const CaseTuple& tuple : tuples) cases.push_back(case_of(tuple));
    WorkerPool* pool = one_thread ? nullptr : &census_pool();
    const std::vector<CensusResult> results = run_interruptibly(
        [&](const std::atomic<bool>* stop, WorkProgress* progress) {
            std::vector<CensusResult> found(cases.size());
            progress->total = cases.size();
            // Without a pool run_in_order runs every case on this thread, and no pool is started.
            run_in_order(pool, static_cast<int32_t>(cases.size()), [&](int32_t, int32_t index) {
                if (stop->load()) return;
                found[static_cast<size_t>(index)] =
                    run_census_case(cases[static_cast<size_t>(index)], nullptr, stop);
                progress->done += 1;
            });
            return found;
        },
        report);
    const std::vector<int> columns = all_columns();
    py::list rows;
    for (size_t i = 0; i < cases.size(); ++i) {
        if (!results[i].ok) throw std::bad_alloc();
        rows.append(python_row(census_row_values(cases[i], results[i]), columns));
    }
    return rows;
}

// The case's key as the table holds it: its key columns' values, in column order, as Python's.
py::tuple census_key(const CaseTuple& tuple) {
    const std::vector<CensusValue> values = census_key_values(case_of(tuple));
    py::list key;
    size_t at = 0;
    for (const CensusColumn& column : CENSUS_COLUMNS)
        if (column.key) key.append(python_value(values[at++], column));
    return py::tuple(key);
}

std::string census_table_text(const py::sequence& rows, bool json) {
    std::vector<CensusRowValues> values;
    values.reserve(py::len(rows));
    for (const py::handle row : rows) values.push_back(engine_row(row));
    return json ? census_json(values) : census_csv(values);
}

// A census database for Python: the renderer's, so either program's file is the same table. Its
// refusals are OSError with the renderer's message.
struct PyCensusDatabase {
    CensusDatabase database;
    bool open = false;
};

void raise_if(const std::string& error) {
    if (!error.empty()) {
        PyErr_SetString(PyExc_OSError, error.c_str());
        throw py::error_already_set();
    }
}

std::unique_ptr<PyCensusDatabase> open_database(const std::string& path, bool writable) {
    auto d = std::make_unique<PyCensusDatabase>();
    std::string error;
    {
        py::gil_scoped_release without_gil;  // the check, and an upgrade, read the whole file
        error = census_database_open(&d->database, path, writable);
    }
    raise_if(error);
    d->open = true;
    return d;
}

PyCensusDatabase& opened(PyCensusDatabase& d) {
    if (!d.open) throw py::value_error("the census database is closed");
    return d;
}

// The values of the named columns of every row, as lists of Python values.
py::list database_rows(PyCensusDatabase& d, const std::vector<std::string>& names) {
    std::vector<int> columns;
    for (const std::string& name : names) {
        int at = -1;
        for (int c = 0; c < CENSUS_COLUMN_COUNT; ++c)
            if (name == CENSUS_COLUMNS[c].name) at = c;
        if (at < 0) throw py::value_error("the census table has no column " + name);
        columns.push_back(at);
    }
    py::list rows;
    raise_if(census_database_each(&opened(d).database, names, [&](const CensusRowValues& values) {
        rows.append(python_row(values, columns));
    }));
    return rows;
}

void database_store(PyCensusDatabase& d, const py::sequence& rows) {
    std::vector<CensusRowValues> values;
    for (const py::handle row : rows) values.push_back(engine_row(row));
    std::string error;
    {
        py::gil_scoped_release without_gil;
        error = census_database_store(&opened(d).database, values);
    }
    raise_if(error);
}

void database_close(PyCensusDatabase& d) {
    if (!d.open) return;
    d.open = false;
    raise_if(census_database_close(&d.database));
}

}  // namespace

void define_census(py::module_& m) {
    py::list columns;
    for (const CensusColumn& column : CENSUS_COLUMNS) {
        const char* type = column.type == CensusType::Text   ? "text"
                           : column.type == CensusType::Flag ? "flag"
                                                             : "integer";
        columns.append(py::make_tuple(column.name, type, column.nullable, column.key));
    }
    m.attr("CENSUS_COLUMNS") = py::tuple(columns);
    py::list classes;
    for (int k = 0; k < ORBIT_CLASS_COUNT; ++k) classes.append(orbit_class_name(static_cast<OrbitClass>(k)));
    m.attr("CENSUS_CLASSES") = py::tuple(classes);
    py::list schema;
    for (const std::string& statement : census_schema_sql()) schema.append(statement);
    m.attr("CENSUS_SCHEMA_SQL") = py::tuple(schema);
    m.def("_census_cases", &census_cases_of, py::arg("rules"), py::arg("sizes"), py::arg("seeds"),
          py::arg("cycle_limit"));
    m.def("_census", &census_rows, py::arg("cases"), py::arg("one_thread") = false,
          py::arg("report") = py::none());
    m.def("_census_key", &census_key);
    m.def("_census_table_text", &census_table_text, py::arg("rows"), py::arg("json"));
    py::class_<PyCensusDatabase>(m, "_CensusDatabase")
        .def(py::init(&open_database), py::arg("path"), py::arg("writable") = true)
        .def_property_readonly("upgraded", [](PyCensusDatabase& d) { return d.database.upgraded; })
        .def("rows", &database_rows, py::arg("columns"))
        .def("store", &database_store, py::arg("rows"))
        .def("close", &database_close);
}
