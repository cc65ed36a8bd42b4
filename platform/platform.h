// The platform seam: every service of the window system the program uses, as free functions.
//
// One backend implements it, chosen at link time: platform/qt (the real window) or
// platform/headless (in memory, for tests). Message kinds, size kinds, window styles, show commands
// and virtual-key codes are the program's own constants, with the numbers of the system it was
// first written for, so the key and message tables read as they always have.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "raster/canvas.h"

// ---- Message kinds ----
constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;

// ---- WM_SIZE kinds (Message::wparam) ----
constexpr uint32_t SIZE_RESTORED = 0;
constexpr uint32_t SIZE_MINIMIZED = 1;
constexpr uint32_t SIZE_MAXIMIZED = 2;

// ---- Window styles ----
constexpr uint32_t WS_CAPTION = 0x00C00000;  // caption and border; cleared in fullscreen
constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;

// ---- Show commands ----
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMAXIMIZED = 3;  // with WS_CAPTION cleared: fullscreen, no frame
constexpr int SW_RESTORE = 9;

// ---- Virtual-key codes (letters are their capitals 'A'..'Z', main digits '0'..'9') ----
constexpr uint32_t VK_BACK = 0x08;
constexpr uint32_t VK_TAB = 0x09;
constexpr uint32_t VK_RETURN = 0x0D;
constexpr uint32_t VK_SHIFT = 0x10;
constexpr uint32_t VK_CONTROL = 0x11;
constexpr uint32_t VK_MENU = 0x12;     // Alt
constexpr uint32_t VK_CAPITAL = 0x14;  // Caps Lock
constexpr uint32_t VK_ESCAPE = 0x1B;
constexpr uint32_t VK_SPACE = 0x20;
constexpr uint32_t VK_PRIOR = 0x21;
constexpr uint32_t VK_NEXT = 0x22;
constexpr uint32_t VK_END = 0x23;
constexpr uint32_t VK_HOME = 0x24;
constexpr uint32_t VK_LEFT = 0x25;
constexpr uint32_t VK_UP = 0x26;
constexpr uint32_t VK_RIGHT = 0x27;
constexpr uint32_t VK_DOWN = 0x28;
constexpr uint32_t VK_INSERT = 0x2D;
constexpr uint32_t VK_DELETE = 0x2E;
constexpr uint32_t VK_NUMPAD0 = 0x60;  // .. VK_NUMPAD9 = 0x69
constexpr uint32_t VK_MULTIPLY = 0x6A;
constexpr uint32_t VK_ADD = 0x6B;
constexpr uint32_t VK_SUBTRACT = 0x6D;
constexpr uint32_t VK_DECIMAL = 0x6E;
constexpr uint32_t VK_DIVIDE = 0x6F;
constexpr uint32_t VK_F1 = 0x70;  // .. VK_F12 = 0x7B
constexpr uint32_t VK_F4 = 0x73;
constexpr uint32_t VK_F11 = 0x7A;
constexpr uint32_t VK_OEM_1 = 0xBA;     // ;:
constexpr uint32_t VK_OEM_PLUS = 0xBB;  // =+
constexpr uint32_t VK_OEM_COMMA = 0xBC;
constexpr uint32_t VK_OEM_MINUS = 0xBD;
constexpr uint32_t VK_OEM_PERIOD = 0xBE;
constexpr uint32_t VK_OEM_2 = 0xBF;  // /?
constexpr uint32_t VK_OEM_3 = 0xC0;  // `~ (backtick)
constexpr uint32_t VK_OEM_4 = 0xDB;  // [
constexpr uint32_t VK_OEM_5 = 0xDC;  // backslash
constexpr uint32_t VK_OEM_6 = 0xDD;  // ]
constexpr uint32_t VK_OEM_7 = 0xDE;  // '

// ---- Modifier state carried by every message ----
constexpr uint32_t MOD_SHIFT = 1;
constexpr uint32_t MOD_CONTROL = 2;
constexpr uint32_t MOD_ALT = 4;
constexpr uint32_t MOD_CAPS_LOCK = 8;  // Caps Lock toggled on

struct Message {
    uint32_t message;  // WM_*
    uint32_t wparam;   // key messages: virtual key; WM_SIZE: size kind; WM_QUIT: exit code
    int32_t x;         // mouse messages: client position; WM_SIZE: new client width and height
    int32_t y;
    Point cursor;        // screen position of the cursor when the message arose
    uint32_t modifiers;  // MOD_* when the message arose
};

// The program's handler of its window's messages; returns 0 for what it handled.
using WindowProc = int32_t (*)(PlatformWindow* window, const Message& message);

// ---- Start and end ----

// Connects to the window system; false, with a clear sentence on stderr, when there is none.
// Safe to call more than once; dialogs and message boxes call it themselves when needed.
bool platform_init();
void platform_shutdown();

// ---- Window ----

// One size of an icon: the bytes of a whole image file (PNG or BMP).
struct IconImage {
    const uint8_t* bytes;
    size_t size;
};

struct WindowClass {
    const char* name;        // "Vexilant"
    WindowProc proc;         // receives every message of the class's windows
    const IconImage* icons;  // the icon at several sizes, the window system picks among them
    size_t icon_count;
    RgbValue background;  // the colour of client area not yet drawn
};

void platform_register_class(const WindowClass& window_class);

// A hidden window of the registered class; the size is the outer one, frame included.
// Null when it cannot be made.
PlatformWindow* platform_create_window(const char* title, uint32_t style, int32_t x, int32_t y, int32_t width,
                                       int32_t height);

// The client area's canvas, owned by the window and resized with it.
Canvas* platform_window_canvas(PlatformWindow* window);

Rect platform_client_rect(PlatformWindow* window);  // (0, 0, client width, client height)
Rect platform_window_rect(PlatformWindow* window);  // outer rectangle in screen coordinates

// Moves and sizes (outer size). Both deliver WM_SIZE when the client size changes: the headless
// backend before returning, the Qt backend when the window system has acted.
void platform_move_window(PlatformWindow* window, int32_t x, int32_t y, int32_t width, int32_t height);
void platform_resize_window(PlatformWindow* window, int32_t width, int32_t height);  // top-left kept

uint32_t platform_window_style(PlatformWindow* window);
void platform_set_window_style(PlatformWindow* window, uint32_t style);
void platform_show_window(PlatformWindow* window, int show_command);
void platform_update_window(PlatformWindow* window);  // delivers a pending WM_PAINT now
bool platform_window_minimized(PlatformWindow* window);

void platform_set_title(PlatformWindow* window, const char* title);

// What the system does with a message the program does not handle (WM_CLOSE and Alt+F4 destroy the
// window, which delivers WM_DESTROY). Returns the system's result.
int32_t platform_default_handling(PlatformWindow* window, const Message& message);

Point platform_screen_size();

// ---- Messages ----

// Waits for a message. False when it is WM_QUIT (its wparam is the exit code).
bool platform_get_message(Message* out);
// Takes a message if there is one; WM_QUIT is taken like any other.
bool platform_peek_message(Message* out);
// Whether the last platform_get_message really waited for its message: nothing was pending when it
// was called, input already sent included, and the tick count changed while it blocked. The time
// it spent showing the window's drawing before blocking does not count.
bool platform_waited_for_message();
void platform_post_quit(int32_t exit_code);

// ---- Presenting ----

// Whether the backend will present the canvas at the busy run's next look at an empty queue (the
// Qt backend presents at most every 16 ms). The run loop paints what it deferred just before.
bool platform_presentation_due();

// The part of the client area that lies on the screen, in client coordinates; empty when none.
Rect platform_visible_client_rect(PlatformWindow* window);

// ---- Input state, as of the message last taken from the queue ----

bool platform_key_held(uint32_t virtual_key);  // VK_SHIFT, VK_CONTROL, VK_MENU
bool platform_caps_lock_on();
Point platform_message_pos();                        // the cursor's screen position for that message
Point platform_cursor_pos();                         // the cursor's screen position now
bool platform_set_cursor_pos(int32_t x, int32_t y);  // false where the pointer cannot be moved
Point platform_screen_to_client(PlatformWindow* window, Point screen);

// ---- Modal dialogs (no generation is computed while one is open) ----

void platform_message_box(PlatformWindow* owner, const char* text, const char* caption, bool fixed_pitch);

// The colour dialog opened on *color with the 16 custom colours shown; the user may edit them, and
// they are written back whether or not the dialog is confirmed. True when confirmed (*color set).
bool platform_choose_color(PlatformWindow* owner, ColorRef* color, ColorRef custom_colors[16]);

struct SaveDialogRequest {
    const char* title;
    const char* const* filters;  // pairs (description, pattern), ended by a null description
    std::string start_folder;
    std::string start_name;
    // One per pair, or null for none at all: the extension (without its dot) that a file name typed
    // with no dot in it gets while that pair is selected; null or "" for a pair that adds none.
    const char* const* default_suffixes = nullptr;
};

// The save dialog with an overwrite prompt. A name typed without a dot gets the selected pair's
// default suffix (when it has one) before the prompt, so the prompt asks about the file written;
// other names are taken as typed. True when confirmed, with the full path chosen in *chosen and,
// when chosen_filter is not null, the index of the filter pair selected at that moment in
// *chosen_filter (0 for the first pair).
bool platform_save_dialog(PlatformWindow* owner, const SaveDialogRequest& request, std::string* chosen,
                          int* chosen_filter = nullptr);

// ---- Clipboard ----

// One form of the clipboard's content: its bytes now, or a maker that gives them when a program
// first asks for that form (bytes null), so offering a large picture in several forms costs
// nothing until one is pasted.
struct ClipboardFormat {
    const char* mime_type;
    const uint8_t* bytes;
    size_t size;
    std::function<std::vector<uint8_t>()> make = nullptr;
};

// Replaces the clipboard's content by these formats of one picture; false when that fails. The
// makers are kept (and called at most once each) until the content is replaced.
bool platform_set_clipboard(const ClipboardFormat* formats, int count);

// ---- Time ----

uint32_t platform_tick_count();  // milliseconds, wrapping
void platform_sleep(uint32_t milliseconds);
