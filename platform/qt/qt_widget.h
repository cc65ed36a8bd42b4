// Private to the Qt backend: the window record, its one widget class, what the backend files share.
//
// Qt delivers window-system events only through virtual overrides, so the widget below is the one
// class of the program. It stays thin: every override hands the event to a free function of the
// backend (qt_events.cpp, qt_window.cpp, qt_window_state.cpp), which turns it into a Message in the
// program's queue (qt_messages.cpp). Nothing here is seen outside platform/qt except by its tests.
// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QWidget>

#include "platform/platform.h"

class QTimer;
class QKeyEvent;
class QMouseEvent;
struct xcb_connection_t;

class QtCanvasWidget;

struct PlatformWindow {
    QtCanvasWidget* widget = nullptr;  // owned; hidden when destroyed, freed by qt_dispose_window
    Canvas* canvas = nullptr;          // owned; kept after destruction so a stray draw is harmless
    QImage image;                      // wraps canvas->pixels without a copy; re-made on resize
    uint32_t style = 0;                // WS_* as last set; the caption bit takes effect at show
    bool destroyed = false;

    // Window mode: the client size the program last asked for. A resize the program did not ask
    // for is a maximize (its state change follows) or a drag, which is undone; see
    // qt_window_state.cpp.
    QSize wanted_client;
    QPoint normal_position;           // window-mode outer top-left, as last settled
    bool resize_unexplained = false;  // a resize waits for its state change or the grace timer
    QTimer* grace_timer = nullptr;    // owned by the widget
    uint32_t refused_at = 0;          // tick of the last drag undone (0: none yet)
    int refusals = 0;                 // drags undone in a row, each within REFUSE_AGAIN_MS

    // Fullscreen (WS_CAPTION cleared and shown maximized).
    bool fullscreen = false;
    bool cover_fallback = false;  // no window manager: the window covers the screen itself
    QPoint saved_position;        // window-mode outer top-left before fullscreen
    QSize saved_client;           // window-mode client size before fullscreen
    bool shown_before = false;    // the window has been shown at least once
};

class QtCanvasWidget final : public QWidget {
  public:
    explicit QtCanvasWidget(PlatformWindow* window);

  protected:
    bool focusNextPrevChild(bool next) override;  // false: Tab and Shift+Tab are the program's keys
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;  // double clicks arrive here too
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;  // expose events of the native window

  private:
    PlatformWindow* window_;
};

// ---- qt_app.cpp ----
bool qt_started();                      // platform_init has succeeded and shutdown not yet run
bool qt_on_xcb();                       // the X11 platform plugin is the one in use
xcb_connection_t* qt_xcb_connection();  // Qt's own X connection; null off X11
bool qt_window_manager_running();       // an EWMH window manager answers on the X display
const char* qt_settings_folder();       // the private folder Qt's user settings go to; "" if none

// ---- qt_messages.cpp ----
void qt_post(const Message& message);
// The window system wants the client area drawn: a coalesced WM_PAINT, or at once inside a dialog.
void qt_request_paint(PlatformWindow* window);
void qt_forget_window(PlatformWindow* window);       // drops its queued messages and pending paint
bool qt_take_pending_paint(PlatformWindow* window);  // true (and cleared) when one was pending
uint32_t qt_live_modifiers();                        // MOD_* held now
void qt_note_caps_lock(bool on);                     // Caps Lock as a key event reported it
Point qt_live_cursor();                              // cursor's screen position now
Message qt_message(uint32_t kind, uint32_t wparam, int32_t x, int32_t y);  // with live state
void qt_present(PlatformWindow* window);  // asks Qt to show the canvas's dirty rectangle
void qt_modal_begin();                    // a dialog's nested loop starts / ends
void qt_modal_end();
WindowProc qt_class_proc();
void qt_set_class_proc(WindowProc proc);
PlatformWindow* qt_main_window();  // the window made last, while it exists

// ---- qt_wakeups.cpp ----
// Whether every wake-up of the main thread's event loop is noticed (xcb with the GLib dispatcher);
// then qt_take_wakeup tells whether one came since it was last asked, and clears the notice.
bool qt_wakeups_watched();
bool qt_take_wakeup();

// ---- qt_events.cpp ----
// The program's virtual-key code for a Qt key, 0 for a key it has none for. scan_code is the
// native one (X keycode on X11, used for the main digit row and letters of non-Latin layouts).
uint32_t qt_virtual_key(int qt_key, Qt::KeyboardModifiers modifiers, uint32_t scan_code);
uint32_t qt_key_modifiers(Qt::KeyboardModifiers modifiers, uint32_t native_modifiers);
void qt_on_key(PlatformWindow* window, QKeyEvent* event);
void qt_on_mouse(PlatformWindow* window, QMouseEvent* event);

// ---- qt_window.cpp ----
void qt_on_paint(PlatformWindow* window, QPaintEvent* event);
void qt_wrap_canvas(PlatformWindow* window);     // after every change of the canvas's pixels
void qt_destroy_window(PlatformWindow* window);  // hides it and delivers WM_DESTROY
void qt_dispose_window(PlatformWindow* window);  // frees it (shutdown; tests between cases)
void qt_destroy_all_windows();                   // platform_shutdown
QSize qt_frame_extra(PlatformWindow* window);    // outer size minus client size, as known now

// ---- qt_x_input.cpp ----
void qt_watch_x_key_presses();    // from the first window on (X11 only); idempotent
void qt_unwatch_x_key_presses();  // shutdown
// The pointer's screen position when the X key press of this keycode and server time happened;
// false when it was not seen (not X11, or Qt made the key event itself).
bool qt_key_press_position(uint32_t keycode, uint32_t time, Point* screen);
// MOD_* held now as the X server has them; false off X11.
bool qt_x_live_modifiers(uint32_t* modifiers);
// The X atom of that name; with only_if_exists, none (0) when no client has made it yet.
uint32_t qt_x_atom(xcb_connection_t* connection, const char* name, bool only_if_exists);
// Whether the window manager has the window maximized in either direction (EWMH state); Qt tells
// only of the full maximize. False off X11.
bool qt_x_maximized_any_way(PlatformWindow* window);
bool qt_x_maximized_one_way(PlatformWindow* window);  // vertically or horizontally, not both
// Asks the window manager to take back a maximize in either direction.
void qt_x_drop_maximized(PlatformWindow* window);

// ---- qt_window_state.cpp ----
void qt_on_resize(PlatformWindow* window, QSize size);
void qt_on_move(PlatformWindow* window);
void qt_on_state_change(PlatformWindow* window, Qt::WindowStates old_states);
uint32_t qt_size_kind(PlatformWindow* window);
void qt_init_window_state(PlatformWindow* window);  // creates the grace timer
// Moves (when move is set) and sizes the client area as the program asks.
void qt_request_geometry(PlatformWindow* window, QPoint position, bool move, QSize client);
