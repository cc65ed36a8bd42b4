# Input helpers of the end-to-end tests beyond lib.sh: dialogs, typing, the pointer, picture files.
#
# Sourced after lib.sh. On a bare Xvfb nobody plays the window manager: when a modal dialog closes,
# X hands the keyboard focus to the root window and neither Qt nor the program gives it back to the
# window below. input_focus does what a window manager would do there. Every wait is bounded.
# shellcheck shell=bash
# SPDX-License-Identifier: MIT

INPUT_WINDOW=""     # the window the last input_find_other_window found
INPUT_DIALOG=""     # the save dialog the last input_open_save_dialog opened

# The ids of the visible windows whose title is exactly title, one a line.
input_windows_titled() {  # title
    xdotool search --onlyvisible --name "^$(e2e_regex_quote "$1")\$" 2>/dev/null
}

# Whether a visible window titled title other than the window except exists; sets INPUT_WINDOW.
# shellcheck disable=SC2034  # INPUT_WINDOW is read by the tests that source this file
input_other_window_exists() {  # title, except (a window id or "")
    local id
    INPUT_WINDOW=""
    while read -r id; do
        [ -n "$id" ] && [ "$id" != "$2" ] && { INPUT_WINDOW=$id; return 0; }
    done < <(input_windows_titled "$1")
    return 1
}

# Waits for a visible window titled title other than except; fails the test after timeout seconds.
# Sets INPUT_WINDOW. A dialog and the question it asks may share one title, hence the exception.
input_find_other_window() {  # title, except, timeout
    e2e_wait_for "$3" input_other_window_exists "$1" "$2" ||
        e2e_fail "no window titled \"$1\" (other than ${2:-none}) appeared within $3 s"
    input_other_window_exists "$1" "$2"
}

input_window_visible() {  # window id
    [ "$(xwininfo -id "$1" 2>/dev/null | sed -n 's/^ *Map State: *//p')" = IsViewable ]
}
input_window_gone() {  # window id
    ! input_window_visible "$1"
}

# Waits until window is no longer shown; fails the test after timeout seconds.
input_wait_closed() {  # window id, timeout, description
    e2e_wait_for "$2" input_window_gone "$1" || e2e_fail "$3: window $1 is still open after $2 s"
}

# Gives window the keyboard focus, as a window manager would, and waits until X reports it.
input_focus() {  # window id
    e2e_focused "$1" && return 0
    xdotool windowfocus "$1" 2>>"$E2E_DIR/xdotool.txt"
    e2e_wait_for 10 e2e_focused "$1" ||
        e2e_fail "window $1 did not take the keyboard focus within 10 s (it has $(xdotool getwindowfocus 2>&1))"
}

# W in window, then the save dialog it opens (titled title) once that has the keyboard focus; sets
# INPUT_DIALOG. The window must have the focus, so that Qt hands it on to the dialog.
input_open_save_dialog() {  # window id, dialog title, timeout
    e2e_key "$1" w
    input_find_other_window "$2" "" "$3"
    INPUT_DIALOG=$INPUT_WINDOW
    e2e_wait_for 10 e2e_focused "$INPUT_DIALOG" ||
        e2e_fail "the save dialog $INPUT_DIALOG did not get the keyboard focus within 10 s"
}

# In the save dialog just opened: the file type whose description starts with letter. The type combo
# box follows the file name field in the focus chain and finds its entries by their first letter;
# then the focus goes back to the name, all of it selected, so that what is typed next replaces it.
input_choose_file_type() {  # dialog id, letter
    e2e_key "$1" Tab
    e2e_key "$1" "$2"
    e2e_key "$1" shift+Tab
    e2e_key "$1" ctrl+a
}

# Types a path into the dialog's file name field (it has the focus, its text selected) and Return.
input_choose_path() {  # dialog id, path
    input_type "$1" "$2"
    e2e_key "$1" Return
}

# Answers the question a dialog asks in a window of its own, titled as the dialog is, with key once
# it has the focus, and waits until the question is gone.
input_answer_question() {  # dialog id, title, key, timeout
    local question
    input_find_other_window "$2" "$1" "$4"
    question=$INPUT_WINDOW
    e2e_wait_for 10 e2e_focused "$question" ||
        e2e_fail "the question over window $1 did not get the keyboard focus within 10 s"
    e2e_key "$question" "$3"
    input_wait_closed "$question" "$4" "the question over window $1 after $3"
}

# Types text into window once it has the focus, through XTEST like a keyboard.
input_type() {  # window id, text
    e2e_wait_for 10 e2e_focused "$1" ||
        e2e_fail "window $1 did not get the keyboard focus within 10 s to type \"$2\""
    xdotool type --delay 15 -- "$2" 2>>"$E2E_DIR/xdotool.txt"
}

# Moves the pointer to client position (x, y) of window and waits until X reports it there.
input_pointer_to() {  # window id, x, y
    e2e_geometry "$1" || e2e_fail "cannot read the geometry of window $1"
    local want_x=$(( E2E_X + $2 )) want_y=$(( E2E_Y + $3 ))
    xdotool mousemove --window "$1" "$2" "$3" 2>>"$E2E_DIR/xdotool.txt"
    e2e_wait_for 10 input_pointer_is "$want_x" "$want_y" ||
        e2e_fail "the pointer did not reach ($want_x, $want_y) within 10 s"
}
input_pointer_is() {  # screen x, screen y
    [ "$(xdotool getmouselocation 2>/dev/null | sed -n 's/^x:\([0-9]*\) y:\([0-9]*\) .*/\1 \2/p')" = "$1 $2" ]
}

# Whether two files hold the same bytes (a missing file is never equal).
input_same_file() {  # file, file
    [ -f "$1" ] && [ -f "$2" ] && cmp -s "$1" "$2"
}

# Whether file is a PNG file by its eight signature bytes.
input_is_png() {  # file
    [ "$(od -An -tx1 -N8 "$1" 2>/dev/null | tr -d ' \n')" = 89504e470d0a1a0a ]
}

# Whether file is a PNG file of colour type 2 (RGB, no palette), as the first chunk, IHDR, says.
input_is_rgb_png() {  # file
    input_is_png "$1" && [ "$(od -An -tx1 -j25 -N1 "$1" 2>/dev/null | tr -d ' ')" = 02 ]
}

# Whether an image file decodes to the raw RGB pixels of expected (written by e2e_image_rgb).
input_pixels_are() {  # image file, expected raw RGB file
    [ -f "$1" ] || return 1
    e2e_image_rgb "$1" "$E2E_DIR/decoded.rgb" && cmp -s "$E2E_DIR/decoded.rgb" "$2"
}

# A raw RGB file as text, one pixel a line (rrggbb), top row first.
input_rgb_text() {  # raw RGB file
    od -An -v -tx1 -w3 "$1" | tr -d ' '
}

# How many pixels of two raw RGB files of equal size differ.
input_pixels_differing() {  # raw RGB file, raw RGB file
    cmp -l "$1" "$2" 2>/dev/null | awk '{print int(($1 - 1) / 3)}' | sort -u | wc -l
}
