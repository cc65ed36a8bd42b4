// The program's entry: start-up in its fixed order, the message loop, and the release after it.
// SPDX-License-Identifier: MIT
#include "control/entry.h"

#include <malloc.h>

#include <cstdio>
#include <string>

#include "control/command_line.h"
#include "control/help_box.h"
#include "control/run_loop.h"
#include "control/window_proc.h"
#include "core/app_state.h"
#include "core/rule_table.h"
#include "display/cell_image.h"
#include "display/main_window.h"
#include "engine/cell_picture.h"
#include "engine/image_expansion.h"
#include "engine/memory_need.h"
#include "engine/octant_store.h"
#include "output/file_write.h"
#include "platform/platform.h"

namespace {

constexpr int EXIT_START_FAILED = 1;

// A start-up that cannot go on says why, in a box where a window system answers and always on
// standard error, and ends with exit code 1.
int fail_start(const char* reason) {
    std::fprintf(stderr, "vexilant: %s\n", reason);
    if (platform_init()) platform_message_box(nullptr, reason, "Vexilant", false);
    return EXIT_START_FAILED;
}

int fail_memory() {
    char reason[96];
    std::snprintf(reason, sizeof reason, "not enough memory for a grid of %d cells",
                  static_cast<int>(app.grid_size));
    release_app_buffers();
    int code = fail_start(reason);
    platform_shutdown();
    return code;
}

}  // namespace

int vexilant_main(int argc, char** argv) {
    // The C library gives each thread that allocates a heap of its own, reserving 64 MiB of address
    // space that a memory limit (RLIMIT_AS) counts as used: a dozen workers and Qt's threads would
    // take a gigabyte the start-up check cannot see. The viewer's threads allocate little.
    mallopt(M_ARENA_MAX, 2);
    // A save to a FIFO nobody reads fails at once instead of freezing the window.
    set_fifo_open_waits(false);
    std::string tail = command_tail(argc, argv);
    CommandLineResult options = parse_command_line(tail.c_str());
    if (!options.proceed)
        return options.show_help ? show_command_line_help(options.exit_code) : options.exit_code;

    // The rest of the program needs a positive odd N whose buffers and window can be made.
    if (const std::string reason = refuse_typed_grid_size(); !reason.empty()) {
        int code = fail_start(reason.c_str());
        platform_shutdown();
        return code;
    }
    if (!platform_init()) return EXIT_START_FAILED;

    // A size the machine cannot hold is refused here with the numbers, not later by the kernel's
    // out-of-memory killer. Checked once the window system runs: its libraries are then counted
    // in what is used, and a fullscreen start knows the screen it will cover.
    const Point screen = platform_screen_size();
    const int64_t screen_pixels = app.opt_fullscreen ? int64_t{screen.x} * screen.y : 0;
    if (const std::string reason = refuse_memory_need(
            app.opt_grid_size, viewer_memory_need(app.opt_grid_size, screen_pixels), memory_available());
        !reason.empty()) {
        int code = fail_start(reason.c_str());
        platform_shutdown();
        return code;
    }

    register_main_class(main_window_proc);

    app.grid_size = app.opt_grid_size;
    app.cur_cells = alloc_octant(app.grid_size);
    app.next_cells = alloc_octant(app.grid_size);
    if (app.cur_cells == nullptr || app.next_cells == nullptr) return fail_memory();

    build_rule_table();  // mirror_mode from -m, then the rule text, whose "m" also turns it on

    // The pattern grows from the single live centre cell for N / 2 generations.
    app.steps_left = static_cast<uint32_t>(app.grid_size / 2);
    app.cur_cells[cell_index(0, 0)] = 1;

    if (!init_cell_image(app.grid_size, app.grid_size, app.color0, app.color1)) return fail_memory();
    // The first paint shows the picture as it is: with no growth to come (N = 1) nothing else
    // would put the start-up cells into it.
    expand_octant(app.image_bits, app.cur_cells, app.grid_size, viewer_workers());

    if (!create_main_window()) {
        release_app_buffers();
        int code = fail_start("cannot create the window");
        platform_shutdown();
        return code;
    }

    int32_t exit_code = run_message_loop();
    release_app_buffers();
    platform_shutdown();
    return exit_code;
}
