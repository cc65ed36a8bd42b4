// Helpers of the Qt backend tests: a window whose class proc records what it is sent, pumping the
// queue with a bounded wait, and a driver that answers modal dialogs from a timer.
// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "platform/platform.h"
#include "platform/qt/qt_widget.h"

// Messages the backend delivered to the class proc directly (not through the queue).
std::vector<Message>& qt_test_sent();

// A shown 127 x 127 window of a recording class at (100, 100); the queue starts empty.
class QtWindowTest : public ::testing::Test {
  public:
    // The first taken message of this kind (and size kind, for WM_SIZE), or null.
    static const Message* find(const std::vector<Message>& messages, uint32_t kind, int64_t wparam = -1);

  protected:
    void SetUp() override;
    void TearDown() override;

    // Takes messages with platform_peek_message until `done` holds for what was taken so far or
    // `timeout_ms` passes; returns everything taken.
    std::vector<Message> pump_until(const std::function<bool(const std::vector<Message>&)>& done,
                                    int timeout_ms = 2000);
    // Takes messages for `ms` (for checks that something does not come).
    std::vector<Message> pump_for(int ms);

    PlatformWindow* window = nullptr;
    QWidget* widget = nullptr;
};

// Answers the modal dialogs that open: each step is offered the active modal widget (null while
// none is open) every 10 ms until it returns true, then the next step takes over. Steps still
// unfinished after the timeout are reported as a test failure and every modal widget is rejected,
// so a test never hangs.
class ModalDriver {
  public:
    using Step = std::function<bool(QWidget* modal)>;
    explicit ModalDriver(std::vector<Step> steps, int timeout_ms = 5000);
    ~ModalDriver();
    bool finished() const { return next_ >= steps_.size(); }

  private:
    void tick();
    std::vector<Step> steps_;
    size_t next_ = 0;
    int elapsed_ms_ = 0;
    int timeout_ms_;
    QTimer timer_;
};

// Runs fn later from the event loop, so that a step does not block inside its own timer.
void qt_test_later(QObject* context, std::function<void()> fn);
