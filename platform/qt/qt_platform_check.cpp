// Why Qt's platform plugin cannot start: the Wayland compositor and the plugins, named before Qt tries.
// SPDX-License-Identifier: MIT
//
// When no platform plugin starts, Qt ends the program with "Reinstalling the application may fix
// this problem", which is seldom the cause: mostly there is no display or compositor, or a plugin
// is not installed. The X11 display is checked in qt_app.cpp; here the Wayland side is looked at
// first (socket, plugin file), and Qt's own start-up warnings are read to name what failed.
#include "platform/qt/qt_platform_check.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const char* env(const char* name) {
    const char* value = std::getenv(name);
    return (value != nullptr && value[0] != '\0') ? value : nullptr;
}

// Platform plugins Qt named in its warnings while starting, in order, and whether it found them.
struct PluginNote {
    std::string name;
    bool found;
};
std::vector<PluginNote> notes;

// Qt's plugin folders: QT_QPA_PLATFORM_PLUGIN_PATH first, then its library paths + "/platforms".
QStringList plugin_folders() {
    QStringList folders;
    if (const char* chosen = env("QT_QPA_PLATFORM_PLUGIN_PATH")) folders << QString::fromLocal8Bit(chosen);
    for (const QString& path : QCoreApplication::libraryPaths())
        folders << path + QStringLiteral("/platforms");
    QString installed = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    if (!folders.contains(installed)) folders << installed;
    return folders;
}

// Where the compositor listens: WAYLAND_DISPLAY (default "wayland-0") inside XDG_RUNTIME_DIR,
// unless it is a path of its own. Empty when XDG_RUNTIME_DIR is needed and not set.
std::string wayland_socket_path() {
    const char* name = env("WAYLAND_DISPLAY");
    if (name == nullptr) name = "wayland-0";
    if (name[0] == '/') return name;
    const char* runtime = env("XDG_RUNTIME_DIR");
    return runtime != nullptr ? std::string(runtime) + "/" + name : std::string();
}

// 0 when a compositor accepts a connection at path, else the errno of the attempt.
int connect_error(const std::string& path) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return ENAMETOOLONG;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    int error = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
    close(fd);
    return error;
}

std::string wayland_display_name() {
    const char* name = env("WAYLAND_DISPLAY");
    return std::string("\"") + (name != nullptr ? name : "wayland-0") + "\"";
}

// Why a plugin that was found could not start.
std::string why_plugin_failed(const std::string& plugin) {
    if (plugin.rfind("wayland", 0) == 0) {
        std::string path = wayland_socket_path();
        if (path.empty()) return "no Wayland compositor (XDG_RUNTIME_DIR is not set)";
        int error = connect_error(path);
        if (error != 0)
            return "no Wayland compositor at " + wayland_display_name() + " (" + path + ": " +
                   std::strerror(error) + ")";
        return "the Wayland compositor at " + wayland_display_name() + " refused the connection";
    }
    if (plugin == "xcb") {
        const char* display = env("DISPLAY");
        if (display == nullptr) return "no X11 display (DISPLAY is not set)";
        return std::string("cannot open the X11 display \"") + display + "\"";
    }
    return "it could not start";
}

std::string missing_plugin_text(const std::string& plugin) {
    std::string text = "Qt's platform plugin \"" + plugin + "\" is not installed";
    if (const char* package = qt_platform_package(plugin))
        if (package[0] != '\0') text += std::string(" (it comes with the Debian package ") + package + ")";
    return text;
}

}  // namespace

QString qt_platform_plugin_folder(const QString& plugin_file, const QStringList& folders) {
    for (const QString& folder : folders)
        if (QFileInfo::exists(folder + QLatin1Char('/') + plugin_file)) return folder;
    return QString();
}

const char* qt_platform_package(const std::string& plugin) {
    if (plugin.rfind("wayland", 0) == 0) return "qt6-wayland";
    if (plugin == "xcb") return "libqt6gui6";
    if (plugin == "offscreen" || plugin == "minimal" || plugin == "vnc" || plugin == "eglfs" ||
        plugin == "linuxfb" || plugin == "minimalegl" || plugin == "vkkhrdisplay")
        return "libqt6gui6";
    return "";
}

WaylandCheck qt_check_wayland(const char* chosen_platform, bool x11_fallback) {
    std::string plugin = "wayland";
    if (chosen_platform != nullptr) {
        // Only a sole choice of Wayland is checked here; offscreen, vnc and lists are Qt's to try.
        std::string chosen = chosen_platform;
        chosen = chosen.substr(0, chosen.find(':'));
        if (chosen != "wayland" && chosen != "wayland-egl") return WAYLAND_READY;
        plugin = chosen;
    }
    if (env("WAYLAND_SOCKET") != nullptr) return WAYLAND_READY;  // a connection handed over
    std::string reason;
    const QString plugin_file = plugin == "wayland-egl" ? QStringLiteral("libqwayland-egl.so")
                                                        : QStringLiteral("libqwayland-generic.so");
    if (qt_platform_plugin_folder(plugin_file, plugin_folders()).isEmpty()) {
        reason = missing_plugin_text(plugin);
    } else {
        std::string path = wayland_socket_path();
        if (path.empty())
            reason = "no Wayland compositor (XDG_RUNTIME_DIR is not set, so its socket cannot be found)";
        else if (int error = connect_error(path); error != 0)
            reason = "no Wayland compositor at " + wayland_display_name() + " (" + path + ": " +
                     std::strerror(error) + ")";
    }
    if (reason.empty()) {
        // The socket by its whole path from now on: the start-up may point XDG_RUNTIME_DIR at a
        // private folder of its own (qt_app.cpp), where the compositor's socket is not.
        setenv("WAYLAND_DISPLAY", wayland_socket_path().c_str(), 1);
        return WAYLAND_READY;
    }
    if (x11_fallback) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        return WAYLAND_USE_X11;
    }
    std::fprintf(stderr, "vexilant: cannot start on Wayland: %s\n", reason.c_str());
    return WAYLAND_FAILED;
}

void qt_note_startup_message(const QString& text) {
    // Qt 6: 'Could not find the Qt platform plugin "x" in ...' and
    //       'Could not load the Qt platform plugin "x" in ... even though it was found.'
    static const QString marker = QStringLiteral("Qt platform plugin \"");
    int at = text.indexOf(marker);
    if (at < 0) return;
    int start = at + marker.size();
    int end = text.indexOf(QLatin1Char('"'), start);
    if (end < 0) return;
    PluginNote note = {text.mid(start, end - start).toStdString(),
                       !text.contains(QStringLiteral("Could not find"))};
    for (const PluginNote& known : notes)
        if (known.name == note.name) return;
    notes.push_back(note);
}

std::string qt_platform_failure_sentence() {
    std::string sentence = "vexilant: cannot open a window";
    if (notes.empty()) {
        sentence += ": Qt found no platform plugin that starts";
    } else {
        const char* separator = ": ";
        for (const PluginNote& note : notes) {
            sentence += separator;
            sentence += note.found ? why_plugin_failed(note.name) : missing_plugin_text(note.name);
            separator = "; ";
        }
    }
    return sentence + "; the viewer needs a desktop (X11 or Wayland)";
}
