// Headless message queue, input state, cursor, virtual clock and journal; the backend's reset.
// SPDX-License-Identifier: MIT
#include <cstdio>

#include "platform/headless/headless_state.h"

// Runs the message side of the in-memory machine: retrieval by get or peek, the input state
// attached to messages, the cursor and the virtual clock. Both retrievals draw on take_next first;
// finding nothing, they present, run the test's hook and look again. From there a peek may answer
// "none", while a get has to end with a message, if need be a WM_QUIT it posts itself. All of it
// works on this one shared object, so headless_reset must come between tests that should not see
// each other's state.
HeadlessState headless;

namespace {

std::string hex(uint32_t kind) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", kind);
    return text;
}

// A hidden or minimized window keeps its paint_pending flag; the paint is held back, not lost,
// until the window can show it.
bool window_paintable() {
    PlatformWindow* window = headless.window;
    return window != nullptr && !window->destroyed && window->visible && window->state != HEADLESS_MINIMIZED;
}

bool paint_waiting() { return window_paintable() && headless.window->paint_pending; }

// Taking a queued message makes its input state the current one (GetKeyState semantics).
void take_front(Message* out) {
    *out = headless.queue.front();
    headless.queue.pop_front();
    // Stays true until headless_reset, so from the first queued message on, changes to the live
    // modifiers no longer show in headless_current_modifiers.
    headless.message_taken = true;
    headless.message_modifiers = out->modifiers;
    headless.message_cursor = out->cursor;
}

// For messages that never sat in the queue: they carry the current input state and, unlike
// take_front, leave it unchanged.
Message made_now(uint32_t kind, uint32_t wparam) {
    return {kind, wparam, 0, 0, headless_current_cursor(), headless_current_modifiers()};
}

// Win32's order of retrieval: posted and input messages first, then WM_QUIT once they are all
// gone, then the paint the window needs. False when there is nothing at all.
bool take_next(Message* out) {
    if (!headless.queue.empty()) {
        take_front(out);
        return true;
    }
    if (headless.quit_posted) {
        // Cleared on delivery, so one post yields one WM_QUIT and the next call can go on to a
        // pending paint.
        headless.quit_posted = false;
        *out = made_now(WM_QUIT, static_cast<uint32_t>(headless.quit_code));
        return true;
    }
    return headless_take_pending_paint(out);
}

void run_hook(HeadlessLook look) {
    // A copy: the hook may replace itself.
    std::function<void(HeadlessLook)> hook = headless.empty_queue_hook;
    if (hook) hook(look);
}

void present() {
    headless.last_present = headless.clock;
    ++headless.presentations;
}

bool anything_waiting() { return !headless.queue.empty() || headless.quit_posted || paint_waiting(); }

}  // namespace

void headless_note(const std::string& entry) { headless.journal.push_back(entry); }

uint32_t headless_current_modifiers() {
    return headless.message_taken ? headless.message_modifiers : headless.live_modifiers;
}

Point headless_current_cursor() {
    return headless.message_taken ? headless.message_cursor : headless.live_cursor;
}

// Calls the procedure directly, past the queue, so messages already waiting there stay behind it.
// Without a registered procedure nothing happens.
void headless_send(PlatformWindow* window, uint32_t kind, uint32_t wparam, int32_t x, int32_t y) {
    if (headless.proc == nullptr) return;
    Message message = made_now(kind, wparam);
    message.x = x;
    message.y = y;
    headless.proc(window, message);
}

bool headless_take_pending_paint(Message* out) {
    if (!paint_waiting()) return false;
    // Taking it counts as painting it: the handler's BeginPaint validates the whole client.
    headless.window->paint_pending = false;
    *out = made_now(WM_PAINT, 0);
    return true;
}

// The pending flag is already cleared when the procedure runs, so a paint that its handling makes
// necessary stays pending for later.
void headless_deliver_pending_paint() {
    Message paint;
    if (headless_take_pending_paint(&paint) && headless.proc != nullptr)
        headless.proc(headless.window, paint);
}

// ---- Start and end ----

bool platform_init() { return true; }

void platform_shutdown() {}

// ---- Messages ----

bool platform_get_message(Message* out) {
    Message message;
    headless.waited = false;
    if (!take_next(&message)) {
        headless_note("get:empty");
        present();
        run_hook(HEADLESS_IDLE_WAIT);
        if (anything_waiting()) {
            headless.clock += 1;  // the wait really took time
            headless.waited = true;
        } else {
            // Nothing will ever come: end the program instead of blocking the test for good.
            headless.quit_posted = true;
            headless.quit_code = HEADLESS_STARVED;
        }
        // Cannot come back empty: either anything_waiting saw a message, a quit or a paint, or the
        // branch above has just posted the quit.
        take_next(&message);
    }
    headless_note("get:" + hex(message.message));
    *out = message;
    return message.message != WM_QUIT;
}

// Unlike platform_get_message, an empty look neither moves the clock nor posts a quit, so a loop
// that only peeks sees time pass only if the hook or the program advances it.
bool platform_peek_message(Message* out) {
    Message message;
    if (!take_next(&message)) {
        if (platform_presentation_due()) present();
        run_hook(HEADLESS_BUSY_PEEK);
        // Second look, for whatever the hook has just posted.
        if (!take_next(&message)) {
            headless_note("peek:empty");
            return false;
        }
    }
    headless_note("peek:" + hex(message.message));
    *out = message;
    return true;
}

bool platform_presentation_due() {
    // The unsigned difference stays right when the clock wraps past 32 bits. With the last
    // presentation at 1000, a clock of 1015 gives 15 and is not due; 1016 gives 16 and is.
    return headless.clock - headless.last_present >= HEADLESS_PRESENT_INTERVAL_MS;
}

int32_t headless_presentations() { return headless.presentations; }

bool platform_waited_for_message() { return headless.waited; }

// Only sets a flag, so messages already queued are still delivered first; a second call before
// delivery replaces the exit code.
void platform_post_quit(int32_t exit_code) {
    headless.quit_posted = true;
    headless.quit_code = exit_code;
}

// ---- Input state ----

bool platform_key_held(uint32_t virtual_key) {
    uint32_t modifiers = headless_current_modifiers();
    if (virtual_key == VK_SHIFT) return (modifiers & MOD_SHIFT) != 0;
    if (virtual_key == VK_CONTROL) return (modifiers & MOD_CONTROL) != 0;
    if (virtual_key == VK_MENU) return (modifiers & MOD_ALT) != 0;
    return false;
}

bool platform_caps_lock_on() { return (headless_current_modifiers() & MOD_CAPS_LOCK) != 0; }

Point platform_message_pos() { return headless_current_cursor(); }

Point platform_cursor_pos() { return headless.live_cursor; }

bool platform_set_cursor_pos(int32_t x, int32_t y) {
    if (!headless.cursor_movable) return false;
    // The journal gets the position asked for, before clamping.
    headless_note("cursor:" + std::to_string(x) + "," + std::to_string(y));
    // The system keeps the cursor on the screen.
    int32_t max_x = headless.screen.x > 0 ? headless.screen.x - 1 : 0;
    int32_t max_y = headless.screen.y > 0 ? headless.screen.y - 1 : 0;
    // On a screen 1920 wide, x = 2000 becomes 1919 and x = -5 becomes 0. Only the live cursor
    // moves; platform_message_pos keeps the last taken message's position.
    headless.live_cursor = {x < 0 ? 0 : (x > max_x ? max_x : x), y < 0 ? 0 : (y > max_y ? max_y : y)};
    return true;
}

// ---- Time ----

uint32_t platform_tick_count() { return headless.clock; }

void platform_sleep(uint32_t milliseconds) {
    headless_note("sleep:" + std::to_string(milliseconds));
    headless.clock += milliseconds;
}

// ---- Test controls ----

void headless_reset() {
    // Must come first: the assignment below overwrites the window pointers, and the records and
    // canvases could then no longer be freed.
    headless_free_windows();
    headless = HeadlessState{};
}

void headless_set_live_modifiers(uint32_t modifiers) { headless.live_modifiers = modifiers; }

void headless_set_cursor_pos(Point screen) { headless.live_cursor = screen; }

void headless_set_cursor_movable(bool movable) { headless.cursor_movable = movable; }

void headless_post(const Message& message) { headless.queue.push_back(message); }

// The cursor is fixed at posting time, while the modifiers become the current ones only when the
// message is taken.
void headless_post_key(uint32_t virtual_key, uint32_t modifiers, bool system_key) {
    Message message = {
        system_key ? WM_SYSKEYDOWN : WM_KEYDOWN, virtual_key, 0, 0, headless.live_cursor, modifiers};
    headless.queue.push_back(message);
}

size_t headless_queue_length() { return headless.queue.size(); }

void headless_set_empty_queue_hook(std::function<void(HeadlessLook)> hook) {
    headless.empty_queue_hook = std::move(hook);
}

uint32_t headless_clock() { return headless.clock; }

void headless_advance_clock(uint32_t milliseconds) { headless.clock += milliseconds; }

const std::vector<std::string>& headless_journal() { return headless.journal; }

void headless_clear_journal() { headless.journal.clear(); }
