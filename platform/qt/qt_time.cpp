// Time and the pointer: the tick count, sleeping, the cursor's position.
// SPDX-License-Identifier: MIT
#include <QCursor>
#include <QGuiApplication>
#include <QPoint>
#include <chrono>
#include <thread>

#include "platform/qt/qt_widget.h"

uint32_t platform_tick_count() {
    // Milliseconds of a clock that never goes back, wrapping at 2^32 like the count it stands for.
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void platform_sleep(uint32_t milliseconds) {
    // The program's pauses are slices of at most 100 ms; no events are processed meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

Point platform_cursor_pos() { return qt_live_cursor(); }

bool platform_set_cursor_pos(int32_t x, int32_t y) {
    if (!platform_init()) return false;
    // Wayland lets no client move the pointer.
    if (QGuiApplication::platformName() == QLatin1String("wayland")) return false;
    QPoint before = QCursor::pos();
    QPoint target(x, y);
    QCursor::setPos(target);
    QPoint after = QCursor::pos();
    // The system keeps the pointer on the screen, so it may stop short of the target; it failed
    // only when it stayed where it was although asked to go elsewhere.
    return after == target || after != before;
}
