// The clipboard: one picture in the formats the program gives, by mime type.
//
// On X11 the clipboard's content stays in the program that put it there and is handed out when
// another program asks, from Qt's event processing: the program's loop processes events both when
// idle and during a run, so the picture stays available while the program runs.
// SPDX-License-Identifier: MIT
#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

#include "platform/qt/qt_widget.h"

bool platform_set_clipboard(const ClipboardFormat* formats, int count) {
    if (!platform_init() || formats == nullptr || count <= 0) return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return false;
    auto* data = new QMimeData;
    for (int i = 0; i < count; ++i) {
        const ClipboardFormat& format = formats[i];
        if (format.mime_type == nullptr || (format.bytes == nullptr && format.size > 0)) {
            delete data;
            return false;
        }
        data->setData(
            QString::fromLatin1(format.mime_type),
            QByteArray(reinterpret_cast<const char*>(format.bytes), static_cast<qsizetype>(format.size)));
    }
    clipboard->setMimeData(data);  // the clipboard owns it now
    // Taken only when the clipboard now offers what was put there.
    const QMimeData* now = clipboard->mimeData();
    return now != nullptr && now->hasFormat(QString::fromLatin1(formats[0].mime_type));
}
