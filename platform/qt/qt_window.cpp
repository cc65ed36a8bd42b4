// The window: its class, creation, geometry, title, destruction, and painting the canvas on screen.
//
// The client area is exactly the canvas (logical pixels). The canvas is shown through a QImage over
// its own memory, painted in paintEvent for the rectangle Qt asks for; on a high-DPI screen Qt's
// painter scales it to device pixels, nearest pixel, no smoothing. Outer sizes given by the program
// include the frame margins known at that moment: none before a window manager has framed the
// window, and none at all without a window manager, as the program's client-size correction expects.
// SPDX-License-Identifier: MIT
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/qt/qt_widget.h"

namespace {

struct WindowGlobals {
    std::string class_name;
    QIcon icon;
    QColor background = Qt::black;         // client area not covered by the canvas
    std::vector<PlatformWindow*> windows;  // every window made, the current one last; owned
};

WindowGlobals w_g;

Qt::WindowFlags flags_for_style(uint32_t style) {
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
    if ((style & WS_CAPTION) != 0)
        flags |= Qt::WindowTitleHint;
    else
        flags |= Qt::FramelessWindowHint;
    if ((style & WS_SYSMENU) != 0) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if ((style & WS_MINIMIZEBOX) != 0) flags |= Qt::WindowMinimizeButtonHint;
    if ((style & WS_MAXIMIZEBOX) != 0) flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

bool usable(PlatformWindow* window) {
    return window != nullptr && !window->destroyed && window->widget != nullptr;
}

QColor color_of(RgbValue rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

}  // namespace

QtCanvasWidget::QtCanvasWidget(PlatformWindow* window) : window_(window) {
    // Every pixel comes from the canvas: Qt need not clear anything before paintEvent.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
}

void QtCanvasWidget::paintEvent(QPaintEvent* event) { qt_on_paint(window_, event); }

void qt_on_paint(PlatformWindow* window, QPaintEvent* event) {
    // Qt paints the widget at its size as it is now; should the resize that led there not have
    // reached the canvas (geometry changes in quick succession around fullscreen), it is taken now,
    // and the program hears of it as of any other resize.
    QSize size = window->widget->size();
    if (!window->destroyed &&
        (size.width() != window->canvas->width || size.height() != window->canvas->height))
        qt_on_resize(window, size);
    QPainter painter(window->widget);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    QRect asked = event->rect();
    QRect canvas_area(0, 0, window->image.width(), window->image.height());
    QRect shown = asked & canvas_area;
    if (!shown.isEmpty() && qt_on_xcb()) {
        painter.drawImage(shown.topLeft(), window->image, shown);
    } else if (!shown.isEmpty()) {
        // Qt takes RGB32's top byte for 0xFF, but the canvas leaves it 0: on a surface with an
        // alpha channel (Wayland's) the picture would come out transparent. The conversion of a
        // copy sets the byte.
        painter.drawImage(shown.topLeft(), window->image.copy(shown).convertToFormat(QImage::Format_ARGB32));
    }
    // A part beyond the canvas exists only while a resize is on its way to the canvas.
    for (const QRect& rest : QRegion(asked) - QRegion(canvas_area)) painter.fillRect(rest, w_g.background);
}

void qt_wrap_canvas(PlatformWindow* window) {
    Canvas* canvas = window->canvas;
    if (canvas->pixels == nullptr || canvas->width <= 0 || canvas->height <= 0) {
        window->image = QImage();
        return;
    }
    // Canvas words are 0x00RRGGBB; RGB32 ignores the top byte.
    window->image = QImage(reinterpret_cast<uchar*>(canvas->pixels), canvas->width, canvas->height,
                           static_cast<qsizetype>(canvas->width) * 4, QImage::Format_RGB32);
}

QSize qt_frame_extra(PlatformWindow* window) {
    if (!usable(window)) return QSize(0, 0);
    QRect outer = window->widget->frameGeometry();
    QRect inner = window->widget->geometry();
    return QSize(std::max(0, outer.width() - inner.width()), std::max(0, outer.height() - inner.height()));
}

PlatformWindow* qt_main_window() {
    return !w_g.windows.empty() && usable(w_g.windows.back()) ? w_g.windows.back() : nullptr;
}

void platform_register_class(const WindowClass& window_class) {
    if (!platform_init()) return;
    w_g.class_name = window_class.name != nullptr ? window_class.name : "";
    qt_set_class_proc(window_class.proc);
    w_g.background = color_of(window_class.background);
    w_g.icon = QIcon();
    // One pixmap per size: the window system takes the nearest, so no size is a scaled copy.
    for (size_t i = 0; window_class.icons != nullptr && i < window_class.icon_count; ++i) {
        const IconImage& image = window_class.icons[i];
        QImage picture = QImage::fromData(image.bytes, static_cast<int>(image.size));
        if (!picture.isNull()) w_g.icon.addPixmap(QPixmap::fromImage(picture));
    }
    if (!w_g.icon.isNull()) QGuiApplication::setWindowIcon(w_g.icon);
}

PlatformWindow* platform_create_window(const char* title, uint32_t style, int32_t x, int32_t y, int32_t width,
                                       int32_t height) {
    if (!platform_init()) return nullptr;
    // Not yet framed: the outer size is the client size. X11 has no empty windows.
    QSize client(std::max(1, width), std::max(1, height));
    auto* window = new PlatformWindow;
    window->canvas = canvas_create(client.width(), client.height());
    if (window->canvas == nullptr) {
        delete window;
        return nullptr;
    }
    window->style = style;
    window->wanted_client = client;
    window->normal_position = QPoint(x, y);
    qt_wrap_canvas(window);

    auto* widget = new QtCanvasWidget(window);
    window->widget = widget;
    widget->setWindowFlags(flags_for_style(style));
    widget->setWindowTitle(QString::fromUtf8(title != nullptr ? title : ""));
    if (!w_g.icon.isNull()) widget->setWindowIcon(w_g.icon);
    widget->move(x, y);
    widget->resize(client);
    // The native window now, so that its expose events (the window system asking for paint) can be
    // watched from the start.
    widget->winId();
    if (QWindow* native = widget->windowHandle()) native->installEventFilter(widget);
    qt_init_window_state(window);
    qt_watch_x_key_presses();
    w_g.windows.push_back(window);
    return window;
}

Canvas* platform_window_canvas(PlatformWindow* window) {
    return window != nullptr ? window->canvas : nullptr;
}

Rect platform_client_rect(PlatformWindow* window) {
    if (window == nullptr) return {0, 0, 0, 0};
    return {0, 0, window->canvas->width, window->canvas->height};
}

Rect platform_window_rect(PlatformWindow* window) {
    if (!usable(window)) return {0, 0, 0, 0};
    QRect outer = window->widget->frameGeometry();
    return {outer.left(), outer.top(), outer.left() + outer.width(), outer.top() + outer.height()};
}

void platform_move_window(PlatformWindow* window, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!usable(window)) return;
    QSize extra = qt_frame_extra(window);
    QSize client(std::max(1, width - extra.width()), std::max(1, height - extra.height()));
    qt_request_geometry(window, QPoint(x, y), true, client);
}

void platform_resize_window(PlatformWindow* window, int32_t width, int32_t height) {
    if (!usable(window)) return;
    QSize extra = qt_frame_extra(window);
    QSize client(std::max(1, width - extra.width()), std::max(1, height - extra.height()));
    qt_request_geometry(window, QPoint(), false, client);
}

uint32_t platform_window_style(PlatformWindow* window) { return window != nullptr ? window->style : 0; }

// The caption bit takes effect with the next show command, as with the system the program was
// written for, where a style change shows only once the frame is recomputed.
void platform_set_window_style(PlatformWindow* window, uint32_t style) {
    if (window != nullptr) window->style = style;
}

void platform_update_window(PlatformWindow* window) {
    if (!usable(window)) return;
    WindowProc proc = qt_class_proc();
    if (qt_take_pending_paint(window) && proc != nullptr) proc(window, qt_message(WM_PAINT, 0, 0, 0));
    qt_present(window);
}

bool platform_window_minimized(PlatformWindow* window) {
    return usable(window) && window->widget->isMinimized();
}

void platform_set_title(PlatformWindow* window, const char* title) {
    if (usable(window)) window->widget->setWindowTitle(QString::fromUtf8(title != nullptr ? title : ""));
}

int32_t platform_default_handling(PlatformWindow* window, const Message& message) {
    if (window == nullptr || window->destroyed) return 0;
    if (message.message == WM_SYSKEYDOWN && message.wparam == VK_F4) {
        // Alt+F4 is the close command: the window is asked first, as the close box asks.
        WindowProc proc = qt_class_proc();
        Message close = message;
        close.message = WM_CLOSE;
        close.wparam = 0;
        if (proc != nullptr) return proc(window, close);
        qt_destroy_window(window);
        return 0;
    }
    if (message.message == WM_CLOSE) qt_destroy_window(window);
    return 0;
}

void qt_destroy_window(PlatformWindow* window) {
    if (window->destroyed) return;
    window->destroyed = true;
    qt_forget_window(window);
    // Hidden now and deleted at shutdown: this may run inside one of the widget's own handlers.
    if (window->widget != nullptr) window->widget->hide();
    if (WindowProc proc = qt_class_proc()) proc(window, qt_message(WM_DESTROY, 0, 0, 0));
}

void qt_dispose_window(PlatformWindow* window) {
    auto found = std::find(w_g.windows.begin(), w_g.windows.end(), window);
    if (found == w_g.windows.end()) return;
    w_g.windows.erase(found);
    window->destroyed = true;
    qt_forget_window(window);
    delete window->widget;  // its timer goes with it
    window->widget = nullptr;
    canvas_destroy(window->canvas);
    delete window;
}

void qt_destroy_all_windows() {
    while (!w_g.windows.empty()) qt_dispose_window(w_g.windows.back());
    qt_unwatch_x_key_presses();
}

Point platform_screen_size() {
    if (!platform_init()) return {0, 0};
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return {0, 0};
    QRect area = screen->geometry();
    return {area.width(), area.height()};
}

Point platform_screen_to_client(PlatformWindow* window, Point screen) {
    if (!usable(window)) return screen;
    QPoint client = window->widget->mapFromGlobal(QPoint(screen.x, screen.y));
    return {client.x(), client.y()};
}
