// Tests of the B/S notation of block-sum rules: both directions and the refusals.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/rule_notation.h"

using namespace vexilant;

namespace {

// Checks the conversion between block-sum rules and their B/S text in both directions. A rule is a
// table of ten 0/1 entries, one per block sum, and table_of fills it from a digit string that must
// hold only '0' to '9', because each character indexes the table directly. The expected pairs rest
// on one relation: a dead cell with n live neighbours has sum n and a live one n + 1, so Bn is
// entry n and Sn is entry n + 1. One test goes there and back, the next varies the spelling, the
// last compares refusal messages.
void table_of(const char* digits, uint8_t table[10]) {
    for (int i = 0; i < 10; ++i) table[i] = 0;
    for (const char* c = digits; *c != '\0'; ++c) table[*c - '0'] = 1;
}

TEST(RuleNotation, BlockSumsBecomeBirthAndSurvivalAndBack) {
    // In 12359 the sums 1, 2, 3, 5 and 9 give S0, S1, S2, S4 and S8. The ends are one-sided: sum 9
    // needs a live centre with eight live neighbours, so "9" has no birth, and sum 0 needs a dead
    // centre, so "0" has no survival.
    const struct {
        const char* digits;
        const char* bs;
    } cases[] = {
        {"12359", "B1235/S01248"},
        {"", "B/S"},
        {"0123456789", "B012345678/S012345678"},
        {"9", "B/S8"},
        {"0", "B0/S"},
        {"1357", "B1357/S0246"},
        {"34678", "B34678/S23567"},
        {"2468", "B2468/S1357"},
    };
    for (const auto& c : cases) {
        uint8_t table[10], back[10];
        table_of(c.digits, table);
        EXPECT_EQ(rule_to_bs(table), c.bs) << c.digits;
        // Compares equal only because the digits of each case ascend without repeats; the table
        // keeps neither order nor repetition.
        EXPECT_EQ(rule_digits(table), c.digits);
        std::string error;
        ASSERT_TRUE(rule_from_bs(c.bs, back, &error)) << c.bs << ": " << error;
        // back starts uninitialised, so rule_from_bs has to write the zero entries as well as the
        // ones.
        EXPECT_EQ(std::string(back, back + 10), std::string(table, table + 10)) << c.bs;
    }
}

// Every spelling Golly reads for the same two-state rule of the eight neighbours.
TEST(RuleNotation, GollysSpellingsReadAsTheSameRule) {
    // Without letters the survival counts come first: in 01248/1235 the births are 1235. A
    // repeated digit counts once.
    const struct {
        const char* text;
        const char* digits;
    } cases[] = {
        {"s01248/b1235", "12359"},
        {"B1235S01248", "12359"},
        {"b1235s01248", "12359"},
        {"S01248B1235", "12359"},
        {"01248/1235", "12359"},
        {"b1357s0246", "1357"},
        {"0246/1357", "1357"},
        {"B11235/S01248", "12359"},
        {"B/S", ""},
        {"/", ""},
    };
    for (const auto& c : cases) {
        uint8_t table[10], expected[10];
        std::string error;
        table_of(c.digits, expected);
        ASSERT_TRUE(rule_from_bs(c.text, table, &error)) << c.text << ": " << error;
        EXPECT_EQ(std::string(table, table + 10), std::string(expected, expected + 10)) << c.text;
    }
}

TEST(RuleNotation, RulesThatAreNoBlockSumRuleAreRefusedWithTheReason) {
    // B3/S23 sets sum 3 through both B3 and S2, but S3 asks for sum 4 while B4 is absent, hence
    // the message about that pair.
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"B3/S23",
         "the rule 'B3/S23' is no block-sum rule: a dead cell with 4 live neighbours and a live cell with 3 "
         "have the same block sum, so B4 and S3 come together or not at all"},
        {"b3s23",
         "the rule 'b3s23' is no block-sum rule: a dead cell with 4 live neighbours and a live cell with 3 "
         "have the same block sum, so B4 and S3 come together or not at all"},
        {"23/3",
         "the rule '23/3' is no block-sum rule: a dead cell with 4 live neighbours and a live cell with 3 "
         "have the same block sum, so B4 and S3 come together or not at all"},
        {"B1/S",
         "the rule 'B1/S' is no block-sum rule: a dead cell with 1 live neighbour and a live cell with 0 "
         "have the same block sum, so B1 and S0 come together or not at all"},
        {"B3",
         "the rule 'B3' is no block-sum rule: a dead cell with 3 live neighbours and a live cell with 2 "
         "have the same block sum, so B3 and S2 come together or not at all"},
        {"B9/S", "the rule 'B9/S' is not a two-state B/S rule of the eight neighbours (such as B3/S23)"},
        {"B3/S23/3",
         "the rule 'B3/S23/3' is not a two-state B/S rule of the eight neighbours (such as B3/S23)"},
        {"B3/S23H",
         "the rule 'B3/S23H' is not a two-state B/S rule of the eight neighbours (such as B3/S23)"},
        {"B2-a/S12",
         "the rule 'B2-a/S12' is not a two-state B/S rule of the eight neighbours (such as B3/S23)"},
        {"", "the rule '' is not a two-state B/S rule of the eight neighbours (such as B3/S23)"},
        {"LifeHistory",
         "the rule 'LifeHistory' is not a two-state B/S rule of the eight neighbours (such as B3/S23)"},
    };
    for (const auto& c : cases) {
        uint8_t table[10];
        std::string error;
        EXPECT_FALSE(rule_from_bs(c.text, table, &error)) << c.text;
        EXPECT_EQ(error, c.reason);
    }
}

}  // namespace
