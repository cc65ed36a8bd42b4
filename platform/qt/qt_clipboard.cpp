// The clipboard: one picture in the formats the program gives, by mime type.
//
// On X11 the clipboard's content stays in the program that put it there and is handed out when
// another program asks, from Qt's event processing: the program's loop processes events both when
// idle and during a run, so the picture stays available while the program runs. Forms given as
// makers are made only then, the first time a program asks for each.
// SPDX-License-Identifier: MIT
#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdio>
#include <map>
#include <new>
#include <utility>

#include "platform/qt/qt_widget.h"

namespace {

// Qt's copy of made bytes into *out; false when the memory for it cannot be had (Qt reports a
// failed allocation by throwing std::bad_alloc).
bool qt_byte_array(const std::vector<uint8_t>& made, QByteArray* out) {
    try {
        *out = QByteArray(reinterpret_cast<const char*>(made.data()), static_cast<qsizetype>(made.size()));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Mime data whose forms are bytes given at once or made by a maker on the first request.
class MadeOnRequest : public QMimeData {
  public:
    void add_maker(const QString& mime_type, std::function<std::vector<uint8_t>()> make) {
        makers_[mime_type] = std::move(make);
        order_.append(mime_type);
    }

    bool hasFormat(const QString& mime_type) const override {
        return makers_.count(mime_type) != 0 || QMimeData::hasFormat(mime_type);
    }

    QStringList formats() const override {
        QStringList all = order_;
        for (const QString& given : QMimeData::formats())
            if (!all.contains(given)) all.append(given);
        return all;
    }

  protected:
    QVariant retrieveData(const QString& mime_type, QMetaType type) const override {
        auto maker = makers_.find(mime_type);
        if (maker == makers_.end()) return QMimeData::retrieveData(mime_type, type);
        auto made = made_.find(mime_type);
        if (made == made_.end()) {
            // The form is asked for by another program, long after Ctrl+C: the memory for Qt's copy
            // of it may not be there, which leaves the reader without it, not the viewer ended.
            // The made bytes go as soon as Qt has its copy.
            QByteArray bytes;
            if (!qt_byte_array(maker->second(), &bytes)) {
                std::fprintf(stderr,
                             "vexilant: not enough memory to hand the clipboard's %s to the program asking\n",
                             mime_type.toLocal8Bit().constData());
                return QVariant();
            }
            if (bytes.isEmpty()) return QVariant();  // the maker has said why
            made = made_.emplace(mime_type, std::move(bytes)).first;
        }
        return made->second;
    }

  private:
    std::map<QString, std::function<std::vector<uint8_t>()>> makers_;
    QStringList order_;
    mutable std::map<QString, QByteArray> made_;  // each form made once, for every later request
};

}  // namespace

bool platform_set_clipboard(const ClipboardFormat* formats, int count) {
    if (!platform_init() || formats == nullptr || count <= 0) return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return false;
    auto* data = new MadeOnRequest;
    for (int i = 0; i < count; ++i) {
        const ClipboardFormat& format = formats[i];
        const bool made_later = format.bytes == nullptr && format.make;
        if (format.mime_type == nullptr || (format.bytes == nullptr && format.size > 0 && !made_later)) {
            delete data;
            return false;
        }
        const QString mime_type = QString::fromLatin1(format.mime_type);
        if (made_later)
            data->add_maker(mime_type, format.make);
        else
            data->setData(mime_type, QByteArray(reinterpret_cast<const char*>(format.bytes),
                                                static_cast<qsizetype>(format.size)));
    }
    clipboard->setMimeData(data);  // the clipboard owns it now
    // Taken only when the clipboard now offers what was put there.
    const QMimeData* now = clipboard->mimeData();
    return now != nullptr && now->hasFormat(QString::fromLatin1(formats[0].mime_type));
}
