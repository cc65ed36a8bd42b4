// The command line: option letters, value forms and colour syntax.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "engine/color_text.h"

// What start-up does after the options were read.
struct CommandLineResult {
    bool proceed;    // go on with start-up
    bool show_help;  // an option letter outside the table: show the help box, then exit
    int exit_code;   // when not proceeding: 0 for "h", 1 for any other letter
};

// Reads the options from the command-line tail (the text after the program name) into app.
// Every option group is echoed to standard output, from its first letter to the end of the text.
CommandLineResult parse_command_line(const char* text);

// The letters the viewer and the batch renderer share, s r m 0 1 i: reads the letter's value from
// *cursor into app and returns true; false, with nothing read, for any other letter.
bool read_picture_option(char letter, const char** cursor);

// Empty when app.opt_grid_size is usable, else the reason to show, quoting the -s value as it was
// typed ("-s 32768" is refused as "32768", not as the odd 32769 it became).
std::string refuse_typed_grid_size();

// Integer value of -s and -p: strtol with base 0; without digits 0 and the cursor stays.
int32_t read_integer_value(const char** cursor);

// Token value of -r: skips bytes 1..32, then takes the run of bytes above 32. Stores at most
// capacity - 1 bytes and a NUL into out; the rest of the token is passed over.
void read_token_value(const char** cursor, char* out, int capacity);

// Same as read_token_value, keeping the whole token.
std::string read_token_string(const char** cursor);

// The command-line tail of argv: the arguments after the program name joined by single spaces.
std::string command_tail(int argc, char** argv);
