// The block-sum rule in Golly's B/S notation for outer-totalistic rules, and back.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "api.h"

namespace vexilant {

/// The rule table of a set of block sums (bit b of entries: block sum b gives a live cell), all 16
/// entries written.
VEXILANT_API void rule_table_from_entries(uint16_t entries, uint8_t* table);
/// The set of block sums of a rule table, as rule_table_from_entries takes it.
VEXILANT_API uint16_t rule_entries(const uint8_t* table);

/// "B1235/S01248" for the block sums 1, 2, 3, 5, 9: a dead cell is born with n live neighbours when
/// n is a block sum of the rule, a live cell survives with n when n + 1 is one. table has entries
/// 0 .. 9, each 0 or 1.
VEXILANT_API std::string rule_to_bs(const uint8_t* table);

/// The digits of the block sums the table holds, as the rule is written on the command line
/// ("12359"); "" for the rule with none.
VEXILANT_API std::string rule_digits(const uint8_t* table);

/// Reads a B/S rule in any spelling Golly reads for a two-state rule of the eight neighbours
/// ("B3/S23", "b3s23", "S23/B3", "B3", the old survival/birth "23/3"; a ":..." grid suffix is left
/// to the caller) into the ten entries of table. A B/S rule is a block-sum rule only when birth on n and
/// survival on n - 1 agree for n = 1 .. 8 (both give block sum n). False, with *error a sentence
/// saying why, for anything else.
VEXILANT_API bool rule_from_bs(const std::string& text, uint8_t* table, std::string* error);

/// The same, saying which way a text that is no block-sum rule fails (no B/S rule at all, or a B/S
/// rule whose birth and survival do not pair into block sums) and why, in a clause that does not
/// name the rule: "no block-sum rule: ...".
enum class BsReading : uint8_t { Read, NotBs, NotBlockSum };
/// rule_from_bs, saying which way it failed (Read when it did not).
VEXILANT_API BsReading read_bs_rule(const std::string& text, uint8_t* table, std::string* why);

}  // namespace vexilant
