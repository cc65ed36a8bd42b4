// The program's message queue over Qt's event dispatcher, the input state as of the message taken,
// and the presenting of the canvas.
//
// Qt events are dispatched only inside platform_get_message / platform_peek_message (and a dialog's
// nested loop); the widget turns them into Messages queued here. As with the system the program was
// written for, WM_PAINT is not queued but raised as a flag, coalesced, and handed out only when
// nothing else is queued; WM_QUIT is a flag too, handed out once the queue is empty.
//
// Presenting: the program draws on the canvas at any time; the canvas's dirty rectangle is handed
// to Qt (QWidget::update) when the program waits for a message, and during a busy run (peek finding
// nothing, one generation after another) at most once per PRESENT_INTERVAL_MS, so painting costs a
// run at most one repaint per frame however fast generations come. Before blocking in
// platform_get_message the canvas is always presented, so what was drawn last is on screen; input
// that had already arrived is taken before that, so presenting never makes it look waited for
// (platform_waited_for_message, which the run loop's tool_busy rule rests on).
//
// A busy look runs Qt's dispatch only when the event loop was woken since the last round (see
// qt_wakeups.cpp) or a presentation interval has passed (timers); otherwise nothing can be there.
// SPDX-License-Identifier: MIT
#include <QAbstractEventDispatcher>
#include <QCursor>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <deque>

#include "platform/qt/qt_widget.h"

namespace {

constexpr uint32_t PRESENT_INTERVAL_MS = 16;
constexpr int SETTLE_ROUNDS = 3;  // rounds without waiting after presenting, before blocking

struct QueueGlobals {
    std::deque<Message> queue;
    PlatformWindow* paint_window = nullptr;  // not null: a WM_PAINT is pending for it
    bool quit_pending = false;
    int32_t quit_code = 0;
    bool taken_any = false;  // a message has been taken from the queue
    Message last_taken = {};
    uint32_t last_present = 0;
    uint32_t last_round = 0;  // tick of the last dispatch round of a busy look
    int modal_depth = 0;
    WindowProc proc = nullptr;
    bool caps_seen = false;  // Caps Lock as the last key event reported it
    bool waited = false;     // the last platform_get_message blocked for its message
};

QueueGlobals q;

Message paint_message() { return qt_message(WM_PAINT, 0, 0, 0); }

// Takes the next message in the order the program expects; false when there is none.
bool take(Message* out) {
    if (!q.queue.empty()) {
        *out = q.queue.front();
        q.queue.pop_front();
    } else if (q.quit_pending) {
        q.quit_pending = false;
        *out = qt_message(WM_QUIT, static_cast<uint32_t>(q.quit_code), 0, 0);
    } else if (q.paint_window != nullptr) {
        q.paint_window = nullptr;
        *out = paint_message();
    } else {
        return false;
    }
    q.taken_any = true;
    q.last_taken = *out;
    return true;
}

QAbstractEventDispatcher* dispatcher() { return QAbstractEventDispatcher::instance(); }

void present_main() {
    q.last_present = platform_tick_count();
    qt_present(qt_main_window());
}

}  // namespace

void qt_post(const Message& message) { q.queue.push_back(message); }

void qt_request_paint(PlatformWindow* window) {
    if (window == nullptr || window->destroyed) return;
    if (q.modal_depth > 0 && q.proc != nullptr) {
        // A dialog's nested loop runs: the window is painted now, as the system would send it.
        q.paint_window = nullptr;
        q.proc(window, paint_message());
        qt_present(window);
        return;
    }
    q.paint_window = window;
}

void qt_forget_window(PlatformWindow* window) {
    // The program has one window at a time: the queue holds only its messages.
    (void)window;
    q.queue.clear();
    q.paint_window = nullptr;
}

bool qt_take_pending_paint(PlatformWindow* window) {
    if (q.paint_window != window || window == nullptr) return false;
    q.paint_window = nullptr;
    return true;
}

uint32_t qt_live_modifiers() {
    if (!qt_started()) return 0;
    // X11 is asked directly: its answer holds before any key event or focus change has told Qt
    // anything, as for Shift held while the program starts without a window manager.
    uint32_t x_modifiers = 0;
    if (qt_x_live_modifiers(&x_modifiers)) return x_modifiers;
    Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    uint32_t modifiers = qt_key_modifiers(held, 0);
    // Qt's modifiers have no Caps Lock: the last key event's word stands.
    if (q.caps_seen) modifiers |= MOD_CAPS_LOCK;
    return modifiers;
}

void qt_note_caps_lock(bool on) { q.caps_seen = on; }

Point qt_live_cursor() {
    if (!qt_started()) return {0, 0};
    QPoint pos = QCursor::pos();
    return {pos.x(), pos.y()};
}

Message qt_message(uint32_t kind, uint32_t wparam, int32_t x, int32_t y) {
    Message message = {};
    message.message = kind;
    message.wparam = wparam;
    message.x = x;
    message.y = y;
    message.cursor = qt_live_cursor();
    message.modifiers = qt_live_modifiers();
    return message;
}

void qt_present(PlatformWindow* window) {
    if (window == nullptr || window->destroyed || window->widget == nullptr) return;
    Rect dirty = canvas_take_dirty(window->canvas);
    if (dirty.right <= dirty.left || dirty.bottom <= dirty.top) return;
    window->widget->update(QRect(dirty.left, dirty.top, dirty.right - dirty.left, dirty.bottom - dirty.top));
}

void qt_modal_begin() {
    ++q.modal_depth;
    // What the program drew before the dialog opened is shown while it is open.
    present_main();
}

void qt_modal_end() {
    --q.modal_depth;
    // Without a window manager nobody hands the keyboard back when a dialog closes: X leaves the
    // focus on the root window, and the program's keys would go nowhere.
    PlatformWindow* window = qt_main_window();
    if (q.modal_depth == 0 && window != nullptr && !window->destroyed && window->widget != nullptr &&
        qt_on_xcb() && !qt_window_manager_running()) {
        window->widget->activateWindow();
    }
    present_main();
}

WindowProc qt_class_proc() { return q.proc; }

void qt_set_class_proc(WindowProc proc) { q.proc = proc; }

bool platform_get_message(Message* out) {
    q.waited = false;
    if (!platform_init()) {
        *out = {};
        out->message = WM_QUIT;
        out->wparam = 1;
        return false;
    }
    if (take(out)) return out->message != WM_QUIT;
    // Input that has already arrived comes first: it was not waited for, however long presenting
    // would take. Then the drawing is shown, and what came in while it was painted is taken too;
    // only after that does the program block, and only that wait counts as waiting.
    dispatcher()->processEvents(QEventLoop::AllEvents);
    if (take(out)) return out->message != WM_QUIT;
    present_main();
    // Painting takes a while, and Qt reads what the window system sent meanwhile only in a later
    // round: a few rounds without waiting, while they still find something to do.
    for (int round = 0; round < SETTLE_ROUNDS; ++round) {
        bool did_something = dispatcher()->processEvents(QEventLoop::AllEvents);
        if (take(out)) return out->message != WM_QUIT;
        if (!did_something) break;
    }
    uint32_t wait_started = platform_tick_count();
    for (;;) {
        if (take(out)) {
            q.waited = platform_tick_count() != wait_started;
            return out->message != WM_QUIT;
        }
        // Anything drawn by handlers Qt ran meanwhile (a paint inside a dialog) is shown too.
        present_main();
        dispatcher()->processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    }
}

bool platform_waited_for_message() { return q.waited; }

bool platform_peek_message(Message* out) {
    if (!platform_init()) return false;
    const uint32_t now = platform_tick_count();
    if (!qt_wakeups_watched() || qt_take_wakeup() || now - q.last_round >= PRESENT_INTERVAL_MS) {
        q.last_round = now;
        dispatcher()->processEvents(QEventLoop::AllEvents);
    }
    if (take(out)) return true;
    // Nothing for the program: it goes on computing. Show its drawing once per frame at most.
    if (platform_presentation_due()) present_main();
    return false;
}

bool platform_presentation_due() { return platform_tick_count() - q.last_present >= PRESENT_INTERVAL_MS; }

Rect platform_visible_client_rect(PlatformWindow* window) {
    if (window == nullptr || window->destroyed || window->widget == nullptr || !window->widget->isVisible() ||
        window->widget->isMinimized()) {
        return {0, 0, 0, 0};
    }
    QWidget* widget = window->widget;
    QScreen* screen = widget->screen() != nullptr ? widget->screen() : QGuiApplication::primaryScreen();
    QRect client(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    QRect visible = screen != nullptr ? client.intersected(screen->geometry()) : client;
    if (visible.isEmpty()) return {0, 0, 0, 0};
    visible.translate(-client.topLeft());
    return {visible.left(), visible.top(), visible.right() + 1, visible.bottom() + 1};
}

void platform_post_quit(int32_t exit_code) {
    q.quit_pending = true;
    q.quit_code = exit_code;
}

bool platform_key_held(uint32_t virtual_key) {
    uint32_t modifiers = q.taken_any ? q.last_taken.modifiers : qt_live_modifiers();
    switch (virtual_key) {
        case VK_SHIFT:
            return (modifiers & MOD_SHIFT) != 0;
        case VK_CONTROL:
            return (modifiers & MOD_CONTROL) != 0;
        case VK_MENU:
            return (modifiers & MOD_ALT) != 0;
        default:
            return false;
    }
}

bool platform_caps_lock_on() {
    uint32_t modifiers = q.taken_any ? q.last_taken.modifiers : qt_live_modifiers();
    return (modifiers & MOD_CAPS_LOCK) != 0;
}

Point platform_message_pos() { return q.taken_any ? q.last_taken.cursor : qt_live_cursor(); }
