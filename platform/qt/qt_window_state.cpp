// Window states: WM_SIZE from resizes and minimizing, the show commands, fullscreen, and the fixed
// client size of window mode.
//
// Window mode has a fixed client size, yet its maximize box must work (maximizing enters fullscreen
// in the program). Fixed-size hints (minimum = maximum) would stop drags, but window managers then
// refuse to maximize the window (openbox drops its maximize actions: the box and the caption's
// double click do nothing), and some refuse fullscreen too. So no size hints are set; a
// resize the program did not ask for is held back for GRACE_MS: if the window turns maximized or
// fullscreen meanwhile it was a maximize (on X11 the state change arrives after the resize), and the
// WM_SIZE goes out as SIZE_MAXIMIZED. A maximize in one direction only (EWMH's vertical or
// horizontal state, of which Qt says nothing) is read from the X server and is a maximize too.
// Otherwise it was a drag of the border, and the wanted size is put back with the frame where it
// was before (a drag of the top or left side moves it). Should the window system insist (it resized the
// window again within REFUSE_AGAIN_MS of each of INSIST_REFUSALS undoings), its size is taken. One more
// resize is not insisting: a window manager applies a dragged size once more when the button is released
// after a pause.
//
// Qt reports geometry changes after the window system has acted, not inside the call that asked;
// WM_SIZE follows the resize, with the kind from the state at that time.
// SPDX-License-Identifier: MIT
#include <QGuiApplication>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include "platform/qt/qt_widget.h"

namespace {

constexpr int GRACE_MS = 250;
constexpr uint32_t REFUSE_AGAIN_MS = 500;
constexpr int INSIST_REFUSALS = 3;

bool usable(PlatformWindow* window) {
    return window != nullptr && !window->destroyed && window->widget != nullptr;
}

void apply_canvas_size(PlatformWindow* window, QSize size) {
    Canvas* canvas = window->canvas;
    if (size.width() == canvas->width && size.height() == canvas->height) return;
    canvas_resize(canvas, size.width(), size.height());
    qt_wrap_canvas(window);
}

void post_size_of_kind(PlatformWindow* window, uint32_t kind) {
    qt_post(qt_message(WM_SIZE, kind, window->canvas->width, window->canvas->height));
}

void post_size(PlatformWindow* window) { post_size_of_kind(window, qt_size_kind(window)); }

// Window mode's place and size: the client size the program chose, the frame's top-left where it
// was. The position goes to the window manager as the frame's (north-west gravity), as the program
// means it; QWidget::move and resize would send the client's instead and turn the window's gravity
// to static, after which a position taken from the frame moves the window by the frame's size.
void place_normal(PlatformWindow* window, QPoint frame_position, QSize client) {
    QWidget* widget = window->widget;
    if (widget->size() != client) widget->resize(client);
    QWindow* native = widget->windowHandle();
    if (native != nullptr)
        native->setFramePosition(frame_position);
    else
        widget->move(frame_position);
}

void settle(PlatformWindow* window) {
    window->resize_unexplained = false;
    window->grace_timer->stop();
}

void grace_expired(PlatformWindow* window) {
    if (!usable(window) || !window->resize_unexplained) return;
    settle(window);
    if (qt_size_kind(window) != SIZE_RESTORED) {
        post_size(window);
        return;
    }
    // A maximize in one direction only (openbox's middle and right click on the maximize button)
    // is a maximize too; Qt reports none.
    if (qt_x_maximized_any_way(window)) {
        post_size_of_kind(window, SIZE_MAXIMIZED);
        return;
    }
    // A drag of the border: window mode keeps the client size the program chose, and a drag of
    // the top or left edge, which moved the frame, leaves it where it was.
    uint32_t now = platform_tick_count();
    bool again = window->refused_at != 0 && now - window->refused_at < REFUSE_AGAIN_MS;
    window->refusals = again ? window->refusals + 1 : 1;
    window->refused_at = now | 1;  // never 0, which means "none yet"
    place_normal(window, window->normal_position, window->wanted_client);
}

void enter_fullscreen(PlatformWindow* window) {
    QWidget* widget = window->widget;
    if (!window->fullscreen) {
        window->saved_position = window->normal_position;
        window->saved_client = window->wanted_client;
    }
    window->fullscreen = true;
    settle(window);
    if (qt_on_xcb() && !qt_window_manager_running()) {
        // Nobody acts on the fullscreen request, and nobody draws a frame: cover the screen.
        window->cover_fallback = true;
        QScreen* screen = widget->screen() != nullptr ? widget->screen() : QGuiApplication::primaryScreen();
        widget->setGeometry(screen->geometry());
        widget->show();
        widget->raise();
        widget->activateWindow();
    } else {
        window->cover_fallback = false;
        widget->showFullScreen();
    }
}

void leave_fullscreen(PlatformWindow* window) {
    QWidget* widget = window->widget;
    bool fallback = window->cover_fallback;
    window->fullscreen = false;
    window->cover_fallback = false;
    window->wanted_client = window->saved_client;
    window->normal_position = window->saved_position;
    if (fallback) {
        // Nothing framed or moved the window: put it back where it was.
        place_normal(window, window->saved_position, window->saved_client);
        widget->show();
        return;
    }
    // The window manager puts the window back where it was, frame and all. Nothing more is asked:
    // any geometry asked for now would be taken against the fullscreen one (Qt sends place and size
    // together). Should the size come back otherwise, the window-mode rule above puts it right.
    widget->showNormal();
}

void show_restored(PlatformWindow* window) {
    QWidget* widget = window->widget;
    Qt::WindowStates states = widget->windowState();
    if (states.testFlag(Qt::WindowMinimized)) {
        // Back to the mode it was minimized from.
        if (window->fullscreen && !window->cover_fallback)
            widget->showFullScreen();
        else
            widget->showNormal();
        return;
    }
    if (window->fullscreen) {
        leave_fullscreen(window);
        return;
    }
    if (states & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        // As above: the window manager restores place and size.
        widget->showNormal();
        return;
    }
    // Maximized in one direction, which Qt does not know of: the window manager is asked itself.
    if (widget->isVisible() && qt_x_maximized_any_way(window)) qt_x_drop_maximized(window);
    widget->show();
}

}  // namespace

void qt_init_window_state(PlatformWindow* window) {
    window->grace_timer = new QTimer(window->widget);
    window->grace_timer->setSingleShot(true);
    window->grace_timer->setInterval(GRACE_MS);
    window->grace_timer->callOnTimeout(window->widget, [window]() { grace_expired(window); });
}

uint32_t qt_size_kind(PlatformWindow* window) {
    Qt::WindowStates states = window->widget->windowState();
    if (states.testFlag(Qt::WindowMinimized)) return SIZE_MINIMIZED;
    if (window->fullscreen || (states & (Qt::WindowMaximized | Qt::WindowFullScreen))) return SIZE_MAXIMIZED;
    return SIZE_RESTORED;
}

void qt_on_resize(PlatformWindow* window, QSize size) {
    apply_canvas_size(window, size);
    if (window->destroyed) return;
    if (qt_size_kind(window) == SIZE_RESTORED && size != window->wanted_client) {
        bool insisted = window->refusals >= INSIST_REFUSALS && window->refused_at != 0 &&
                        platform_tick_count() - window->refused_at < REFUSE_AGAIN_MS;
        if (!insisted) {
            // A maximize in one direction has no state change of Qt's to wait for; a full one
            // has, and takes the way below.
            if (qt_x_maximized_one_way(window)) {
                settle(window);
                post_size_of_kind(window, SIZE_MAXIMIZED);
                return;
            }
            window->resize_unexplained = true;
            window->grace_timer->start();
            return;
        }
        window->wanted_client = size;
    }
    settle(window);
    post_size(window);
}

void qt_on_move(PlatformWindow* window) {
    if (window->destroyed) return;
    // The fullscreen layout is taken from the window's rectangle: when the window manager moves the
    // window to the screen origin after resizing it, the layout has to be made again.
    if (window->fullscreen) {
        if (qt_size_kind(window) == SIZE_MAXIMIZED) post_size(window);
        return;
    }
    // A move of the window at its window-mode size is where fullscreen will come back to; the move
    // that comes with a maximize has the new size already and is passed over.
    if (window->resize_unexplained) return;
    if (qt_size_kind(window) == SIZE_RESTORED && window->widget->size() == window->wanted_client)
        window->normal_position = window->widget->pos();
}

void qt_on_state_change(PlatformWindow* window, Qt::WindowStates old_states) {
    if (window->destroyed) return;
    Qt::WindowStates states = window->widget->windowState();
    bool was_minimized = old_states.testFlag(Qt::WindowMinimized);
    bool minimized = states.testFlag(Qt::WindowMinimized);
    if (minimized != was_minimized) {
        // No resize comes with these: the state change is the news.
        post_size(window);
        return;
    }
    if (window->resize_unexplained && (states & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        settle(window);
        post_size(window);
    }
}

void qt_request_geometry(PlatformWindow* window, QPoint position, bool move, QSize client) {
    QWidget* widget = window->widget;
    if (!window->fullscreen) {
        window->wanted_client = client;
        window->refused_at = 0;
        window->refusals = 0;
        if (move) window->normal_position = position;
    }
    if (!window->fullscreen) {
        place_normal(window, move ? position : widget->pos(), client);
    } else {
        if (move) widget->move(position);
        widget->resize(client);
    }
    // A hidden window gets its resize event only when shown; its canvas follows at once.
    if (!widget->isVisible()) apply_canvas_size(window, client);
}

void platform_show_window(PlatformWindow* window, int show_command) {
    if (!usable(window)) return;
    bool first = !window->shown_before;
    window->shown_before = true;
    switch (show_command) {
        case SW_SHOWMAXIMIZED:
            if ((window->style & WS_CAPTION) == 0)
                enter_fullscreen(window);
            else
                window->widget->showMaximized();
            break;
        case SW_RESTORE:
        case SW_SHOWNORMAL:
        default:
            show_restored(window);
            break;
    }
    if (first) {
        // Without a window manager nobody raises or focuses a new window on X11.
        if (qt_on_xcb()) window->widget->raise();
        window->widget->activateWindow();
    }
}

void QtCanvasWidget::resizeEvent(QResizeEvent* event) { qt_on_resize(window_, event->size()); }

void QtCanvasWidget::moveEvent(QMoveEvent* event) {
    (void)event;
    qt_on_move(window_);
}

void QtCanvasWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange)
        qt_on_state_change(window_, static_cast<QWindowStateChangeEvent*>(event)->oldState());
    QWidget::changeEvent(event);
}
