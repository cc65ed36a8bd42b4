// The grid value: its lifetime, rule, edits and views, and grids that step side by side.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/cell_picture.h"
#include "engine/grid.h"
#include "engine/grid_access.h"
#include "engine/octant_store.h"
#include "engine/step_paths.h"
#include "engine/user_values.h"
#include "engine/worker_pool.h"
#include "support/detached_scenario.h"
#include "support/full_grid_reference.h"

using namespace vexilant;

namespace {

// A grid of size n in rule `rule`, filled from seed.
Grid random_grid(int32_t n, const char* rule, uint64_t seed) {
    Grid grid;
    EXPECT_TRUE(grid.allocate(n));
    EXPECT_EQ(grid.set_rule(rule).fault, Fault::None) << rule;
    grid.randomize(seed);
    return grid;
}

std::vector<uint8_t> picture(const Grid& grid) {
    std::vector<uint8_t> image(static_cast<size_t>(image_bytes(grid.size(), grid.size())), 0x5A);
    grid.expand(image.data());
    return image;
}

// The pixel of column, row of the picture, row 0 at the top: the rows are stored bottom-up.
uint8_t pixel(const std::vector<uint8_t>& image, int32_t n, int32_t column, int32_t row) {
    return image[static_cast<size_t>(n - 1 - row) * image_stride(n) + column];
}

// The grid's cells after `generations` steps of the full-grid model.
std::vector<uint8_t> reference_after(const Grid& start, int32_t generations) {
    FullGrid full = grid_from_octant(GridAccess::cur(start), start.size());
    for (int32_t g = 0; g < generations; ++g) full = reference_step(full, start.rule(), start.mirror());
    return full.cells;
}

std::vector<uint8_t> full_cells(const Grid& grid) {
    return grid_from_octant(GridAccess::cur(grid), grid.size()).cells;
}

}  // namespace

TEST(Grid, AllocateRefusesUnusableSizesWithAReason) {
    for (int32_t n : {0, -1, 2, 1024, MAX_GRID_SIZE + 1}) {
        Grid grid;
        ASSERT_TRUE(grid.allocate(5));
        std::string error;
        EXPECT_FALSE(grid.allocate(n, &error)) << n;
        EXPECT_NE(error.find(std::to_string(n)), std::string::npos) << error;
        EXPECT_TRUE(grid.empty()) << n;
        EXPECT_EQ(grid.size(), 0) << n;
    }
    for (int32_t n : {1, 3, 1023}) {
        Grid grid;
        std::string error;
        ASSERT_TRUE(grid.allocate(n, &error)) << n << ": " << error;
        EXPECT_FALSE(grid.empty());
        EXPECT_EQ(grid.size(), n);
        EXPECT_EQ(grid.population(), 0);
    }
}

// A new size starts a new run: every cell dead, generation 0, but the rule and boundary stay.
TEST(Grid, AllocateKeepsTheRuleAndBoundaryAndRestartsTheCount) {
    Grid grid = random_grid(31, "12359m", 3);
    grid.step(4);
    ASSERT_TRUE(grid.allocate(7));
    EXPECT_EQ(grid.generation(), 0u);
    EXPECT_EQ(grid.population(), 0);
    EXPECT_EQ(grid.rule_digits(), "12359");
    EXPECT_TRUE(grid.mirror());
}

TEST(Grid, SetRuleReadsDigitsAndBsNotation) {
    const struct {
        const char* text;
        const char* digits;
        bool mirror;
    } accepted[] = {
        {"12359", "12359", false},
        {"12359m", "12359", true},
        {"m", "", true},
        {"", "", false},
        {"B1235/S01248", "12359", false},
        {"S01248/B1235", "12359", false},
        {"b1235/s01248", "12359", false},
        {"0123456789", "0123456789", false},
    };
    for (const auto& c : accepted) {
        Grid grid;
        const Refusal refused = grid.set_rule(c.text);
        ASSERT_EQ(refused.fault, Fault::None) << '"' << c.text << "\": " << refused.detail;
        EXPECT_EQ(grid.rule_digits(), c.digits) << c.text;
        EXPECT_EQ(grid.mirror(), c.mirror) << c.text;
    }
    // An "m" turns mirror mode on; a rule without one leaves it as it is.
    Grid mirrored;
    mirrored.set_mirror(true);
    ASSERT_EQ(mirrored.set_rule("135").fault, Fault::None);
    EXPECT_TRUE(mirrored.mirror());

    // No rule: a B/S rule is a block-sum rule only when birth on n goes with survival on n - 1,
    // and Life (S3 without B4) and B1235/S012458 (S5 without B6) are not. The refusal is the one
    // every front end gets from read_rule, and nothing changes.
    const struct {
        const char* text;
        Fault fault;
    } refused[] = {
        {"B3/S23", Fault::Unusable}, {"B1235/S012458", Fault::Unusable}, {"junk", Fault::BadForm},
        {"12a", Fault::BadForm},     {"12m3m", Fault::BadForm},
    };
    for (const auto& c : refused) {
        Grid grid;
        ASSERT_EQ(grid.set_rule("345").fault, Fault::None);
        const Refusal why = grid.set_rule(c.text);
        EXPECT_EQ(why.fault, c.fault) << c.text;
        RuleChoice unused;
        const Refusal read = read_rule(c.text, MirrorChoice::Unset, &unused);
        EXPECT_EQ(why.detail, read.detail) << c.text;
        EXPECT_EQ(why.value, c.text);
        EXPECT_EQ(grid.rule_digits(), "345") << c.text;
        EXPECT_FALSE(grid.mirror()) << c.text;
    }
}

// Every one of the 1024 rules survives both notations, and its digits are its block sums.
TEST(Grid, RuleDigitsAndBsRoundTrip) {
    for (int32_t mask = 0; mask < 1024; ++mask) {
        std::string digits;
        for (int32_t s = 0; s <= 9; ++s)
            if (mask & (1 << s)) digits += static_cast<char>('0' + s);
        Grid grid;
        ASSERT_EQ(grid.set_rule(digits).fault, Fault::None) << digits;
        for (int32_t s = 0; s < 16; ++s)
            ASSERT_EQ(grid.rule()[s], s <= 9 && (mask & (1 << s)) ? 1 : 0) << digits;
        EXPECT_EQ(grid.rule_digits(), digits);
        Grid from_bs;
        ASSERT_EQ(from_bs.set_rule(grid.rule_bs()).fault, Fault::None) << grid.rule_bs();
        EXPECT_TRUE(std::equal(grid.rule(), grid.rule() + 16, from_bs.rule()))
            << digits << " as " << grid.rule_bs();
        Grid from_entries;
        from_entries.set_mirror(true);
        from_entries.set_rule_entries(static_cast<uint16_t>(mask));
        EXPECT_TRUE(std::equal(grid.rule(), grid.rule() + 16, from_entries.rule())) << digits;
        EXPECT_TRUE(from_entries.mirror()) << "a rule's entries leave mirror mode as it is";
    }
}

TEST(Grid, CountedStepIsSingleStepsAndMatchesTheFullGrid) {
    for (bool mirror : {false, true}) {
        Grid counted = random_grid(63, mirror ? "12359m" : "12359", 11);
        Grid single = counted;
        const std::vector<uint8_t> expected = reference_after(counted, 7);
        EXPECT_EQ(counted.step(7), 7u);
        for (int g = 0; g < 7; ++g) single.step();
        EXPECT_EQ(counted.generation(), 7u);
        EXPECT_EQ(single.generation(), 7u);
        EXPECT_TRUE(counted.same_cells(single)) << "mirror " << mirror;
        EXPECT_EQ(full_cells(counted), expected) << "mirror " << mirror;
    }
    Grid empty;
    EXPECT_EQ(empty.step(3), 0u);
}

TEST(Grid, StopFlagEndsACountedStepBetweenGenerations) {
    Grid grid = random_grid(31, "1357", 5);
    const std::atomic<bool> stopped{true};
    EXPECT_EQ(grid.step(10, nullptr, &stopped), 0u);
    EXPECT_EQ(grid.generation(), 0u);

    // A count no run would finish: only the flag, set while it runs, ends it, after whole
    // generations.
    struct Run {
        Grid grid, start;
        std::atomic<bool> running{false}, stop{false};
        uint64_t done = 0;
    };
    auto run = std::make_shared<Run>();
    run->grid = random_grid(63, "1357", 6);
    run->start = run->grid;
    std::future<void> ended = start_detached([run] {
        run->running.store(true);
        run->done = run->grid.step(UINT64_MAX, nullptr, &run->stop);
    });
    while (!run->running.load()) std::this_thread::yield();
    run->stop.store(true);
    ASSERT_EQ(ended.wait_for(HANG_LIMIT), std::future_status::ready) << "the counted step did not stop";
    EXPECT_EQ(run->grid.generation(), run->done);
    run->start.step(run->done);
    EXPECT_TRUE(run->grid.same_cells(run->start)) << run->done << " generations";
}

TEST(Grid, CopiesAreIndependentAndMovesLeaveTheSourceEmpty) {
    const Grid original = random_grid(63, "12359m", 8);
    const std::vector<uint8_t> cells = full_cells(original);

    Grid copy(original);
    EXPECT_TRUE(copy.same_cells(original));
    EXPECT_EQ(copy.rule_digits(), "12359");
    EXPECT_TRUE(copy.mirror());
    EXPECT_NE(GridAccess::cur(copy), GridAccess::cur(original));
    copy.step(3);
    copy.invert_centre();
    Grid assigned;
    assigned = original;
    assigned.invert();
    EXPECT_EQ(full_cells(original), cells) << "a copy shares cells with its original";
    EXPECT_EQ(original.generation(), 0u);

    Grid moved(std::move(copy));
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(copy.size(), 0);
    EXPECT_EQ(moved.generation(), 3u);
    Grid target = random_grid(5, "1", 1);
    target = std::move(assigned);
    EXPECT_TRUE(assigned.empty());
    EXPECT_EQ(target.size(), 63);
    Grid inverted = original;
    inverted.invert();
    EXPECT_TRUE(target.same_cells(inverted));

    const Grid none;
    const Grid copy_of_none(none);
    EXPECT_TRUE(copy_of_none.empty());
}

// population and cell_at are views of the same N x N grid that expand draws.
TEST(Grid, PopulationAndCellAtAgreeWithThePicture) {
    for (int32_t n : {1, 3, 9, 63, 255})
        for (uint64_t seed : {1ull, 2ull, (1ull << 32) + 1}) {
            Grid grid = random_grid(n, "12359", seed);
            const std::vector<uint8_t> image = picture(grid);
            int64_t live = 0;
            for (int32_t row = 0; row < n; ++row)
                for (int32_t column = 0; column < n; ++column) {
                    const uint8_t shown = pixel(image, n, column, row);
                    live += shown;
                    ASSERT_EQ(grid.cell_at(column, row), shown)
                        << "N " << n << " at " << column << ", " << row;
                }
            EXPECT_EQ(grid.population(), live) << "N " << n << " seed " << seed;
        }
}

// cells_top_down writes exactly N x N bytes: set cells, and grown patterns against the full grid
// the octant stands for, with and without a pool (513 is split into bands).
TEST(Grid, CellsTopDownAreTheWholeGridWithNoPadding) {
    const auto check = [](const Grid& grid, const std::vector<uint8_t>& expected, const char* what) {
        const size_t n = static_cast<size_t>(grid.size());
        WorkerPool pool(4);
        for (WorkerPool* on : {static_cast<WorkerPool*>(nullptr), &pool}) {
            std::vector<uint8_t> out(n * n + 8, 0x5A);
            grid.cells_top_down(out.data(), on);
            EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + n * n), expected) << what << " N " << n;
            EXPECT_EQ(std::vector<uint8_t>(out.begin() + n * n, out.end()), std::vector<uint8_t>(8, 0x5A))
                << what << " N " << n << ": written past N x N";
        }
    };
    Grid one;
    ASSERT_TRUE(one.allocate(1));
    one.invert_centre();
    check(one, {1}, "the centre cell");
    Grid five;
    ASSERT_TRUE(five.allocate(5));
    for (const auto& [x, y] : {std::pair{0, 0}, {1, 1}, {0, 2}, {2, 2}}) five.set_cell(x, y, true);
    check(five, {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, "set cells");

    const struct {
        int32_t n;
        const char* rule;
        int32_t generations;
    } grown[] = {{1, "1", 3}, {7, "12359", 2}, {33, "12359m", 14}, {129, "135", 60}, {513, "12359", 250}};
    for (const auto& c : grown) {
        Grid grid;
        ASSERT_TRUE(grid.allocate(c.n));
        ASSERT_EQ(grid.set_rule(c.rule).fault, Fault::None) << c.rule;
        grid.invert_centre();
        grid.step(static_cast<uint64_t>(c.generations));
        check(grid, full_cells(grid), c.rule);
    }
}

// A stored cell stands for its images in the whole grid: one at the centre, four on an axis or a
// diagonal, eight elsewhere.
TEST(Grid, SetCellMakesEveryImageLiveOrDead) {
    const struct {
        int32_t n, x, y;
        int64_t images;
    } cases[] = {{1, 0, 0, 1}, {7, 0, 0, 1}, {7, 0, 3, 4}, {7, 2, 2, 4}, {7, 1, 3, 8}, {9, 1, 2, 8}};
    for (const auto& c : cases) {
        Grid grid;
        ASSERT_TRUE(grid.allocate(c.n));
        grid.set_cell(c.x, c.y, true);
        EXPECT_EQ(grid.cell(c.x, c.y), 1);
        EXPECT_EQ(grid.population(), c.images) << c.n << ": " << c.x << ", " << c.y;
        const int32_t h = c.n / 2;
        for (const auto& [dx, dy] : {std::pair{c.x, c.y}, {c.y, c.x}})
            for (const int32_t column : {h - dx, h + dx})
                for (const int32_t row : {h - dy, h + dy})
                    EXPECT_EQ(grid.cell_at(column, row), 1) << c.n << ": " << column << ", " << row;
        grid.set_cell(c.x, c.y, false);
        EXPECT_EQ(grid.population(), 0);
    }
}

// clear kills the cells alone, and what grows from them is what grows from dead cells, in mirror
// mode as without it.
TEST(Grid, ClearMakesEveryCellDeadAndKeepsTheRest) {
    for (const char* rule : {"12359m", "0135", "0135m"}) {
        Grid grid = random_grid(31, rule, 7);
        grid.step(3);
        grid.clear();
        EXPECT_EQ(grid.population(), 0) << rule;
        EXPECT_EQ(grid.size(), 31);
        EXPECT_EQ(grid.generation(), 3u);
        Grid dead = random_grid(31, rule, 7);
        dead.clear();
        EXPECT_EQ(grid.rule_digits(), dead.rule_digits());
        EXPECT_EQ(grid.mirror(), dead.mirror()) << rule;
        const std::vector<uint8_t> expected = reference_after(dead, 2);
        grid.step(2);
        EXPECT_EQ(full_cells(grid), expected) << rule;
    }
}

TEST(Grid, InvertFlipsEveryCellAndInvertCentreOnlyTheCentre) {
    const int32_t n = 63, h = n / 2;
    const Grid start = random_grid(n, "12359", 4);
    Grid grid = start;
    grid.invert();
    EXPECT_EQ(grid.population(), int64_t{n} * n - start.population());
    for (int32_t row = 0; row < n; ++row)
        for (int32_t column = 0; column < n; ++column)
            ASSERT_NE(grid.cell_at(column, row), start.cell_at(column, row)) << column << ", " << row;
    grid.invert();
    EXPECT_TRUE(grid.same_cells(start));

    grid.invert_centre();
    const int64_t change = grid.population() - start.population();
    EXPECT_EQ(change, start.cell_at(h, h) ? -1 : 1);
    for (int32_t row = 0; row < n; ++row)
        for (int32_t column = 0; column < n; ++column)
            ASSERT_EQ(grid.cell_at(column, row) != start.cell_at(column, row), column == h && row == h)
                << column << ", " << row;
}

// A seed names one fill on every machine; seeds past 32 bits are not their low half.
TEST(Grid, RandomizeIsTheSameForTheSameSeed) {
    const Grid a = random_grid(127, "1", 42), b = random_grid(127, "1", 42);
    EXPECT_TRUE(a.same_cells(b));
    EXPECT_GT(a.population(), 0);
    EXPECT_FALSE(a.same_cells(random_grid(127, "1", 43)));
    EXPECT_FALSE(a.same_cells(random_grid(127, "1", (1ull << 32) + 42)));
}

TEST(Grid, DualReflectsEachQuadrantAboutItsAntiDiagonal) {
    // In a 5 x 5 grid the centre goes to the four corners, and the four cells next to it on the
    // axes (offsets 0 and 1 from the centre) to the eight cells with offsets 1 and 2.
    Grid grid;
    ASSERT_TRUE(grid.allocate(5));
    grid.invert_centre();
    grid.dual();
    EXPECT_EQ(grid.population(), 4);
    for (auto [column, row] : {std::pair{0, 0}, {4, 0}, {0, 4}, {4, 4}})
        EXPECT_EQ(grid.cell_at(column, row), 1);

    Grid axis;
    ASSERT_TRUE(axis.allocate(5));
    axis.set_cell(0, 1, true);  // (2, 1), (2, 3), (1, 2), (3, 2) of the picture
    axis.dual();
    EXPECT_EQ(axis.population(), 8);
    for (auto [column, row] : {std::pair{1, 0}, {3, 0}, {0, 1}, {4, 1}, {0, 3}, {4, 3}, {1, 4}, {3, 4}})
        EXPECT_EQ(axis.cell_at(column, row), 1) << column << ", " << row;

    const Grid start = random_grid(63, "1", 9);
    Grid twice = start;
    twice.dual();
    EXPECT_FALSE(twice.same_cells(start));
    EXPECT_EQ(twice.generation(), 0u);
    twice.dual();
    EXPECT_TRUE(twice.same_cells(start));
}

// After generations in mirror mode, turning it off must make the next generations see dead
// surroundings.
TEST(Grid, MirrorOffMakesTheSurroundingsDeadAgain) {
    Grid grid = random_grid(31, "12359m", 12);
    grid.step(2);
    grid.set_mirror(false);
    EXPECT_FALSE(grid.mirror());
    const std::vector<uint8_t> expected = reference_after(grid, 3);
    grid.step(3);
    EXPECT_EQ(full_cells(grid), expected);
}

TEST(Grid, SameCellsComparesSizeAndCellsOnly) {
    const Grid a = random_grid(31, "12359", 3);
    Grid other_rule = a;
    ASSERT_EQ(other_rule.set_rule("1m").fault, Fault::None);
    other_rule.set_generation(9);
    EXPECT_TRUE(a.same_cells(other_rule));
    Grid centre = a;
    centre.invert_centre();
    EXPECT_FALSE(a.same_cells(centre));
    EXPECT_FALSE(a.same_cells(random_grid(33, "12359", 3)));
    EXPECT_FALSE(a.same_cells(Grid()));
    EXPECT_TRUE(Grid().same_cells(Grid()));
}

namespace {

// Two grids of different sizes, rules and boundaries, large enough to be split into bands.
struct Pair {
    Grid grids[2];
    std::vector<uint8_t> alone[2];  // each stepped alone on this thread
};
constexpr int32_t PAIR_GENERATIONS = 4;

Pair make_pair_of_grids() {
    Pair pair;
    pair.grids[0] = random_grid(1023, "12359", 31);
    pair.grids[1] = random_grid(1025, "0134m", 32);
    for (int i = 0; i < 2; ++i) {
        Grid alone = pair.grids[i];
        alone.step(PAIR_GENERATIONS);
        pair.alone[i] = full_cells(alone);
    }
    return pair;
}

// Steps both grids of pair at once, grid i on pools[i], and checks each against its lone result.
void step_at_once(Pair pair, WorkerPool* first, WorkerPool* second, const char* how) {
    WorkerPool* pools[2] = {first, second};
    std::latch start(2);
    auto step = [&](int i) {
        start.arrive_and_wait();
        for (int g = 0; g < PAIR_GENERATIONS; ++g) pair.grids[i].step(pools[i]);
    };
    std::thread a(step, 0), b(step, 1);
    a.join();
    b.join();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(pair.grids[i].generation(), static_cast<uint64_t>(PAIR_GENERATIONS)) << how;
        EXPECT_EQ(full_cells(pair.grids[i]), pair.alone[i]) << "grid " << i << ", " << how;
    }
}

}  // namespace

// The split a grid keeps for its steps on a pool is for its size: after a new size, or a move of
// another grid into it, its steps are still the same as on one thread.
TEST(Grid, TheSplitKeptIsRemadeForAnotherSize) {
    WorkerPool pool(4);
    ASSERT_GT(step_band_count(1023, &pool), 1);
    Grid grid = random_grid(1023, "12359", 5);
    grid.step(2, &pool);
    ASSERT_TRUE(grid.allocate(2047));
    grid.randomize(6);
    Grid alone = grid;
    grid.step(3, &pool);
    alone.step(3);
    EXPECT_TRUE(grid.same_cells(alone)) << "a new size";

    Grid moved = random_grid(1025, "0134m", 7);
    moved.step(2, &pool);
    Grid moved_alone = moved;
    moved_alone.step(3);
    grid = std::move(moved);
    grid.step(3, &pool);
    EXPECT_TRUE(grid.same_cells(moved_alone)) << "a grid moved in";
}

// Grids share nothing: stepped at the same time on two threads, on pools of their own or on one
// pool both post to, each gives what it gives alone, and that is the full-grid model's result.
TEST(Grid, GridsSteppedAtOnceGiveWhatEachGivesAlone) {
    const Pair pair = make_pair_of_grids();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(pair.alone[i], reference_after(pair.grids[i], PAIR_GENERATIONS)) << i;

    WorkerPool own_a(4), own_b(4), shared(4);
    ASSERT_GT(step_band_count(1023, &shared), 1);
    step_at_once(pair, &own_a, &own_b, "a pool each");
    step_at_once(pair, &shared, &shared, "one shared pool");
    step_at_once(pair, &shared, nullptr, "one on a pool, one on its own thread");
}
