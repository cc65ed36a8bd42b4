// The help text of the help box (command line, H and F1) and the box's caption.
// SPDX-License-Identifier: MIT
#include "control/help_text.h"

// 36 lines, each ended by "\n"; shown unchanged, even where a line says less than the key does.
const char* const help_text =
    "vexilant [-s size] [-r rule] [-0 color0] [-1 color1]\n"
    "\n"
    "  -s size  : set half of window (for example: -s 127)\n"
    "  -r rule  : rule, sequence of digits for one in next step (-r123789)\n"
    "  -m       : mirror mode (-r 4567)\n"
    "  -0 color : set color 0, #rrggbb or #rgb or decimal or 0xrrggbb (-0 0)\n"
    "  -1 color : set color 1 (-1 #44ccff)\n"
    "  -i       : swap colors 0 and 1\n"
    "  -2 color : set fill/gradient color (-2 #ff0, -3 set 2nd gradient color)\n"
    "  -p sleep : sleep in milliseconds\n"
    "  -f       : fullscreen\n"
    "\n"
    "Good rules : -r123459 -r1357 -r1234567 -r123 -r1235 -r9870\n"
    "\n"
    "Left Click : start automat / disable or enable window update  (Enter)\n"
    "Right Click: stop automat / one step  (Space or + on numeric)\n"
    "R          : change rule\n"
    "0-9        : switch rule (reset and set with Ctrl, when rulebar hidden)\n"
    "M          : mirror mode (-r 4567)\n"
    "I          : invert all cells (or / on numeric, -r 1)\n"
    "E          : invert central cell\n"
    "X          : randomize (or - on numeric, -r4567 -r36789 -r56789)\n"
    "D          : duality\n"
    "W          : write state image bmp\n"
    "Ctrl+C     : copy state image to clipboard\n"
    "C,V,B      : change fill/gradient,foreground,background color\n"
    "Ctrl+I     : swap foreground and background color (-r123456)\n"
    "N          : swap gradient colors (Ctrl invert them)\n"
    "F          : screen gradient flood fill (Shift for all octets,Ctrl white only)\n"
    "Caps Lock  : fill also diagonal (all 8 directions)\n"
    "L          : screen white flood fill (Ctrl for black,Shift for all octets)\n"
    "G          : screen gradient color replace (Shift - replace white,Ctrl - Black)\n"
    "J          : screen white color replace (Shift - replace white,Ctrl - Black)\n"
    "P          : expand black (Shift - just boundary from black,Ctrl - 8 direction)\n"
    "F11        : fullscreen (or Ctrl|Alt+Enter)\n"
    "<F1>,H     : this help\n";

// A const object at namespace scope has internal linkage in C++ unless an earlier declaration says
// otherwise, so the extern lines in control/help_text.h must be seen before this definition;
// without that include, show_help in control/help_box.cpp would fail to link. show_help passes the
// caption to platform_message_box beside help_text, while the copies written to standard output or
// standard error carry help_text alone, so the version number in this string does not appear
// there. The header's comment quotes the caption word for word, so a new version number has to be
// entered in both places. The second const keeps the pointer itself from being reassigned.
const char* const help_caption = "Vexilant 0.20 Help";
