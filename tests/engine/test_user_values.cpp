// Tests of the one reader of every value a user gives: numbers, sizes, rules and mirror, colours,
// seeds, counts, limits and lists, each a table of accepted texts and refusals by their kind.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/census.h"
#include "engine/octant_store.h"
#include "engine/orbit.h"
#include "engine/user_values.h"

using namespace vexilant;

namespace {

// Feeds texts to the readers of user values and checks both the Refusal that comes back and the
// output it leaves behind. A Refusal tests as true when there is a fault, so EXPECT_FALSE around a
// reader means the text was accepted. Most tests walk a table of texts with the expected Fault,
// several with the output preloaded with a marker that shows whether a refusal touched it. The
// list readers are tested after the single values, and the last test turns a plan of sizes, rules
// and starts into census cases, which take their limit from default_cycle_limit when the plan has
// none.
constexpr uint64_t MAX64 = UINT64_MAX;

TEST(UserValues, WholeNumbersAreExactDecimalTextOnly) {
    // low and high are both inclusive. A well-formed number outside them is OutOfRange even when
    // it does not fit 64 bits, as 18446744073709551616 = 2^64 does not; NotANumber is kept for
    // text that is not plain decimal, spaces included. "-0" is simply 0.
    const struct {
        const char* text;
        uint64_t low, high;
        Fault fault;
        uint64_t value;
    } cases[] = {
        {"0", 0, 10, Fault::None, 0},
        {"+7", 0, 10, Fault::None, 7},
        {"-0", 0, 10, Fault::None, 0},
        {"007", 0, 10, Fault::None, 7},  // leading zeros are decimal, not octal
        {"18446744073709551615", 0, MAX64, Fault::None, MAX64},
        {"18446744073709551616", 0, MAX64, Fault::OutOfRange, 0},
        {"99999999999999999999999", 0, MAX64, Fault::OutOfRange, 0},
        {"-1", 0, 10, Fault::OutOfRange, 0},
        {"11", 0, 10, Fault::OutOfRange, 0},
        {"0", 1, 10, Fault::OutOfRange, 0},
        {"", 0, 10, Fault::Empty, 0},
        {"-", 0, 10, Fault::NotANumber, 0},
        {"0x7f", 0, 200, Fault::NotANumber, 0},
        {"127.0", 0, 200, Fault::NotANumber, 0},
        {" 5", 0, 10, Fault::NotANumber, 0},
        {"5 ", 0, 10, Fault::NotANumber, 0},
        {"1e3", 0, 5000, Fault::NotANumber, 0},
    };
    for (const auto& c : cases) {
        // A marker that no case expects, so an accepted text must overwrite it and a refused one
        // must not.
        uint64_t value = 12345;
        const Refusal r = read_whole_number(c.text, c.low, c.high, &value);
        EXPECT_EQ(r.fault, c.fault) << "'" << c.text << "'";
        if (c.fault == Fault::None) {
            EXPECT_EQ(value, c.value) << c.text;
        }
        if (c.fault == Fault::None) continue;
        EXPECT_EQ(value, 12345u) << "a refusal leaves the value alone: " << c.text;
        EXPECT_EQ(r.value, c.text);
        EXPECT_FALSE(r.detail.empty()) << c.text;
        // The refusal carries the bounds the caller passed in, not fixed ones, so a message can
        // name the range that applied.
        if (c.fault == Fault::OutOfRange) {
            EXPECT_EQ(std::make_pair(r.low, r.high), std::make_pair(c.low, c.high));
        }
    }
}

TEST(UserValues, GridSizesAreOddAndBounded) {
    // An even size becomes the next odd one, 128 giving 129, since a grid has a centre cell. The
    // bound still holds: with a largest of 8191, "8192" is refused and not brought down to 8191.
    const struct {
        const char* text;
        int32_t largest;
        Fault fault;
        int32_t size;
    } cases[] = {
        {"1", MAX_GRID_SIZE, Fault::None, 1},        {"2", MAX_GRID_SIZE, Fault::None, 3},
        {"127", MAX_GRID_SIZE, Fault::None, 127},    {"128", MAX_GRID_SIZE, Fault::None, 129},
        {"32766", MAX_GRID_SIZE, Fault::None, 32767}, {"32767", MAX_GRID_SIZE, Fault::None, 32767},
        {"32768", MAX_GRID_SIZE, Fault::OutOfRange, 0}, {"0", MAX_GRID_SIZE, Fault::OutOfRange, 0},
        {"-1", MAX_GRID_SIZE, Fault::OutOfRange, 0}, {"abc", MAX_GRID_SIZE, Fault::NotANumber, 0},
        {"8191", 8191, Fault::None, 8191},           {"8192", 8191, Fault::OutOfRange, 0},
    };
    for (const auto& c : cases) {
        int32_t size = 0;
        const Refusal r = read_grid_size(c.text, &size, c.largest);
        EXPECT_EQ(r.fault, c.fault) << c.text;
        if (!r) {
            EXPECT_EQ(size, c.size) << c.text;
        }
        // The bound reported is the one passed in: "8192" under 8191 says the grid is 1 to 8191
        // cells across.
        if (r.fault == Fault::OutOfRange) {
            EXPECT_EQ(r.high, static_cast<uint64_t>(c.largest)) << c.text;
            EXPECT_EQ(r.detail, "the grid is 1 to " + std::to_string(c.largest) + " cells across");
        }
    }
}

// Every spelling of a rule, and how a mirror setting stands beside its m: one rule for all.
TEST(UserValues, RulesInEverySpellingWithTheMirrorSetting) {
    // Bit s of entries stands for block sum s: 12359 sets bits 1, 2, 3, 5 and 9, which is 2 + 4 +
    // 8 + 32 + 512 = 558.
    constexpr uint16_t R12359 = 0b1000101110, R1357 = 0b0010101010;
    // The mirror can come from one m anywhere among the digits or from the setting. On adds it to
    // a rule without m, and Off contradicts an m, which is a Conflict and not a silent override.
    // Empty text is a valid rule here, though read_whole_number refuses it as Empty.
    const struct {
        const char* text;
        MirrorChoice mirror;
        Fault fault;
        uint16_t entries;
        bool mirror_on;
    } cases[] = {
        {"12359", MirrorChoice::Unset, Fault::None, R12359, false},
        {"95321", MirrorChoice::Unset, Fault::None, R12359, false},
        {"1123559", MirrorChoice::Unset, Fault::None, R12359, false},  // only which digits occur counts
        {"1357m", MirrorChoice::Unset, Fault::None, R1357, true},
        {"13M57", MirrorChoice::Unset, Fault::None, R1357, true},
        {"1357", MirrorChoice::On, Fault::None, R1357, true},
        {"1357m", MirrorChoice::On, Fault::None, R1357, true},
        {"1357", MirrorChoice::Off, Fault::None, R1357, false},
        {"1357m", MirrorChoice::Off, Fault::Conflict, 0, false},
        {"", MirrorChoice::Unset, Fault::None, 0, false},  // the rule with no block sums
        {"none", MirrorChoice::Unset, Fault::None, 0, false},  // ... as a word, as the census table writes it
        {"None", MirrorChoice::On, Fault::None, 0, true},
        {"nonem", MirrorChoice::Unset, Fault::BadForm, 0, false},
        {"m", MirrorChoice::Unset, Fault::None, 0, true},
        {"mm", MirrorChoice::Unset, Fault::BadForm, 0, false},
        {"B1235/S01248", MirrorChoice::Unset, Fault::None, R12359, false},
        {"b1357s0246", MirrorChoice::Unset, Fault::None, R1357, false},
        {"S0246/B1357", MirrorChoice::Unset, Fault::None, R1357, false},
        {"0246/1357", MirrorChoice::Unset, Fault::None, R1357, false},
        {"B/S", MirrorChoice::Unset, Fault::None, 0, false},
        {"B1357/S0246", MirrorChoice::On, Fault::None, R1357, true},
        {"B1357/S0246", MirrorChoice::Off, Fault::None, R1357, false},
        {"B3/S23", MirrorChoice::Unset, Fault::Unusable, 0, false},  // Life is no block-sum rule
        {"B3/S23/2", MirrorChoice::Unset, Fault::BadForm, 0, false},
        {"12a", MirrorChoice::Unset, Fault::BadForm, 0, false},
        {"12 3", MirrorChoice::Unset, Fault::BadForm, 0, false},
        {"B3/S23:T40,40", MirrorChoice::Unset, Fault::BadForm, 0, false},
    };
    for (const auto& c : cases) {
        // Preloaded with all ten bits set, a value no case expects, so a refusal that wrote
        // entries would show.
        RuleChoice rule{0x3FF, false};
        const Refusal r = read_rule(c.text, c.mirror, &rule);
        EXPECT_EQ(r.fault, c.fault) << "'" << c.text << "' " << static_cast<int>(c.mirror) << ": " << r.detail;
        if (r) {
            EXPECT_EQ(rule.entries, 0x3FF) << "a refused rule changes nothing: " << c.text;
            EXPECT_EQ(r.value, c.text);
            EXPECT_FALSE(r.detail.empty());
            continue;
        }
        EXPECT_EQ(rule.entries, c.entries) << c.text;
        EXPECT_EQ(rule.mirror, c.mirror_on) << c.text;
        // The text the engine writes for a rule reads back as the same rule.
        RuleChoice back;
        // Read back with Unset, so the mirror has to be in the written text itself. "None" with On
        // is the delicate case: its text cannot be "nonem", which the table above refuses.
        EXPECT_FALSE(read_rule(rule_choice_text(rule), MirrorChoice::Unset, &back));
        EXPECT_EQ(back, rule) << rule_choice_text(rule);
    }
    RuleChoice rule;
    EXPECT_NE(read_rule("B3/S23", MirrorChoice::Unset, &rule).detail.find("no block-sum rule"), std::string::npos);
}

TEST(UserValues, ColoursInTheCommandLinesForms) {
    // After # one digit fills all six places, two are repeated three times, and three are doubled
    // each: #4cf is 44CCFF. Other lengths but six are refused. A negative number has its magnitude
    // read with red in the low byte: 255 is 0x0000FF, so -255 gives 0xFF0000. The decimal limit is
    // 2^24 - 1 = 16777215 either way.
    const struct {
        const char* text;
        Fault fault;
        RgbValue color;
    } cases[] = {
        {"#f00", Fault::None, 0xFF0000},      {"#4cf", Fault::None, 0x44CCFF},    {"#8", Fault::None, 0x888888},
        {"#80", Fault::None, 0x808080},       {"#123456", Fault::None, 0x123456}, {"0x123456", Fault::None, 0x123456},
        {"0XABCDEF", Fault::None, 0xABCDEF},  {"0", Fault::None, 0},              {"16777215", Fault::None, 0xFFFFFF},
        {"-255", Fault::None, 0xFF0000},  // a COLORREF: 0x00BBGGRR
        {"16777216", Fault::OutOfRange, 0}, {"-16777216", Fault::OutOfRange, 0}, {"#12345", Fault::BadForm, 0},
        {"#1234", Fault::BadForm, 0},         {"#1234567", Fault::BadForm, 0},    {"#12g", Fault::BadForm, 0},
        {"#", Fault::BadForm, 0},             {"0x", Fault::BadForm, 0},          {"12ab", Fault::BadForm, 0},
        {"#123 ", Fault::BadForm, 0},         {"", Fault::Empty, 0},
    };
    for (const auto& c : cases) {
        RgbValue color = 0xDEAD;
        const Refusal r = read_color(c.text, &color);
        EXPECT_EQ(r.fault, c.fault) << "'" << c.text << "'";
        // For a refused text the table's colour column is ignored and the marker must still be
        // there.
        EXPECT_EQ(color, r ? RgbValue{0xDEAD} : c.color) << c.text;
        if (r.fault == Fault::BadForm) {
            EXPECT_EQ(r.forms, "#rgb, #rrggbb, 0xrrggbb or a decimal number");
        }
    }
}

TEST(UserValues, SeedsCountsAndLimitsAreSixtyFourBitExact) {
    uint64_t value = 0;
    EXPECT_FALSE(read_seed("18446744073709551615", &value));
    EXPECT_EQ(value, MAX64);
    EXPECT_EQ(read_seed("-1", &value).fault, Fault::OutOfRange);
    EXPECT_EQ(read_seed("1.5", &value).fault, Fault::NotANumber);
    // This is 2^53 + 1, which a double would round to 9007199254740992.
    EXPECT_FALSE(read_generations("9007199254740993", &value));  // past a double's 53 bits, exact
    EXPECT_EQ(value, 9007199254740993u);
    EXPECT_EQ(read_generations("18446744073709551616", &value).fault, Fault::OutOfRange);
    EXPECT_EQ(read_cycle_limit("0", &value).fault, Fault::OutOfRange);
    EXPECT_FALSE(read_cycle_limit("1", &value));
}

TEST(UserValues, ListsOfNumbersSizesAndRules) {
    std::vector<uint64_t> numbers;
    // A range expands where it stands: the list keeps the order typed and is not sorted.
    EXPECT_FALSE(read_number_list("1,5-7,3", 0, 10, &numbers));
    EXPECT_EQ(numbers, (std::vector<uint64_t>{1, 5, 6, 7, 3}));
    // Stricter than a single number: "+1" is accepted by read_whole_number but not as a list item,
    // and empty text is BadForm here, not Empty.
    for (const char* bad : {"", "1,,2", "3-1", "1-", "1-2-3", "a", "1, 2", "+1"})
        EXPECT_EQ(read_number_list(bad, 0, 10, &numbers).fault, Fault::BadForm) << "'" << bad << "'";
    // A leading minus is read as a sign and not as a range lacking its start, so "-1" is out of
    // range while "1-" above is malformed.
    for (const char* far : {"1,11", "-1", "2,-1"})
        EXPECT_EQ(read_number_list(far, 0, 10, &numbers).fault, Fault::OutOfRange) << far;
    // Each number fits the bounds; it is the count that is refused.
    EXPECT_EQ(read_number_list("0-1000000", 0, MAX64, &numbers).fault, Fault::OutOfRange);  // a million and one
    // The range ends at the largest uint64_t, where a loop running while number <= last would wrap
    // to 0 and never stop.
    EXPECT_FALSE(read_number_list("18446744073709551614-18446744073709551615", 0, MAX64, &numbers));
    EXPECT_EQ(numbers.size(), 2u);

    std::vector<int32_t> sizes;
    EXPECT_FALSE(read_size_list("63,128,1", &sizes));
    EXPECT_EQ(sizes, (std::vector<int32_t>{63, 129, 1}));
    EXPECT_EQ(read_size_list("63,0", &sizes).fault, Fault::OutOfRange);

    std::vector<RuleChoice> rules;
    // A range counts rules by their entries value, while a lone item is read as digits. So 0-2
    // gives entries 0, 1 and 2, and 5m gives bit 5 with the mirror. 1023-1023 is the single rule
    // with all ten bits, whereas plain 1023 would mean the sums 0, 1, 2 and 3.
    EXPECT_FALSE(read_rule_list("12359,0-2,5m,1023-1023,B1357/S0246", MirrorChoice::Unset, &rules));
    const std::vector<RuleChoice> expected = {{0b1000101110, false}, {0, false}, {1, false}, {2, false},
                                              {0b100000, true},      {1023, false}, {0b0010101010, false}};
    EXPECT_EQ(rules, expected);
    EXPECT_FALSE(read_rule_list("none,m", MirrorChoice::Unset, &rules));  // an empty item is refused, not these
    EXPECT_EQ(rules, (std::vector<RuleChoice>{{0, false}, {0, true}}));
    // Three rules result, and the setting has to reach those from the range as well as the lone
    // one.
    EXPECT_FALSE(read_rule_list("1,0-1", MirrorChoice::On, &rules));
    EXPECT_TRUE(rules[0].mirror && rules[1].mirror && rules[2].mirror);
    // One bad item refuses the list. An empty item is Empty here, unlike in a number list, and
    // 1024 is one past the last rule, 1023.
    const struct {
        const char* text;
        MirrorChoice mirror;
        Fault fault;
    } refused[] = {
        {"5,,6", MirrorChoice::Unset, Fault::Empty},     {"3-1", MirrorChoice::Unset, Fault::BadForm},
        {"0-1024", MirrorChoice::Unset, Fault::OutOfRange}, {"12a", MirrorChoice::Unset, Fault::BadForm},
        {"B3/S23", MirrorChoice::Unset, Fault::Unusable}, {"1357m", MirrorChoice::Off, Fault::Conflict},
    };
    for (const auto& c : refused) EXPECT_EQ(read_rule_list(c.text, c.mirror, &rules).fault, c.fault) << c.text;
    // Ten block sums make 2^10 = 1024 rules, and a rule's place in the family is its entries
    // value.
    EXPECT_EQ(rule_family(false).size(), 1024u);
    EXPECT_EQ(rule_family(true)[37], (RuleChoice{37, true}));
}

// One default per size, the same for every front end: about 2^30 cell updates, 1000 to 10^6.
TEST(UserValues, TheDefaultCycleLimitBySize) {
    // The limit is 2^30 / (size * size), rounded down and then clamped. For 33 that is 1073741824
    // / 1089 = 985988; for 31 it would be over 1.1 million and is cut to 1000000; for 1037 it
    // would be 998 and is raised to 1000.
    const std::pair<int32_t, uint64_t> cases[] = {{1, 1000000}, {31, 1000000}, {33, 985988}, {63, 270532},
                                                  {127, 66572}, {255, 16512}, {1023, 1026}, {1025, 1022},
                                                  {1037, 1000}, {4095, 1000}, {32767, 1000}};
    for (const auto& [size, limit] : cases) EXPECT_EQ(default_cycle_limit(size), limit) << size;
}

// A census plan's cases come in the table's order, sizes then rules then starts, with one limit
// or each size's default.
TEST(UserValues, CensusCasesInTheTablesOrder) {
    CensusPlan plan;
    // Two sizes, two rules and two starts make 8 cases with the start changing fastest: case 1 has
    // the second start, case 2 the second rule and case 4 the second size. A nullopt start gives
    // an unseeded case.
    plan.sizes = {9, 63};
    plan.rules = {{3, false}, {5, true}};
    plan.starts = {std::nullopt, 7};
    std::vector<CensusCase> cases;
    ASSERT_FALSE(census_cases(plan, &cases));
    ASSERT_EQ(cases.size(), 8u);
    EXPECT_EQ(cases[0].grid_size, 9);
    EXPECT_EQ(cases[0].entries, 3);
    EXPECT_FALSE(cases[0].seeded);
    EXPECT_TRUE(cases[1].seeded && cases[1].seed == 7);
    EXPECT_EQ(cases[2].entries, 5);
    EXPECT_TRUE(cases[2].mirror);
    EXPECT_EQ(cases[4].grid_size, 63);
    EXPECT_EQ(cases[0].limit, default_cycle_limit(9));
    EXPECT_EQ(cases[7].limit, default_cycle_limit(63));
    // A limit set in the plan replaces the default of each size.
    plan.limit = 5000;
    ASSERT_FALSE(census_cases(plan, &cases));
    EXPECT_EQ(cases[7].limit, 5000u);
    plan.rules.clear();
    EXPECT_EQ(census_cases(plan, &cases).fault, Fault::Empty);
    plan.rules = rule_family(false);
    plan.sizes = std::vector<int32_t>(1000, 9);
    EXPECT_EQ(census_cases(plan, &cases).fault, Fault::OutOfRange);  // 1000 x 1024 x 2 cases
    // A seed or limit is an integer of the table: 2^63 - 1 at most, which the refusal names.
    plan.sizes = {9};
    // The plan still holds all 1024 rules, so this is 1 x 1024 x 2 = 2048 cases, and the largest
    // allowed seed, 2^63 - 1, is accepted.
    plan.starts = {std::nullopt, 9223372036854775807u};
    EXPECT_FALSE(census_cases(plan, &cases));
    plan.starts.push_back(9223372036854775808u);
    Refusal r = census_cases(plan, &cases);
    EXPECT_EQ(r.fault, Fault::OutOfRange);
    EXPECT_EQ(r.value, "9223372036854775808");
    EXPECT_EQ(r.high, CENSUS_LARGEST_NUMBER);
    // The starts go back to a valid seed so that only the limit can cause the next refusal.
    plan.starts = {1};
    plan.limit = UINT64_MAX;
    r = census_cases(plan, &cases);
    EXPECT_EQ(r.value, "18446744073709551615");
    EXPECT_NE(r.detail.find("cycle limit"), std::string::npos) << r.detail;
}

}  // namespace
