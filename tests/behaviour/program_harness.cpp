// Drives the real program (vexilant_main and its loop) on the headless backend, stage by stage.
// SPDX-License-Identifier: MIT
#include "behaviour/program_harness.h"

#include <algorithm>
#include <memory>

#include "control/entry.h"
#include "engine/cell_picture.h"
#include "engine/generation_step.h"
#include "engine/image_expansion.h"
#include "engine/octant_store.h"

using namespace vexilant;

namespace {

// Looks beyond which a busy program is taken as running away from its script.
constexpr long MAX_LOOKS = 5000000;

// Lets unique_ptr release octants through free_octant, the partner of alloc_octant, so a grown
// buffer can be swapped and returned without manual cleanup.
struct OctantDeleter {
    void operator()(uint8_t* buffer) const { free_octant(buffer); }
};
using Octant = std::unique_ptr<uint8_t, OctantDeleter>;

// Grows the expected result with the engine's step, outside the program under test. Only digits in
// rule count: "12359" sets entries 1, 2, 3, 5 and 9, and other characters are skipped. With 0
// generations the single centre cell comes back.
Octant grown_octant(int32_t n, const char* rule, int generations) {
    uint8_t table[16] = {};
    for (const char* c = rule; *c != '\0'; ++c)
        if (*c >= '0' && *c <= '9') table[*c - '0'] = 1;
    Octant cur(alloc_octant(n));
    Octant next(alloc_octant(n));
    cur.get()[cell_index(0, 0)] = 1;
    for (int g = 0; g < generations; ++g) {
        step_octant(next.get(), cur.get(), n, table, false);
        std::swap(cur, next);
    }
    return cur;
}

}  // namespace

// A stage returns true once it has acted, which moves the script on; false keeps it in place for
// the next look. This one lets every look pass until the program waits idle.
Stage at_idle(std::function<void()> action) {
    return [action](HeadlessLook look) {
        if (look != HEADLESS_IDLE_WAIT) return false;
        action();
        return true;
    };
}

// Acts on whatever look comes first, busy or idle, so the stage takes exactly one look.
Stage at_next_look(std::function<void()> action) {
    return [action](HeadlessLook) {
        action();
        return true;
    };
}

// The condition is evaluated afresh at each look of either kind, so it should be cheap and free of
// side effects.
Stage when(std::function<bool()> condition, std::function<void()> action) {
    return [condition, action](HeadlessLook) {
        if (!condition()) return false;
        action();
        return true;
    };
}

// Acts at a busy peek when the presentation count has changed since the look before and the
// condition holds. The first look only records the count: with counts 7, 7, 8 the third look is
// the earliest that can act. Looks that do not act move the headless clock on by one present
// interval.
Stage presented_when(std::function<bool()> condition, std::function<void()> action) {
    // Held by shared_ptr so that the count survives from look to look and copies of the stage
    // share it; -1 means no look yet.
    auto seen = std::make_shared<int32_t>(-1);
    return [condition, action, seen](HeadlessLook look) {
        // Compared before the count is updated. A change seen at a look that does not act is used
        // up and does not count for the next one.
        const bool presented = *seen >= 0 && headless_presentations() != *seen;
        *seen = headless_presentations();
        if (look == HEADLESS_BUSY_PEEK && presented && condition()) {
            action();
            return true;
        }
        headless_advance_clock(HEADLESS_PRESENT_INTERVAL_MS);
        return false;
    };
}

void end_program() { platform_post_quit(0); }

// Runs the program once with the given arguments while the hook plays the stages in order, and
// returns its exit code. The stages must bring the program to its end, usually with end_program,
// or the look limit stops it.
int run_vexilant(const std::vector<std::string>& args, std::vector<Stage> stages) {
    // Script and counters are shared with the hook, which is a copyable function; next is still
    // read here after the program has returned.
    auto script = std::make_shared<std::vector<Stage>>(std::move(stages));
    auto next = std::make_shared<size_t>(0);
    auto looks = std::make_shared<long>(0);
    headless_set_empty_queue_hook([script, next, looks](HeadlessLook look) {
        // Counts looks over the whole run, including those after the last stage. Past the limit
        // the test fails and the program is asked to quit with HARNESS_RUNAWAY.
        if (++*looks > MAX_LOOKS) {
            ADD_FAILURE() << "the program kept running after its script";
            platform_post_quit(HARNESS_RUNAWAY);
            return;
        }
        // At most one stage finishes per look, so the next stage sees a fresh look.
        if (*next < script->size() && (*script)[*next](look)) ++*next;
    });

    std::vector<std::string> words = {"vexilant"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of words, so words must not change from here until the program
    // returns. The closing null is not part of the argument count.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    int code = vexilant_main(static_cast<int>(words.size()), argv.data());
    headless_set_empty_queue_hook({});
    // Catches a program that quit early, whose remaining stages and their checks would otherwise
    // be skipped unnoticed.
    EXPECT_EQ(*next, script->size()) << "the program ended before its script was done";
    return code;
}

void ProgramTest::SetUp() {
    headless_reset();
    reset_app_state();
}

// Clears the hook first, so no stage of this test can run during the resets or in the next test.
void ProgramTest::TearDown() {
    headless_set_empty_queue_hook({});
    reset_app_state();
    headless_reset();
}

// Lists the stored triangle 0 <= x <= y <= n / 2 row by row, leaving out any other bytes of the
// buffer so that they cannot upset a comparison. For n = 31 that is 16 * 17 / 2 = 136 cells.
std::vector<uint8_t> cells_of(const uint8_t* buffer, int32_t n) {
    std::vector<uint8_t> cells;
    int32_t h = n / 2;
    for (int32_t y = 0; y <= h; ++y)
        for (int32_t x = 0; x <= y; ++x) cells.push_back(buffer[cell_index(x, y)]);
    return cells;
}

// Gives n * n cells from the top row down, without the image's row padding, in the form
// canvas_shows expects.
std::vector<uint8_t> picture_of(const uint8_t* buffer, int32_t n) {
    std::vector<uint8_t> bits(static_cast<size_t>(image_bytes(n, n)));
    expand_octant(bits.data(), buffer, n);
    std::vector<uint8_t> picture(static_cast<size_t>(n) * n);
    int32_t stride = image_stride(n);
    for (int32_t y = 0; y < n; ++y)  // bottom-up rows: row n - 1 - y is picture row y
        for (int32_t x = 0; x < n; ++x)
            picture[static_cast<size_t>(y) * n + x] = bits[static_cast<size_t>(n - 1 - y) * stride + x];
    return picture;
}

std::vector<uint8_t> grown_picture(int32_t n, const char* rule, int generations) {
    // The temporary octant lives until the end of this statement, so the raw pointer stays valid
    // during the call.
    return picture_of(grown_octant(n, rule, generations).get(), n);
}

std::vector<uint8_t> grown_cells(int32_t n, const char* rule, int generations) {
    return cells_of(grown_octant(n, rule, generations).get(), n);
}

uint32_t canvas_pixel(int32_t x, int32_t y) {
    const Canvas* canvas = headless_canvas();
    // This value has its top byte set, while real pixels are masked to 24 bits, so a place outside
    // the canvas never matches an RGB colour.
    if (canvas == nullptr || x < 0 || y < 0 || x >= canvas->width || y >= canvas->height) return 0xFFFFFFFF;
    return canvas->pixels[static_cast<size_t>(y) * canvas->width + x] & 0xFFFFFF;
}

// Stops at the first wrong pixel in reading order. A picture reaching past the canvas fails too,
// through canvas_pixel's out-of-range value.
testing::AssertionResult canvas_shows(int32_t left, int32_t top, const std::vector<uint8_t>& picture,
                                      int32_t n, RgbValue color0, RgbValue color1) {
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) {
            uint32_t want = picture[static_cast<size_t>(y) * n + x] ? color1 : color0;
            uint32_t got = canvas_pixel(left + x, top + y);
            if (got != want)
                return testing::AssertionFailure() << "pixel (" << left + x << ", " << top + y << ") is 0x"
                                                   << std::hex << got << ", want 0x" << want;
        }
    return testing::AssertionSuccess();
}

// right and bottom are exclusive, and an empty rectangle passes without reading a pixel.
testing::AssertionResult canvas_all(Rect rect, RgbValue color) {
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x)
            if (canvas_pixel(x, y) != color)
                return testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is 0x" << std::hex << canvas_pixel(x, y);
    return testing::AssertionSuccess();
}

void post_key(uint32_t virtual_key, uint32_t modifiers, bool system_key) {
    headless_post_key(virtual_key, modifiers, system_key);
}

void post_click(bool left_button, int32_t x, int32_t y) { headless_post_click(left_button, x, y, 0); }

void post_message(uint32_t kind, uint32_t wparam, int32_t x, int32_t y) {
    headless_post({kind, wparam, x, y, {0, 0}, 0});
}

// Matches a whole entry exactly, not a part of one; its position and how often it occurs do not
// matter.
bool journal_has(const std::string& entry) {
    const std::vector<std::string>& journal = headless_journal();
    return std::find(journal.begin(), journal.end(), entry) != journal.end();
}
