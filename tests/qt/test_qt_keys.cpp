// Keys into messages: the virtual-key table, system keys, the modifier word, auto-repeat, Tab.
// SPDX-License-Identifier: MIT
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

#include "qt/qt_test_support.h"

namespace {

// Checks the way from a Qt key to what the program reads, first by calling qt_virtual_key and
// qt_key_modifiers directly, then with whole key events. In the event tests press sends to the
// native window and keys takes the resulting messages from the queue. Presses are sent before the
// first message is taken, so these tests also rely on the queue keeping their order. The last test
// reads platform_key_held and platform_caps_lock_on between takes, as their answers change with
// the message taken.
constexpr uint32_t X_LOCK_MASK = 0x2;

// One row of the mapping table: a Qt key with its modifiers, and the code expected for it. The
// name is printed when the row fails.
struct KeyCase {
    const char* name;
    int qt_key;
    Qt::KeyboardModifiers modifiers;
    // 0 stands for a key without a code; a press of such a key gives no message at all.
    uint32_t virtual_key;
};

// The code names the key, not the character, so the modifiers matter: Key_5 is '5' on the main
// block but VK_NUMPAD0 + 5 with KeypadModifier, and Key_Asterisk is VK_MULTIPLY on the pad but '8'
// with Shift.
const KeyCase KEY_CASES[] = {
    {"letter", Qt::Key_A, Qt::NoModifier, 'A'},
    {"letter with shift", Qt::Key_Q, Qt::ShiftModifier, 'Q'},
    {"last letter", Qt::Key_Z, Qt::NoModifier, 'Z'},
    {"main 0", Qt::Key_0, Qt::NoModifier, '0'},
    {"main 5", Qt::Key_5, Qt::NoModifier, '5'},
    {"main 9", Qt::Key_9, Qt::NoModifier, '9'},
    {"pad 0", Qt::Key_0, Qt::KeypadModifier, VK_NUMPAD0},
    {"pad 5", Qt::Key_5, Qt::KeypadModifier, VK_NUMPAD0 + 5},
    {"pad 9", Qt::Key_9, Qt::KeypadModifier, VK_NUMPAD0 + 9},
    {"pad plus", Qt::Key_Plus, Qt::KeypadModifier, VK_ADD},
    {"pad minus", Qt::Key_Minus, Qt::KeypadModifier, VK_SUBTRACT},
    {"pad times", Qt::Key_Asterisk, Qt::KeypadModifier, VK_MULTIPLY},
    {"pad divide", Qt::Key_Slash, Qt::KeypadModifier, VK_DIVIDE},
    {"pad decimal", Qt::Key_Period, Qt::KeypadModifier, VK_DECIMAL},
    {"pad decimal comma", Qt::Key_Comma, Qt::KeypadModifier, VK_DECIMAL},
    {"main plus", Qt::Key_Plus, Qt::ShiftModifier, VK_OEM_PLUS},
    {"main equals", Qt::Key_Equal, Qt::NoModifier, VK_OEM_PLUS},
    {"main minus", Qt::Key_Minus, Qt::NoModifier, VK_OEM_MINUS},
    {"main slash", Qt::Key_Slash, Qt::NoModifier, VK_OEM_2},
    {"main period", Qt::Key_Period, Qt::NoModifier, VK_OEM_PERIOD},
    {"main asterisk is shifted 8", Qt::Key_Asterisk, Qt::ShiftModifier, '8'},
    {"shifted 5", Qt::Key_Percent, Qt::ShiftModifier, '5'},
    {"backtick", Qt::Key_QuoteLeft, Qt::NoModifier, VK_OEM_3},
    {"tilde", Qt::Key_AsciiTilde, Qt::ShiftModifier, VK_OEM_3},
    {"tab", Qt::Key_Tab, Qt::NoModifier, VK_TAB},
    {"shift tab", Qt::Key_Backtab, Qt::ShiftModifier, VK_TAB},
    {"backspace", Qt::Key_Backspace, Qt::NoModifier, VK_BACK},
    {"return", Qt::Key_Return, Qt::NoModifier, VK_RETURN},
    {"keypad enter", Qt::Key_Enter, Qt::KeypadModifier, VK_RETURN},
    {"escape", Qt::Key_Escape, Qt::NoModifier, VK_ESCAPE},
    {"space", Qt::Key_Space, Qt::NoModifier, VK_SPACE},
    {"F1", Qt::Key_F1, Qt::NoModifier, VK_F1},
    {"F4", Qt::Key_F4, Qt::AltModifier, VK_F4},
    {"F11", Qt::Key_F11, Qt::NoModifier, VK_F11},
    {"F12", Qt::Key_F12, Qt::NoModifier, VK_F1 + 11},
    {"left", Qt::Key_Left, Qt::NoModifier, VK_LEFT},
    {"up", Qt::Key_Up, Qt::NoModifier, VK_UP},
    {"right", Qt::Key_Right, Qt::NoModifier, VK_RIGHT},
    {"down", Qt::Key_Down, Qt::NoModifier, VK_DOWN},
    {"pad home without num lock", Qt::Key_Home, Qt::KeypadModifier, VK_HOME},
    {"shift alone", Qt::Key_Shift, Qt::ShiftModifier, VK_SHIFT},
    {"caps lock key", Qt::Key_CapsLock, Qt::NoModifier, VK_CAPITAL},
    {"no code: F13", Qt::Key_F13, Qt::NoModifier, 0},
    {"no code: media key", Qt::Key_MediaPlay, Qt::NoModifier, 0},
};

TEST(QtKeyTable, MapsQtKeysToTheProgramsVirtualKeys) {
    // EXPECT_EQ lets the remaining rows run after a mismatch, so one run shows all wrong rows.
    for (const KeyCase& key : KEY_CASES)
        EXPECT_EQ(qt_virtual_key(key.qt_key, key.modifiers, 0), key.virtual_key) << key.name;
}

TEST(QtKeyTable, ModifierWordCarriesShiftCtrlAltAndCapsLockFromTheNativeState) {
    EXPECT_EQ(qt_key_modifiers(Qt::NoModifier, 0), 0u);
    EXPECT_EQ(qt_key_modifiers(Qt::ShiftModifier | Qt::ControlModifier, 0), MOD_SHIFT | MOD_CONTROL);
    EXPECT_EQ(qt_key_modifiers(Qt::AltModifier, 0), MOD_ALT);
    // Qt's own modifiers have no Caps Lock; X11's lock bit does. Other native bits (Num Lock) don't count.
    EXPECT_EQ(qt_key_modifiers(Qt::NoModifier, X_LOCK_MASK), MOD_CAPS_LOCK);
    EXPECT_EQ(qt_key_modifiers(Qt::NoModifier, 0x10), 0u);
    // The keypad flag helps to choose the virtual key but leaves no bit in the modifier word.
    EXPECT_EQ(qt_key_modifiers(Qt::KeypadModifier, 0), 0u);
}

// Sends key presses to the shown window and collects the key messages that come of them.
class QtKeyEvents : public QtWindowTest {
  protected:
    // A key press as the window system delivers it: to the native window, which routes it to the
    // focus widget (the focus chain gets its chance at Tab on the way).
    void press(int qt_key, Qt::KeyboardModifiers modifiers, uint32_t native_modifiers = 0,
               bool auto_repeat = false) {
        // The two zeros are the native scan code and native key, and the text is empty, so the
        // mapping has to work from the Qt key and the modifiers.
        QKeyEvent event(QEvent::KeyPress, qt_key, modifiers, 0, 0, native_modifiers, QString(), auto_repeat);
        // sendEvent delivers before it returns, so the event can live on the stack.
        QCoreApplication::sendEvent(widget->windowHandle(), &event);
    }

    // Pumps until count key-downs, plain or system, have been taken, then drops the other
    // messages, such as paints. After a timeout the result is shorter, so callers check its size
    // before they index it.
    std::vector<Message> keys(size_t count) {
        std::vector<Message> taken = pump_until([count](const std::vector<Message>& so_far) {
            size_t seen = 0;
            for (const Message& message : so_far)
                if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) ++seen;
            return seen >= count;
        });
        std::vector<Message> result;
        for (const Message& message : taken)
            if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) result.push_back(message);
        return result;
    }
};

TEST_F(QtKeyEvents, KeyPressesBecomeKeyDownsAndAltMakesSystemKeys) {
    // The same Qt key twice; the keypad flag alone makes the first VK_NUMPAD0 + 5 and the second
    // '5'.
    press(Qt::Key_5, Qt::KeypadModifier);
    press(Qt::Key_5, Qt::NoModifier);
    press(Qt::Key_Return, Qt::AltModifier);
    press(Qt::Key_F4, Qt::AltModifier);
    press(Qt::Key_Left, Qt::AltModifier | Qt::ControlModifier);
    std::vector<Message> got = keys(5);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].message, WM_KEYDOWN);
    EXPECT_EQ(got[0].wparam, VK_NUMPAD0 + 5);
    EXPECT_EQ(got[1].message, WM_KEYDOWN);
    EXPECT_EQ(got[1].wparam, uint32_t{'5'});
    EXPECT_EQ(got[2].message, WM_SYSKEYDOWN);
    EXPECT_EQ(got[2].wparam, VK_RETURN);
    EXPECT_EQ(got[3].message, WM_SYSKEYDOWN);
    EXPECT_EQ(got[3].wparam, VK_F4);
    // Ctrl held along with Alt does not turn the press back into a plain key-down.
    EXPECT_EQ(got[4].message, WM_SYSKEYDOWN);
    EXPECT_EQ(got[4].modifiers, MOD_ALT | MOD_CONTROL);
}

TEST_F(QtKeyEvents, TabAndShiftTabReachTheProgramInsteadOfMovingFocus) {
    press(Qt::Key_Tab, Qt::NoModifier);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    std::vector<Message> got = keys(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].wparam, VK_TAB);
    EXPECT_EQ(got[1].wparam, VK_TAB);
    // Qt reports Shift+Tab as a key of its own; after the mapping just the Shift bit tells it from
    // Tab.
    EXPECT_EQ(got[1].modifiers, uint32_t{MOD_SHIFT});
}

TEST_F(QtKeyEvents, AutoRepeatedPressesAreKeyDownsToo) {
    press(Qt::Key_E, Qt::NoModifier);
    // The 0 for the native modifiers is there to reach the auto-repeat argument.
    press(Qt::Key_E, Qt::NoModifier, 0, true);
    press(Qt::Key_E, Qt::NoModifier, 0, true);
    std::vector<Message> got = keys(3);
    ASSERT_EQ(got.size(), 3u);
    for (const Message& message : got) EXPECT_EQ(message.wparam, uint32_t{'E'});
}

TEST_F(QtKeyEvents, KeyReleasesAndKeysWithoutCodeAreNotMessages) {
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    QCoreApplication::sendEvent(widget->windowHandle(), &release);
    press(Qt::Key_MediaPlay, Qt::NoModifier);
    // B marks the end: messages keep their order, so if B is the first key-down taken, the release
    // and the media key before it gave none.
    press(Qt::Key_B, Qt::NoModifier);
    std::vector<Message> got = keys(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wparam, uint32_t{'B'});
    EXPECT_EQ(find(pump_for(50), WM_KEYDOWN), nullptr);
}

TEST_F(QtKeyEvents, KeyStateIsThatOfTheMessageLastTaken) {
    // The three presses are sent before one is taken. A state that followed the latest input would
    // already show Alt and Caps Lock at the first checks, where Shift and Ctrl are expected.
    press(Qt::Key_F, Qt::ShiftModifier | Qt::ControlModifier, X_LOCK_MASK);
    press(Qt::Key_F, Qt::NoModifier, 0);
    press(Qt::Key_Up, Qt::AltModifier, X_LOCK_MASK);

    Message message;
    // Takes messages until one is a key-down and leaves it in message; other kinds are skipped.
    // The bound of 1000 tries makes a lost key a failure instead of an endless loop.
    auto take_key = [&]() {
        for (int i = 0; i < 1000; ++i)
            if (platform_peek_message(&message) &&
                (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN))
                return true;
        return false;
    };
    ASSERT_TRUE(take_key());
    EXPECT_TRUE(platform_key_held(VK_SHIFT));
    EXPECT_TRUE(platform_key_held(VK_CONTROL));
    EXPECT_FALSE(platform_key_held(VK_MENU));
    EXPECT_TRUE(platform_caps_lock_on());

    ASSERT_TRUE(take_key());
    EXPECT_FALSE(platform_key_held(VK_SHIFT));
    EXPECT_FALSE(platform_key_held(VK_CONTROL));
    EXPECT_FALSE(platform_caps_lock_on());

    ASSERT_TRUE(take_key());
    EXPECT_EQ(message.message, WM_SYSKEYDOWN);
    EXPECT_TRUE(platform_key_held(VK_MENU));
    EXPECT_FALSE(platform_key_held(VK_SHIFT));
    EXPECT_TRUE(platform_caps_lock_on());
}

}  // namespace
