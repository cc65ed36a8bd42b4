// Input facts taken from the X server itself: each key press's own pointer position, and the
// keyboard's modifier state before any event has reported it.
//
// A QKeyEvent carries the key and its modifiers as the X event had them, but not where the pointer
// was: reading the cursor when the program handles the message gives where it is by then, which is
// wrong for a key that waited in the queue (a fill at the place the pointer went to afterwards).
// The X key event has the pointer's root position at the time of the press, so the core key-press
// events are watched as Qt reads them from the connection (a native event filter, the one hook Qt
// offers there, and so a class of its own) and kept in a short list, which qt_on_key matches by
// keycode and server time when Qt delivers the key.
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>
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
