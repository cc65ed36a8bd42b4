// The values a user gives any front end, read once for all of them: whole numbers, grid sizes,
// rules and mirror mode, colours, seeds, generation counts, cycle limits, and lists of sizes,
// seeds and rules. Each reader returns the value, or a Refusal saying what is wrong with it.
//
// Texts are read whole and exactly: no blanks around, no other base, no fraction. A front end
// that holds numbers (Python's ints) passes their decimal text, which is exact for any size.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "api.h"
#include "cell_types.h"
#include "refusal.h"

namespace vexilant {

/// A whole decimal number within low .. high: digits after an optional + or - ("-0" is 0). A
/// negative number and one above high are OutOfRange (also past 2^64 - 1), anything else that is no
/// such number NotANumber, "" Empty. detail is "it goes from LOW to HIGH".
VEXILANT_API Refusal read_whole_number(const std::string& text, uint64_t low, uint64_t high, uint64_t* value);

/// Cells across, 1 to largest (at most MAX_GRID_SIZE); an even size is the next odd one, as a grid
/// has a centre cell: "2" is 3, "32766" is 32767.
VEXILANT_API Refusal read_grid_size(const std::string& text, int32_t* size, int32_t largest);

/// How a front end's own mirror setting stands beside the rule text's "m".
enum class MirrorChoice : uint8_t { Unset, Off, On };

/// A rule of the family: bit b of entries set when block sum b gives a live cell, and mirror mode.
struct RuleChoice {
    uint16_t entries = 0;                                ///< bit b: block sum b gives a live cell
    bool mirror = false;                                 ///< mirror mode
    bool operator==(const RuleChoice&) const = default;  ///< the same rule and mode
};

/// A rule in either spelling:
/// - the digits 0 to 9 of the block sums that give a live cell, in any order, with at most one "m"
///   (or "M") anywhere for mirror mode: "12359", "1357m"; "" is the rule with none;
/// - NO_RULE_TEXT, "none" in any case, the rule with none as a word: the census table's rule
///   column and the page's link spell it so, as an empty item is no rule in a list or a table;
/// - Golly's B/S notation of a block-sum rule, in any spelling Golly reads ("B1357/S02468",
///   "b1357s02468"); a B/S rule that is no block-sum rule ("B3/S23") is Unusable, saying why.
/// Mirror mode is on when the text has an "m" or mirror is On; Off beside an "m" is a Conflict
/// rather than a silent choice of one of them; Unset without an "m" is off.
VEXILANT_API Refusal read_rule(const std::string& text, MirrorChoice mirror, RuleChoice* rule);

/// The rule with no block sums, written as a word where an empty text would read as no value.
constexpr const char* NO_RULE_TEXT = "none";

/// The rule's digits with an "m" when mirror mode is on: "1357m". read_rule reads it back.
VEXILANT_API std::string rule_choice_text(const RuleChoice& rule);

/// A colour, the whole text one of: "#rgb", "#rrggbb", the greys "#d" and "#dd", "0xrrggbb", a
/// decimal 0 to 16777215 (0xFFFFFF), or "-" and a decimal COLORREF (0x00BBGGRR). The result is an
/// RgbValue (0x00RRGGBB).
VEXILANT_API Refusal read_color(const std::string& text, RgbValue* color);

/// A seed of the random fill, 0 to 2^64 - 1.
VEXILANT_API Refusal read_seed(const std::string& text, uint64_t* seed);

/// A count of generations, 0 to 2^64 - 1, exact.
VEXILANT_API Refusal read_generations(const std::string& text, uint64_t* generations);

/// A cycle search's limit, 1 to 2^64 - 1 generations.
VEXILANT_API Refusal read_cycle_limit(const std::string& text, uint64_t* limit);

/// Items "A" and ranges "A-B" (A <= B) of whole numbers within low .. high, separated by commas, in
/// the order given; at most a million values in all.
VEXILANT_API Refusal read_number_list(const std::string& text, uint64_t low, uint64_t high,
                                      std::vector<uint64_t>* values);

/// Grid sizes for a census: a number list of sizes 1 to MAX_GRID_SIZE, each made odd.
VEXILANT_API Refusal read_size_list(const std::string& text, std::vector<int32_t>* sizes);

/// The atlas index of a rule's entries (0 to 1023) and the family's size.
constexpr int32_t RULE_FAMILY_SIZE = 1024;

/// A comma-separated list of rules: rule texts (read_rule, with mirror as given) and ranges "A-B"
/// of atlas indexes 0 to 1023 (one index as "A-A"), in the order given. An index range takes mirror
/// mode from mirror (On or not).
VEXILANT_API Refusal read_rule_list(const std::string& text, MirrorChoice mirror,
                                    std::vector<RuleChoice>* rules);

/// Every rule of the family in index order, each with mirror mode as given.
VEXILANT_API std::vector<RuleChoice> rule_family(bool mirror);

}  // namespace vexilant
