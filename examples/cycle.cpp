// cycle RULE SIZE: the exact cycle of the orbit of RULE from the single centre cell of a SIZE x
// SIZE grid, then the population of generation 10^18, reached by the cycle instead of stepping.
// RULE and SIZE are read by the engine's own readers, as every Vexilant program reads them.
// SPDX-License-Identifier: MIT
#include <vexilant/grid.h>
#include <vexilant/orbit.h>
#include <vexilant/user_values.h>
#include <vexilant/worker_pool.h>

#include <cinttypes>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: cycle RULE SIZE\n");
        return 2;
    }
    vexilant::RuleChoice rule;
    if (const vexilant::Refusal refused = vexilant::read_rule(argv[1], vexilant::MirrorChoice::Unset, &rule)) {
        std::fprintf(stderr, "cycle: the rule '%s' is refused: %s\n", argv[1], refused.detail.c_str());
        return 2;
    }
    int32_t size = 0;
    if (const vexilant::Refusal refused = vexilant::read_grid_size(argv[2], &size, vexilant::MAX_GRID_SIZE)) {
        std::fprintf(stderr, "cycle: the size '%s' is refused: %s\n", argv[2], refused.detail.c_str());
        return 2;
    }

    vexilant::Grid grid;
    std::string error;
    if (!grid.allocate(size, &error)) {
        std::fprintf(stderr, "cycle: %s\n", error.c_str());
        return 1;
    }
    grid.set_rule_entries(rule.entries);
    grid.set_mirror(rule.mirror);
    grid.invert_centre();  // the single live centre cell

    vexilant::WorkerPool pool;  // every core; large grids step in bands on it
    const vexilant::Cycle cycle = vexilant::find_cycle(grid, vexilant::default_cycle_limit(size), &pool);
    if (!cycle.found) {
        std::printf("no cycle within %" PRIu64 " generations\n", vexilant::default_cycle_limit(size));
        return 0;
    }
    std::printf("preperiod %" PRIu64 ", period %" PRIu64 "\n", cycle.preperiod, cycle.period);
    const uint64_t far = 1000000000000000000u;
    vexilant::jump_to_generation(&grid, cycle, far, &pool);
    std::printf("generation %" PRIu64 ": %" PRId64 " live cells\n", grid.generation(), grid.population());
    return 0;
}
