// Golly's extended RLE of the full symmetric grid, made row by row from the octant and handed on a
// piece at a time.
// SPDX-License-Identifier: MIT
#include "rle_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>

#include "octant_store.h"
#include "packed_rows.h"
#include "rule_notation.h"

namespace vexilant {

namespace {

constexpr size_t MAX_LINE = 70;

// Text handed on in pieces of about this size: large enough that the sink's calls cost nothing,
// small beside the text of any large grid, which is never held whole.
constexpr size_t PIECE_BYTES = size_t{1} << 16;

// Appends runs to lines of at most MAX_LINE characters; a run ("12o") never splits. The text goes
// to the sink a piece at a time; once the sink refuses, nothing more is handed on.
struct RleLines {
    const RleSink& sink;
    std::string text;
    size_t line_length = 0;
    bool refused = false;

    explicit RleLines(const RleSink& to) : sink(to) { text.reserve(PIECE_BYTES + 256); }

    void put(int64_t count, char tag) {
        char run[32];
        const int length = count == 1
                               ? std::snprintf(run, sizeof run, "%c", tag)
                               : std::snprintf(run, sizeof run, "%lld%c", static_cast<long long>(count), tag);
        if (line_length + static_cast<size_t>(length) > MAX_LINE) {
            text += '\n';
            line_length = 0;
        }
        text.append(run, static_cast<size_t>(length));
        line_length += static_cast<size_t>(length);
        if (text.size() >= PIECE_BYTES) flush();
    }

    void flush() {
        if (!refused && !text.empty() && !sink(text.data(), text.size())) refused = true;
        text.clear();
    }
};

// Row `row` of the full grid as bits (PackedRowReader::row_bits's form), from one of the stores.
using RowBits = void (*)(void* source, int32_t row, PackedWord* out);

// The first column from x on, before end, whose cell is not `state`; end when there is none.
int32_t run_end(const PackedWord* bits, int32_t x, int32_t end, bool state) {
    const PackedWord flip = state ? ~PackedWord{0} : 0;
    int32_t word = x / 64;
    PackedWord differing = (bits[word] ^ flip) & (~PackedWord{0} << (x % 64));
    while (differing == 0) {
        if (64 * ++word >= end) return end;
        differing = bits[word] ^ flip;
    }
    const int32_t found = 64 * word + __builtin_ctzll(differing);
    return found < end ? found : end;
}

}  // namespace

int64_t rle_text_bound(int32_t grid_size) {
    const int64_t side = grid_size > 0 ? grid_size : 0;
    // A run of k cells or of k row ends takes at most k characters ("b", "2o", "10b", "3$"), so the
    // runs, the row ends and the final "!" take at most side * side + side + 1. A line is broken
    // only before a run that does not fit, a run takes at most 20 characters (19 digits and its
    // letter), so every line before a break holds more than 50 characters. The comment lines
    // and the header take less than 1024.
    const int64_t runs = side * side + side + 1;
    return runs + runs / 50 + 1 + 1024;
}

bool golly_continues_exactly(const uint8_t* rule) { return rule[0] == 0; }

const char* const b0_pattern_note =
    "the rule has B0 (block sum 0): the pattern written is exact, but Golly runs B0 rules differently "
    "on a bounded grid and will not continue it exactly";

namespace {

// The note as "#C" lines of at most MAX_LINE characters, broken between words.
void put_comment_lines(const std::string& sentence, std::string* text) {
    std::string line = "#C";
    size_t start = 0;
    while (start < sentence.size()) {
        size_t end = sentence.find(' ', start);
        if (end == std::string::npos) end = sentence.size();
        const std::string word = sentence.substr(start, end - start);
        if (line.size() > 2 && line.size() + 1 + word.size() > MAX_LINE) {
            *text += line + "\n";
            line = "#C";
        }
        line += " " + word;
        start = end + 1;
    }
    *text += line + "\n";
}

bool write_rle(RowBits row_bits, void* source, const PatternFacts& facts, const RleSink& sink) {
    const int32_t n = facts.grid_size, h = n / 2;
    // In mirror mode the ring beyond the edge repeats the ring inside it, so with the grid's own
    // symmetry the cells repeat every N - 1 columns and rows: exactly a torus of N - 1. The last
    // column and row are the first ones again and are left out. A grid of one cell has no ring
    // inside its edge, and its surroundings stay dead.
    const bool torus = facts.mirror && n > 1;
    const int32_t side = torus ? n - 1 : n;
    const std::string digits = rule_digits(facts.rule) + (facts.mirror ? "m" : "");
    char line[200];
    RleLines body(sink);
    std::string& text = body.text;
    std::snprintf(line, sizeof line, "#CXRLE Pos=%d,%d Gen=%llu\n", -h, -h,
                  static_cast<unsigned long long>(facts.generation));
    text += line;
    text += "#C Vexilant rule " + (digits.empty() ? std::string("(none)") : digits) + "\n";
    std::snprintf(line, sizeof line, "#C generation %llu\n",
                  static_cast<unsigned long long>(facts.generation));
    text += line;
    std::snprintf(line, sizeof line, "#C mirror mode %s, %d x %d cells\n", facts.mirror ? "on" : "off", n, n);
    text += line;
    if (!golly_continues_exactly(facts.rule))
        put_comment_lines(std::string("Note: ") + b0_pattern_note + ".", &text);
    std::snprintf(line, sizeof line, "x = %d, y = %d, rule = %s:%c%d,%d\n", side, side,
                  rule_to_bs(facts.rule).c_str(), torus ? 'T' : 'P', side, side);
    text += line;

    int64_t pending_rows = 0;  // row ends not yet written: empty rows are merged into one "n$"
    std::unique_ptr<PackedWord[]> bits(new PackedWord[static_cast<size_t>(packed_width_words(n))]);
    for (int32_t y = 0; y < side && !body.refused; ++y) {
        row_bits(source, y, bits.get());
        int32_t x = 0;
        bool row_started = false;
        while (x < side) {
            const bool state = (bits[x / 64] >> (x % 64)) & 1;
            const int32_t end = run_end(bits.get(), x + 1, side, state);
            if (!state && end == side) break;  // dead cells at the end of a row are left out
            if (!row_started) {
                if (pending_rows > 0) body.put(pending_rows, '$');
                pending_rows = 0;
                row_started = true;
            }
            body.put(end - x, state ? 'o' : 'b');
            x = end;
        }
        ++pending_rows;
    }
    body.put(1, '!');
    text += '\n';
    body.flush();
    return !body.refused;
}

// Row bits of a byte octant's full grid.
struct OctantRows {
    const uint8_t* cells;
    int32_t n;

    static void row_bits(void* source, int32_t row, PackedWord* out) {
        const OctantRows& o = *static_cast<const OctantRows*>(source);
        const int32_t h = o.n / 2, dy = std::abs(row - h);
        std::memset(out, 0, sizeof(PackedWord) * static_cast<size_t>(packed_width_words(o.n)));
        for (int32_t x = 0; x < o.n; ++x) {
            const int32_t dx = std::abs(x - h);
            const uint8_t cell = o.cells[dx <= dy ? cell_index(dx, dy) : cell_index(dy, dx)];
            out[x / 64] |= static_cast<PackedWord>(cell & 1) << (x % 64);
        }
    }
};

void packed_row_bits(void* source, int32_t row, PackedWord* out) {
    static_cast<PackedRowReader*>(source)->row_bits(row, out);
}

// The whole text in one string, reserved at its largest: growing it by doubling would need two
// or three times the text's size at once. Where the largest cannot be had (the viewer, late in a
// session), it grows as the text does: most patterns take a small part of it.
std::string whole_text(const std::function<bool(const RleSink&)>& write, int32_t grid_size) {
    std::string text;
    try {
        text.reserve(static_cast<size_t>(rle_text_bound(grid_size)));
    } catch (const std::bad_alloc&) {
    }
    write([&text](const char* data, size_t size) {
        text.append(data, size);
        return true;
    });
    return text;
}

}  // namespace

bool write_rle_pattern(const uint8_t* cells, const PatternFacts& facts, const RleSink& sink) {
    OctantRows octant = {cells, facts.grid_size};
    return write_rle(OctantRows::row_bits, &octant, facts, sink);
}

bool write_rle_pattern(const Grid& grid, uint64_t generation, const RleSink& sink) {
    if (grid.empty()) return true;
    const PatternFacts facts = {grid.size(), grid.rule(), grid.mirror(), generation};
    PackedRowReader reader(grid);
    if (!reader.ok()) throw std::bad_alloc();
    return write_rle(packed_row_bits, &reader, facts, sink);
}

std::string rle_pattern_text(const uint8_t* cells, const PatternFacts& facts) {
    return whole_text([&](const RleSink& sink) { return write_rle_pattern(cells, facts, sink); },
                      facts.grid_size);
}

std::string rle_pattern_text(const Grid& grid, uint64_t generation) {
    return whole_text([&](const RleSink& sink) { return write_rle_pattern(grid, generation, sink); },
                      grid.size());
}

}  // namespace vexilant
