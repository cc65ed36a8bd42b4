// Leaks three blocks on purpose, from places where the viewer's own code runs: straight from
// main, from a callback inside Qt's event loop, and from a paint of a shown widget.
// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>

// Each leak is made in a function of its own name, so the report's stacks tell them apart.
// noinline keeps the names in the stack even when optimised.
__attribute__((noinline)) void leak_check_from_main() {
    char* block = new char[1111];
    std::memset(block, 1, 1111);
    block = nullptr;
}

__attribute__((noinline)) void leak_check_from_event() {
    char* block = new char[2222];
    std::memset(block, 2, 2222);
    block = nullptr;
}

__attribute__((noinline)) void leak_check_from_paint() {
    char* block = new char[3333];
    std::memset(block, 3, 3333);
    block = nullptr;
}

namespace {

bool painted = false;

class PaintingWidget : public QWidget {
  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawText(10, 20, "Vexilant");  // loads fonts through fontconfig
        if (!painted) leak_check_from_paint();
        painted = true;
    }
};

}  // namespace

int main(int argc, char** argv) {
    leak_check_from_main();
    QApplication application(argc, argv);
    PaintingWidget widget;
    widget.resize(64, 64);
    widget.show();
    QTimer::singleShot(0, [] { leak_check_from_event(); });
    // Quit once painted, or after 5 s at most.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (painted) application.quit();
    });
    poll.start(10);
    QTimer::singleShot(5000, [&] { application.quit(); });
    int code = application.exec();
    // stderr, unbuffered: LeakSanitizer ends the process before stdout would be flushed.
    std::fprintf(stderr, "leak_check: painted=%d\n", painted ? 1 : 0);
    return code;
}
