// Placing a pattern on a grid that has lived: what it held before is no part of the result.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/grid.h"
#include "engine/pattern_placement.h"
#include "engine/pattern_reader.h"

using namespace vexilant;

namespace {

// Places the text on grid under the grid's own rule (the file's is not read).
Refusal place(const std::string& text, Grid* grid, bool symmetrize) {
    PatternFile file;
    std::string error;
    EXPECT_TRUE(read_pattern_file(text, &file, &error)) << error;
    PatternChoices choices;
    choices.rule_given = true;
    choices.symmetrize = symmetrize;
    std::vector<std::string> warnings;
    return place_pattern(text, file, choices, grid, &warnings);
}

}  // namespace

// Placement counts the images of each cell in the grid's second buffer, which after a step holds
// the generation before: the same pattern gives the same cells on a stepped grid as on a new one,
// and a refusal leaves it as dead.
TEST(PatternPlacement, AGridThatHasBeenSteppedTakesAPatternAsANewOneDoes) {
    const struct {
        const char* text;
        bool symmetrize;
        Fault fault;
    } cases[] = {
        {"x = 3, y = 3\nbo$3o$bo!\n", false, Fault::None},                 // a plus: symmetric
        {"x = 3, y = 2\n2o$o!\n", true, Fault::None},                      // an L made symmetric
        {"x = 3, y = 2\n2o$o!\n", false, Fault::Unusable},                 // the same L refused
        {"#CXRLE Pos=-4,-4\nx = 9, y = 9\n9o$7bo!\n", true, Fault::None},  // the grid's edges
    };
    for (const auto& c : cases) {
        Grid fresh, used;
        ASSERT_TRUE(fresh.allocate(9));
        ASSERT_TRUE(used.allocate(9));
        for (Grid* grid : {&fresh, &used}) ASSERT_EQ(grid->set_rule("1").fault, Fault::None);
        used.randomize(3);
        used.step();  // the second buffer now holds the random fill
        ASSERT_GT(used.population(), 0);
        EXPECT_EQ(place(c.text, &fresh, c.symmetrize).fault, c.fault) << c.text;
        EXPECT_EQ(place(c.text, &used, c.symmetrize).fault, c.fault) << c.text;
        EXPECT_TRUE(used.same_cells(fresh)) << c.text;
        if (c.fault != Fault::None)
            EXPECT_EQ(used.population(), 0) << c.text;
        else
            EXPECT_GT(used.population(), 0) << c.text;
        // Both go on alike: no flag byte is left in the buffer the next step writes over.
        fresh.step();
        used.step();
        EXPECT_TRUE(used.same_cells(fresh)) << c.text;
    }
}
