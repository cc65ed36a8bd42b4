// Input events of the window into the program's messages: keys with their virtual-key codes, mouse
// buttons, the close box, and the expose events that ask for WM_PAINT.
//
// Virtual keys follow the system the program was written for: letters are their capitals, the main
// digit row is '0'..'9' whatever Shift does to it, the numeric pad has its own codes (told apart by
// Qt::KeypadModifier), punctuation keys are the VK_OEM_* of the US layout. A key pressed while Alt
// is held is a system key (WM_SYSKEYDOWN). Auto-repeated presses are key-down messages like the
// first one. Key releases are not messages of the program.
// SPDX-License-Identifier: MIT
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>
#include <cmath>

#include "platform/qt/qt_widget.h"

namespace {

// X11 (evdev) keycodes of the main digit row, '1' .. '9' then '0'.
constexpr uint32_t X_KEYCODE_DIGIT_1 = 10;
constexpr uint32_t X_KEYCODE_DIGIT_0 = 19;
constexpr uint32_t X_LOCK_MASK = 0x2;  // Caps Lock in X11's (and xkb's) modifier word

// X11 keycodes of the letter keys by US position, for layouts whose letters are not Latin.
struct LetterKeycode {
    uint32_t keycode;
    char letter;
};
constexpr LetterKeycode LETTER_KEYCODES[] = {
    {24, 'Q'}, {25, 'W'}, {26, 'E'}, {27, 'R'}, {28, 'T'}, {29, 'Y'}, {30, 'U'}, {31, 'I'}, {32, 'O'},
    {33, 'P'}, {38, 'A'}, {39, 'S'}, {40, 'D'}, {41, 'F'}, {42, 'G'}, {43, 'H'}, {44, 'J'}, {45, 'K'},
    {46, 'L'}, {52, 'Z'}, {53, 'X'}, {54, 'C'}, {55, 'V'}, {56, 'B'}, {57, 'N'}, {58, 'M'},
};

struct KeyMapping {
    int qt_key;
    uint32_t virtual_key;
};

// Keys whose code does not depend on the numeric-pad flag.
constexpr KeyMapping FIXED_KEYS[] = {
    {Qt::Key_Backspace, VK_BACK},  {Qt::Key_Tab, VK_TAB},       {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},   {Qt::Key_Enter, VK_RETURN},  {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},      {Qt::Key_CapsLock, VK_CAPITAL},
    {Qt::Key_Escape, VK_ESCAPE},   {Qt::Key_Space, VK_SPACE},   {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},   {Qt::Key_End, VK_END},       {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},       {Qt::Key_Up, VK_UP},         {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},       {Qt::Key_Insert, VK_INSERT}, {Qt::Key_Delete, VK_DELETE},
};

// Numeric-pad operators (with Qt::KeypadModifier).
constexpr KeyMapping KEYPAD_KEYS[] = {
    {Qt::Key_Asterisk, VK_MULTIPLY}, {Qt::Key_Plus, VK_ADD},      {Qt::Key_Minus, VK_SUBTRACT},
    {Qt::Key_Period, VK_DECIMAL},    {Qt::Key_Comma, VK_DECIMAL}, {Qt::Key_Slash, VK_DIVIDE},
};

// Main-keyboard punctuation, shifted or not, and the shifted digit row of the US layout.
constexpr KeyMapping MAIN_KEYS[] = {
    {Qt::Key_Semicolon, VK_OEM_1},
    {Qt::Key_Colon, VK_OEM_1},
    {Qt::Key_Equal, VK_OEM_PLUS},
    {Qt::Key_Plus, VK_OEM_PLUS},
    {Qt::Key_Comma, VK_OEM_COMMA},
    {Qt::Key_Less, VK_OEM_COMMA},
    {Qt::Key_Minus, VK_OEM_MINUS},
    {Qt::Key_Underscore, VK_OEM_MINUS},
    {Qt::Key_Period, VK_OEM_PERIOD},
    {Qt::Key_Greater, VK_OEM_PERIOD},
    {Qt::Key_Slash, VK_OEM_2},
    {Qt::Key_Question, VK_OEM_2},
    {Qt::Key_QuoteLeft, VK_OEM_3},
    {Qt::Key_AsciiTilde, VK_OEM_3},
    {Qt::Key_Dead_Grave, VK_OEM_3},
    {Qt::Key_BracketLeft, VK_OEM_4},
    {Qt::Key_BraceLeft, VK_OEM_4},
    {Qt::Key_Backslash, VK_OEM_5},
    {Qt::Key_Bar, VK_OEM_5},
    {Qt::Key_BracketRight, VK_OEM_6},
    {Qt::Key_BraceRight, VK_OEM_6},
    {Qt::Key_Apostrophe, VK_OEM_7},
    {Qt::Key_QuoteDbl, VK_OEM_7},
    {Qt::Key_Exclam, '1'},
    {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},
    {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},
    {Qt::Key_ParenRight, '0'},
};

template <size_t count>
uint32_t look_up(const KeyMapping (&table)[count], int qt_key) {
    for (const KeyMapping& mapping : table)
        if (mapping.qt_key == qt_key) return mapping.virtual_key;
    return 0;
}

}  // namespace

uint32_t qt_virtual_key(int qt_key, Qt::KeyboardModifiers modifiers, uint32_t scan_code) {
    bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9)
        return keypad ? VK_NUMPAD0 + static_cast<uint32_t>(qt_key - Qt::Key_0)
                      : '0' + static_cast<uint32_t>(qt_key - Qt::Key_0);
    if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z)
        return static_cast<uint32_t>(qt_key);  // Qt's letter keys are their capitals
    if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F12)
        return VK_F1 + static_cast<uint32_t>(qt_key - Qt::Key_F1);
    if (uint32_t fixed = look_up(FIXED_KEYS, qt_key)) return fixed;
    if (keypad) {
        if (uint32_t pad = look_up(KEYPAD_KEYS, qt_key)) return pad;
    }
    // The main digit row by position on X11: '1' whether it writes "1", "!" or "&".
    if (qt_on_xcb() && !keypad && scan_code >= X_KEYCODE_DIGIT_1 && scan_code <= X_KEYCODE_DIGIT_0)
        return scan_code == X_KEYCODE_DIGIT_0 ? '0' : '1' + (scan_code - X_KEYCODE_DIGIT_1);
    if (uint32_t main = look_up(MAIN_KEYS, qt_key)) return main;
    if (qt_on_xcb()) {
        for (const LetterKeycode& letter : LETTER_KEYCODES)
            if (letter.keycode == scan_code) return static_cast<uint32_t>(letter.letter);
    }
    return 0;
}

uint32_t qt_key_modifiers(Qt::KeyboardModifiers modifiers, uint32_t native_modifiers) {
    uint32_t result = 0;
    if (modifiers.testFlag(Qt::ShiftModifier)) result |= MOD_SHIFT;
    if (modifiers.testFlag(Qt::ControlModifier)) result |= MOD_CONTROL;
    if (modifiers.testFlag(Qt::AltModifier)) result |= MOD_ALT;
    if ((native_modifiers & X_LOCK_MASK) != 0) result |= MOD_CAPS_LOCK;
    return result;
}

void qt_on_key(PlatformWindow* window, QKeyEvent* event) {
    if (window->destroyed) return;
    bool caps = (event->nativeModifiers() & X_LOCK_MASK) != 0;
    qt_note_caps_lock(caps);
    uint32_t virtual_key = qt_virtual_key(event->key(), event->modifiers(), event->nativeScanCode());
    if (virtual_key == 0) return;
    Message message = {};
    message.modifiers = qt_key_modifiers(event->modifiers(), event->nativeModifiers());
    message.message = (message.modifiers & MOD_ALT) != 0 ? WM_SYSKEYDOWN : WM_KEYDOWN;
    message.wparam = virtual_key;
    // Where the pointer was when the key went down, not where it is once the program gets to it.
    if (!qt_key_press_position(event->nativeScanCode(), static_cast<uint32_t>(event->timestamp()),
                               &message.cursor))
        message.cursor = qt_live_cursor();
    qt_post(message);
}

void qt_on_mouse(PlatformWindow* window, QMouseEvent* event) {
    if (window->destroyed) return;
    uint32_t kind;
    if (event->button() == Qt::LeftButton)
        kind = WM_LBUTTONDOWN;
    else if (event->button() == Qt::RightButton)
        kind = WM_RBUTTONDOWN;
    else
        return;
    Message message = {};
    message.message = kind;
    // Logical pixels, as the canvas is; a fractional position (high DPI) lies in the pixel it floors to.
    QPointF client = event->position();
    QPointF screen = event->globalPosition();
    message.x = static_cast<int32_t>(std::floor(client.x()));
    message.y = static_cast<int32_t>(std::floor(client.y()));
    message.cursor = {static_cast<int32_t>(std::floor(screen.x())),
                      static_cast<int32_t>(std::floor(screen.y()))};
    uint32_t held = qt_key_modifiers(event->modifiers(), 0);
    message.modifiers = held | (qt_live_modifiers() & MOD_CAPS_LOCK);
    qt_post(message);
}

bool QtCanvasWidget::focusNextPrevChild(bool next) {
    (void)next;
    return false;
}

void QtCanvasWidget::keyPressEvent(QKeyEvent* event) {
    qt_on_key(window_, event);
    event->accept();
}

void QtCanvasWidget::mousePressEvent(QMouseEvent* event) {
    qt_on_mouse(window_, event);
    event->accept();
}

void QtCanvasWidget::closeEvent(QCloseEvent* event) {
    // The close box asks; the program decides (its default handling destroys the window).
    event->ignore();
    if (!window_->destroyed) qt_post(qt_message(WM_CLOSE, 0, 0, 0));
}

bool QtCanvasWidget::eventFilter(QObject* watched, QEvent* event) {
    // Expose also reports a window going out of view; only one coming into view needs paint.
    if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed())
        qt_request_paint(window_);
    return QWidget::eventFilter(watched, event);
}
