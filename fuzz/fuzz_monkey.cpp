// libFuzzer target: an in-process monkey. Random keys with modifiers, clicks, size changes and
// dialog answers go through the viewer's own procedure on the headless backend; after each, the
// picture must keep its eight symmetries and the state must stay consistent.
// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "control/entry.h"
#include "core/app_state.h"
#include "engine/octant_store.h"
#include "fuzz/fuzz_support.h"
#include "platform/headless/headless.h"

using namespace vexilant;

namespace {

// Keys that do something in the viewer, and a few that do nothing; the modifiers come apart.
const uint32_t KEYS[] = {'0',       '1',         '2',
                         '3',       '4',         '5',
                         '6',       '7',         '8',
                         '9',       'A',         'B',
                         'C',       'D',         'E',
                         'F',       'G',         'H',
                         'I',       'J',         'K',
                         'L',       'M',         'N',
                         'O',       'P',         'Q',
                         'R',       'S',         'T',
                         'U',       'V',         'W',
                         'X',       'Y',         'Z',
                         VK_SPACE,  VK_RETURN,   VK_ESCAPE,
                         VK_LEFT,   VK_UP,       VK_RIGHT,
                         VK_DOWN,   VK_F1,       VK_F11,
                         VK_ADD,    VK_SUBTRACT, VK_MULTIPLY,
                         VK_DIVIDE, VK_DECIMAL,  VK_NUMPAD0 + 5,
                         VK_OEM_3,  VK_OEM_PLUS, VK_OEM_MINUS,
                         VK_TAB,    VK_BACK,     VK_DELETE,
                         VK_HOME};
constexpr size_t KEY_COUNT = sizeof KEYS / sizeof KEYS[0];

void check_state() {
    if (app.grid_size < 1 || app.grid_size % 2 == 0) std::abort();
    if (app.cur_cells == nullptr || app.next_cells == nullptr || app.cur_cells == app.next_cells)
        std::abort();
    if (app.image_bits == nullptr || app.image_info == nullptr) std::abort();
    if (app.display_mode > DISPLAY_STRETCHED) std::abort();
    if (app.display_mode == DISPLAY_TILED && app.tile_count > 0 &&
        (app.tiles_across * app.tiles_down != app.tile_count || app.tile_index < 0))
        std::abort();
    for (int i = 10; i < 16; ++i)
        if (app.rule_table[i] != 0) std::abort();
    for (int i = 0; i < 10; ++i)
        if (app.rule_table[i] > 1) std::abort();
    if (!picture_is_symmetric(app.image_bits, app.grid_size)) std::abort();
}

// One action from the input onto the headless queue or its dialog answers.
void post_action(FuzzBytes* input) {
    const uint8_t choice = input->byte();
    const uint32_t modifiers = input->byte() & (MOD_SHIFT | MOD_CONTROL | MOD_ALT | MOD_CAPS_LOCK);
    switch (choice % 8) {
        case 0:
        case 1:
        case 2: {
            const uint32_t key = KEYS[input->byte() % KEY_COUNT];
            headless_post_key(key, modifiers, (modifiers & MOD_ALT) != 0);
            break;
        }
        case 3:
            headless_post_click(input->byte() & 1, input->in_range(-4, 300), input->in_range(-4, 300),
                                modifiers);
            break;
        case 4:
            switch (input->byte() % 3) {
                case 0:
                    headless_user_minimize();
                    break;
                case 1:
                    headless_user_restore();
                    break;
                default:
                    headless_user_maximize();
                    break;
            }
            break;
        case 5: {
            HeadlessColorAnswer answer = {};
            answer.confirm = input->byte() & 1;
            answer.color = input->u32() & 0xFFFFFF;
            headless_answer_color(answer);
            break;
        }
        case 6: {
            const char* names[] = {"/out.bmp", "/out.png", "/missing/out.bmp", "/"};
            headless_answer_save(input->byte() & 1, fuzz_scratch_folder + names[input->byte() % 4]);
            break;
        }
        default:
            headless_advance_clock(input->byte() * 10u);
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The viewer echoes its option groups to standard output; the fuzzer reports on stderr.
    make_fuzz_scratch_folder("monkey");
    send_stdout_to_fuzz_scratch();
    return 0;
}

// The input: the grid size and the mirror option, then the actions, at most one per empty queue.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzBytes input = {data, size};
    empty_fuzz_stdout();
    headless_reset();
    reset_app_state();
    std::vector<std::string> words = {"vexilant", "-s", std::to_string(input.in_range(1, 41)), "-p", "5"};
    if (input.byte() & 1) words.push_back("-m");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    int looks = 0;
    headless_set_empty_queue_hook([&](HeadlessLook) {
        if (app.main_window != nullptr && app.cur_cells != nullptr) check_state();
        // A run that nobody stops (Enter) would go on for ever: the number of looks is bounded.
        if (input.size == 0 || ++looks > 2000) {
            platform_post_quit(0);
            return;
        }
        post_action(&input);
    });
    vexilant_main(static_cast<int>(words.size()), argv.data());
    headless_set_empty_queue_hook({});
    reset_app_state();
    headless_reset();
    return 0;
}
