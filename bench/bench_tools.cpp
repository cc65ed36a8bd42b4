// Benchmarks of the screen tools on fullscreen surfaces: the nine-seed gradient flood fill, the
// gradient colour replace and the black expansion, each as one key press would run it.
// SPDX-License-Identifier: MIT
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/app_state.h"
#include "platform/headless/headless.h"
#include "tools/color_replace.h"
#include "tools/expand_black.h"
#include "tools/flood_fill.h"

namespace {

int32_t quiet_proc(PlatformWindow*, const Message&) { return 0; }

// A frameless window maximized over a width x height screen in stretched fullscreen, N = 127.
void open_fullscreen(int32_t width, int32_t height) {
    headless_reset();
    reset_app_state();
    headless_set_screen_size(width, height);
    platform_register_class({"Vexilant", quiet_proc, nullptr, 0, 0x000000});
    PlatformWindow* window = platform_create_window("Vexilant", 0, 0, 0, 200, 200);
    platform_show_window(window, SW_SHOWMAXIMIZED);
    app.main_window = window;
    app.window_dc = platform_window_canvas(window);
    app.grid_size = 127;
    app.display_mode = DISPLAY_STRETCHED;
    int32_t side = width < height ? width : height;
    app.origin_x = (width - side) / 2;
    app.origin_y = (height - side) / 2;
    app.tile_extent = side;
    app.fill_color = 0xFFFF00;
    app.fill_color2 = 0xFF0000;
}

// White with a sparse grid of black dots: one region nearly the size of the screen, with obstacles
// the wave fronts must go around.
void paint_picture() {
    Canvas* c = app.window_dc;
    canvas_fill_rect(c, {0, 0, c->width, c->height}, 0xFFFFFF);
    for (int32_t y = 5; y < c->height; y += 17)
        for (int32_t x = 3; x < c->width; x += 13)
            c->pixels[static_cast<size_t>(y) * c->width + x] = 0x000000;
}

void close_fullscreen() {
    app.main_window = nullptr;
    app.window_dc = nullptr;
    headless_reset();
    reset_app_state();
}

// Times tool(width, height) on a fullscreen surface of the benchmark's size; the picture is
// repainted, untimed, before each run, so every run starts from the same pixels.
template <typename Tool>
void time_tool(benchmark::State& state, Tool tool) {
    int32_t width = static_cast<int32_t>(state.range(0));
    int32_t height = static_cast<int32_t>(state.range(1));
    open_fullscreen(width, height);
    for (auto _ : state) {
        state.PauseTiming();
        paint_picture();
        state.ResumeTiming();
        tool(width, height);
    }
    benchmark::DoNotOptimize(app.window_dc->pixels[0]);
    close_fullscreen();
}

// Shift+F off the centre: nine seeds.
void BM_NineSeedGradientFill(benchmark::State& state) {
    time_tool(state, [](int32_t width, int32_t height) {
        gradient_flood_fill(app.main_window, width / 2 + height / 5, height / 2 - height / 7, true, false,
                            app.fill_color, app.fill_color2);
    });
}

void BM_GradientColorReplace(benchmark::State& state) {
    time_tool(state, [](int32_t width, int32_t height) {
        replace_color(app.main_window, width / 3, height / 3, -1, app.fill_color, app.fill_color2);
    });
}

void BM_ExpandBlackSquare(benchmark::State& state) {
    time_tool(state, [](int32_t, int32_t) { expand_black(app.main_window, EXPAND_SQUARE); });
}

}  // namespace

BENCHMARK(BM_NineSeedGradientFill)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GradientColorReplace)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandBlackSquare)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
