// How the program ends: the exit code of each way out, and the boxes shown on the way.
// SPDX-License-Identifier: MIT
#include <functional>
#include <string>
#include <vector>

#include "behaviour/program_harness.h"
#include "control/help_text.h"
#include "engine/octant_store.h"

using namespace vexilant;

namespace {

// One way out of the program. Cases without an action must end during start-up; the others are
// ended by a key or message once the program is idle.
struct ExitCase {
    const char* name;
    std::vector<std::string> args;
    std::function<void()> at_idle_action;  // null: the program must end without a loop
    int exit_code;
    const char* box_caption;  // null: no message box
};

// The table is a local static, so it is built at the first call and the reference stays valid for
// the parameters taken from it. Note that -5 after -s is read as the size, not as an unknown
// option, which is why that box has the plain caption.
const std::vector<ExitCase>& exit_cases() {
    static const std::vector<ExitCase> cases = {
        {"HelpOptionShowsHelpAndSucceeds", {"-h"}, nullptr, 0, "Vexilant " VEXILANT_VERSION " Help"},
        {"CapitalSIsUnknown", {"-S"}, nullptr, 1, "Vexilant " VEXILANT_VERSION " Help"},
        {"DoubleDashIsUnknown", {"--"}, nullptr, 1, "Vexilant " VEXILANT_VERSION " Help"},
        {"DigitFourIsUnknown", {"-4"}, nullptr, 1, "Vexilant " VEXILANT_VERSION " Help"},
        {"NegativeGridSizeIsRefused", {"-s", "-5"}, nullptr, 1, "Vexilant"},
        {"HugeGridSizeIsRefused", {"-s", "99999"}, nullptr, 1, "Vexilant"},
        {"QQuits", {}, [] { post_key('Q'); }, 0, nullptr},
        {"EscInWindowModeQuits", {}, [] { post_key(VK_ESCAPE); }, 0, nullptr},
        {"ClosingTheWindowQuits", {}, [] { post_message(WM_CLOSE); }, 0, nullptr},
        {"AltF4Quits", {}, [] { post_key(VK_F4, MOD_ALT, true); }, 0, nullptr},
    };
    return cases;
}

class ProgramExit : public ProgramTest, public testing::WithParamInterface<ExitCase> {};

}  // namespace

TEST_P(ProgramExit, EndsWithItsExitCode) {
    const ExitCase& c = GetParam();
    std::vector<Stage> stages;
    // An empty std::function tests false. It must not become a stage, since calling it would
    // throw.
    if (c.at_idle_action) stages.push_back(at_idle(c.at_idle_action));
    EXPECT_EQ(run_vexilant(c.args, stages), c.exit_code);

    const std::vector<HeadlessMessageBox>& boxes = headless_message_boxes();
    if (c.box_caption == nullptr) {
        EXPECT_TRUE(boxes.empty());
        return;
    }
    // ASSERT, because boxes[0] below would be out of range if no box was shown.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, c.box_caption);
    // No window was ever made when start-up stopped this early.
    EXPECT_FALSE(journal_has("show:1"));
    EXPECT_FALSE(headless_window_exists());
}

INSTANTIATE_TEST_SUITE_P(Table, ProgramExit, testing::ValuesIn(exit_cases()),
                         [](const testing::TestParamInfo<ExitCase>& info) { return info.param.name; });

TEST_F(ProgramTest, HelpBoxHoldsTheHelpTextInFixedPitch) {
    EXPECT_EQ(run_vexilant({"-h"}, {}), 0);
    ASSERT_EQ(headless_message_boxes().size(), 1u);
    EXPECT_EQ(headless_message_boxes()[0].text, help_text);
    EXPECT_TRUE(headless_message_boxes()[0].fixed_pitch);
}

TEST_F(ProgramTest, RefusedGridSizeBoxGivesTheReason) {
    EXPECT_EQ(run_vexilant({"-s", "-5"}, {}), 1);
    ASSERT_EQ(headless_message_boxes().size(), 1u);
    EXPECT_EQ(headless_message_boxes()[0].text,
              "The grid size \"-5\" is too small: the grid needs at least one cell (-s 1 to -s 32767).");
    // The size is refused before any cell buffer is set up.
    EXPECT_EQ(app.cur_cells, nullptr);
}

// The refusal quotes the value as typed, not the odd size it became or its saturated value.
TEST_F(ProgramTest, RefusedGridSizeQuotesTheTypedValue) {
    // One more than the largest size, the same number in hexadecimal, and a value too big for 32
    // bits.
    for (const char* typed : {"32768", "0x8000", "99999999999"}) {
        SCOPED_TRACE(typed);
        // Three runs share one test, so harness and program state are reset before each. A box
        // kept from the value before would spoil the count of one.
        headless_reset();
        reset_app_state();
        ASSERT_EQ(run_vexilant({"-s", typed}, {}), 1);
        ASSERT_EQ(headless_message_boxes().size(), 1u);
        EXPECT_EQ(headless_message_boxes()[0].text,
                  "The grid size \"" + std::string(typed) +
                      "\" is too large: the largest grid is 32767 cells wide.");
    }
}
