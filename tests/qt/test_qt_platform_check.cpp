// Why Qt's platform plugin cannot start: the plugin search, the Debian packages, the sentence said.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "platform/qt/qt_platform_check.h"

namespace {

TEST(QtPlatformCheck, FindsThePluginInTheFirstFolderThatHoldsIt) {
    QTemporaryDir empty, holding;
    ASSERT_TRUE(empty.isValid() && holding.isValid());
    QFile plugin(holding.path() + QStringLiteral("/libqwayland-generic.so"));
    ASSERT_TRUE(plugin.open(QIODevice::WriteOnly));
    plugin.close();
    const QString file = QStringLiteral("libqwayland-generic.so");
    EXPECT_TRUE(qt_platform_plugin_folder(file, {empty.path()}).isEmpty());
    EXPECT_EQ(qt_platform_plugin_folder(file, {empty.path(), holding.path()}), holding.path());
    EXPECT_TRUE(qt_platform_plugin_folder(file, {}).isEmpty());
}

TEST(QtPlatformCheck, NamesTheDebianPackageOfEachPlugin) {
    EXPECT_STREQ(qt_platform_package("wayland"), "qt6-wayland");
    EXPECT_STREQ(qt_platform_package("wayland-egl"), "qt6-wayland");
    EXPECT_STREQ(qt_platform_package("xcb"), "libqt6gui6");
    EXPECT_STREQ(qt_platform_package("no-such-plugin"), "");
}

// Qt's own warnings while it starts become the program's sentence: a plugin not found is named
// with its package, one found but failing with what it lacks; Qt's reinstall advice never shows.
TEST(QtPlatformCheck, FailureSentenceNamesWhatIsMissing) {
    qputenv("WAYLAND_DISPLAY", "vexilant-test-none");
    qunsetenv("DISPLAY");
    qt_note_startup_message(QStringLiteral("Could not find the Qt platform plugin \"wayland\" in \"\""));
    qt_note_startup_message(
        QStringLiteral("Could not load the Qt platform plugin \"xcb\" in \"\" even though it was found."));
    qt_note_startup_message(QStringLiteral("some other warning"));
    const std::string sentence = qt_platform_failure_sentence();
    EXPECT_NE(sentence.find("Qt's platform plugin \"wayland\" is not installed (it comes with the Debian "
                            "package qt6-wayland)"),
              std::string::npos)
        << sentence;
    EXPECT_NE(sentence.find("no X11 display (DISPLAY is not set)"), std::string::npos) << sentence;
    EXPECT_EQ(sentence.find("einstall"), std::string::npos) << sentence;
    EXPECT_EQ(sentence.rfind("vexilant: ", 0), 0u) << sentence;
}

}  // namespace
