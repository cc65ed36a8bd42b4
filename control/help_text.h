// The help text and its caption.
// SPDX-License-Identifier: MIT
#pragma once

extern const char* const help_text;     // 36 lines, each ended by a newline
extern const char* const help_caption;  // "Vexilant 0.20 Help"
