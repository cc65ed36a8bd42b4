// Drives the real program (vexilant_main and its loop) on the headless backend, stage by stage.
//
// A script is a list of stages. Each time the program finds its queue empty (an idle wait or a
// busy look) the current stage runs; it returns true when it has done its part, and the next stage
// takes over at the following look. Stages post input, check state, and finally end the program.
// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "platform/headless/headless.h"

using Stage = std::function<bool(HeadlessLook look)>;

// Exit code the harness forces when a busy program outlives its script (a run nobody stopped).
constexpr int HARNESS_RUNAWAY = 98;

// Runs action at the next idle wait (the loop has nothing more to compute).
Stage at_idle(std::function<void()> action);
// Runs action at the next look of either kind.
Stage at_next_look(std::function<void()> action);
// Runs action at the first look where condition holds.
Stage when(std::function<bool()> condition, std::function<void()> action);

// Runs action at the first presentation (a busy look at which the backend showed the canvas) where
// condition holds. Meanwhile every look lets the virtual clock run one presentation interval, as a
// real drawn run's clock would, so that every following busy look is a presentation. The window's
// pixels are looked at only there: between presentations a drawn run defers its painting.
Stage presented_when(std::function<bool()> condition, std::function<void()> action);

// Ends the program as a test script does: the quit message with exit code 0.
void end_program();

// vexilant_main with "vexilant" and args as argv, driven by stages; returns its exit code.
int run_vexilant(const std::vector<std::string>& args, std::vector<Stage> stages);

// Each test starts on a fresh machine with a fresh AppState.
class ProgramTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
};

// ---- Reference pictures, computed with the core's step and expansion, independent of the loop ----

// The N x N picture (0 dead, 1 live, top row first) that rule grows from the single centre cell
// in the given number of generations, with dead surroundings.
std::vector<uint8_t> grown_picture(int32_t n, const char* rule, int generations);

// The stored cells of the same generation, in storage order.
std::vector<uint8_t> grown_cells(int32_t n, const char* rule, int generations);

// The stored cells of an octant buffer, in storage order.
std::vector<uint8_t> cells_of(const uint8_t* buffer, int32_t n);

// The picture of an octant buffer, as grown_picture gives it.
std::vector<uint8_t> picture_of(const uint8_t* buffer, int32_t n);

// Whether the n x n block of the window's canvas at (left, top) shows picture in color0 / color1.
testing::AssertionResult canvas_shows(int32_t left, int32_t top, const std::vector<uint8_t>& picture,
                                      int32_t n, RgbValue color0 = 0x000000, RgbValue color1 = 0xFFFFFF);

// The canvas pixel at (x, y) as an RgbValue; 0xFFFFFFFF outside the canvas or without a window.
uint32_t canvas_pixel(int32_t x, int32_t y);

// Whether every canvas pixel of rect is color.
testing::AssertionResult canvas_all(Rect rect, RgbValue color);

// Helpers that post input to the headless queue.
void post_key(uint32_t virtual_key, uint32_t modifiers = 0, bool system_key = false);
void post_click(bool left_button, int32_t x, int32_t y);
void post_message(uint32_t kind, uint32_t wparam = 0, int32_t x = 0, int32_t y = 0);

// Whether the journal holds this entry.
bool journal_has(const std::string& entry);
