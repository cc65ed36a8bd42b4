// Facts taken from the X server itself: each key press's own pointer position, the keyboard's
// modifier state before any event has reported it, and the window manager's maximize states.
//
// A QKeyEvent carries the key and its modifiers as the X event had them, but not where the pointer
// was: reading the cursor when the program handles the message gives where it is by then, which is
// wrong for a key that waited in the queue (a fill at the place the pointer went to afterwards).
// The X key event has the pointer's root position at the time of the press, so the core key-press
// events are watched as Qt reads them from the connection (a native event filter, the one hook Qt
// offers there, and so a class of its own) and kept in a short list, which qt_on_key matches by
// keycode and server time when Qt delivers the key.
// SPDX-License-Identifier: MIT
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/qt/qt_widget.h"

namespace {

// X11 modifier bits of an event's or the pointer's state word.
constexpr uint16_t X_SHIFT_MASK = 0x1;
constexpr uint16_t X_LOCK_MASK = 0x2;
constexpr uint16_t X_CONTROL_MASK = 0x4;
constexpr uint16_t X_MOD1_MASK = 0x8;  // Alt on every common keymap

// Key presses Qt has read but not yet delivered; older ones than this are long delivered.
constexpr size_t KEPT_PRESSES = 64;

struct KeyPress {
    uint8_t keycode;
    uint32_t time;
    int16_t root_x;
    int16_t root_y;
};

struct XInputGlobals {
    std::deque<KeyPress> presses;
    bool filter_installed = false;
};

XInputGlobals x_g;

class KeyPressWatcher final : public QAbstractNativeEventFilter {
  public:
    bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override {
        (void)result;
        if (event_type != "xcb_generic_event_t" || message == nullptr) return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_KEY_PRESS) return false;
        auto* press = static_cast<xcb_key_press_event_t*>(message);
        x_g.presses.push_back({press->detail, press->time, press->root_x, press->root_y});
        while (x_g.presses.size() > KEPT_PRESSES) x_g.presses.pop_front();
        return false;  // Qt goes on to make its QKeyEvent of it
    }
};

KeyPressWatcher* watcher = nullptr;

uint32_t modifiers_of_x_state(uint16_t state) {
    uint32_t modifiers = 0;
    if ((state & X_SHIFT_MASK) != 0) modifiers |= MOD_SHIFT;
    if ((state & X_CONTROL_MASK) != 0) modifiers |= MOD_CONTROL;
    if ((state & X_MOD1_MASK) != 0) modifiers |= MOD_ALT;
    if ((state & X_LOCK_MASK) != 0) modifiers |= MOD_CAPS_LOCK;
    return modifiers;
}

// X positions are device pixels; the program's screen coordinates are Qt's logical ones.
Point logical_of_root(int32_t x, int32_t y) {
    QScreen* screen = QGuiApplication::primaryScreen();
    qreal ratio = screen != nullptr ? screen->devicePixelRatio() : 1.0;
    if (ratio <= 0.0) ratio = 1.0;
    return {static_cast<int32_t>(x / ratio), static_cast<int32_t>(y / ratio)};
}

}  // namespace

void qt_watch_x_key_presses() {
    if (x_g.filter_installed || !qt_on_xcb()) return;
    if (watcher == nullptr) watcher = new KeyPressWatcher;
    QCoreApplication::instance()->installNativeEventFilter(watcher);
    x_g.filter_installed = true;
}

void qt_unwatch_x_key_presses() {
    if (x_g.filter_installed && QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeNativeEventFilter(watcher);
    x_g.filter_installed = false;
    x_g.presses.clear();
    delete watcher;
    watcher = nullptr;
}

bool qt_key_press_position(uint32_t keycode, uint32_t time, Point* screen) {
    for (auto press = x_g.presses.begin(); press != x_g.presses.end(); ++press) {
        if (press->keycode != keycode || press->time != time) continue;
        *screen = logical_of_root(press->root_x, press->root_y);
        // Delivered in order: this press and every one before it are done with.
        x_g.presses.erase(x_g.presses.begin(), press + 1);
        return true;
    }
    return false;
}

bool qt_x_live_modifiers(uint32_t* modifiers) {
    xcb_connection_t* connection = qt_xcb_connection();
    if (connection == nullptr) return false;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (screens.rem <= 0) return false;
    // The server's own key state: right also before any window has had the focus or a key event,
    // as at start-up with no window manager.
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screens.data->root), nullptr);
    if (reply == nullptr) return false;
    *modifiers = modifiers_of_x_state(reply->mask);
    std::free(reply);
    return true;
}

uint32_t qt_x_atom(xcb_connection_t* connection, const char* name, bool only_if_exists) {
    xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, only_if_exists ? 1 : 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

namespace {

struct StateAtoms {
    xcb_atom_t state = XCB_ATOM_NONE;
    xcb_atom_t vertical = XCB_ATOM_NONE;
    xcb_atom_t horizontal = XCB_ATOM_NONE;
};

bool state_atoms(xcb_connection_t* connection, StateAtoms* atoms) {
    static StateAtoms known;
    static xcb_connection_t* known_for = nullptr;
    if (known_for != connection) {
        known.state = qt_x_atom(connection, "_NET_WM_STATE", false);
        known.vertical = qt_x_atom(connection, "_NET_WM_STATE_MAXIMIZED_VERT", false);
        known.horizontal = qt_x_atom(connection, "_NET_WM_STATE_MAXIMIZED_HORZ", false);
        known_for = connection;
    }
    *atoms = known;
    return known.state != XCB_ATOM_NONE && known.vertical != XCB_ATOM_NONE &&
           known.horizontal != XCB_ATOM_NONE;
}

}  // namespace

namespace {

// Which of the two maximize states the window manager has on the window: bit 0 vertical, bit 1
// horizontal.
int maximize_states(PlatformWindow* window) {
    xcb_connection_t* connection = qt_xcb_connection();
    StateAtoms atoms;
    if (connection == nullptr || window->widget == nullptr || !state_atoms(connection, &atoms)) return 0;
    auto id = static_cast<xcb_window_t>(window->widget->winId());
    xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, id, atoms.state, XCB_ATOM_ATOM, 0, 32);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    int found = 0;
    if (reply != nullptr && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
        auto* states = static_cast<xcb_atom_t*>(xcb_get_property_value(reply));
        int count = xcb_get_property_value_length(reply) / 4;
        for (int i = 0; i < count; ++i) {
            if (states[i] == atoms.vertical) found |= 1;
            if (states[i] == atoms.horizontal) found |= 2;
        }
    }
    std::free(reply);
    return found;
}

}  // namespace

bool qt_x_maximized_any_way(PlatformWindow* window) { return maximize_states(window) != 0; }

bool qt_x_maximized_one_way(PlatformWindow* window) {
    int states = maximize_states(window);
    return states == 1 || states == 2;
}

void qt_x_drop_maximized(PlatformWindow* window) {
    xcb_connection_t* connection = qt_xcb_connection();
    StateAtoms atoms;
    if (connection == nullptr || window->widget == nullptr || !state_atoms(connection, &atoms)) return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (screens.rem <= 0) return;
    // EWMH: a client asks the window manager to change its state with a message to the root.
    constexpr uint32_t NET_WM_STATE_REMOVE = 0;
    constexpr uint32_t SOURCE_APPLICATION = 1;
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window->widget->winId());
    message.type = atoms.state;
    message.data.data32[0] = NET_WM_STATE_REMOVE;
    message.data.data32[1] = atoms.vertical;
    message.data.data32[2] = atoms.horizontal;
    message.data.data32[3] = SOURCE_APPLICATION;
    xcb_send_event(connection, 0, screens.data->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}
