// The census's cases, rows and table texts for Python, by the engine's census table.
//
// A case travels as (entries, mirror, size, seed or None, cycle limit), a row as its values in
// the table's column order: str for text, int for numbers, bool for flags, None where no cycle was
// found. So a row pickles small for a Dask worker, and it reads back to the same CSV and JSON.
// SPDX-License-Identifier: MIT
#include "module_census.h"

#include <pybind11/stl.h>

#include <optional>
#include <tuple>
#include <vector>

#include "engine/census.h"
#include "engine/worker_pool.h"
#include "module_values.h"
#include "output/census_table.h"

using namespace vexilant;

namespace {

using CaseTuple = std::tuple<int, bool, int32_t, std::optional<uint64_t>, uint64_t>;

WorkerPool& census_pool() {
    static WorkerPool* pool = new WorkerPool(0);  // kept for the life of the process, like the grids' pool
    return *pool;
}

// A rule's atlas index, 0 to 1023.
uint16_t checked_entries(int entries) {
    uint64_t index = 0;
    if (Refusal r = read_whole_number(std::to_string(entries), 0, RULE_FAMILY_SIZE - 1, &index)) {
        r.detail = "an atlas index goes from 0 to 1023";
        raise_refusal("rules", py::int_(entries), r);
    }
    return static_cast<uint16_t>(index);
}

CensusCase case_of(const CaseTuple& tuple) {
    const auto& [entries, mirror, size, seed, limit] = tuple;
    CensusCase one;
    one.entries = checked_entries(entries);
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

// A value as Python holds it in a row.
py::object python_value(const CensusValue& value, const CensusColumn& column) {
    if (value.null) return py::none();
    if (column.type == CensusType::Flag) return py::bool_(value.text != "0");
    if (value.number) return py::int_(py::str(value.text));
    return py::str(value.text);
}

// A value as the table's SQL holds it: text columns as str (a seed's number too), the rest int.
py::object sql_value(const CensusValue& value, const CensusColumn& column) {
    if (value.null) return py::none();
    if (column.type == CensusType::Text) return py::str(value.text);
    return py::int_(py::str(value.text));
}

// A row's Python value back as the engine's.
CensusValue engine_value(const py::handle& value) {
    CensusValue v;
    if (value.is_none()) {
        v.null = true;
    } else if (py::isinstance<py::bool_>(value)) {
        v.text = value.cast<bool>() ? "1" : "0";
        v.number = true;
    } else if (py::isinstance<py::int_>(value)) {
        v.text = py::str(value).cast<std::string>();
        v.number = true;
    } else {
        v.text = py::str(value).cast<std::string>();
    }
    return v;
}

// The plan's cases, in the table's order: sizes, then rules, then starts.
std::vector<CaseTuple> census_cases_of(const std::vector<std::pair<int, bool>>& rules, const py::list& sizes,
                                       const py::list& seeds, const py::object& limit) {
    CensusPlan plan;
    for (const auto& [entries, mirror] : rules) plan.rules.push_back({checked_entries(entries), mirror});
    for (const py::handle size : sizes) plan.sizes.push_back(read_size_arg(size, "sizes"));
    plan.starts.clear();
    for (const py::handle seed : seeds)
        plan.starts.push_back(seed.is_none() ? std::nullopt : std::optional<uint64_t>(read_seed_arg(seed, "seeds")));
    plan.limit = limit.is_none() ? 0 : read_limit_arg(limit, 1, "cycle_limit");
    std::vector<CensusCase> cases;
    if (const Refusal r = census_cases(plan, &cases)) raise_refusal("cases", py::str(r.value), r);
    std::vector<CaseTuple> out;
    out.reserve(cases.size());
    for (const CensusCase& one : cases) out.push_back(tuple_of(one));
    return out;
}

// The rows of the cases, in the order given, each case on one thread: the rows do not depend on
// the threads. one_thread runs them all on the calling thread: a task of a cluster whose every
// worker already has a core of its own must not start a pool of threads too.
py::list census_rows(const std::vector<CaseTuple>& tuples, bool one_thread) {
    std::vector<CensusCase> cases;
    for (const CaseTuple& tuple : tuples) cases.push_back(case_of(tuple));
    std::vector<CensusResult> results(cases.size());
    {
        py::gil_scoped_release without_gil;
        // Without a pool run_in_order runs every case on this thread, and no pool is started.
        run_in_order(one_thread ? nullptr : &census_pool(), static_cast<int32_t>(cases.size()),
                     [&](int32_t, int32_t index) {
                         results[static_cast<size_t>(index)] = run_census_case(cases[static_cast<size_t>(index)]);
                     });
    }
    py::list rows;
    for (size_t i = 0; i < cases.size(); ++i) {
        if (!results[i].ok) throw std::bad_alloc();
        const std::vector<CensusValue> values = census_row_values(cases[i], results[i]);
        py::list row;
        for (int c = 0; c < CENSUS_COLUMN_COUNT; ++c)
            row.append(python_value(values[static_cast<size_t>(c)], CENSUS_COLUMNS[c]));
        rows.append(row);
    }
    return rows;
}

// The case's key as the table's SQL holds it: its key columns' values, in column order.
py::tuple census_key(const CaseTuple& tuple) {
    const std::vector<CensusValue> values = census_key_values(case_of(tuple));
    py::list key;
    size_t at = 0;
    for (const CensusColumn& column : CENSUS_COLUMNS)
        if (column.key) key.append(sql_value(values[at++], column));
    return py::tuple(key);
}

// A row's values as the table's SQL holds them.
py::tuple census_sql_values(const py::sequence& row) {
    if (py::len(row) != CENSUS_COLUMN_COUNT)
        throw py::value_error("a census row has " + std::to_string(CENSUS_COLUMN_COUNT) + " values, not " +
                              std::to_string(py::len(row)));
    py::list out;
    for (int c = 0; c < CENSUS_COLUMN_COUNT; ++c) out.append(sql_value(engine_value(row[c]), CENSUS_COLUMNS[c]));
    return py::tuple(out);
}

std::string census_table_text(const std::vector<py::sequence>& rows, bool json) {
    std::vector<CensusRowValues> values;
    values.reserve(rows.size());
    for (const py::sequence& row : rows) {
        if (py::len(row) != CENSUS_COLUMN_COUNT)
            throw py::value_error("a census row has " + std::to_string(CENSUS_COLUMN_COUNT) + " values, not " +
                                  std::to_string(py::len(row)));
        CensusRowValues v;
        for (const py::handle value : row) v.push_back(engine_value(value));
        values.push_back(std::move(v));
    }
    return json ? census_json(values) : census_csv(values);
}

}  // namespace

void define_census(py::module_& m) {
    py::list columns;
    for (const CensusColumn& column : CENSUS_COLUMNS) {
        const char* type = column.type == CensusType::Text ? "text" : column.type == CensusType::Flag ? "flag" : "integer";
        columns.append(py::make_tuple(column.name, type, column.nullable, column.key));
    }
    m.attr("CENSUS_COLUMNS") = py::tuple(columns);
    py::list classes;
    for (int k = 0; k < ORBIT_CLASS_COUNT; ++k) classes.append(orbit_class_name(static_cast<OrbitClass>(k)));
    m.attr("CENSUS_CLASSES") = py::tuple(classes);
    m.attr("CENSUS_TABLE_SQL") = census_table_sql();
    m.attr("CENSUS_INSERT_SQL") = census_insert_sql();
    m.def("_census_cases", &census_cases_of, py::arg("rules"), py::arg("sizes"), py::arg("seeds"),
          py::arg("cycle_limit"));
    m.def("_census", &census_rows, py::arg("cases"), py::arg("one_thread") = false);
    m.def("_census_key", &census_key);
    m.def("_census_sql_values", &census_sql_values);
    m.def("_census_table_text", &census_table_text, py::arg("rows"), py::arg("json"));
}
