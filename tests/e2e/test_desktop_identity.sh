#!/usr/bin/env bash
# End-to-end test under Xvfb: the window names the application as the menu entry does, with its icon sizes.
# SPDX-License-Identifier: MIT
#
# usage: test_desktop_identity.sh VEXILANT VEXILANT_RENDER   (as ctest passes them)
# On X11 docks and task switchers match a window to its .desktop file by WM_CLASS (the file's
# StartupWMClass) and show _NET_WM_ICON; on Wayland the app id does it (test_wayland.sh).
source "$(dirname "$0")/lib.sh"

viewer=$(realpath "${1:?usage: test_desktop_identity.sh VEXILANT VEXILANT_RENDER}")
e2e_setup
e2e_require_tools xdotool xprop
e2e_start_xvfb
cd "$E2E_DIR" || e2e_fail "cannot enter $E2E_DIR"

e2e_start viewer "$viewer"
viewer_pid=$E2E_PID
e2e_find_window 63 90
window=$E2E_WINDOW

class=$(xprop -id "$window" WM_CLASS)
[ "$class" = 'WM_CLASS(STRING) = "vexilant", "Vexilant"' ] || e2e_fail "WM_CLASS is: $class"
e2e_pass "WM_CLASS \"vexilant\", \"Vexilant\""

# xprop prints each icon of _NET_WM_ICON as "Icon (W x H):".
sizes=$(xprop -id "$window" _NET_WM_ICON | sed -n 's/.*Icon (\([0-9]*\) x \([0-9]*\)).*/\1x\2/p' | sort -n | tr '\n' ' ')
[ "$sizes" = "16x16 32x32 48x48 64x64 " ] || e2e_fail "the window icon's sizes are: $sizes"
e2e_pass "window icon at 16, 32, 48 and 64 pixels"

e2e_key "$window" q
e2e_wait_exit "$viewer_pid" 30 "Q"
[ "$E2E_EXIT" -eq 0 ] || e2e_fail "exit code $E2E_EXIT after Q"
e2e_pass "Q ends the viewer"
