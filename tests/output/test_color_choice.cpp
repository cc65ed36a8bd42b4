// The custom-colour list, the colour dialogs of B, V and C, and the fill-colour keys.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <vector>

#include "display/cell_image.h"
#include "engine/cell_picture.h"
#include "export/color_choice.h"
#include "platform/headless/headless.h"

using namespace vexilant;

namespace {

class ColorChoice : public testing::Test {
  protected:
    void SetUp() override {
        headless_reset();
        reset_app_state();
        ASSERT_TRUE(init_cell_image(9, 9, app.color0, app.color1));
    }
    void TearDown() override { reset_app_state(); }
};

void answer(bool confirm, ColorRef color) {
    HeadlessColorAnswer a{};
    a.confirm = confirm;
    a.color = color;
    headless_answer_color(a);
}

std::vector<ColorRef> customs() { return std::vector<ColorRef>(app.custom_colors, app.custom_colors + 16); }

}  // namespace

TEST_F(ColorChoice, CustomListKeepsMostRecentFirst) {
    const ColorRef red = 0x0000FF, green = 0x00FF00;
    remember_custom_color(red);
    std::vector<ColorRef> expected(16, 0);
    expected[0] = red;
    EXPECT_EQ(customs(), expected);
    remember_custom_color(0);  // black: its old copy in slot 1 leaves the list
    expected[0] = 0;
    expected[1] = red;
    EXPECT_EQ(customs(), expected);
    remember_custom_color(0);
    EXPECT_EQ(customs(), expected);

    // A colour from the middle moves to the front; those before it move back one, those after stay.
    for (ColorRef c = 1; c <= 16; ++c) app.custom_colors[c - 1] = c | 0xAB000000;
    remember_custom_color(5);
    const std::vector<ColorRef> moved = {5, 1, 2, 3, 4, 6 | 0xAB000000};
    EXPECT_EQ(std::vector<ColorRef>(app.custom_colors, app.custom_colors + 6), moved);
    EXPECT_EQ(app.custom_colors[15], 16u | 0xAB000000);
    // A new colour pushes every entry along and the last one falls off.
    remember_custom_color(green);
    EXPECT_EQ(app.custom_colors[0], green);
    EXPECT_EQ(app.custom_colors[15], 15u);  // moved entries lose their top byte
}

TEST_F(ColorChoice, CellColoursChangeThePaletteOnlyWhenConfirmed) {
    answer(true, 0x0000FF);  // red as a COLORREF
    choose_cell_color(nullptr, 0);
    EXPECT_EQ(app.color0, 0xFF0000u);
    EXPECT_EQ(app.image_info->palette[0], 0xFF0000u);
    ASSERT_EQ(headless_color_requests().size(), 1u);
    EXPECT_EQ(headless_color_requests()[0].initial, 0x000000u);
    for (ColorRef c : headless_color_requests()[0].customs) EXPECT_EQ(c, 0u);

    answer(false, 0x00FF00);
    choose_cell_color(nullptr, 1);
    EXPECT_EQ(app.color1, 0xFFFFFFu);
    EXPECT_EQ(app.image_info->palette[1], 0xFFFFFFu);
    ASSERT_EQ(headless_color_requests().size(), 2u);
    EXPECT_EQ(headless_color_requests()[1].initial, 0xFFFFFFu);
    EXPECT_EQ(headless_color_requests()[1].customs[0], 0x0000FFu);
}

TEST_F(ColorChoice, FillColoursSecondDialogOnlyAfterTheFirst) {
    answer(true, 0x00FF00);
    answer(false, 0);
    choose_fill_colors(nullptr);
    EXPECT_EQ(app.fill_color, 0x00FF00u);
    EXPECT_EQ(app.fill_color2, 0xFF0000u);
    ASSERT_EQ(headless_color_requests().size(), 2u);
    EXPECT_EQ(headless_color_requests()[1].initial, swap_red_blue(0xFF0000));
    EXPECT_EQ(headless_color_requests()[1].customs[0], 0x00FF00u);  // updated by the first

    answer(false, 0);
    choose_fill_colors(nullptr);
    EXPECT_EQ(headless_color_requests().size(), 3u);  // cancelled: no second dialog
}

TEST_F(ColorChoice, EditedCustomsComeBackEvenOnCancel) {
    HeadlessColorAnswer a{};
    a.confirm = false;
    a.edit_customs = true;
    for (int i = 0; i < 16; ++i) a.customs[i] = 0x010101u * i;
    headless_answer_color(a);
    RgbValue value = 0x123456;
    EXPECT_FALSE(choose_color(nullptr, &value));
    EXPECT_EQ(value, 0x123456u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(app.custom_colors[i], 0x010101u * i);
}

TEST_F(ColorChoice, SwapAndInvertFillColours) {
    swap_fill_colors();
    EXPECT_EQ(app.fill_color, 0xFF0000u);
    EXPECT_EQ(app.fill_color2, 0xFFFF00u);
    swap_fill_colors();
    invert_fill_colors();
    EXPECT_EQ(app.fill_color, 0x0000FFu);
    EXPECT_EQ(app.fill_color2, 0x00FFFFu);
    invert_fill_colors();
    EXPECT_EQ(app.fill_color, 0xFFFF00u);
    EXPECT_EQ(app.fill_color2, 0xFF0000u);
}
