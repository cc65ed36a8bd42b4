// Reading what users type: numbers, sizes, rules, colours, seeds, counts and lists, each once.
// SPDX-License-Identifier: MIT
#include "user_values.h"

#include <cstring>

#include "cell_picture.h"
#include "color_text.h"
#include "octant_store.h"
#include "rule_notation.h"

namespace vexilant {

namespace {

// As an upper bound this makes the test against high in read_whole_number never true, so a long
// number is refused there by its overflow flag alone.
constexpr uint64_t ANY_COUNT = UINT64_MAX;
// A list names at most this many values: more is a typing slip, and a census of them would not end.
constexpr uint64_t LIST_LIMIT = 1000000;

// The wording has to continue "a rule is ", since read_rule builds its detail that way, and also
// stand alone in forms.
const char* const RULE_FORMS =
    "the digits 0 to 9 of the block sums that give a live cell, and m for mirror mode, or Golly's B/S "
    "notation";
const char* const COLOR_FORMS = "#rgb, #rrggbb, 0xrrggbb or a decimal number";

Refusal refusal(Fault fault, const std::string& value, std::string detail) {
    Refusal r;
    r.fault = fault;
    r.value = value;
    r.detail = std::move(detail);
    return r;
}

std::string range_clause(uint64_t low, uint64_t high) {
    return "it goes from " + std::to_string(low) + " to " + std::to_string(high);
}

// The same number check with a detail of the caller's own for every fault.
Refusal read_named_number(const std::string& text, uint64_t low, uint64_t high, const std::string& detail,
                          uint64_t* value) {
    // A Refusal tests true when there is a fault. Only the detail is replaced, so the fault and
    // its bounds stay as the number check set them.
    Refusal r = read_whole_number(text, low, high, value);
    if (r) r.detail = detail;
    return r;
}

// An empty text passes too, which is how "" becomes the rule with no block sums. One other
// character, such as the B of "B3/S23", sends the text on to read_bs_rule.
bool digits_and_mirror(const std::string& text) {
    return text.find_first_not_of("0123456789mM") == std::string::npos;
}

// Setting bit 0x20 lowers an ASCII capital ('N' 0x4E becomes 'n' 0x6E), so NO_RULE_TEXT itself
// must stay in lower case. The length test comes first and keeps the index inside both texts.
bool names_no_rule(const std::string& text) {
    if (text.size() != std::strlen(NO_RULE_TEXT)) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if ((text[i] | 0x20) != NO_RULE_TEXT[i]) return false;
    return true;
}

}  // namespace

const char* fault_name(Fault fault) {
    switch (fault) {
        case Fault::None:
            return "";
        case Fault::Empty:
            return "empty";
        case Fault::NotANumber:
            return "not a number";
        case Fault::OutOfRange:
            return "out of range";
        case Fault::BadForm:
            return "bad form";
        case Fault::Conflict:
            return "conflict";
        // Leaves the switch for the return below it, which also serves a value that is none of the
        // enumerators.
        case Fault::Unusable:
            break;
    }
    return "unusable";
}

// Checks the form first and the range last, and writes *value only on success, so a caller's
// variable keeps its old content after a refusal.
Refusal read_whole_number(const std::string& text, uint64_t low, uint64_t high, uint64_t* value) {
    Refusal r = refusal(Fault::None, text, {});
    if (text.empty()) return refusal(Fault::Empty, text, range_clause(low, high));
    size_t at = 0;
    const bool negative = text[0] == '-';
    if (text[0] == '-' || text[0] == '+') at = 1;
    if (at == text.size()) return refusal(Fault::NotANumber, text, range_clause(low, high));
    uint64_t magnitude = 0;
    bool overflow = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c < '0' || c > '9') return refusal(Fault::NotANumber, text, range_clause(low, high));
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tested before multiplying, as the product would wrap. With magnitude 1844674407370955161
        // the digit 5 still fits, giving 2^64 - 1 exactly, and 6 sets the flag. The loop goes on
        // after an overflow so that a letter further along still makes the text NotANumber.
        if (magnitude > (UINT64_MAX - digit) / 10) overflow = true;
        magnitude = magnitude * 10 + digit;
    }
    // "-0" gets past the sign test because its magnitude is 0, but it is still refused where low
    // is 1.
    if (overflow || (negative && magnitude != 0) || magnitude < low || magnitude > high) {
        r = refusal(Fault::OutOfRange, text, range_clause(low, high));
        r.low = low;
        r.high = high;
        return r;
    }
    *value = magnitude;
    return r;
}

Refusal read_grid_size(const std::string& text, int32_t* size, int32_t largest) {
    // A largest of 0 or less, or above MAX_GRID_SIZE, means MAX_GRID_SIZE.
    const uint64_t high =
        static_cast<uint64_t>(largest > 0 && largest <= MAX_GRID_SIZE ? largest : MAX_GRID_SIZE);
    uint64_t number = 0;
    Refusal r = read_whole_number(text, 1, high, &number);
    if (r) {
        r.detail = "the grid is 1 to " + std::to_string(high) + " cells across";
        return r;
    }
    *size = static_cast<int32_t>(number | 1);
    return r;
}

Refusal read_rule(const std::string& text, MirrorChoice mirror, RuleChoice* rule) {
    // Filled locally and copied to *rule at the end, so a refused text leaves the caller's rule as
    // it was.
    RuleChoice read;
    if (names_no_rule(text)) {
        // The rule with none: entries 0, mirror mode from the setting alone.
    } else if (digits_and_mirror(text)) {
        // Each digit sets its own bit, so order and repeats do not matter: "1357m" gives 2 + 8 +
        // 32 + 128 = 170 with mirror mode on. Only the m is counted, as a second one is refused.
        int marks = 0;
        for (char c : text) {
            if (c == 'm' || c == 'M')
                ++marks;
            else
                read.entries = static_cast<uint16_t>(read.entries | (1u << (c - '0')));
        }
        if (marks > 1) {
            Refusal r = refusal(Fault::BadForm, text, "the m of mirror mode is given more than once");
            r.forms = RULE_FORMS;
            return r;
        }
        if (marks == 1 && mirror == MirrorChoice::Off)
            return refusal(Fault::Conflict, text,
                           "the rule's m turns mirror mode on, and mirror mode is set off");
        read.mirror = marks == 1;
    } else {
        uint8_t table[10];
        std::string reason;
        const BsReading reading = read_bs_rule(text, table, &reason);
        // NotBlockSum means the text was understood but has no counterpart here, so the reader's
        // own reason is passed on. Any other failure gets the general list of spellings.
        if (reading != BsReading::Read) {
            // Text in neither spelling, or a B/S rule the family has no counterpart of.
            const bool block_sums = reading == BsReading::NotBlockSum;
            Refusal r = refusal(block_sums ? Fault::Unusable : Fault::BadForm, text,
                                block_sums ? reason : std::string("a rule is ") + RULE_FORMS);
            r.forms = RULE_FORMS;
            return r;
        }
        read.entries = rule_entries(table);
    }
    // Applies to all three spellings. Off and Unset change nothing here: Off beside an m has
    // already been refused.
    if (mirror == MirrorChoice::On) read.mirror = true;
    *rule = read;
    return {};
}

// Writes the digits in rising order and once each, so "531m" comes back as "135m". The rule with
// none gives "" or "m", not the word.
std::string rule_choice_text(const RuleChoice& rule) {
    std::string text;
    for (int b = 0; b <= 9; ++b)
        if ((rule.entries >> b) & 1) text += static_cast<char>('0' + b);
    return rule.mirror ? text + "m" : text;
}

// Checks the whole text here, then leaves the conversion to parse_color_value. *color is written
// only once every check has passed.
Refusal read_color(const std::string& text, RgbValue* color) {
    auto bad = [&] {
        Refusal r = refusal(Fault::BadForm, text, std::string("write ") + COLOR_FORMS);
        r.forms = COLOR_FORMS;
        return r;
    };
    if (text.empty()) {
        Refusal r = bad();
        r.fault = Fault::Empty;
        return r;
    }
    const char* digits = text.c_str();
    bool hex = false;
    if (*digits == '#') {
        hex = true;
        digits += 1;
    } else if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        hex = true;
        digits += 2;
    } else if (*digits == '-') {
        digits += 1;  // a COLORREF in decimal
    }
    const size_t count = std::strlen(digits);
    // Refuses a bare "#", "0x" or "-". The length comparison catches a zero byte inside the text,
    // where strlen stops early and the rest would go unchecked.
    if (count == 0 || count != text.size() - static_cast<size_t>(digits - text.c_str())) return bad();
    uint64_t value = 0;
    for (const char* p = digits; *p != '\0'; ++p) {
        const bool decimal = *p >= '0' && *p <= '9';
        const bool hex_letter = (*p >= 'a' && *p <= 'f') || (*p >= 'A' && *p <= 'F');
        if (!decimal && !(hex && hex_letter)) return bad();
        // Growth stops once the value is past 0xFFFFFF, so a decimal of any length cannot wrap
        // back into range. Hex forms are limited by their digit count instead.
        if (!hex && value <= 0xFFFFFF) value = value * 10 + static_cast<uint64_t>(*p - '0');
    }
    if (!hex && value > 0xFFFFFF) {
        Refusal r =
            refusal(Fault::OutOfRange, text, "a colour as a number goes from 0 to 16777215 (0xFFFFFF)");
        r.low = 0;
        r.high = 0xFFFFFF;
        return r;
    }
    // The hex forms are the greys d and dd, #rgb and #rrggbb; four or five digits name no colour.
    if (hex && count != 1 && count != 2 && count != 3 && count != 6) return bad();
    // The parser starts at the first character, with the prefix or sign that digits has skipped.
    const char* cursor = text.c_str();
    *color = parse_color_value(&cursor);
    return {};
}

Refusal read_seed(const std::string& text, uint64_t* seed) {
    return read_named_number(text, 0, ANY_COUNT, "a seed is a number from 0 to " + std::to_string(ANY_COUNT),
                             seed);
}

Refusal read_generations(const std::string& text, uint64_t* generations) {
    return read_whole_number(text, 0, ANY_COUNT, generations);
}

Refusal read_cycle_limit(const std::string& text, uint64_t* limit) {
    return read_whole_number(text, 1, ANY_COUNT, limit);
}

Refusal read_number_list(const std::string& text, uint64_t low, uint64_t high,
                         std::vector<uint64_t>* values) {
    // Cleared at once and filled item by item, so after a refusal it may hold the items before the
    // bad one.
    values->clear();
    const std::string each = "each item is a number from " + std::to_string(low) + " to " +
                             std::to_string(high) + " or a range A-B of them, by commas";
    Refusal bad = refusal(Fault::BadForm, text, each);
    bad.forms = "numbers and ranges A-B, by commas";
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string item =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // A leading '-' belongs to no number here: "-1" is no range and no number of the list.
        const size_t dash = item.find('-', 1);
        uint64_t first = 0, last = 0;
        const bool is_range = dash != std::string::npos;
        const std::string first_text = is_range ? item.substr(0, dash) : item;
        // An empty item, as after a trailing comma, or an empty end, as in "5-", is refused here
        // and becomes the bad form below.
        Refusal r = read_whole_number(first_text, low, high, &first);
        if (!r && is_range) r = read_whole_number(item.substr(dash + 1), low, high, &last);
        if (!is_range) last = first;
        if (r.fault == Fault::OutOfRange) {
            r.value = text;
            r.detail = each;
            return r;
        }
        // read_whole_number accepts a sign, so "+3" and "-0" must be turned away here. An empty
        // item already has r set, so item[0] is not looked at.
        if (r || first > last || item[0] == '+' || item[0] == '-') return bad;
        // Uses last - first, one less than the count, because the count of 0 to 2^64 - 1 would
        // wrap to 0. The first test also keeps the sum in the second from overflowing. With 999999
        // values held, one more is taken and a range of two is refused.
        if (last - first >= LIST_LIMIT || values->size() + (last - first) >= LIST_LIMIT) {
            Refusal many = refusal(Fault::OutOfRange, text, "a list takes at most a million of them");
            many.low = 1;
            many.high = LIST_LIMIT;
            return many;
        }
        // Leaves after pushing last, before v moves on: with v <= last as the condition, a last of
        // 2^64 - 1 would never end the loop.
        for (uint64_t v = first;; ++v) {
            values->push_back(v);
            if (v == last) break;
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return {};
}

Refusal read_size_list(const std::string& text, std::vector<int32_t>* sizes) {
    std::vector<uint64_t> values;
    Refusal r = read_number_list(text, 1, MAX_GRID_SIZE, &values);
    if (r) return r;
    // Replaced only after the whole list was read. Rounding can repeat a size, and repeats are
    // kept: "1-4" gives 1, 3, 3, 5.
    sizes->clear();
    for (uint64_t v : values) sizes->push_back(static_cast<int32_t>(v | 1));
    return r;
}

Refusal read_rule_list(const std::string& text, MirrorChoice mirror, std::vector<RuleChoice>* rules) {
    rules->clear();
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string item =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Must come before read_rule, which would take "" as the rule with none; in a list that
        // rule is written "none".
        if (item.empty()) {
            Refusal r = refusal(Fault::Empty, text, "the list has an empty item");
            return r;
        }
        // A dash makes the item a range of indexes, whereas a lone number is read as digits: "5"
        // is block sum 5 (entries 32), but "5-5" is index 5, block sums 0 and 2.
        const size_t dash = item.find('-');
        if (dash != std::string::npos) {
            uint64_t first = 0, last = 0;
            const uint64_t top = RULE_FAMILY_SIZE - 1;
            Refusal r = read_whole_number(item.substr(0, dash), 0, top, &first);
            if (!r) r = read_whole_number(item.substr(dash + 1), 0, top, &last);
            if (r || first > last || item[0] == '+' || item[dash + 1] == '+' || item[dash + 1] == '-') {
                // A reversed range such as "9-3" has no fault from the number reader, so it ends
                // as BadForm. The value is the item alone, not the whole list.
                Refusal bad = refusal(r.fault == Fault::OutOfRange ? Fault::OutOfRange : Fault::BadForm, item,
                                      "a range A-B of atlas indexes 0 to 1023 has A <= B");
                bad.low = 0;
                bad.high = top;
                bad.forms = RULE_FORMS;
                return bad;
            }
            // The index is the entries bit pattern itself, so no table is needed.
            for (uint64_t i = first; i <= last; ++i)
                rules->push_back({static_cast<uint16_t>(i), mirror == MirrorChoice::On});
        } else {
            RuleChoice rule;
            Refusal r = read_rule(item, mirror, &rule);
            if (r) return r;
            rules->push_back(rule);
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return {};
}

// The position in the result equals the rule's entries, from 0 with no block sums to 1023 with all
// ten.
std::vector<RuleChoice> rule_family(bool mirror) {
    std::vector<RuleChoice> rules(RULE_FAMILY_SIZE);
    for (int32_t i = 0; i < RULE_FAMILY_SIZE; ++i)
        rules[static_cast<size_t>(i)] = {static_cast<uint16_t>(i), mirror};
    return rules;
}

}  // namespace vexilant
