// libFuzzer target: the viewer's command-line reading and its colour, integer and token readers.
// SPDX-License-Identifier: MIT
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "control/command_line.h"
#include "core/app_state.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every option group is echoed with puts; the fuzzer's own report goes to stderr.
    make_fuzz_scratch_folder("command-line");
    send_stdout_to_fuzz_scratch();
    return 0;
}

namespace {

// A reader must leave the cursor inside the text, at or after where it began.
void check_cursor(const char* start, const char* cursor, const char* end) {
    if (cursor < start || cursor > end) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    empty_fuzz_stdout();
    // The text ends at its first NUL, as a command line does; one is always added.
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    const char* start = text.data();
    const char* end = start + std::strlen(start);

    reset_app_state();
    CommandLineResult result = parse_command_line(start);
    if (result.proceed == result.show_help) std::abort();
    if (!result.proceed && result.exit_code != 0 && result.exit_code != 1) std::abort();
    if (std::memchr(app.rule_text, '\0', sizeof app.rule_text) == nullptr) std::abort();
    if ((app.opt_grid_size & 1) == 0) std::abort();

    const char* cursor = start;
    parse_color_value(&cursor);
    check_cursor(start, cursor, end);

    cursor = start;
    read_integer_value(&cursor);
    check_cursor(start, cursor, end);

    cursor = start;
    char token[16];
    read_token_value(&cursor, token, sizeof token);
    check_cursor(start, cursor, end);
    const char* string_cursor = start;
    std::string whole = read_token_string(&string_cursor);
    if (string_cursor != cursor || whole.compare(0, 15, token) != 0) std::abort();
    return 0;
}
