// The waiting of platform_get_message: input already sent is taken before the canvas is shown and
// counts as not waited for; only input that comes while the program blocks counts as waited for.
// SPDX-License-Identifier: MIT
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

#include "qt/qt_test_support.h"

namespace {

using QtWaiting = QtWindowTest;

void post_key_press(QWidget* widget, int qt_key) {
    QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyPress, qt_key, Qt::NoModifier));
}

// Everything on the canvas is to be shown again, as after a fill of the whole screen.
void dirty_whole_canvas(PlatformWindow* window) {
    Canvas* canvas = platform_window_canvas(window);
    canvas_fill_rect(canvas, {0, 0, canvas->width, canvas->height}, 0x123456);
}

TEST_F(QtWaiting, InputAlreadySentIsNotWaitedForHoweverMuchIsToBeShown) {
    pump_for(50);
    dirty_whole_canvas(window);
    // Sent, but not yet read by the program: as a repeated key that arrived while a tool worked.
    post_key_press(widget, Qt::Key_F);
    Message message = {};
    ASSERT_TRUE(platform_get_message(&message));
    EXPECT_EQ(message.message, static_cast<uint32_t>(WM_KEYDOWN));
    EXPECT_EQ(message.wparam, static_cast<uint32_t>('F'));
    EXPECT_FALSE(platform_waited_for_message());
}

TEST_F(QtWaiting, InputThatComesWhileBlockedIsWaitedFor) {
    pump_for(50);
    dirty_whole_canvas(window);
    QTimer::singleShot(30, widget, [this]() { post_key_press(widget, Qt::Key_G); });
    Message message = {};
    ASSERT_TRUE(platform_get_message(&message));
    EXPECT_EQ(message.message, static_cast<uint32_t>(WM_KEYDOWN));
    EXPECT_EQ(message.wparam, static_cast<uint32_t>('G'));
    EXPECT_TRUE(platform_waited_for_message());
    // The drawing was shown before the wait: nothing is left to present.
    Rect dirty = canvas_take_dirty(platform_window_canvas(window));
    EXPECT_TRUE(dirty.right <= dirty.left || dirty.bottom <= dirty.top);
}

}  // namespace
