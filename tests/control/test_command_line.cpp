// Tests of the command line: option groups, value readers, colour syntax, trace lines, help text.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "control/command_line.h"
#include "control/help_text.h"
#include "core/app_state.h"

namespace {

// The option fields of app, with the values the record starts with.
struct Options {
    // The defaults here stand for a start without options, so a case that expects {} says that its
    // text changes nothing. Declaration order matters twice: options_of_app fills the fields by
    // position, and the designated initializers in the case table must follow the same order.
    int32_t grid = 127;
    std::string rule = "12359";
    bool mirror = false;
    bool fullscreen = false;
    uint32_t color0 = 0x000000;
    uint32_t color1 = 0xFFFFFF;
    uint32_t fill = 0xFFFF00;
    uint32_t fill2 = 0xFF0000;
    int32_t sleep = 0;

    // Compares field by field, so a single EXPECT_EQ also catches an option that changed although
    // the case does not mention it.
    bool operator==(const Options&) const = default;
};

// The values are matched to the fields by position alone. Two neighbours of the same type, such as
// color0 and color1, could be exchanged here without a compile error.
Options options_of_app() {
    return {app.opt_grid_size, app.rule_text,  app.opt_mirror,  app.opt_fullscreen, app.color0,
            app.color1,        app.fill_color, app.fill_color2, app.opt_sleep_ms};
}

// GoogleTest finds this operator through the namespace of Options and uses it to print both sides
// of a failed comparison. std::hex stays set on the stream, hence the std::dec before sleep.
std::ostream& operator<<(std::ostream& out, const Options& o) {
    return out << "{grid " << o.grid << ", rule \"" << o.rule << "\", mirror " << o.mirror << ", fullscreen "
               << o.fullscreen << std::hex << ", color0 " << o.color0 << ", color1 " << o.color1 << ", fill "
               << o.fill << ", fill2 " << o.fill2 << std::dec << ", sleep " << o.sleep << "}";
}

// parse_command_line leaves its option values in the global app, so the record is reset before and
// after each test to keep one test's options out of the next.
class CommandLine : public testing::Test {
  protected:
    void SetUp() override { reset_app_state(); }
    void TearDown() override { reset_app_state(); }

    // Parses text with standard output captured; returns what was printed.
    std::string parse(const char* text, CommandLineResult* result) {
        // Capture has to begin before the parse, because the trace lines are printed while
        // parsing. GetCapturedStdout both ends the capture and hands over the text, so every call
        // must reach it before another capture can start.
        testing::internal::CaptureStdout();
        *result = parse_command_line(text);
        return testing::internal::GetCapturedStdout();
    }
};

struct ProceedCase {
    const char* text;
    // Only the fields that differ from the defaults need to be named.
    Options expected;
};

TEST_F(CommandLine, OptionsThatLetStartUpGoOn) {
    // Grid sizes end up odd by setting the lowest bit: 128 becomes 129, octal 010 is 8 and becomes
    // 9, and -4 becomes -3. Letters act in order: "-0#f00i" sets color 0 to red and then swaps,
    // while "-i -0 #f00" swaps first and keeps red in color 0. A rule takes everything up to the
    // next blank, so the f in "-r1357f" is no fullscreen switch. A word without a leading dash
    // ends the parse quietly, which is why "-f x -m" leaves mirror off.
    const ProceedCase cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"-fm", {.mirror = true, .fullscreen = true}},
        {"-s255f", {.grid = 255, .fullscreen = true}},
        {"-p100f", {.fullscreen = true, .sleep = 100}},
        {"-s 128", {.grid = 129}},
        {"-s 0x41", {.grid = 65}},
        {"-s 010", {.grid = 9}},
        {"-s 0", {.grid = 1}},
        {"-s", {.grid = 1}},
        {"-s -4", {.grid = -3}},
        {"-s\t7", {.grid = 7}},
        {"-s 5 -s 7", {.grid = 7}},
        {"-s 99999999999", {.grid = INT32_MAX}},
        {"-s -99999999999", {.grid = INT32_MIN | 1}},
        {"-s -f", {.grid = 1, .fullscreen = true}},  // no digits: the cursor stays before " -f"
        {"-r1357f", {.rule = "1357f"}},
        {"-r 0123456789ABCDEFG", {.rule = "0123456789ABCDE"}},
        {"-r 0123456789ABCDEFG -m", {.rule = "0123456789ABCDE", .mirror = true}},
        {"-r -f", {.rule = "-f"}},
        {"-r", {.rule = ""}},
        {"-r  \t ", {.rule = ""}},
        {"-r\x01\x1f"
         "4567",
         {.rule = "4567"}},
        {"-r \xE4\xF6"
         "1",
         {.rule = "\xE4\xF6"
                  "1"}},
        {"-0#f00i", {.color0 = 0xFFFFFF, .color1 = 0xFF0000}},
        {"-i -0 #f00", {.color0 = 0xFF0000, .color1 = 0x000000}},
        {"-iii", {.color0 = 0xFFFFFF, .color1 = 0x000000}},
        {"-ii", {}},
        {"-0 -f", {.fullscreen = true}},
        {"-1 -255", {.color1 = 0xFF0000}},
        {"-1 #44ccff -2 #ff0 -3 0x123", {.color1 = 0x44CCFF, .fill = 0xFFFF00, .fill2 = 0x112233}},
        {"-0 #12345678", {.color0 = 0x12345678}},
        {"-1", {.color1 = 0}},
        {"-p 5 -p", {}},
        {"-p -5", {.sleep = -5}},
        {"-f x -m", {.fullscreen = true}},
        {"x -m", {}},
        {"- -f", {.fullscreen = true}},
        {"-", {}},
        {" \t-m\t-f", {.mirror = true, .fullscreen = true}},
    };
    for (const ProceedCase& c : cases) {
        // SetUp runs once per test, not once per case, so without this reset the options of
        // earlier rows would show up in later ones.
        reset_app_state();
        CommandLineResult result;
        parse(c.text, &result);
        EXPECT_TRUE(result.proceed) << c.text;
        EXPECT_FALSE(result.show_help) << c.text;
        EXPECT_EQ(options_of_app(), c.expected) << "command line \"" << c.text << "\"";
    }
}

struct HelpCase {
    const char* text;
    int exit_code;
};

// The first letter that is h or unknown decides the exit code and ends the parse: "-s 5 -h -x"
// gives 0 although x follows, and "-m -q -h" gives 1 because q comes first. Case counts, so -H and
// -S are unknown. In "-s5x" the number ends at x, which is then read as the next letter.
TEST_F(CommandLine, UnknownLetterAsksForHelpAndEnds) {
    const HelpCase cases[] = {
        {"-h", 0},   {"-mh", 0}, {"-s 5 -h -x", 0}, {"-S", 1},    {"-4", 1}, {"--", 1},
        {"-s5x", 1}, {"-fS", 1}, {"-m -q -h", 1},   {"-\xE4", 1}, {"-H", 1},
    };
    for (const HelpCase& c : cases) {
        reset_app_state();
        CommandLineResult result;
        parse(c.text, &result);
        EXPECT_FALSE(result.proceed) << c.text;
        EXPECT_TRUE(result.show_help) << c.text;
        EXPECT_EQ(result.exit_code, c.exit_code) << c.text;
    }
}

TEST_F(CommandLine, EachGroupIsEchoedFromItsFirstLetterToTheEnd) {
    struct TraceCase {
        const char* text;
        const char* printed;
    };
    // The echo starts after the dash and runs to the end of the whole text, not of the group, so
    // "-s 255 -r 1357" shows the second group twice. A lone dash still prints its remainder, here
    // an empty line. After -h nothing more is echoed, since the parse has ended.
    const TraceCase cases[] = {
        {"-s 255 -r 1357", "s 255 -r 1357\nr 1357\n"},
        {"", ""},
        {"x -m", ""},
        {"-f x -m", "f x -m\n"},
        {"- -f", " -f\nf\n"},
        {"-", "\n"},
        {"-h -m", "h -m\n"},
        {"\t-m  -f ", "m  -f \nf \n"},
    };
    for (const TraceCase& c : cases) {
        reset_app_state();
        CommandLineResult result;
        EXPECT_EQ(parse(c.text, &result), c.printed) << c.text;
    }
}

// A text, the value a reader takes from it, and how many bytes the reader moves the cursor.
template <typename Value>
struct ReadCase {
    const char* text;
    Value value;
    // Counts skipped blanks and prefixes too, and is 0 when the reader leaves the cursor where it
    // was.
    int consumed;
};

// Runs each case through reader, from a cursor at the start of its text.
template <typename Value, size_t N>
void expect_reads(Value (*reader)(const char**), const ReadCase<Value> (&cases)[N], const char* what) {
    for (const ReadCase<Value>& c : cases) {
        const char* cursor = c.text;
        const Value value = reader(&cursor);
        EXPECT_EQ(value, c.value) << what << " \"" << c.text << "\"";
        // The cursor is checked as well as the value because parsing continues from it: one byte
        // too many or too few would change how the following letters are read.
        EXPECT_EQ(cursor - c.text, c.consumed) << what << " \"" << c.text << "\"";
    }
}

TEST(ColorValue, EveryFormOfTheSyntax) {
    // The number of hex digits selects the form: one is repeated six times, two are repeated three
    // times, three are doubled each, and four or more are taken as they stand. Beyond eight digits
    // the last eight remain, so #123456789 gives 0x23456789. Decimal input has no octal form and
    // wraps at 32 bits, so 4294967296 gives 0. A minus sign before a decimal number exchanges the
    // red and blue bytes and drops the top one: -255 is 0x0000FF turned into 0xFF0000.
    const ReadCase<uint32_t> cases[] = {
        {"#8", 0x888888, 2},
        {"#80", 0x808080, 3},
        {"#ff0", 0xFFFF00, 4},
        {"#ABC", 0xAABBCC, 4},
        {"0x123", 0x112233, 5},
        {"0X1f", 0x1F1F1F, 4},
        {"#44ccff", 0x44CCFF, 7},
        {"#12345", 0x012345, 6},
        {"#1234", 0x001234, 5},
        {"#1234567", 0x01234567, 8},
        {"#12345678", 0x12345678, 9},
        {"#123456789", 0x23456789, 10},
        {"#", 0, 1},
        {"0xg", 0, 2},
        {"#fffz", 0xFFFFFF, 4},
        {"#abcde!", 0x0ABCDE, 6},
        {"255", 0x0000FF, 3},
        {"-255", 0xFF0000, 4},
        {"-65280", 0x00FF00, 6},
        {"-4294967295", 0x00FFFFFF, 11},
        {"-#f00", 0, 1},
        {"--5", 0, 1},
        {"-0x10", 0, 2},
        {"010", 10, 3},
        {"0", 0, 1},
        {"12ab", 12, 2},
        {"16777216", 0x01000000, 8},
        {"4294967295", 0xFFFFFFFF, 10},
        {"4294967296", 0, 10},
        {" \t #fff", 0xFFFFFF, 7},
        {"\n5", 0, 0},
        {"", 0, 0},
        {"f", 0, 0},
    };
    expect_reads(parse_color_value, cases, "colour");
}

TEST(IntegerValue, StrtolBaseZeroWithThirtyTwoBitLimits) {
    // Values beyond 32 bits are clamped, but all their digits are still consumed, whatever the
    // width of long. Without digits the cursor returns to the start, even past blanks already
    // skipped, as "  abc" shows. A bare "0x" counts as the digit 0 and leaves the x, unlike in the
    // colour reader. Newer C libraries may accept 0b as a binary prefix; here only its 0 is read.
    const ReadCase<int32_t> cases[] = {
        {"127", 127, 3},
        {" \t\n 42x", 42, 6},
        {"+5", 5, 2},
        {"-5 ", -5, 2},
        {"0x41", 65, 4},
        {"0X7fffffff", INT32_MAX, 10},
        {"010", 8, 3},
        {"08", 0, 1},
        {"0x", 0, 1},
        {"0xg", 0, 1},
        {"0b101", 0, 1},
        {"0", 0, 1},
        {"", 0, 0},
        {"abc", 0, 0},
        {"  abc", 0, 0},
        {"-", 0, 0},
        {"+ 5", 0, 0},
        {"2147483647", INT32_MAX, 10},
        {"2147483648", INT32_MAX, 10},
        {"0xffffffff", INT32_MAX, 10},
        {"-2147483648", INT32_MIN, 11},
        {"-2147483649", INT32_MIN, 11},
        {"99999999999999999999999999", INT32_MAX, 26},
        {"-99999999999999999999999999", INT32_MIN, 27},
        {"-0x80000000", INT32_MIN, 11},
    };
    expect_reads(read_integer_value, cases, "integer");
}

TEST(TokenValue, SkipsControlBytesAndStopsAtTheNextBlank) {
    struct TokenCase {
        const char* text;
        // At most 15 characters, since the last byte of the buffer holds the terminator.
        const char* stored;  // with a 16-byte buffer
        int consumed;
    };
    // The long token stores 15 characters yet consumes all 20, so the cut-off tail is not taken
    // for further options. Bytes from 0x80 up belong to the token, which requires comparing them
    // as unsigned where char is signed.
    const TokenCase cases[] = {
        {"abc def", "abc", 3},
        {"\x01\x1f abc\tx", "abc", 6},
        {"", "", 0},
        {"  \t", "", 3},
        {"0123456789ABCDEFGHIJ rest", "0123456789ABCDE", 20},
        {"\x80\xFF-", "\x80\xFF-", 3},
    };
    for (const TokenCase& c : cases) {
        char out[16];
        // The filler makes a buffer that was never written differ from the empty string expected
        // for blank input.
        std::memset(out, 'Z', sizeof out);
        const char* cursor = c.text;
        read_token_value(&cursor, out, sizeof out);
        EXPECT_STREQ(out, c.stored) << c.text;
        EXPECT_EQ(cursor - c.text, c.consumed) << c.text;

        cursor = c.text;
        std::string whole = read_token_string(&cursor);
        EXPECT_EQ(cursor - c.text, c.consumed) << c.text;
        // The string reader has no length limit, so only its first 15 characters can be compared
        // with the buffer's content.
        EXPECT_EQ(whole.substr(0, 15), c.stored) << c.text;
    }
    const char* cursor = "  a/long/path/to/a/picture.bmp -m";
    EXPECT_EQ(read_token_string(&cursor), "a/long/path/to/a/picture.bmp");
    EXPECT_STREQ(cursor, " -m");
}

TEST(CommandTail, JoinsTheArgumentsAfterTheProgramName) {
    struct TailCase {
        std::vector<std::string> argv;
        const char* tail;
    };
    // Arguments are joined by one space without quoting, so "1 3" can no longer be told from two
    // arguments, and an empty argument leaves a leading space.
    const TailCase cases[] = {
        {{"vexilant"}, ""},
        {{"vexilant", "-s", "255"}, "-s 255"},
        {{"vexilant", "-r", "1 3", "-f"}, "-r 1 3 -f"},
        {{"vexilant", "", "-m"}, " -m"},
    };
    for (const TailCase& c : cases) {
        std::vector<char*> argv;
        for (const std::string& arg : c.argv) argv.push_back(const_cast<char*>(arg.c_str()));
        // Mirrors the null pointer that ends the argv of main. It is not counted, which is why the
        // call below passes the size of c.argv.
        argv.push_back(nullptr);
        EXPECT_EQ(command_tail(static_cast<int>(c.argv.size()), argv.data()), c.tail);
    }
}

TEST(HelpText, ThirtySixLinesEachEndedByANewline) {
    // Every line as the user reads it, byte for byte.
    const char* const want[36] = {
        "vexilant [-s size] [-r rule] [-0 color0] [-1 color1]",
        "",
        "  -s size  : set half of window (for example: -s 127)",
        "  -r rule  : rule, sequence of digits for one in next step (-r123789)",
        "  -m       : mirror mode (-r 4567)",
        "  -0 color : set color 0, #rrggbb or #rgb or decimal or 0xrrggbb (-0 0)",
        "  -1 color : set color 1 (-1 #44ccff)",
        "  -i       : swap colors 0 and 1",
        "  -2 color : set fill/gradient color (-2 #ff0, -3 set 2nd gradient color)",
        "  -p sleep : sleep in milliseconds",
        "  -f       : fullscreen",
        "",
        "Good rules : -r123459 -r1357 -r1234567 -r123 -r1235 -r9870",
        "",
        "Left Click : start automat / disable or enable window update  (Enter)",
        "Right Click: stop automat / one step  (Space or + on numeric)",
        "R          : change rule",
        "0-9        : switch rule (reset and set with Ctrl, when rulebar hidden)",
        "M          : mirror mode (-r 4567)",
        "I          : invert all cells (or / on numeric, -r 1)",
        "E          : invert central cell",
        "X          : randomize (or - on numeric, -r4567 -r36789 -r56789)",
        "D          : duality",
        "W          : write state image bmp",
        "Ctrl+C     : copy state image to clipboard",
        "C,V,B      : change fill/gradient,foreground,background color",
        "Ctrl+I     : swap foreground and background color (-r123456)",
        "N          : swap gradient colors (Ctrl invert them)",
        "F          : screen gradient flood fill (Shift for all octets,Ctrl white only)",
        "Caps Lock  : fill also diagonal (all 8 directions)",
        "L          : screen white flood fill (Ctrl for black,Shift for all octets)",
        "G          : screen gradient color replace (Shift - replace white,Ctrl - Black)",
        "J          : screen white color replace (Shift - replace white,Ctrl - Black)",
        "P          : expand black (Shift - just boundary from black,Ctrl - 8 direction)",
        "F11        : fullscreen (or Ctrl|Alt+Enter)",
        "<F1>,H     : this help",
    };
    std::string text = help_text;
    std::vector<std::string> lines;
    size_t start = 0;
    // Each round takes the text up to a newline and moves start just behind it; the loop ends when
    // no newline is left, with start at whatever remains.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "text after the last newline";
    // This must be an ASSERT, because the loop below indexes 36 lines and would run past the end
    // of a shorter vector.
    ASSERT_EQ(lines.size(), 36u);
    for (size_t i = 0; i < 36; ++i) EXPECT_EQ(lines[i], want[i]) << "line " << i + 1;
    // The caption is built by joining adjacent literals, so VEXILANT_VERSION has to be a macro
    // that expands to a string literal.
    EXPECT_STREQ(help_caption, "Vexilant " VEXILANT_VERSION " Help");
}

}  // namespace
