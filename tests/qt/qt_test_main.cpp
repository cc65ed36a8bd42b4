// Entry of the Qt backend tests: starts the backend once, runs the cases, and checks afterwards
// that shutting it down removed the private settings folder; also the shared test helpers.
// SPDX-License-Identifier: MIT
#include <QCoreApplication>
#include <QMetaObject>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "qt/qt_test_support.h"

namespace {

std::vector<Message> sent_messages;

// The class proc of the tests: records what it is sent, and hands the rest to the system, as the
// program does with the messages it does not handle.
int32_t recording_proc(PlatformWindow* window, const Message& message) {
    sent_messages.push_back(message);
    if (message.message == WM_CLOSE || message.message == WM_SYSKEYDOWN)
        return platform_default_handling(window, message);
    return 0;
}

bool has_kind(const std::vector<Message>& messages, uint32_t kind) {
    for (const Message& message : messages)
        if (message.message == kind) return true;
    return false;
}

}  // namespace

std::vector<Message>& qt_test_sent() { return sent_messages; }

void QtWindowTest::SetUp() {
    WindowClass window_class = {};
    window_class.name = "Vexilant";
    window_class.proc = recording_proc;
    window_class.background = 0x000000;
    platform_register_class(window_class);
    window = platform_create_window("Vexilant", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                                    100, 100, 127, 127);
    ASSERT_NE(window, nullptr);
    widget = window->widget;
    platform_show_window(window, SW_SHOWNORMAL);
    // The first show brings its WM_SIZE and the paint the window system asks for.
    pump_until([](const std::vector<Message>& taken) { return has_kind(taken, WM_PAINT); });
    sent_messages.clear();
}

void QtWindowTest::TearDown() {
    if (window != nullptr) qt_dispose_window(window);
    Message drained;
    while (platform_peek_message(&drained)) {
    }
    sent_messages.clear();
}

std::vector<Message> QtWindowTest::pump_until(const std::function<bool(const std::vector<Message>&)>& done,
                                              int timeout_ms) {
    std::vector<Message> taken;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done(taken) && std::chrono::steady_clock::now() < deadline) {
        Message message;
        if (platform_peek_message(&message))
            taken.push_back(message);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return taken;
}

std::vector<Message> QtWindowTest::pump_for(int ms) {
    return pump_until([](const std::vector<Message>&) { return false; }, ms);
}

const Message* QtWindowTest::find(const std::vector<Message>& messages, uint32_t kind, int64_t wparam) {
    for (const Message& message : messages)
        if (message.message == kind && (wparam < 0 || message.wparam == static_cast<uint32_t>(wparam)))
            return &message;
    return nullptr;
}

ModalDriver::ModalDriver(std::vector<Step> steps, int timeout_ms)
    : steps_(std::move(steps)), timeout_ms_(timeout_ms) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this]() { tick(); });
    timer_.start();
}

ModalDriver::~ModalDriver() {
    timer_.stop();
    EXPECT_TRUE(finished()) << "dialog step " << next_ << " of " << steps_.size() << " never happened";
}

void ModalDriver::tick() {
    elapsed_ms_ += 10;
    if (finished()) {
        timer_.stop();
        return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (steps_[next_](modal)) {
        ++next_;
        return;
    }
    if (elapsed_ms_ > timeout_ms_ && modal != nullptr) {
        ADD_FAILURE() << "dialog step " << next_ << " timed out; closing the dialog";
        next_ = steps_.size();
        QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
    }
}

void qt_test_later(QObject* context, std::function<void()> fn) {
    QTimer::singleShot(0, context, std::move(fn));
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    // The cases need no display; a platform chosen by the caller is kept.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!platform_init()) {
        std::fprintf(stderr, "the Qt backend did not start (QT_QPA_PLATFORM=offscreen is expected)\n");
        return 1;
    }
    std::string settings = qt_settings_folder();
    int result = RUN_ALL_TESTS();
    platform_shutdown();
    if (!settings.empty() && std::filesystem::exists(settings)) {
        std::fprintf(stderr, "platform_shutdown left the settings folder %s behind\n", settings.c_str());
        return 1;
    }
    return result;
}
