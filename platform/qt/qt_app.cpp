// Start and end of the Qt backend: the display check, the one QApplication, private settings.
//
// Qt aborts the process when it cannot reach a display, so platform_init looks first and says so
// in a sentence of its own. Qt's dialogs keep settings (custom colours, file-dialog history) in the
// user's config folder; the program keeps nothing between runs, so Qt's user scope is pointed at a
// private temporary folder: inside XDG_RUNTIME_DIR, made by Qt only once a dialog keeps something,
// or else a fresh folder under the temporary folder, which is then Qt's XDG_RUNTIME_DIR as well.
// platform_shutdown removes it, and so do an exit handler and the terminating signals, should the
// program end without it. An X server that does not answer is given up after a few seconds.
// SPDX-License-Identifier: MIT
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QSemaphore>
#include <QSettings>
#include <QString>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "platform/qt/qt_platform_check.h"
#include "platform/qt/qt_widget.h"

namespace {

struct AppGlobals {
    QApplication* application = nullptr;
    bool failed = false;  // said once why there is no display; later calls stay quiet
    bool on_xcb = false;
    std::string settings_folder;  // private user-scope settings; removed at shutdown
    bool exit_handler_set = false;
};

AppGlobals g;

// Qt must not see the program's options, which it parses itself: argc 1, argv {"vexilant"}.
int qt_argc = 1;
char qt_program_name[] = "vexilant";
char* qt_argv[] = {qt_program_name, nullptr};

QtMessageHandler previous_handler = nullptr;

void remove_settings_folder();

const char* env(const char* name) {
    const char* value = std::getenv(name);
    return (value != nullptr && value[0] != '\0') ? value : nullptr;
}

void say_no_display(const char* detail) {
    std::fprintf(stderr,
                 "vexilant: cannot open the display %s: the viewer needs a desktop (X11 or Wayland)\n",
                 detail);
}

// A server that accepts the connection and then never answers (stopped, or behind a firewall that
// swallows packets) would keep xcb_connect waiting for ever: it runs in a thread of its own, which
// is left behind when the time is up (the program then ends).
constexpr int X_ANSWER_SECONDS = 5;
enum XAnswer { X_ANSWERS, X_REFUSES, X_SILENT };

XAnswer x_server_answers() {
    struct Attempt {
        std::mutex lock;
        std::condition_variable done_signal;
        bool done = false;
        bool ok = false;
    };
    auto attempt = std::make_shared<Attempt>();
    std::thread([attempt] {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        bool ok = xcb_connection_has_error(connection) == 0;
        xcb_disconnect(connection);
        std::lock_guard<std::mutex> hold(attempt->lock);
        attempt->ok = ok;
        attempt->done = true;
        attempt->done_signal.notify_one();
    }).detach();
    std::unique_lock<std::mutex> hold(attempt->lock);
    if (!attempt->done_signal.wait_for(hold, std::chrono::seconds(X_ANSWER_SECONDS),
                                       [&] { return attempt->done; }))
        return X_SILENT;
    return attempt->ok ? X_ANSWERS : X_REFUSES;
}

// True when the platform Qt will pick can be expected to start; false after saying why not.
bool display_reachable() {
    const char* platform = env("QT_QPA_PLATFORM");
    const char* display = env("DISPLAY");
    const char* wayland = env("WAYLAND_DISPLAY");
    bool wants_xcb;
    if (platform != nullptr) {
        // An explicit choice other than X11 (offscreen, wayland, vnc, ...) is Qt's to check.
        wants_xcb = std::strncmp(platform, "xcb", 3) == 0;
    } else {
        if (display == nullptr && wayland == nullptr) {
            say_no_display("(neither DISPLAY nor WAYLAND_DISPLAY is set)");
            return false;
        }
        wants_xcb = display != nullptr && wayland == nullptr;
    }
    if (!wants_xcb) {
        WaylandCheck check = qt_check_wayland(platform, platform == nullptr && display != nullptr);
        if (check != WAYLAND_USE_X11) return check == WAYLAND_READY;
    }
    if (display == nullptr) {
        say_no_display("(DISPLAY is not set)");
        return false;
    }
    std::string detail = std::string("\"") + display + "\"";
    switch (x_server_answers()) {
        case X_ANSWERS:
            return true;
        case X_REFUSES:
            say_no_display(detail.c_str());
            return false;
        case X_SILENT:
            detail +=
                " (the X server did not answer within " + std::to_string(X_ANSWER_SECONDS) + " seconds)";
            say_no_display(detail.c_str());
            return false;
    }
    return false;
}

// While QApplication starts, a fatal message from Qt (its platform plugin failing after all) ends
// the process with the program's sentence and exit code 1 instead of an abort and a core file.
void startup_message_handler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qt_platform_failure_sentence().c_str());
        std::fflush(stderr);
        remove_settings_folder();
        _exit(1);
    }
    qt_note_startup_message(text);
    if (previous_handler != nullptr)
        previous_handler(type, context, text);
    else
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// Where Qt's user settings go, also as C strings for the signal handler (which may not allocate).
struct SettingsPlace {
    char folder[PATH_MAX] = "";       // Qt makes it when a dialog first keeps something
    char conf_file[PATH_MAX] = "";    // the one file Qt's dialogs keep there
    char made_parent[PATH_MAX] = "";  // a folder made for it, when there was no private one
};

SettingsPlace place;

bool fits(const std::string& text) { return text.size() < PATH_MAX; }

// Only unlink and rmdir: safe in a signal handler. A folder still holding something stays.
void remove_settings_files() {
    if (place.conf_file[0] != '\0') unlink(place.conf_file);
    if (place.folder[0] != '\0') rmdir(place.folder);
    if (place.made_parent[0] != '\0') rmdir(place.made_parent);
}

void remove_settings_folder() {
    std::error_code ignored;
    if (place.folder[0] != '\0') std::filesystem::remove_all(place.folder, ignored);
    if (place.made_parent[0] != '\0') std::filesystem::remove_all(place.made_parent, ignored);
    remove_settings_files();
    place = SettingsPlace();
    g.settings_folder.clear();
}

void remove_settings_folder_at_exit() { remove_settings_folder(); }

// A program ended by SIGTERM, SIGINT or SIGHUP (the session ending, a test script) leaves nothing
// either: the files go, then the signal does what it would have done.
void on_terminating_signal(int signal_number) {
    remove_settings_files();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

void clean_up_on_signals() {
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction current = {};
        // Only where the program has not chosen a handler of its own.
        if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            std::signal(signal_number, on_terminating_signal);
    }
}

// XDG_RUNTIME_DIR when it is what it should be: a folder of this user that nobody else may enter.
const char* private_runtime_folder() {
    const char* runtime = env("XDG_RUNTIME_DIR");
    struct stat info = {};
    if (runtime == nullptr || stat(runtime, &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != getuid() || (info.st_mode & 077) != 0)
        return nullptr;
    return runtime;
}

void make_settings_folder() {
    std::string folder;
    if (const char* runtime = private_runtime_folder()) {
        folder = std::string(runtime) + "/vexilant-settings-" + std::to_string(getpid());
        // Left by an earlier process of the same number that was killed: not this run's.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    } else {
        // Qt would make a "runtime-<user>" folder of its own under the temporary folder (or at "/"
        // when TMPDIR names none) and leave it: the private folder made here serves as its
        // runtime folder too, and goes at the end with everything Qt put in it.
        std::string temp = QDir::tempPath().toStdString();
        struct stat temp_info = {};
        if (stat(temp.c_str(), &temp_info) != 0 || !S_ISDIR(temp_info.st_mode)) temp = "/tmp";
        std::string parent = temp + "/vexilant-XXXXXX";
        if (fits(parent) && mkdtemp(parent.data()) != nullptr) {
            std::strcpy(place.made_parent, parent.c_str());
            folder = parent + "/settings";
            setenv("XDG_RUNTIME_DIR", parent.c_str(), 1);
        }
    }
    std::string conf_file = folder + "/QtProject.conf";
    if (folder.empty() || !fits(conf_file)) {
        // No private folder: point Qt at one that cannot be made, so nothing is written anywhere.
        folder = "/nonexistent/vexilant-settings";
    } else {
        std::strcpy(place.folder, folder.c_str());
        std::strcpy(place.conf_file, conf_file.c_str());
        g.settings_folder = folder;
    }
    QString qt_folder = QString::fromLocal8Bit(folder.c_str());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, qt_folder);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, qt_folder);
    if (!g.exit_handler_set) {
        std::atexit(remove_settings_folder_at_exit);
        clean_up_on_signals();
        g.exit_handler_set = true;
    }
}

// The window named by _NET_SUPPORTING_WM_CHECK on `owner`, or none.
xcb_window_t supporting_window(xcb_connection_t* connection, xcb_window_t owner, xcb_atom_t check) {
    xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, owner, check, XCB_ATOM_WINDOW, 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    xcb_window_t window = XCB_WINDOW_NONE;
    if (reply != nullptr && reply->type == XCB_ATOM_WINDOW && reply->format == 32 &&
        xcb_get_property_value_length(reply) >= 4)
        window = *static_cast<xcb_window_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return window;
}

xcb_window_t root_window(xcb_connection_t* connection) {
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    return screens.rem > 0 ? screens.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

// Qt's raster painter splits a large fill into parts for the threads of the global pool and waits
// for them all; a part handed to a thread the system refused to start (no room for its stack under
// a memory limit, a thread limit) never runs, and the painter then waits for ever, in the middle of
// drawing a dialog. So the pool's threads are started once here and never expire: later painting
// needs no new thread. Their stacks are small, which is all the fills use.
constexpr int DRAWING_THREADS_MAX = 4;
constexpr uint32_t DRAWING_THREAD_STACK_BYTES = 1u << 20;
constexpr int DRAWING_THREADS_START_MS = 5000;

bool start_drawing_threads() {
    QThreadPool* pool = QThreadPool::globalInstance();
    const int count = std::max(1, std::min(DRAWING_THREADS_MAX, QThread::idealThreadCount()));
    pool->setMaxThreadCount(count);
    pool->setStackSize(DRAWING_THREAD_STACK_BYTES);
    pool->setExpiryTimeout(-1);
    // Each task holds its thread until all have begun, so each gets a thread of its own. The
    // semaphores outlive this call for tasks still on their way out.
    struct Gates {
        QSemaphore begun, go;
    };
    auto gates = std::make_shared<Gates>();
    for (int i = 0; i < count; ++i)
        pool->start([gates] {
            gates->begun.release();
            gates->go.acquire();
        });
    const bool all_begun = gates->begun.tryAcquire(count, DRAWING_THREADS_START_MS);
    gates->go.release(count);
    return all_begun;
}

}  // namespace

bool platform_init() {
    if (g.application != nullptr) return true;
    if (g.failed) return false;
    if (!display_reachable()) {
        g.failed = true;
        return false;
    }
    make_settings_folder();
    // WM_CLASS "vexilant", "Vexilant" on X11; the app id that names the .desktop file and the
    // icon on Wayland and in docks.
    QCoreApplication::setApplicationName(QStringLiteral("Vexilant"));
    QGuiApplication::setDesktopFileName(QStringLiteral(VEXILANT_APP_ID));
    previous_handler = qInstallMessageHandler(startup_message_handler);
    g.application = new QApplication(qt_argc, qt_argv);
    qInstallMessageHandler(previous_handler);
    if (!start_drawing_threads()) {
        // A pool with a thread that never started cannot even be taken down (its end waits for
        // that thread's task), so the program ends here, as when Qt itself cannot start.
        std::fprintf(stderr,
                     "vexilant: cannot start the threads that draw the window (not enough memory, "
                     "or too many threads)\n");
        std::fflush(stderr);
        remove_settings_folder();
        _exit(1);
    }
    // The program ends itself on WM_QUIT; closing the last window (or a message box shown before
    // the window exists) must not stop a nested loop.
    QApplication::setQuitOnLastWindowClosed(false);
    g.on_xcb = QGuiApplication::platformName() == QLatin1String("xcb");
    return true;
}

void platform_shutdown() {
    if (g.application != nullptr) {
        qt_destroy_all_windows();
        // Dialog settings are written by the dialogs' destructors and by QSettings objects that
        // end with the application: both go to the private folder, which goes after them.
        delete g.application;
        g.application = nullptr;
    }
    remove_settings_folder();
}

bool qt_started() { return g.application != nullptr; }

bool qt_on_xcb() { return g.application != nullptr && g.on_xcb; }

xcb_connection_t* qt_xcb_connection() {
    if (!qt_on_xcb()) return nullptr;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

bool qt_window_manager_running() {
    xcb_connection_t* connection = qt_xcb_connection();
    if (connection == nullptr) return false;
    xcb_atom_t check = qt_x_atom(connection, "_NET_SUPPORTING_WM_CHECK", true);
    xcb_window_t root = root_window(connection);
    if (check == XCB_ATOM_NONE || root == XCB_WINDOW_NONE) return false;
    // EWMH: the root names a child window that names itself; a stale property names nothing.
    xcb_window_t child = supporting_window(connection, root, check);
    return child != XCB_WINDOW_NONE && supporting_window(connection, child, check) == child;
}

const char* qt_settings_folder() { return g.settings_folder.c_str(); }
