// The packed step: the ghosts refreshed by bands of rows, then the sums by bands of rows on the
// widest path (the vector paths live in engine/packed_sums_*.cpp), plain 64-bit words here.
// SPDX-License-Identifier: MIT
#include "packed_step.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <thread>

#include "generation_step.h"
#define PACKED_TARGET
#include "packed_kernel.h"
#include "step_paths.h"
#include "worker_pool.h"

namespace vexilant {

namespace {

// The ghosts of one band are written while a neighbouring band reads cell bits of the same words
// (bits the writer leaves as they are): both go through relaxed atomic accesses.
inline PackedWord load_word(const PackedWord* p) { return __atomic_load_n(p, __ATOMIC_RELAXED); }
inline void store_word(PackedWord* p, PackedWord v) { __atomic_store_n(p, v, __ATOMIC_RELAXED); }

inline PackedWord bit_of(const PackedWord* cells, int32_t x, int32_t y) {
    return (load_word(cells + packed_row_offset(y) + x / 64) >> (x % 64)) & 1;
}

inline void put_bit(PackedWord* cells, int32_t x, int32_t y, PackedWord bit) {
    PackedWord* word = cells + packed_row_offset(y) + x / 64;
    const int32_t shift = x % 64;
    store_word(word, (load_word(word) & ~(PackedWord{1} << shift)) | (bit << shift));
}

// Plain 64-bit words, one word a vector.
struct WordOps {
    using V = PackedWord;
    static constexpr bool FEW_REGISTERS = false;
    static constexpr int64_t W = 1;
    static V load(const PackedWord* p) { return *p; }
    static void store(PackedWord* p, V v) { *p = v; }
    static void store_first(PackedWord*, V, int32_t) {}  // a word is never split
    static V splat(PackedWord v) { return v; }
    // [before's last word, here's words but its last] and [here's words but its first, after's first].
    static V lanes_left(V before, V) { return before; }
    static V lanes_right(V, V after) { return after; }
    // Bit 0 of left from bit 0 of down when the word is a row's first.
    static V first_bit_from(V left, V down, uint32_t lanes) {
        return lanes != 0 ? (left & ~V{1}) | (down & 1) : left;
    }
    static V bit_xor(V a, V b) { return a ^ b; }
    static V bit_and(V a, V b) { return a & b; }
    static V bit_or(V a, V b) { return a | b; }
    static V xor3(V a, V b, V c) { return a ^ b ^ c; }
    static V majority(V a, V b, V c) { return (a & b) | (c & (a ^ b)); }
    static V select(V s, V a, V b) { return b ^ (s & (a ^ b)); }
    static V select_known(V s, V, V b, V a_xor_b) { return b ^ (s & a_xor_b); }
    static V shift_up1(V v) { return v << 1; }
    static V shift_down1(V v) { return v >> 1; }
    static V shift_up63(V v) { return v << 63; }
    static V shift_down63(V v) { return v >> 63; }
};

using RowsFunction = void (*)(PackedBuffer, const PackedWord*, const uint8_t*, int32_t, int32_t);

RowsFunction rows_function(PackedPath path) {
    switch (path) {
        case PackedPath::Sse2:
            return packed_rows_sse2;
        case PackedPath::Avx2:
            return packed_rows_avx2;
        case PackedPath::Avx512:
            return packed_rows_avx512;
        case PackedPath::Simd128:
            return packed_rows_simd128;
        case PackedPath::Scalar:
            break;
    }
    return packed_rows_scalar;
}

// A band's ghosts are refreshed once, by the band itself or by a neighbour that needs them first
// (a band handed out late, to a thread still busy with another, holds up nobody); the others
// wait the little while that takes.
enum GhostState : uint8_t { GHOSTS_STALE = 0, GHOSTS_BEING_REFRESHED = 1, GHOSTS_FRESH = 2 };

// One band's state, in a cache line of its own: neighbouring bands change theirs at about the
// same time.
struct alignas(64) BandGhosts {
    std::atomic<uint8_t> state;
};

// Rows at either end of a band whose sums may read words of the neighbouring band's rows: a run's
// loads reach a vector (up to 8 words) before its first word and two vectors past its last, and a
// row has a word at least. The rows between read the band's own words alone.
constexpr int32_t PACKED_EDGE_ROWS = 2 * 8 + 2;

struct PackedJob {
    RowsFunction rows;
    PackedBuffer next;
    PackedBuffer cur;
    const uint8_t* table;
    int32_t grid_size;
    bool mirror;
    int32_t band_count;
    int32_t first_row[MAX_STEP_BANDS + 1];
    BandGhosts ghosts[MAX_STEP_BANDS];
};

void refresh_band_ghosts_once(PackedJob& job, int32_t band) {
    std::atomic<uint8_t>& state = job.ghosts[band].state;
    uint8_t seen = state.load(std::memory_order_acquire);
    if (seen == GHOSTS_STALE &&
        state.compare_exchange_strong(seen, GHOSTS_BEING_REFRESHED, std::memory_order_acquire)) {
        refresh_packed_ghosts(job.cur, job.grid_size, job.mirror, job.first_row[band],
                              job.first_row[band + 1] - 1);
        state.store(GHOSTS_FRESH, std::memory_order_release);
        return;
    }
    // A yield now and then in case the thread refreshing them was descheduled.
    for (int spins = 0; state.load(std::memory_order_acquire) != GHOSTS_FRESH; ++spins) {
        cpu_relax();
        if ((spins & 1023) == 1023) std::this_thread::yield();
    }
}

// A band's own ghosts, the sums of its inner rows, and those of its edge rows once the
// neighbours' ghosts are fresh too: the step takes one pass of the pool. Row y's sums read the
// ghosts of rows y - 1 and y only.
void band_step(void* context, int32_t band, int32_t, int32_t) {
    PackedJob& job = *static_cast<PackedJob*>(context);
    const int32_t y_first = job.first_row[band], y_end = job.first_row[band + 1];
    refresh_band_ghosts_once(job, band);
    const int32_t inner_first = band > 0 ? y_first + PACKED_EDGE_ROWS : y_first;
    const int32_t inner_end = band + 1 < job.band_count ? y_end - PACKED_EDGE_ROWS : y_end;
    // The caller makes only bands of 2 PACKED_EDGE_ROWS rows or more this way.
    job.rows(job.next, job.cur, job.table, inner_first, inner_end - 1);
    if (band > 0) {
        refresh_band_ghosts_once(job, band - 1);
        job.rows(job.next, job.cur, job.table, y_first, inner_first - 1);
    }
    if (band + 1 < job.band_count) {
        refresh_band_ghosts_once(job, band + 1);
        job.rows(job.next, job.cur, job.table, inner_end, y_end - 1);
    }
}

// Bands too short for edge rows on both sides: every ghost first, then the sums.
void ghosts_band(void* context, int32_t band, int32_t, int32_t) {
    const PackedJob& job = *static_cast<const PackedJob*>(context);
    const int32_t y_first = job.first_row[band], y_end = job.first_row[band + 1];
    if (y_first < y_end) refresh_packed_ghosts(job.cur, job.grid_size, job.mirror, y_first, y_end - 1);
}

void sums_band(void* context, int32_t band, int32_t, int32_t) {
    const PackedJob& job = *static_cast<const PackedJob*>(context);
    const int32_t y_first = job.first_row[band], y_end = job.first_row[band + 1];
    if (y_first < y_end) job.rows(job.next, job.cur, job.table, y_first, y_end - 1);
}

// The right ghosts of row y <= h - 2, bit by bit.
void refresh_ghosts_of_row(PackedBuffer cur, int32_t y) {
    put_bit(cur, y + 1, y, bit_of(cur, y, y + 1));
    put_bit(cur, y + 2, y, bit_of(cur, y, y + 2));
}

// Grids whose rows, the trailing one too, are a word each (row y at word y): the same ghosts as
// refresh_packed_ghosts writes, with the whole word of a row at hand.
void refresh_one_word_rows(PackedBuffer cur, int32_t h, bool ring, int32_t y_first, int32_t y_last) {
    for (int32_t y = y_first; y <= y_last; ++y) {
        const PackedWord first = y < h  ? load_word(cur + y + 1) >> y
                                 : ring ? load_word(cur + h) >> (h - 1)
                                        : 0;
        const PackedWord second = y + 2 <= h           ? load_word(cur + y + 2) >> y
                                  : y + 1 == h && ring ? load_word(cur + h - 1) >> (h - 1)
                                                       : 0;
        const PackedWord ghosts = ((first & 1) << (y + 1)) | ((second & 1) << (y + 2));
        store_word(cur + y, (load_word(cur + y) & ~(PackedWord{6} << y)) | ghosts);
    }
    if (y_first == 0) store_word(cur - 1, load_word(cur + 1));
    if (y_last != h) return;
    const PackedWord inner = load_word(cur + h - 1);
    const PackedWord corner = ((load_word(cur + h) >> (h - 1)) & 1) << h | ((inner >> (h - 1)) & 1)
                                                                               << (h + 1);
    store_word(cur + h + 1, ring ? (inner & ((PackedWord{1} << h) - 1)) | corner : 0);
}

// Grids of 3, 5 and 7 cells across hold 3, 6 or 10 stored cells: few enough that the block sum of
// each, for every combination of them and either boundary, comes from a table (some 16 KiB).
// Their step is then a handful of instructions, where the general one costs the setting up of its
// vectors and ghosts, more than such a grid's sums.
constexpr int32_t TINY_MAX_HALF = 3;

// The cell (x, y) of a tiny grid as a bit of its state: the cells in storage order.
constexpr int32_t tiny_bit(int32_t x, int32_t y) { return y * (y + 1) / 2 + x; }

// States of a tiny grid of half size h, and where its table starts (after those of smaller h,
// each for both boundaries).
constexpr int32_t tiny_states(int32_t h) { return 1 << tiny_bit(0, h + 1); }
constexpr int32_t tiny_first(int32_t h) { return h <= 1 ? 0 : tiny_first(h - 1) + 2 * tiny_states(h - 1); }

// The stored cell showing at row r, column c counted from the centre of a tiny grid of half size
// h, as its bit of the state; -1 beyond the edge without mirror mode (dead), and with it the
// mirrored inner ring (h + 1 is h - 1).
constexpr int32_t tiny_source(int32_t h, bool mirror, int32_t r, int32_t c) {
    int32_t a = r < 0 ? -r : r, b = c < 0 ? -c : c;
    if (a > h || b > h) {
        if (!mirror) return -1;
        if (a > h) a = 2 * h - a;
        if (b > h) b = 2 * h - b;
    }
    return a <= b ? tiny_bit(a, b) : tiny_bit(b, a);
}

// For each h, boundary and state (at tiny_first(h) + tiny_states(h) * mirror + state): the block
// sums of the stored cells, 4 bits each, that of bit k of the state at bits 4 k .. 4 k + 3.
struct TinySums {
    uint64_t sums[tiny_first(TINY_MAX_HALF + 1)];
};

constexpr TinySums make_tiny_sums() {
    TinySums t{};
    for (int32_t h = 1; h <= TINY_MAX_HALF; ++h)
        for (int32_t mirror = 0; mirror < 2; ++mirror) {
            // Each cell's block as how often each stored cell shows in it (at most 9 times), in
            // binary: the cells counted once, twice, four and eight times, so that a state's sums
            // are a few popcounts.
            uint32_t times[tiny_bit(0, TINY_MAX_HALF + 1)][4] = {};
            for (int32_t y = 0; y <= h; ++y)
                for (int32_t x = 0; x <= y; ++x) {
                    int32_t count[tiny_bit(0, TINY_MAX_HALF + 1)] = {};
                    for (int32_t dr = -1; dr <= 1; ++dr)
                        for (int32_t dc = -1; dc <= 1; ++dc) {
                            const int32_t source = tiny_source(h, mirror != 0, y + dr, x + dc);
                            if (source >= 0) ++count[source];
                        }
                    for (int32_t j = 0; j < tiny_bit(0, h + 1); ++j)
                        for (int32_t bit = 0; bit < 4; ++bit)
                            if ((count[j] >> bit) & 1) times[tiny_bit(x, y)][bit] |= 1u << j;
                }
            for (int32_t state = 0; state < tiny_states(h); ++state) {
                uint64_t sums = 0;
                for (int32_t k = 0; k < tiny_bit(0, h + 1); ++k) {
                    const uint32_t s = static_cast<uint32_t>(state);
                    const uint64_t sum = std::popcount(s & times[k][0]) + 2 * std::popcount(s & times[k][1]) +
                                         4 * std::popcount(s & times[k][2]) +
                                         8 * std::popcount(s & times[k][3]);
                    sums |= sum << (4 * k);
                }
                t.sums[tiny_first(h) + tiny_states(h) * mirror + state] = sums;
            }
        }
    return t;
}

// Made on first use: a compiler evaluates only so many steps of a constant expression, too few
// for this table in some.
const TinySums& tiny_sums() {
    static const TinySums sums = make_tiny_sums();
    return sums;
}

// Rows 0 .. h of a tiny grid are its words 0 .. h (one word a row).
void step_tiny(PackedBuffer next, const PackedWord* cur, int32_t h, const uint8_t* table, bool mirror) {
    uint32_t state = 0;
    for (int32_t y = 0; y <= h; ++y)
        state |= static_cast<uint32_t>(cur[y] & ((PackedWord{2} << y) - 1)) << tiny_bit(0, y);
    const uint64_t sums =
        tiny_sums().sums[tiny_first(h) + tiny_states(h) * (mirror ? 1 : 0) + static_cast<int32_t>(state)];
    for (int32_t y = 0; y <= h; ++y) {
        PackedWord row = 0;
        for (int32_t x = 0; x <= y; ++x)
            row |= static_cast<PackedWord>(table[(sums >> (4 * tiny_bit(x, y))) & 15]) << x;
        next[y] = row;
    }
}

}  // namespace

void refresh_packed_ghosts(PackedBuffer cur, int32_t grid_size, bool mirror, int32_t y_first,
                           int32_t y_last) {
    const int32_t h = grid_size / 2;
    // A grid of one cell has no inner ring to mirror; its surroundings stay dead.
    const bool ring = mirror && h > 0;
    if (h >= 1 && h <= 59) {
        refresh_one_word_rows(cur, h, ring, y_first, y_last);
        return;
    }
    // Rows below h - 1: (y + 1, y) is the diagonal's image (y, y + 1), (y + 2, y) is (y, y + 2), bit
    // y of the two rows below. While rows y, y + 1, y + 2 share a length and bits y + 1, y + 2 lie
    // in the word of bit y, row y's word of them is a source for rows y - 2 and y - 1 as well: the
    // three rows' words are loaded once each and handed on.
    int32_t y = y_first;
    const int32_t plain_last = y_last < h - 2 ? y_last : h - 2;
    while (y <= plain_last) {
        const uint32_t word = static_cast<uint32_t>(y) >> 6, bit = static_cast<uint32_t>(y) & 63;
        const int32_t length = packed_row_words(y);
        // Rows y .. run_last have bits below 62 and, with the two rows below each, `length` words.
        int32_t run_last = static_cast<int32_t>(word * 64 + 61);
        const int32_t same_length_last = 64 * length - 5;  // the last row whose row + 2 has `length` words
        if (run_last > same_length_last) run_last = same_length_last;
        if (run_last > plain_last) run_last = plain_last;
        if (bit >= 62 || run_last < y) {
            refresh_ghosts_of_row(cur, y);
            ++y;
            continue;
        }
        PackedWord* at = cur + packed_row_offset(y) + word;
        PackedWord here = load_word(at), below = load_word(at + length);
        PackedWord first_bit = PackedWord{2} << bit;
        for (; y <= run_last; ++y) {
            const PackedWord below2 = load_word(at + 2 * length);
            const PackedWord second_bit = first_bit << 1;
            const PackedWord ghosts = ((below << 1) & first_bit) | ((below2 << 2) & second_bit);
            store_word(at, (here & ~(first_bit | second_bit)) | ghosts);
            here = below;
            below = below2;
            first_bit = second_bit;
            at += length;
        }
    }
    for (; y <= y_last; ++y) {
        // Beyond the edge: (h + 1, h - 1) is the ring's (h - 1, h - 1), (h + 1, h) its (h - 1, h).
        const PackedWord first = y < h ? bit_of(cur, y, y + 1) : ring ? bit_of(cur, h - 1, h) : 0;
        const PackedWord second = y + 1 == h && ring ? bit_of(cur, h - 1, h - 1) : 0;
        put_bit(cur, y + 1, y, first);
        put_bit(cur, y + 2, y, second);
    }
    // Row -1: (x, -1) is the axis's image (x, 1); bits past 1 are not read.
    if (y_first == 0) store_word(cur - 1, load_word(cur + packed_row_offset(1)));
    if (y_last != h) return;
    // The trailing row: (x, h + 1) is the ring's (x, h - 1), x = h the image (h - 1, h), x = h + 1
    // the corner's (h - 1, h - 1); all dead without mirror mode.
    PackedWord* trailing = cur + packed_row_offset(h + 1);
    const int32_t words = packed_row_words(h + 1);
    if (!ring) {
        for (int32_t i = 0; i < words; ++i) store_word(trailing + i, 0);
        return;
    }
    const PackedWord* inner = cur + packed_row_offset(h - 1);
    const int32_t inner_words = packed_row_words(h - 1);
    for (int32_t i = 0; i < words; ++i) store_word(trailing + i, i < inner_words ? load_word(inner + i) : 0);
    put_bit(cur, h, h + 1, bit_of(cur, h - 1, h));
    put_bit(cur, h + 1, h + 1, bit_of(cur, h - 1, h - 1));
}

void packed_rows_scalar(PackedBuffer next, const PackedWord* cur, const uint8_t* table, int32_t y_first,
                        int32_t y_last) {
    PackedSums<WordOps> sums(table);
    sums.rows(next, cur, y_first, y_last);
}

const char* packed_path_name(PackedPath path) {
    switch (path) {
        case PackedPath::Sse2:
            return "sse2";
        case PackedPath::Avx2:
            return "avx2";
        case PackedPath::Avx512:
            return "avx512";
        case PackedPath::Simd128:
            return "simd128";
        case PackedPath::Scalar:
            break;
    }
    return "scalar";
}

bool packed_path_available(PackedPath path) {
    switch (path) {
        case PackedPath::Sse2:
            return cpu_runs_sse2();
        case PackedPath::Avx2:
            return cpu_runs_avx2();
        case PackedPath::Avx512:
            return cpu_runs_avx512();
        case PackedPath::Simd128:
            return cpu_runs_simd128();
        case PackedPath::Scalar:
            break;
    }
    return true;
}

int32_t available_packed_paths(PackedPath* paths) {
    int32_t count = 0;
    for (PackedPath path :
         {PackedPath::Scalar, PackedPath::Simd128, PackedPath::Sse2, PackedPath::Avx2, PackedPath::Avx512})
        if (packed_path_available(path)) paths[count++] = path;
    return count;
}

PackedPath chosen_packed_path() {
    static const PackedPath chosen = packed_path_available(PackedPath::Avx512)    ? PackedPath::Avx512
                                     : packed_path_available(PackedPath::Avx2)    ? PackedPath::Avx2
                                     : packed_path_available(PackedPath::Sse2)    ? PackedPath::Sse2
                                     : packed_path_available(PackedPath::Simd128) ? PackedPath::Simd128
                                                                                  : PackedPath::Scalar;
    return chosen;
}

int32_t packed_band_count(int32_t grid_size, const WorkerPool* pool) {
    const int32_t h = grid_size / 2;
    const int64_t cells = static_cast<int64_t>(h + 1) * (h + 2) / 2;
    if (cells < 2 * PACKED_MIN_BAND_CELLS) return 1;  // without asking the pool
    const int32_t bands = bands_worth(pool, cells, PACKED_MIN_BAND_CELLS, h + 1);
    return bands < MAX_STEP_BANDS ? bands : MAX_STEP_BANDS;
}

void step_packed_in_bands(PackedPath path, PackedBuffer next, PackedBuffer cur, int32_t grid_size,
                          const uint8_t* rule_table, bool mirror, int32_t band_count, WorkerPool* pool) {
    const int32_t h = grid_size / 2;
    if (path != chosen_packed_path() && !packed_path_available(path)) path = PackedPath::Scalar;
    if (h == 0) {
        // One cell, with dead surroundings whatever the boundary: its block holds itself alone.
        next[0] = rule_table[cur[0] & 1];
        return;
    }
    if (h <= TINY_MAX_HALF) {
        step_tiny(next, cur, h, rule_table, mirror);
        return;
    }
    const RowsFunction rows = rows_function(path);
    if (band_count <= 1 || pool == nullptr) {
        refresh_packed_ghosts(cur, grid_size, mirror, 0, h);
        rows(next, cur, rule_table, 0, h);
        return;
    }
    if (band_count > MAX_STEP_BANDS) band_count = MAX_STEP_BANDS;
    PackedJob job;
    job.rows = rows;
    job.next = next;
    job.cur = cur;
    job.table = rule_table;
    job.grid_size = grid_size;
    job.mirror = mirror;
    job.band_count = band_count;
    bool long_bands = true;
    for (int32_t band = 0; band <= band_count; ++band) {
        job.first_row[band] = step_band_first_row(h, band, band_count);
        if (band > 0 && job.first_row[band] - job.first_row[band - 1] < 2 * PACKED_EDGE_ROWS)
            long_bands = false;
        if (band < band_count) job.ghosts[band].state.store(GHOSTS_STALE, std::memory_order_relaxed);
    }
    if (long_bands) {
        run_bands(pool, band_count, band_step, &job);
        return;
    }
    // Every ghost before any sum: a band's first and last rows read the ghosts of its neighbours'.
    run_bands(pool, band_count, ghosts_band, &job);
    run_bands(pool, band_count, sums_band, &job);
}

void step_packed(PackedBuffer next, PackedBuffer cur, int32_t grid_size, const uint8_t* rule_table,
                 bool mirror, WorkerPool* pool) {
    step_packed_in_bands(chosen_packed_path(), next, cur, grid_size, rule_table, mirror,
                         packed_band_count(grid_size, pool), pool);
}

}  // namespace vexilant
