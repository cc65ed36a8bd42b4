// The modal dialogs: message box, colour dialog with the 16 custom colours, save dialog.
//
// Each runs Qt's nested loop (exec); meanwhile the program computes nothing, and paint the window
// system asks for is delivered to the window at once (qt_messages.cpp). Qt's own dialogs are used,
// not a desktop's native ones: only Qt's colour dialog takes and gives back the custom colours, and
// a native file dialog may keep a history of its own outside the program's control.
// SPDX-License-Identifier: MIT
#include <QColor>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <cstdio>

#include "platform/qt/qt_widget.h"

namespace {

QWidget* owner_widget(PlatformWindow* owner) {
    if (owner == nullptr || owner->destroyed) return nullptr;
    return owner->widget;
}

QColor color_of(ColorRef color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

ColorRef color_ref(const QColor& color) {
    return static_cast<ColorRef>(color.red()) | (static_cast<ColorRef>(color.green()) << 8) |
           (static_cast<ColorRef>(color.blue()) << 16);
}

// A pattern list of the system the program was written for ("*.bmp;*.dib", "*.*") as Qt's:
// patterns apart by spaces, and "*.*", which there matches every name, as "*".
QString qt_patterns(const char* pattern) {
    QStringList patterns;
    for (const QString& part : QString::fromUtf8(pattern).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QString trimmed = part.trimmed();
        patterns << (trimmed == QLatin1String("*.*") ? QStringLiteral("*") : trimmed);
    }
    return patterns.join(QLatin1Char(' '));
}

// "Bitmaps (*.bmp)" with "*.bmp" stays as it is; a description without its pattern in brackets
// gets them, since Qt reads the patterns from the brackets.
QString name_filter(const char* description, const char* pattern) {
    QString text = QString::fromUtf8(description);
    QString patterns = qt_patterns(pattern != nullptr ? pattern : "*");
    int open = text.lastIndexOf(QLatin1Char('('));
    if (open >= 0 && text.endsWith(QLatin1Char(')'))) text = text.left(open).trimmed();
    return text + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

}  // namespace

void platform_message_box(PlatformWindow* owner, const char* text, const char* caption, bool fixed_pitch) {
    if (!platform_init()) {
        // No window system: the text still reaches the user.
        std::fprintf(stderr, "%s\n%s", caption != nullptr ? caption : "", text != nullptr ? text : "");
        return;
    }
    QMessageBox box(owner_widget(owner));
    box.setWindowTitle(QString::fromUtf8(caption != nullptr ? caption : ""));
    box.setIcon(QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok);
    QString body = QString::fromUtf8(text != nullptr ? text : "");
    if (fixed_pitch) {
        // Columns line up only in a fixed-pitch font and only when no line is wrapped: preformatted
        // rich text is never wrapped, and its characters are escaped so they show as they are.
        while (body.endsWith(QLatin1Char('\n'))) body.chop(1);
        box.setTextFormat(Qt::RichText);
        box.setText(QStringLiteral("<pre>") + body.toHtmlEscaped() + QStringLiteral("</pre>"));
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            label->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    } else {
        box.setTextFormat(Qt::PlainText);
        box.setText(body);
    }
    qt_modal_begin();
    box.exec();
    qt_modal_end();
}

bool platform_choose_color(PlatformWindow* owner, ColorRef* color, ColorRef custom_colors[16]) {
    if (!platform_init()) return false;
    for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, color_of(custom_colors[i]));
    QColorDialog dialog(color_of(*color), owner_widget(owner));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    qt_modal_begin();
    bool confirmed = dialog.exec() == QDialog::Accepted;
    qt_modal_end();
    // The custom colours are the user's to edit, kept whether or not the choice was confirmed.
    for (int i = 0; i < 16; ++i) custom_colors[i] = color_ref(QColorDialog::customColor(i));
    if (confirmed) *color = color_ref(dialog.selectedColor());
    return confirmed;
}

bool platform_save_dialog(PlatformWindow* owner, const SaveDialogRequest& request, std::string* chosen,
                          int* chosen_filter) {
    if (!platform_init()) return false;
    QFileDialog dialog(owner_widget(owner), QString::fromUtf8(request.title != nullptr ? request.title : ""));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Overwrite confirmation is Qt's default (no DontConfirmOverwrite). Qt adds the default suffix
    // to a name typed without a dot before it asks, so it follows the pair selected.
    QStringList filters, suffixes;
    if (request.filters != nullptr) {
        for (const char* const* pair = request.filters; pair[0] != nullptr; pair += 2) {
            filters << name_filter(pair[0], pair[1]);
            const char* suffix =
                request.default_suffixes != nullptr ? request.default_suffixes[filters.size() - 1] : nullptr;
            suffixes << QString::fromUtf8(suffix != nullptr ? suffix : "");
        }
    }
    dialog.setDefaultSuffix(suffixes.isEmpty() ? QString() : suffixes.first());
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
        const qsizetype index = filters.indexOf(filter);
        dialog.setDefaultSuffix(index < 0 ? QString() : suffixes.at(index));
    });
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.first());
    }
    QString folder =
        request.start_folder.empty() ? QDir::currentPath() : QFile::decodeName(request.start_folder.c_str());
    dialog.setDirectory(folder);
    if (!request.start_name.empty()) dialog.selectFile(QFile::decodeName(request.start_name.c_str()));
    qt_modal_begin();
    bool confirmed = dialog.exec() == QDialog::Accepted;
    qt_modal_end();
    if (!confirmed) return false;
    QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return false;
    *chosen = QFile::encodeName(QDir::cleanPath(QFileInfo(files.first()).absoluteFilePath())).toStdString();
    if (chosen_filter != nullptr) {
        const qsizetype index = filters.indexOf(dialog.selectedNameFilter());
        *chosen_filter = index < 0 ? 0 : static_cast<int>(index);
    }
    return true;
}
