// The modal dialogs driven as a user would, the clipboard, and no settings left behind.
// SPDX-License-Identifier: MIT
#include <QAbstractButton>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>

#include "qt/qt_test_support.h"

namespace {

// Drives the modal dialogs behind platform_message_box, platform_choose_color and
// platform_save_dialog from within their own event loops, and reads back what the clipboard
// offers. A dialog test builds its ModalDriver before the blocking call, because that call returns
// only once a step has had the dialog closed. Steps recognise their dialog by type through as<>,
// return false to be offered the widget again, and queue the closing instead of doing it in place.
// What they observe goes into captured locals that are checked afterwards. The colour tests share
// test_customs, so they call fill_customs first; the save tests share the request made in
// QtSaveDialog::SetUp.
template <typename Dialog>
Dialog* as(QWidget* modal) {
    // A modal of another type gives null just as no modal does, so one null check in a step covers
    // both "nothing open yet" and "another dialog is in front".
    return modal != nullptr ? qobject_cast<Dialog*>(modal) : nullptr;
}

// ASSERT_NE returns from this helper alone, which is why it has to be void; the step that called
// it still goes on to its own return.
void press(QMessageBox* box, QMessageBox::StandardButton which) {
    QAbstractButton* button = box->button(which);
    ASSERT_NE(button, nullptr);
    // The button is captured by value, since press has returned by the time the click runs.
    qt_test_later(box, [button]() { button->click(); });
}

using QtDialogs = QtWindowTest;

TEST_F(QtDialogs, MessageBoxShowsCaptionAndTextAndClosesWithOk) {
    QString seen_title, seen_text;
    bool fixed = false;
    ModalDriver driver({[&](QWidget* modal) {
        auto* box = as<QMessageBox>(modal);
        if (box == nullptr) return false;
        seen_title = box->windowTitle();
        // Qt gives the text label inside a QMessageBox this object name. Reading the label shows
        // what is really displayed, along with the font it is displayed in.
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (label != nullptr) {
            seen_text = label->text();
            // Columns line up when narrow and wide letters take the same room.
            QFontMetrics metrics(label->font());
            fixed = metrics.horizontalAdvance(QStringLiteral("iiii")) ==
                    metrics.horizontalAdvance(QStringLiteral("MMMM"));
        }
        // The box is read before its closing is scheduled; the checks after platform_message_box
        // work on the copies in seen_title, seen_text and fixed.
        press(box, QMessageBox::Ok);
        return true;
    }});
    // The text ends in a newline, yet the markup expected below closes right after the last
    // "rule", so that final newline has to be dropped. The last argument asks for the preformatted
    // form.
    platform_message_box(window, "  -s size  : <grid> & more\n  -r rule  : rule\n",
                         "Vexilant " VEXILANT_VERSION " Help", true);
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(seen_title, QString("Vexilant " VEXILANT_VERSION " Help"));
    // Escaped, preformatted: columns and angle brackets come through as they are.
    EXPECT_TRUE(seen_text.contains(
        QStringLiteral("<pre>  -s size  : &lt;grid&gt; &amp; more\n  -r rule  : rule</pre>")))
        << seen_text.toStdString();
    EXPECT_TRUE(fixed);

    ModalDriver plain({[&](QWidget* modal) {
        auto* box = as<QMessageBox>(modal);
        if (box == nullptr) return false;
        seen_text = box->text();
        // With PlainText Qt shows the b tags as typed; its automatic format could take them for
        // markup and make the word bold.
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        press(box, QMessageBox::Ok);
        return true;
    }});
    platform_message_box(nullptr, "a <b>plain</b> text", "Caption", false);
    EXPECT_EQ(seen_text, QStringLiteral("a <b>plain</b> text"));
}

// The test is blocked inside platform_message_box and can't take messages itself, so the WM_PAINT
// has to reach the class proc directly. The first step provokes the paint and leaves the box open;
// the second polls the record of the proc and closes the box once the paint is there. Without a
// paint the driver runs into its timeout and the test fails.
TEST_F(QtDialogs, PaintAskedForDuringADialogIsDeliveredAtOnce) {
    ModalDriver driver({
        [&](QWidget* modal) {
            if (as<QMessageBox>(modal) == nullptr) return false;
            widget->hide();  // the window goes out of view and comes back under the dialog
            widget->show();
            return true;
        },
        [&](QWidget* modal) {
            for (const Message& message : qt_test_sent())
                if (message.message == WM_PAINT) {
                    press(as<QMessageBox>(modal), QMessageBox::Ok);
                    return true;
                }
            return false;
        },
    });
    platform_message_box(window, "text", "caption", false);
    EXPECT_TRUE(driver.finished());
}

ColorRef test_customs[16];

// Gives sixteen distinct values: entry 0 is 0x010203 and entry 15 is 0x102030. The largest byte is
// 3 * 16 = 48, so no channel carries into its neighbour.
void fill_customs() {
    for (int i = 0; i < 16; ++i) test_customs[i] = static_cast<ColorRef>(0x010203 * (i + 1));  // 0x00BBGGRR
}

TEST_F(QtDialogs, ColorDialogShowsTheColourAndCustomsAndConfirmsTheChoice) {
    fill_customs();
    ColorRef color = 0x0000FF;  // red as COLORREF
    bool customs_match = true;
    QColor shown;
    ModalDriver driver({[&](QWidget* modal) {
        auto* dialog = as<QColorDialog>(modal);
        if (dialog == nullptr) return false;
        shown = dialog->currentColor();
        for (int i = 0; i < 16; ++i) {
            QColor custom = QColorDialog::customColor(i);
            ColorRef expected = test_customs[i];
            // Red is the low byte of a ColorRef and blue the third: entry 0, 0x010203, must show
            // as red 3, green 2, blue 1.
            if (custom != QColor(expected & 0xFF, (expected >> 8) & 0xFF, (expected >> 16) & 0xFF))
                customs_match = false;
        }
        EXPECT_TRUE(dialog->testOption(QColorDialog::DontUseNativeDialog));
        dialog->setCurrentColor(QColor(0x12, 0x34, 0x56));
        // Custom colours belong to QColorDialog as a class, not to one dialog, so this static call
        // stands for the user's edit.
        QColorDialog::setCustomColor(0, QColor(0xAA, 0xBB, 0xCC));  // the user edits a custom colour
        // Queued, so that accept runs from the event loop after this step has returned and not
        // inside the driver's timer callback.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        return true;
    }});
    bool confirmed = platform_choose_color(window, &color, test_customs);
    EXPECT_TRUE(driver.finished());
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(shown, QColor(255, 0, 0));
    EXPECT_TRUE(customs_match);
    // The chosen red 0x12, green 0x34, blue 0x56 comes back with red in the low byte, hence
    // 0x563412.
    EXPECT_EQ(color, 0x563412u);
    EXPECT_EQ(test_customs[0], 0xCCBBAAu);
    // An entry the user did not touch keeps its value, here 0x020406.
    EXPECT_EQ(test_customs[1], 0x010203u * 2);
}

TEST_F(QtDialogs, CancelledColorDialogKeepsTheColourAndGivesBackTheCustomEdits) {
    fill_customs();
    ColorRef color = 0x00FF00;
    ModalDriver driver({[&](QWidget* modal) {
        auto* dialog = as<QColorDialog>(modal);
        if (dialog == nullptr) return false;
        dialog->setCurrentColor(QColor(1, 2, 3));
        // Entry 15 held 0x102030. This colour comes back as 0x302010, the same bytes reversed, so
        // neither a missing copy back nor swapped channels could pass the check below.
        QColorDialog::setCustomColor(15, QColor(0x10, 0x20, 0x30));
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        return true;
    }});
    EXPECT_FALSE(platform_choose_color(window, &color, test_customs));
    EXPECT_EQ(color, 0x00FF00u);
    EXPECT_EQ(test_customs[15], 0x302010u) << "custom colours come back even on cancel";
    EXPECT_EQ(test_customs[14], 0x010203u * 15);
}

// Sets up a save request for a fresh temporary folder and supplies the steps that the save tests
// combine. The folder and the filter table are members, so both last as long as the request that
// refers to them.
class QtSaveDialog : public QtWindowTest {
  protected:
    void SetUp() override {
        QtWindowTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        request.title = "Export BMP";
        request.filters = filters;
        request.start_folder = folder.path().toStdString();
        request.start_name = "out.bmp";
    }

    // A step that types `name` into the dialog and confirms it.
    ModalDriver::Step type_and_accept(const QString& name) {
        // The name is copied into the step, because the step runs long after type_and_accept has
        // returned.
        return [name](QWidget* modal) {
            auto* dialog = as<QFileDialog>(modal);
            if (dialog == nullptr) return false;
            // This is the object name of the name field in Qt's own file dialog; a dialog drawn by
            // the desktop would have no such child.
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            EXPECT_NE(edit, nullptr);
            if (edit != nullptr) edit->setText(name);
            // Accepting may open the overwrite prompt, a nested modal loop. Queued, it leaves the
            // driver free to go on to the step that answers the prompt; called here, it would hold
            // this step until the prompt closed.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            return true;
        };
    }

    // The step writes through asked when the prompt appears, so the flag has to outlive the driver
    // that holds the step.
    static ModalDriver::Step answer_overwrite(QMessageBox::StandardButton answer, bool* asked) {
        return [answer, asked](QWidget* modal) {
            auto* box = as<QMessageBox>(modal);
            if (box == nullptr) return false;
            *asked = true;
            press(box, answer);
            return true;
        };
    }

    // Label and pattern alternate, and a null ends the list.
    const char* const filters[5] = {"Bitmaps (*.bmp)", "*.bmp", "All files (*.*)", "*.*", nullptr};
    QTemporaryDir folder;
    SaveDialogRequest request;
    std::string chosen;
};

TEST_F(QtSaveDialog, OpensWithTitleFiltersFolderAndNameAndReturnsTheFullPath) {
    ModalDriver driver(
        {[&](QWidget* modal) {
             // This step inspects the dialog and returns true without closing it, so the next step
             // is offered the same dialog.
             auto* dialog = as<QFileDialog>(modal);
             if (dialog == nullptr) return false;
             EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Export BMP"));
             EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
             // "*.*" matches every name there, as "*" does here.
             EXPECT_EQ(dialog->nameFilters(),
                       QStringList({QStringLiteral("Bitmaps (*.bmp)"), QStringLiteral("All files (*)")}));
             EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("Bitmaps (*.bmp)"));
             // Both paths are made canonical, since the temporary folder may be reached through a
             // symbolic link and then be spelled differently.
             EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(folder.path()).canonicalPath());
             EXPECT_TRUE(dialog->defaultSuffix().isEmpty());
             EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
             auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
             EXPECT_TRUE(edit != nullptr && edit->text() == QStringLiteral("out.bmp"));
             return true;
         },
         type_and_accept(QStringLiteral("picture"))});
    ASSERT_TRUE(platform_save_dialog(window, request, &chosen));
    // No default extension: the name is taken as typed.
    EXPECT_EQ(chosen, QDir(folder.path()).canonicalPath().toStdString() + "/picture");
}

TEST_F(QtSaveDialog, CancelReturnsFalseAndLeavesThePath) {
    // A value no dialog would return, so that any write to chosen on cancel shows.
    chosen = "unchanged";
    ModalDriver driver({[&](QWidget* modal) {
        auto* dialog = as<QFileDialog>(modal);
        if (dialog == nullptr) return false;
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        return true;
    }});
    EXPECT_FALSE(platform_save_dialog(window, request, &chosen));
    EXPECT_EQ(chosen, "unchanged");
}

TEST_F(QtSaveDialog, ExistingFileIsReplacedOnlyAfterConfirmation) {
    std::string existing = folder.filePath(QStringLiteral("old.bmp")).toStdString();
    // The temporary stream is closed at the end of this statement, so the file is on disk before
    // the dialog looks for it.
    std::ofstream(existing) << "old";

    // Refusing keeps the dialog open; the user then cancels.
    bool asked = false;
    {
        // Three steps for one call: the name is confirmed, the prompt is refused, and the file
        // dialog, back in front, is rejected.
        ModalDriver driver({type_and_accept(QStringLiteral("old.bmp")),
                            answer_overwrite(QMessageBox::No, &asked), [](QWidget* modal) {
                                // While the prompt is still closing the cast gives null, so the
                                // step waits until the file dialog is the active modal again.
                                auto* dialog = as<QFileDialog>(modal);
                                if (dialog == nullptr) return false;
                                QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
                                return true;
                            }});
        EXPECT_FALSE(platform_save_dialog(window, request, &chosen));
    }
    EXPECT_TRUE(asked);

    // Confirming returns the existing file's path.
    asked = false;
    {
        ModalDriver driver(
            {type_and_accept(QStringLiteral("old.bmp")), answer_overwrite(QMessageBox::Yes, &asked)});
        ASSERT_TRUE(platform_save_dialog(window, request, &chosen));
    }
    EXPECT_TRUE(asked);
    EXPECT_EQ(QFileInfo(QString::fromStdString(chosen)).canonicalFilePath(),
              QFileInfo(QString::fromStdString(existing)).canonicalFilePath());
}

// Choosing a pair with a default suffix, as a user does with a key on the file type box, makes a
// name typed without a dot end in it, and the overwrite prompt asks about that file.
TEST_F(QtSaveDialog, ChosenPairsSuffixIsAddedBeforeTheOverwritePrompt) {
    const char* const pairs[7] = {
        "Bitmaps (*.bmp)", "*.bmp", "PNG images (*.png)", "*.png", "All files (*.*)", "*.*", nullptr};
    // One entry per filter pair, not per string: index 1 belongs to the PNG pair, and null means
    // that the pair adds nothing.
    const char* const suffixes[3] = {nullptr, "png", nullptr};
    request.filters = pairs;
    request.default_suffixes = suffixes;
    auto choose_png = [](QWidget* modal) {
        auto* dialog = as<QFileDialog>(modal);
        if (dialog == nullptr) return false;
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        EXPECT_NE(types, nullptr);
        // Returning true ends the step, so a missing box is reported at once instead of being
        // polled for until the timeout.
        if (types == nullptr) return true;
        // A combo box jumps to the item that starts with the typed letter, and "PNG images" is the
        // one label beginning with P.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_P, Qt::NoModifier, QStringLiteral("p"));
        QCoreApplication::sendEvent(types, &press);
        EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("PNG images (*.png)"));
        EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("png"));
        return true;
    };
    const std::string base = QDir(folder.path()).canonicalPath().toStdString();
    // Starts outside the valid indices, so the 1 expected below must have been written by the
    // call.
    int pair = -1;
    {
        ModalDriver driver({choose_png, type_and_accept(QStringLiteral("picture"))});
        ASSERT_TRUE(platform_save_dialog(window, request, &chosen, &pair));
    }
    EXPECT_EQ(chosen, base + "/picture.png");
    EXPECT_EQ(pair, 1);
    // The first pair adds none: the name stays as typed.
    {
        // The same request opens again on its first pair: the PNG choice of the previous dialog
        // must not carry over, or the result would be plain.png.
        ModalDriver driver({type_and_accept(QStringLiteral("plain"))});
        ASSERT_TRUE(platform_save_dialog(window, request, &chosen, &pair));
    }
    EXPECT_EQ(chosen, base + "/plain");
    // Only old.png exists, not old. The prompt can therefore appear only if the suffix is added
    // before the check for an existing file.
    std::ofstream(base + "/old.png") << "old";
    bool asked = false;
    {
        ModalDriver driver(
            {choose_png, type_and_accept(QStringLiteral("old")), answer_overwrite(QMessageBox::Yes, &asked)});
        ASSERT_TRUE(platform_save_dialog(window, request, &chosen, &pair));
    }
    EXPECT_TRUE(asked) << "typing old under PNG images replaces old.png, so it asks first";
    EXPECT_EQ(chosen, base + "/old.png");
}

TEST(QtClipboard, HoldsEveryFormatGiven) {
    // Holds zero bytes in the middle, so the data comes through whole only if its length is taken
    // from the size given and not from a terminator.
    const uint8_t dib[] = {40, 0, 0, 0, 1, 2, 3};
    const uint8_t bmp[] = {'B', 'M', 9, 9};
    ClipboardFormat formats[] = {{"image/bmp", bmp, sizeof bmp},
                                 {"application/x-vexilant-dib", dib, sizeof dib}};
    ASSERT_TRUE(platform_set_clipboard(formats, 2));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->data(QStringLiteral("image/bmp")),
              QByteArray(reinterpret_cast<const char*>(bmp), sizeof bmp));
    EXPECT_EQ(data->data(QStringLiteral("application/x-vexilant-dib")),
              QByteArray(reinterpret_cast<const char*>(dib), sizeof dib));
    // With no formats there is nothing to offer, and the call reports failure.
    EXPECT_FALSE(platform_set_clipboard(formats, 0));
}

// A form given as a maker is offered at once and made on the first request only, once.
TEST(QtClipboard, MakesAFormOnlyWhenAskedForAndOnce) {
    // The maker holds its own share of the counter, so the count stays valid for as long as a copy
    // of the maker exists, even after the test has ended.
    auto calls = std::make_shared<int>(0);
    const uint8_t bmp[] = {'B', 'M', 1};
    ClipboardFormat formats[] = {{"text/plain", nullptr, 0,
                                  [calls] {
                                      ++*calls;
                                      return std::vector<uint8_t>{'x', ' ', '=', ' ', '1'};
                                  }},
                                 {"image/bmp", bmp, sizeof bmp}};
    ASSERT_TRUE(platform_set_clipboard(formats, 2));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(QStringLiteral("text/plain")));
    EXPECT_TRUE(data->formats().contains(QStringLiteral("image/bmp")));
    // Asking which formats exist must not run the maker; the count is checked before the first
    // read of the data.
    EXPECT_EQ(*calls, 0) << "made before anyone asked";
    EXPECT_EQ(data->data(QStringLiteral("text/plain")), QByteArray("x = 1"));
    // The second read must give the same bytes without another call, so the result of the first
    // has to be kept.
    EXPECT_EQ(data->data(QStringLiteral("text/plain")), QByteArray("x = 1"));
    EXPECT_EQ(*calls, 1);
}

// Every file under `folder` whose name mentions Qt's settings, changed since `since`.
QStringList qt_settings_files(const QString& folder, const QDateTime& since) {
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFileInfo info(it.next());
        // The whole path is searched, so a file counts as well when just a folder above it carries
        // the name.
        if (info.lastModified() >= since && (info.filePath().contains(QStringLiteral("QtProject")) ||
                                             info.filePath().contains(QStringLiteral("vexilant"))))
            found << info.filePath();
    }
    return found;
}

TEST_F(QtDialogs, DialogsLeaveNoSettingsInTheUsersConfigFolders) {
    // One second early, since file times can be coarser than the clock and a file written right
    // away could otherwise seem older than the start.
    QDateTime start = QDateTime::currentDateTime().addSecs(-1);
    fill_customs();
    ColorRef color = 0;
    {
        ModalDriver driver({[](QWidget* modal) {
            auto* dialog = as<QColorDialog>(modal);
            if (dialog == nullptr) return false;
            // Changes a custom colour, which is among the things Qt keeps in its settings, so that
            // there is something to write.
            QColorDialog::setCustomColor(2, QColor(9, 9, 9));
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            return true;
        }});
        platform_choose_color(window, &color, test_customs);
    }
    {
        QTemporaryDir folder;
        const char* const filters[] = {"Bitmaps (*.bmp)", "*.bmp", nullptr};
        SaveDialogRequest request{"Export BMP", filters, folder.path().toStdString(), "out.bmp"};
        std::string chosen;
        ModalDriver driver({[](QWidget* modal) {
            auto* dialog = as<QFileDialog>(modal);
            if (dialog == nullptr) return false;
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            return true;
        }});
        platform_save_dialog(window, request, &chosen);
    }
    // What Qt keeps goes to the private folder (removed at shutdown, checked by main) ...
    EXPECT_FALSE(QString::fromUtf8(qt_settings_folder()).isEmpty());
    EXPECT_FALSE(qt_settings_files(QString::fromUtf8(qt_settings_folder()), start).isEmpty())
        << "Qt wrote no settings at all: the check below would prove nothing";
    // ... and nothing to the user's config folders.
    QStringList homes = {QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                         QDir::homePath() + QStringLiteral("/.config")};
    // The generic location follows XDG_CONFIG_HOME, so it can differ from .config in the home
    // folder; both are searched.
    for (const QString& home : homes)
        EXPECT_TRUE(qt_settings_files(home, start).isEmpty()) << home.toStdString();
}

}  // namespace
