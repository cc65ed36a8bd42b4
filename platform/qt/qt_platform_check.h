// Private to the Qt backend: why Qt's platform plugin cannot start, in the program's own words.
// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <string>

// What the Wayland check found: go on with Wayland, stop (the reason already said on stderr), or
// go on with X11 instead, which Qt would fall back to anyway.
enum WaylandCheck { WAYLAND_READY, WAYLAND_FAILED, WAYLAND_USE_X11 };

// Looks at what Qt needs for Wayland before it tries: its plugin, the compositor's socket.
// x11_fallback: DISPLAY is set and no platform was chosen, so X11 may serve instead (then
// QT_QPA_PLATFORM is set to xcb for this process, so Qt does not try Wayland first). When the
// compositor answers, WAYLAND_DISPLAY is set to its socket's whole path.
WaylandCheck qt_check_wayland(const char* chosen_platform, bool x11_fallback);

// The folder, of those Qt loads platform plugins from, that holds the plugin file; empty if none.
QString qt_platform_plugin_folder(const QString& plugin_file, const QStringList& plugin_folders);

// The Debian package that brings a platform plugin ("wayland", "xcb", ...); empty when unknown.
const char* qt_platform_package(const std::string& plugin);

// Called with every message Qt gives while QApplication starts; keeps the platform plugins it
// names as missing or failing.
void qt_note_startup_message(const QString& text);

// Qt found no platform plugin that starts: the sentence naming, per plugin tried, what is missing
// (a display, a compositor, the plugin and its Debian package), without Qt's reinstall advice.
std::string qt_platform_failure_sentence();
