// The headless backend's one in-memory machine, shared by its window, queue and dialog files.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/headless/headless.h"

enum HeadlessShowState { HEADLESS_NORMAL, HEADLESS_MINIMIZED, HEADLESS_MAXIMIZED };

// One window. It outlives its destruction as a dead record (destroyed set) until headless_reset,
// so a handle the program still holds after WM_DESTROY never dangles; every seam call on a dead
// window is a harmless no-op, as Win32 calls on an invalid handle fail.
struct PlatformWindow {
    std::string title;
    uint32_t style = 0;
    Rect rect = {};       // outer, screen coordinates; meaningless while minimized
    bool framed = false;  // the frame as last laid out: WS_CAPTION at the last placement
    HeadlessShowState state = HEADLESS_NORMAL;
    bool visible = false;
    bool shown_before = false;       // the first show sends WM_SIZE whatever the size
    Rect restore_rect = {};          // the normal rectangle while maximized or minimized
    bool restore_maximized = false;  // minimized from maximized: restoring maximizes again
    bool paint_pending = false;
    bool destroyed = false;
    Canvas* canvas = nullptr;  // owned; keeps its last size while minimized
};

struct HeadlessState {
    // Window system.
    bool class_registered = false;
    std::string class_name;
    WindowProc proc = nullptr;
    RgbValue background = 0;
    PlatformWindow* window = nullptr;           // the live window, null when none
    std::vector<PlatformWindow*> dead_windows;  // destroyed, freed at reset
    Point screen = {1920, 1080};

    // Queue and input state.
    std::deque<Message> queue;
    bool quit_posted = false;
    int32_t quit_code = 0;
    bool message_taken = false;  // false: input state is the live one
    uint32_t message_modifiers = 0;
    Point message_cursor = {};
    uint32_t live_modifiers = 0;
    Point live_cursor = {};
    bool cursor_movable = true;
    std::function<void(HeadlessLook)> empty_queue_hook;

    uint32_t clock = 1000;
    uint32_t last_present = 1000;
    int32_t presentations = 0;
    bool waited = false;  // the last platform_get_message found nothing and waited
    std::vector<std::string> journal;

    // Dialogs and clipboard.
    std::vector<HeadlessMessageBox> message_boxes;
    std::deque<HeadlessColorAnswer> color_answers;
    std::vector<HeadlessColorRequest> color_requests;
    struct SaveAnswer {
        bool confirm;
        std::string path;
        int filter;  // index of the filter pair selected
    };
    std::deque<SaveAnswer> save_answers;
    std::vector<HeadlessSaveRequest> save_requests;
    std::map<std::string, std::vector<uint8_t>> clipboard;
    std::map<std::string, std::function<std::vector<uint8_t>()>> clipboard_makers;  // asked for by no one yet
    bool clipboard_available = true;
};

extern HeadlessState headless;

void headless_note(const std::string& entry);  // appends to the journal

// Modifiers and cursor as the input state reports them now (GetKeyState semantics).
uint32_t headless_current_modifiers();
Point headless_current_cursor();

// Calls the class's procedure with a message made now (current input state attached).
void headless_send(PlatformWindow* window, uint32_t kind, uint32_t wparam, int32_t x, int32_t y);

// Delivers the window's pending WM_PAINT through the procedure, as modal loops and
// UpdateWindow do; nothing when no paint is pending or the window cannot be painted.
void headless_deliver_pending_paint();
// Takes the pending WM_PAINT as a queue message would be taken; false when there is none.
bool headless_take_pending_paint(Message* out);

// Frees every window record and its canvas.
void headless_free_windows();
