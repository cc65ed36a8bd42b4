// Notice of every wake-up of the main thread's GLib event loop, so that a busy run can tell "Qt has
// nothing to dispatch" without a dispatch round.
//
// A round of Qt's event dispatch (or even one poll of its descriptors) costs a system call, about a
// microsecond, more than a generation of a small grid; the busy run asks before every generation.
// Everything that gives the main thread something to dispatch wakes its loop first: the X11
// plugin's reader thread after queueing X events, QCoreApplication::postEvent for posted events
// (repaints among them), other threads' signals. With the GLib dispatcher that wake-up is
// g_main_context_wakeup, which this file wraps: the wrapper raises a flag and calls GLib's own. The
// run loop does a full round when the flag is up, and anyway once per presentation interval for
// timers. Where the wrapper is not the one Qt calls (another dispatcher, another platform plugin,
// a link that did not interpose it), the self-test in qt_wakeups_watched fails and every look is a
// full round, as before.
// SPDX-License-Identifier: MIT
#include <dlfcn.h>

#include <QAbstractEventDispatcher>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/qt/qt_widget.h"

namespace {

std::atomic<bool> woken{false};

using WakeupFunction = void (*)(void*);

WakeupFunction glib_wakeup() {
    static const WakeupFunction real =
        reinterpret_cast<WakeupFunction>(dlsym(RTLD_NEXT, "g_main_context_wakeup"));
    return real;
}

}  // namespace

// GLib's g_main_context_wakeup(GMainContext*), called by Qt from any thread.
extern "C" void g_main_context_wakeup(void* context) {
    woken.store(true, std::memory_order_release);
    WakeupFunction real = glib_wakeup();
    if (real == nullptr) {
        // Without GLib's own the loop could sleep through events; this cannot go on.
        std::fputs("vexilant: g_main_context_wakeup of GLib not found\n", stderr);
        std::abort();
    }
    real(context);
}

bool qt_wakeups_watched() {
    static int state = -1;  // -1 not tested yet, 0 no, 1 yes
    if (state >= 0) return state == 1;
    if (!qt_started()) return false;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    state = 0;
    if (qt_on_xcb() && dispatcher != nullptr && dispatcher->inherits("QEventDispatcherGlib")) {
        woken.store(false);
        dispatcher->wakeUp();
        state = woken.load() ? 1 : 0;
    }
    return state == 1;
}

bool qt_take_wakeup() { return woken.exchange(false, std::memory_order_acquire); }
