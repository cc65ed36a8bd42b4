// The window under Qt: mouse messages, WM_SIZE, fullscreen, closing, paint, presenting the canvas.
// SPDX-License-Identifier: MIT
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include "qt/qt_test_support.h"
#include "resources/main_icon.h"

namespace {

// Checks the window from both sides: Qt events and calls on the widget must become the right
// messages, and platform calls must change the widget, the canvas and the screen. A typical test
// acts, pumps until a message or state appears, and then looks at what was taken. Messages passed
// straight to the class proc are read from qt_test_sent instead, and some tests depend on which of
// the two ways a message took. has and last_size search a taken batch; the pointers from find and
// last_size point into that batch and hold only while it is unchanged.
bool has(const std::vector<Message>& messages, uint32_t kind, int64_t wparam = -1) {
    return QtWindowTest::find(messages, kind, wparam) != nullptr;
}

// The last WM_SIZE taken, or null.
const Message* last_size(const std::vector<Message>& messages) {
    // One change of size can bring several WM_SIZE messages, so the latest tells where the window
    // ended up.
    const Message* last = nullptr;
    for (const Message& message : messages)
        if (message.message == WM_SIZE) last = &message;
    return last;
}

using QtWindow = QtWindowTest;

TEST_F(QtWindow, ClientAreaIsTheCanvasAndTheOuterRectangleHoldsTheFrame) {
    Rect client = platform_client_rect(window);
    EXPECT_EQ(client.right, 127);
    EXPECT_EQ(client.bottom, 127);
    Canvas* canvas = platform_window_canvas(window);
    EXPECT_EQ(canvas->width, 127);
    EXPECT_EQ(canvas->height, 127);
    Rect outer = platform_window_rect(window);
    // The frame depends on the window manager and may be nothing, so it is asked for and added to
    // the 127 of the client area.
    QSize extra = qt_frame_extra(window);
    EXPECT_EQ(outer.right - outer.left, 127 + extra.width());
    EXPECT_EQ(outer.bottom - outer.top, 127 + extra.height());
    // The window's position is that of its outer corner, frame included.
    EXPECT_EQ(outer.left, 100);
    EXPECT_EQ(outer.top, 100);
}

TEST_F(QtWindow, MouseButtonsBecomeButtonMessagesWithClientAndScreenPositions) {
    QPoint local(17, 42);
    QPoint global = widget->mapToGlobal(local);
    QMouseEvent left(QEvent::MouseButtonPress, local, local, global, Qt::LeftButton, Qt::LeftButton,
                     Qt::ShiftModifier);
    QCoreApplication::sendEvent(widget, &left);
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(3, 4), QPointF(3, 4),
                      widget->mapToGlobal(QPoint(3, 4)), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &right);
    QMouseEvent middle(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5),
                       widget->mapToGlobal(QPoint(5, 5)), Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &middle);
    // A double click's second press is a button-down as well.
    QMouseEvent twice(QEvent::MouseButtonDblClick, local, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &twice);

    // A fixed wait instead of pump_until, because a message for the middle button has to have had
    // time to show up.
    std::vector<Message> taken = pump_for(50);
    std::vector<Message> clicks;
    for (const Message& message : taken)
        if (message.message == WM_LBUTTONDOWN || message.message == WM_RBUTTONDOWN) clicks.push_back(message);
    // Four presses were sent but three count: the middle button has no message here.
    ASSERT_EQ(clicks.size(), 3u);
    EXPECT_EQ(clicks[0].message, WM_LBUTTONDOWN);
    EXPECT_EQ(clicks[0].x, 17);
    EXPECT_EQ(clicks[0].y, 42);
    EXPECT_EQ(clicks[0].cursor.x, global.x());
    EXPECT_EQ(clicks[0].cursor.y, global.y());
    EXPECT_EQ(clicks[0].modifiers & MOD_SHIFT, MOD_SHIFT);
    EXPECT_EQ(clicks[1].message, WM_RBUTTONDOWN);
    EXPECT_EQ(clicks[1].x, 3);
    EXPECT_EQ(clicks[1].y, 4);
    EXPECT_EQ(clicks[2].message, WM_LBUTTONDOWN);

    // The way back: the screen position stored in the message must convert to the client position
    // 17, 42.
    Point back = platform_screen_to_client(window, clicks[0].cursor);
    EXPECT_EQ(back.x, 17);
    EXPECT_EQ(back.y, 42);
}

TEST_F(QtWindow, ResizeAskedByTheProgramGivesRestoredSizeAndGrowsTheCanvas) {
    Rect outer = platform_window_rect(window);
    // Takes the outer size, so the frame is part of the numbers passed. 16 more outside is 16 more
    // inside: 127 + 16 = 143.
    platform_resize_window(window, outer.right - outer.left, outer.bottom - outer.top + 16);
    std::vector<Message> taken = pump_until([](const std::vector<Message>& so_far) {
        const Message* size = last_size(so_far);
        // For WM_SIZE, x and y carry the client width and height.
        return size != nullptr && size->y == 143;
    });
    const Message* size = last_size(taken);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->wparam, SIZE_RESTORED);
    EXPECT_EQ(size->x, 127);
    EXPECT_EQ(size->y, 143);
    EXPECT_EQ(platform_client_rect(window).bottom, 143);
    EXPECT_EQ(platform_window_canvas(window)->height, 143);
    EXPECT_EQ(platform_window_rect(window).top, outer.top);  // the top-left corner stays
    EXPECT_EQ(platform_window_rect(window).left, outer.left);
}

TEST_F(QtWindow, ResizeTheProgramDidNotAskForIsUndone) {
    // Goes past platform_resize_window, so the backend sees a size that the program did not ask
    // for.
    widget->resize(300, 260);  // as a drag of the border would
    std::vector<Message> taken = pump_until([this](const std::vector<Message>&) {
        // Waits for the widget and the canvas, since both have to be back at 127.
        return widget->size() == QSize(127, 127) && platform_window_canvas(window)->width == 127;
    });
    taken = pump_for(50);
    EXPECT_EQ(widget->size(), QSize(127, 127));
    for (const Message& message : taken) {
        if (message.message == WM_SIZE) {
            EXPECT_EQ(message.x, 127) << "no WM_SIZE may carry the dragged size";
        }
    }
}

TEST_F(QtWindow, MaximizingFromOutsideGivesMaximizedSize) {
    widget->showMaximized();  // as the maximize box does
    std::vector<Message> taken =
        pump_until([](const std::vector<Message>& so_far) { return has(so_far, WM_SIZE, SIZE_MAXIMIZED); });
    const Message* size = find(taken, WM_SIZE, SIZE_MAXIMIZED);
    ASSERT_NE(size, nullptr);
    // The exact size depends on the screen and the window manager, so it need only be larger than
    // before.
    EXPECT_GT(size->x, 127);
    // The batch holds what came up to the maximized size, so a restored size reported on the way
    // there would be found.
    EXPECT_FALSE(has(taken, WM_SIZE, SIZE_RESTORED));
}

TEST_F(QtWindow, MinimizeAndRestoreGiveTheirSizeKinds) {
    widget->showMinimized();
    std::vector<Message> taken =
        pump_until([](const std::vector<Message>& so_far) { return has(so_far, WM_SIZE, SIZE_MINIMIZED); });
    ASSERT_TRUE(has(taken, WM_SIZE, SIZE_MINIMIZED));
    EXPECT_TRUE(platform_window_minimized(window));

    platform_show_window(window, SW_RESTORE);
    // Replaces the earlier batch, so the restored size found below comes from after the restore.
    taken =
        pump_until([](const std::vector<Message>& so_far) { return has(so_far, WM_SIZE, SIZE_RESTORED); });
    const Message* size = find(taken, WM_SIZE, SIZE_RESTORED);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->x, 127);
    EXPECT_FALSE(platform_window_minimized(window));
}

TEST_F(QtWindow, FullscreenCoversTheScreenAndRestoreBringsBackPlaceAndSize) {
    Rect before = platform_window_rect(window);
    QRect screen = widget->screen()->geometry();

    // The caption goes before the window is maximized: without WS_CAPTION, SW_SHOWMAXIMIZED covers
    // the whole screen; with it, this would be an ordinary maximized window.
    platform_set_window_style(window, platform_window_style(window) & ~WS_CAPTION);
    platform_show_window(window, SW_SHOWMAXIMIZED);
    // Waits for the exact screen size, as other sizes may be reported during the change.
    std::vector<Message> taken = pump_until([&](const std::vector<Message>& so_far) {
        const Message* size = last_size(so_far);
        return size != nullptr && size->x == screen.width() && size->y == screen.height();
    });
    const Message* size = last_size(taken);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->wparam, SIZE_MAXIMIZED);
    EXPECT_EQ(platform_client_rect(window).right, screen.width());
    EXPECT_EQ(platform_client_rect(window).bottom, screen.height());
    // Fullscreen has no frame: the window is its client area.
    Rect outer = platform_window_rect(window);
    EXPECT_EQ(outer.right - outer.left, screen.width());

    // The reverse in the same order: the style gets its caption back first, so that the restored
    // window has its frame and the outer rectangles can match.
    platform_set_window_style(window, platform_window_style(window) | WS_CAPTION);
    platform_show_window(window, SW_RESTORE);
    taken = pump_until([](const std::vector<Message>& so_far) {
        const Message* size = last_size(so_far);
        return size != nullptr && size->wparam == SIZE_RESTORED && size->x == 127 && size->y == 127;
    });
    size = last_size(taken);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->wparam, SIZE_RESTORED);
    EXPECT_EQ(platform_client_rect(window).right, 127);
    // The four edges are compared, so the place is checked as well as the size.
    Rect after = platform_window_rect(window);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
}

TEST_F(QtWindow, CloseBoxQueuesCloseAndDefaultHandlingDestroysTheWindow) {
    widget->close();
    EXPECT_TRUE(widget->isVisible()) << "the close is the program's to decide";
    std::vector<Message> taken =
        pump_until([](const std::vector<Message>& so_far) { return has(so_far, WM_CLOSE); });
    const Message* close = find(taken, WM_CLOSE);
    ASSERT_NE(close, nullptr);
    // The close has to travel through the queue; nothing may have gone to the class proc directly
    // so far.
    EXPECT_TRUE(qt_test_sent().empty());

    // Plays the part of a program that leaves WM_CLOSE to the default handling, which destroys the
    // window and sends WM_DESTROY straight to the proc.
    platform_default_handling(window, *close);
    ASSERT_EQ(qt_test_sent().size(), 1u);
    EXPECT_EQ(qt_test_sent()[0].message, WM_DESTROY);
    EXPECT_FALSE(widget->isVisible());
    // Nothing of the destroyed window comes any more.
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), QPointF(101, 101),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The widget object still takes events here, but the destroyed window must no longer turn them
    // into messages.
    QCoreApplication::sendEvent(widget, &click);
    EXPECT_FALSE(has(pump_for(30), WM_LBUTTONDOWN));
}

TEST_F(QtWindow, AltF4AsksTheWindowToCloseThroughItsProc) {
    Message alt_f4 = qt_message(WM_SYSKEYDOWN, VK_F4, 0, 0);
    platform_default_handling(window, alt_f4);
    // The recording proc hands WM_CLOSE to the default handling, which destroys the window.
    ASSERT_EQ(qt_test_sent().size(), 2u);
    EXPECT_EQ(qt_test_sent()[0].message, WM_CLOSE);
    EXPECT_EQ(qt_test_sent()[1].message, WM_DESTROY);
    EXPECT_FALSE(widget->isVisible());
}

TEST_F(QtWindow, PaintIsCoalescedAndComesAfterQueuedMessages) {
    widget->hide();
    widget->show();  // the window system asks for paint again
    widget->hide();
    widget->show();
    // The key comes after the two requests to paint, yet must be taken before the paint.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &key);
    std::vector<Message> taken = pump_for(100);
    int paints = 0;
    // Both start one past the end, meaning "not found". Should no key arrive, key_at stays at the
    // end and the comparison below fails.
    size_t key_at = taken.size(), paint_at = taken.size();
    for (size_t i = 0; i < taken.size(); ++i) {
        if (taken[i].message == WM_PAINT) {
            ++paints;
            paint_at = std::min(paint_at, i);
        }
        if (taken[i].message == WM_KEYDOWN) key_at = std::min(key_at, i);
    }
    EXPECT_EQ(paints, 1);
    EXPECT_LT(key_at, paint_at);
}

TEST_F(QtWindow, UpdateWindowDeliversAPendingPaintAtOnce) {
    widget->hide();
    widget->show();
    // Let Qt hand over the expose without the test taking the WM_PAINT it raises.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    platform_update_window(window);
    // The paint went to the class proc during the call, which is why it is in this record and not
    // in the queue.
    ASSERT_EQ(qt_test_sent().size(), 1u);
    EXPECT_EQ(qt_test_sent()[0].message, WM_PAINT);
    EXPECT_FALSE(has(pump_for(30), WM_PAINT)) << "the paint was delivered, not left pending";
}

TEST_F(QtWindow, DrawingOnTheCanvasReachesTheScreen) {
    Canvas* canvas = platform_window_canvas(window);
    canvas_fill_rect(canvas, Rect{10, 20, 30, 40}, 0xFF0000);
    canvas_fill_rect(canvas, Rect{0, 0, 5, 5}, 0x00FF00);
    // Reads the pixel back from the screen, not from the canvas, and masks off the alpha byte.
    auto shown = [this](int x, int y) {
        QImage image = widget->screen()->grabWindow(widget->winId()).toImage();
        return image.pixel(x, y) & 0xFFFFFF;
    };
    // Drawing changes just the canvas; it is presented while messages are pumped, so the wait asks
    // the screen itself.
    pump_until([&](const std::vector<Message>&) { return shown(15, 25) == 0xFF0000u; });
    EXPECT_EQ(shown(15, 25), 0xFF0000u);
    EXPECT_EQ(shown(2, 2), 0x00FF00u);
    // This point lies outside both rectangles, so it still has the black of the untouched canvas.
    EXPECT_EQ(shown(60, 60), 0x000000u);
    Rect dirty = canvas_take_dirty(canvas);
    EXPECT_TRUE(dirty.right <= dirty.left) << "the dirty rectangle was taken when presenting";
}

TEST_F(QtWindow, IconComesFromTheClassImages) {
    // A 2 x 2, 24-bit BMP file, all red: rows of two blue-green-red pixels padded to 8 bytes.
    const uint8_t bmp[] = {
        'B', 'M', 70, 0, 0,  0, 0, 0, 0,   0, 54, 0,   0, 0, 40, 0, 0,   0, 2, 0,   0, 0, 2, 0,
        0,   0,   1,  0, 24, 0, 0, 0, 0,   0, 16, 0,   0, 0, 0,  0, 0,   0, 0, 0,   0, 0, 0, 0,
        0,   0,   0,  0, 0,  0, 0, 0, 255, 0, 0,  255, 0, 0, 0,  0, 255, 0, 0, 255, 0, 0,
    };
    const IconImage bmp_icon[] = {{bmp, sizeof bmp}};
    WindowClass window_class = {};
    window_class.name = "Vexilant";
    window_class.proc = [](PlatformWindow*, const Message&) -> int32_t { return 0; };
    window_class.icons = bmp_icon;
    window_class.icon_count = 1;
    platform_register_class(window_class);
    QIcon icon = QGuiApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    // Asks for the size of the stored image, so no scaling can blend the colour.
    QImage picture = icon.pixmap(2, 2).toImage();
    EXPECT_EQ(picture.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);

    // The program's own icon: every size it carries is a pixmap of its own, not a scaled copy.
    window_class.icons = main_icon_images;
    window_class.icon_count = main_icon_image_count;
    platform_register_class(window_class);
    icon = QGuiApplication::windowIcon();
    QList<QSize> sizes = icon.availableSizes();
    EXPECT_EQ(sizes, (QList<QSize>{QSize(16, 16), QSize(32, 32), QSize(48, 48), QSize(64, 64)}));
    for (size_t i = 0; i < main_icon_image_count; ++i) {
        // Both images are brought to Format_RGB32 because QImage's comparison also takes the
        // format into account, and a pixmap may come back in another one.
        QImage file = QImage::fromData(main_icon_images[i].bytes, static_cast<int>(main_icon_images[i].size))
                          .convertToFormat(QImage::Format_RGB32);
        QImage shown = icon.pixmap(file.size()).toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(shown, file) << "size " << file.width();
    }
}

TEST(QtScreen, ScreenSizeCursorAndClock) {
    Point screen = platform_screen_size();
    QRect geometry = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(screen.x, geometry.width());
    EXPECT_EQ(screen.y, geometry.height());

    // Set first and then read back, so the result does not depend on where the pointer was.
    ASSERT_TRUE(platform_set_cursor_pos(40, 50));
    Point cursor = platform_cursor_pos();
    EXPECT_EQ(cursor.x, 40);
    EXPECT_EQ(cursor.y, 50);

    uint32_t before = platform_tick_count();
    platform_sleep(20);
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF8 to 12 is 20.
    uint32_t slept = platform_tick_count() - before;
    // Just a lower bound, as a sleep may last longer on a busy machine.
    EXPECT_GE(slept, 20u);
}

}  // namespace
