// Tests of the headless backend: Win32-like placement and WM_SIZE, queue order, input state, clock,
// scripted dialogs and the clipboard.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/headless/headless.h"

namespace {

// Checks a windowing backend that needs no display, calling the platform functions as a program
// would and playing the user through the headless_ functions. A registered window procedure
// appends what it is sent to a shared list, with the client rectangle at that moment, then runs an
// optional per-test reaction. Messages sent during a call are in that list before the call
// returns, while queued ones come out of platform_get_message or platform_peek_message and reach
// the procedure only if a test passes them on. Backend state is global, so the fixture resets it
// and registers the window class before a test creates its window.
constexpr uint32_t CAPTIONED = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// Pairs a message with the client rectangle read while it was being handled, so a test can tell
// whether the geometry was already settled when the message arrived, not just once the call had
// returned.
struct Received {
    Message message;
    Rect client_inside;  // the client rectangle as the handler saw it
};

// Global because the window procedure is a plain function with no context argument; SetUp empties
// it so that counts start from zero.
std::vector<Received> received;
// Runs inside the procedure and may call back into the platform, which can re-enter
// recording_proc. When empty it is skipped.
std::function<void(PlatformWindow*, const Message&)> reaction;

// Records before reacting, so a message whose handling triggers further messages stands ahead of
// them in the list. The nested maximize test relies on that order.
int32_t recording_proc(PlatformWindow* window, const Message& message) {
    received.push_back({message, platform_client_rect(window)});
    if (reaction) reaction(window, message);
    return 0;
}

// Filters by kind so that a count of size changes is not disturbed by paints or a WM_DESTROY. The
// result is a copy taken at the time of the call; messages that arrive later need a new call.
std::vector<Message> sizes_received() {
    std::vector<Message> sizes;
    for (const Received& r : received) {
        if (r.message.message == WM_SIZE) sizes.push_back(r.message);
    }
    return sizes;
}

bool same_rect(Rect a, Rect b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class HeadlessTest : public ::testing::Test {
  protected:
    // Tests that loop over cases also call this by hand: the backend holds one window at a time,
    // so the next case needs the reset before it can create its own. The reset drops the
    // registered class too, so registration has to follow it.
    void SetUp() override {
        headless_reset();
        received.clear();
        reaction = nullptr;
        WindowClass window_class = {"Vexilant", recording_proc, nullptr, 0, 0x000000};
        platform_register_class(window_class);
    }
    void TearDown() override {
        // Cleared before the reset because a test's lambda may hold references to locals that
        // ended with the test body; it must not run again.
        reaction = nullptr;
        headless_reset();
    }

    // The main window as the program makes it: 127 x 127 outside, then fitted to a 127 x 127 client
    // and shown.
    PlatformWindow* make_shown_window() {
        // The captioned frame takes 16 of the width and 39 of the height, so this first client
        // area is 111 by 88.
        PlatformWindow* window = platform_create_window("Vexilant", CAPTIONED, 100, 100, 127, 127);
        Rect client = platform_client_rect(window);
        // Adds the shortfall to the outer size: 127 + (127 - client) on each axis. That gives 254
        // - 111 = 143 and 254 - 88 = 166, which leaves 127 by 127 inside the frame.
        platform_move_window(window, 100, 100, 254 - client.right, 254 - client.bottom);
        platform_show_window(window, SW_SHOWNORMAL);
        // Drops the WM_SIZE messages from fitting and showing, so tests count from here. The paint
        // left by the first show stays pending, and the journal keeps its entries.
        received.clear();
        return window;
    }
};

// ---- Window placement ----

TEST_F(HeadlessTest, CreateLaysOutFrameAndStaysHidden) {
    PlatformWindow* window = platform_create_window("Vexilant", CAPTIONED, 100, 100, 127, 127);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(same_rect(platform_window_rect(window), {100, 100, 227, 227}));
    // 127 - 16 = 111 wide and 127 - 39 = 88 high. The canvas checked below follows this client
    // size, not the outer one.
    EXPECT_TRUE(same_rect(platform_client_rect(window), {0, 0, 111, 88}));
    Canvas* canvas = platform_window_canvas(window);
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->width, 111);
    EXPECT_EQ(canvas->height, 88);
    EXPECT_FALSE(headless_window_visible());
    EXPECT_TRUE(received.empty());
    // The client origin lies 8 right of and 31 below the outer corner at 100,100, so screen point
    // 108,131 maps to 0,0.
    Point client = platform_screen_to_client(window, {108, 131});
    EXPECT_EQ(client.x, 0);
    EXPECT_EQ(client.y, 0);
    // One window at a time.
    EXPECT_EQ(platform_create_window("x", CAPTIONED, 0, 0, 50, 50), nullptr);

    // The reset removes the window and the class together, which is why the next creation still
    // fails although the place for a window is free again.
    headless_reset();
    EXPECT_FALSE(headless_window_exists());
    EXPECT_EQ(platform_create_window("x", CAPTIONED, 0, 0, 50, 50), nullptr) << "no class registered";
    WindowClass window_class = {"Vexilant", recording_proc, nullptr, 0, 0};
    platform_register_class(window_class);
    window = platform_create_window("x", 0, 10, 20, 50, 40);
    EXPECT_TRUE(same_rect(platform_client_rect(window), {0, 0, 50, 40})) << "no caption, no frame";
    client = platform_screen_to_client(window, {10, 20});
    EXPECT_EQ(client.x, 0);
    EXPECT_EQ(client.y, 0);
}

// The correction works only if the client size is reported as outer size minus frame, even below
// zero. For n = 1 the first client is -15 by -38, so the move asks for 17 by 40 and leaves 1 by 1.
// Clamping the client to zero would ask for 2 by 2 and break the small sizes.
TEST_F(HeadlessTest, CreateThenCorrectGivesAnNByNClientForEveryN) {
    for (int32_t n : {1, 5, 39, 127, 255}) {
        // Starts each size from a fresh backend, since a second window is refused while one
        // exists, and empties the list so that the single WM_SIZE below belongs to this n.
        SetUp();
        PlatformWindow* window = platform_create_window("Vexilant", CAPTIONED, 100, 100, n, n);
        ASSERT_NE(window, nullptr) << n;
        Rect client = platform_client_rect(window);
        platform_move_window(window, 100, 100, 2 * n - client.right, 2 * n - client.bottom);
        EXPECT_TRUE(same_rect(platform_client_rect(window), {0, 0, n, n})) << n;
        EXPECT_EQ(platform_window_canvas(window)->width, n);
        EXPECT_EQ(platform_window_canvas(window)->height, n);
        ASSERT_EQ(sizes_received().size(), 1u) << n;
        EXPECT_EQ(sizes_received()[0].x, n);
        EXPECT_EQ(sizes_received()[0].y, n);
    }
}

TEST_F(HeadlessTest, MoveAndResizeSendSizeBeforeReturningOnlyWhenTheClientChanges) {
    PlatformWindow* window = platform_create_window("Vexilant", CAPTIONED, 100, 100, 127, 127);
    // 143 - 16 and 166 - 39 both give 127, so the client grows from 111 by 88 and one WM_SIZE is
    // due.
    platform_move_window(window, 100, 100, 143, 166);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].message.message, WM_SIZE);
    EXPECT_EQ(received[0].message.wparam, SIZE_RESTORED);
    EXPECT_EQ(received[0].message.x, 127);
    EXPECT_EQ(received[0].message.y, 127);
    EXPECT_TRUE(same_rect(received[0].client_inside, {0, 0, 127, 127})) << "state settled first";
    EXPECT_EQ(platform_window_canvas(window)->width, 127);

    received.clear();
    platform_move_window(window, 300, 200, 143, 166);  // moved, same size
    EXPECT_TRUE(received.empty());
    // Only the height changes: 182 - 39 = 143. The corner stays at 300,200, so the outer rectangle
    // ends at 443,382.
    platform_resize_window(window, 143, 182);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].message.y, 143);
    EXPECT_TRUE(same_rect(platform_window_rect(window), {300, 200, 443, 382})) << "top-left kept";
    EXPECT_EQ(platform_window_canvas(window)->height, 143);

    // A resize is journaled as a move that repeats the current corner. A size entry holds the
    // WM_SIZE kind, width and height, and follows the move that caused it; the move that kept the
    // size has none.
    const std::vector<std::string> expected = {"move:100,100,143,166", "size:0,127,127",
                                               "move:300,200,143,166", "move:300,200,143,182",
                                               "size:0,127,143"};
    EXPECT_EQ(headless_journal(), expected);
}

TEST_F(HeadlessTest, FirstShowSendsSizeAndLeavesAPaintForUpdate) {
    PlatformWindow* window = platform_create_window("Vexilant", CAPTIONED, 100, 100, 143, 166);
    // No paint is owed before the first show, so an update here must reach the procedure with
    // nothing.
    platform_update_window(window);
    EXPECT_TRUE(received.empty()) << "a hidden window is not painted";

    platform_show_window(window, SW_SHOWNORMAL);
    ASSERT_EQ(sizes_received().size(), 1u);
    EXPECT_EQ(sizes_received()[0].wparam, SIZE_RESTORED);
    EXPECT_EQ(sizes_received()[0].x, 127);
    EXPECT_TRUE(headless_window_visible());

    platform_show_window(window, SW_SHOWNORMAL);
    EXPECT_EQ(sizes_received().size(), 1u) << "showing a shown window changes nothing";

    // The update hands the pending paint straight to the procedure instead of the queue, so it
    // appears in the list without a platform_get_message. Serving it clears it, and the second
    // update has nothing to send.
    platform_update_window(window);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].message.message, WM_PAINT);
    platform_update_window(window);
    EXPECT_EQ(received.size(), 2u) << "the paint was served";
}

TEST_F(HeadlessTest, FullscreenCoversTheScreenExactlyAndRestoreBringsTheRectBack) {
    headless_set_screen_size(1280, 720);
    PlatformWindow* window = make_shown_window();
    Rect window_mode = platform_window_rect(window);

    // The caption goes first because the frame depends on it: maximizing with the caption still
    // set would leave a client smaller than the screen. The style takes effect at the next layout,
    // so the client stays 127 by 127 until the show.
    platform_set_window_style(window, platform_window_style(window) & ~WS_CAPTION);
    EXPECT_TRUE(received.empty()) << "a style change alone does not lay the frame out";
    EXPECT_TRUE(same_rect(platform_client_rect(window), {0, 0, 127, 127}));
    platform_show_window(window, SW_SHOWMAXIMIZED);
    ASSERT_EQ(sizes_received().size(), 1u);
    EXPECT_EQ(sizes_received()[0].wparam, SIZE_MAXIMIZED);
    EXPECT_EQ(sizes_received()[0].x, 1280);
    EXPECT_EQ(sizes_received()[0].y, 720);
    EXPECT_TRUE(same_rect(platform_window_rect(window), {0, 0, 1280, 720}));
    EXPECT_TRUE(same_rect(platform_client_rect(window), {0, 0, 1280, 720}));
    EXPECT_EQ(platform_window_canvas(window)->width, 1280);
    EXPECT_EQ(platform_window_canvas(window)->height, 720);
    // With no frame and the corner at 0,0, screen and client coordinates coincide.
    Point client = platform_screen_to_client(window, {5, 6});
    EXPECT_EQ(client.x, 5);
    EXPECT_EQ(client.y, 6);

    // The caption must be back before the restore, or the saved 143 by 166 rectangle would be laid
    // out without a frame and the client would not return to 127 by 127.
    platform_set_window_style(window, platform_window_style(window) | WS_CAPTION);
    platform_show_window(window, SW_RESTORE);
    ASSERT_EQ(sizes_received().size(), 2u);
    EXPECT_EQ(sizes_received()[1].wparam, SIZE_RESTORED);
    EXPECT_EQ(sizes_received()[1].x, 127);
    EXPECT_EQ(sizes_received()[1].y, 127);
    EXPECT_TRUE(same_rect(platform_window_rect(window), window_mode));
    EXPECT_FALSE(headless_window_maximized());
    EXPECT_EQ(platform_window_canvas(window)->width, 127);
}

// The maximize box in window mode: the handler restores, then maximizes without caption, both
// nested inside its own WM_SIZE.
TEST_F(HeadlessTest, MaximizeBoxSizesNestInsideTheHandler) {
    PlatformWindow* window = make_shown_window();
    bool fullscreen = false;
    // The flag is set before the nested calls, because the last of them sends SIZE_MAXIMIZED
    // again. Without the guard the handler would answer its own message and recurse.
    reaction = [&](PlatformWindow* w, const Message& m) {
        if (m.message == WM_SIZE && m.wparam == SIZE_MAXIMIZED && !fullscreen) {
            fullscreen = true;
            platform_show_window(w, SW_RESTORE);
            platform_set_window_style(w, platform_window_style(w) & ~WS_CAPTION);
            platform_show_window(w, SW_SHOWMAXIMIZED);
        }
    };
    headless_set_live_modifiers(MOD_SHIFT);
    headless_user_maximize();
    EXPECT_TRUE(received.empty()) << "the caption button's WM_SIZE waits in the queue";
    EXPECT_TRUE(headless_window_maximized());

    Message message;
    ASSERT_TRUE(platform_get_message(&message));
    EXPECT_EQ(message.message, WM_SIZE);
    EXPECT_EQ(message.wparam, SIZE_MAXIMIZED);
    // Still captioned at this point, so the client is 1904 by 1041 on the 1920 by 1080 screen.
    EXPECT_EQ(message.x, 1920 - HEADLESS_FRAME_WIDTH) << "a captioned maximized window keeps its frame";
    EXPECT_EQ(message.y, 1080 - HEADLESS_FRAME_HEIGHT);
    EXPECT_TRUE(platform_key_held(VK_SHIFT)) << "Shift held at the maximize box";
    // Taking a message does not dispatch it, so the test plays the program's message loop and
    // calls the procedure itself. This is what sets off the reaction.
    recording_proc(window, message);

    std::vector<Message> sizes = sizes_received();
    // The outer message was recorded first, then the nested restore, then the nested maximize,
    // which fills the screen now that the caption is gone.
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_EQ(sizes[1].wparam, SIZE_RESTORED);
    EXPECT_EQ(sizes[1].x, 127);
    EXPECT_EQ(sizes[2].wparam, SIZE_MAXIMIZED);
    EXPECT_EQ(sizes[2].x, 1920);
    EXPECT_EQ(sizes[2].y, 1080);
    EXPECT_TRUE(same_rect(headless_client_rect(), {0, 0, 1920, 1080}));
}

TEST_F(HeadlessTest, MinimizeAndRestoreQueueTheirSizeAndComeBackToTheLastState) {
    PlatformWindow* window = make_shown_window();
    Rect window_mode = platform_window_rect(window);
    Message message;

    // Actions by the user queue their WM_SIZE, unlike platform_ calls, which send it before
    // returning. The message therefore has to be fetched, and the received list stays empty.
    headless_user_minimize();
    EXPECT_TRUE(platform_window_minimized(window));
    EXPECT_TRUE(same_rect(platform_client_rect(window), {0, 0, 0, 0}));
    ASSERT_TRUE(platform_get_message(&message));
    EXPECT_EQ(message.message, WM_SIZE);
    EXPECT_EQ(message.wparam, SIZE_MINIMIZED);
    EXPECT_EQ(message.x, 0);
    EXPECT_EQ(message.y, 0);
    platform_move_window(window, 100, 100, 500, 500);  // ignored while minimized
    EXPECT_TRUE(received.empty());

    headless_user_restore();
    ASSERT_TRUE(platform_get_message(&message));
    EXPECT_EQ(message.wparam, SIZE_RESTORED);
    EXPECT_EQ(message.x, 127);
    // Equality with the old rectangle also proves that the 500 by 500 move made while minimized
    // was dropped, not stored for later.
    EXPECT_TRUE(same_rect(platform_window_rect(window), window_mode));

    // Minimized from fullscreen, restoring gives the fullscreen window back.
    platform_set_window_style(window, platform_window_style(window) & ~WS_CAPTION);
    // This WM_SIZE goes directly to the procedure, so the next message taken from the queue is the
    // one from the minimize.
    platform_show_window(window, SW_SHOWMAXIMIZED);
    headless_user_minimize();
    ASSERT_TRUE(platform_get_message(&message));
    EXPECT_EQ(message.wparam, SIZE_MINIMIZED);
    headless_user_restore();
    ASSERT_TRUE(platform_get_message(&message));
    EXPECT_EQ(message.wparam, SIZE_MAXIMIZED);
    EXPECT_EQ(message.x, 1920);
    EXPECT_TRUE(headless_window_maximized());

    // And leaving fullscreen afterwards still finds the window-mode rectangle.
    platform_set_window_style(window, platform_window_style(window) | WS_CAPTION);
    platform_show_window(window, SW_RESTORE);
    EXPECT_TRUE(same_rect(platform_window_rect(window), window_mode));
}

// Default handling ends the window for WM_CLOSE and for F4 arriving as WM_SYSKEYDOWN with Alt.
// Another key with Alt, or F4 as a plain WM_KEYDOWN, must leave it alone.
TEST_F(HeadlessTest, CloseAndAltF4DestroyTheWindowOtherMessagesDoNot) {
    struct Case {
        Message message;
        bool destroys;
    };
    const Case cases[] = {
        {{WM_CLOSE, 0, 0, 0, {}, 0}, true},
        {{WM_SYSKEYDOWN, VK_F4, 0, 0, {}, MOD_ALT}, true},
        {{WM_SYSKEYDOWN, 'A', 0, 0, {}, MOD_ALT}, false},
        {{WM_KEYDOWN, VK_F4, 0, 0, {}, 0}, false},
        {{WM_COMMAND, 0, 0, 0, {}, 0}, false},
    };
    for (const Case& c : cases) {
        SetUp();
        PlatformWindow* window = make_shown_window();
        EXPECT_EQ(platform_default_handling(window, c.message), 0);
        EXPECT_EQ(headless_window_exists(), !c.destroys) << std::hex << c.message.message;
        // WM_DESTROY is sent during the default handling, so it is already the last entry here
        // without any message being fetched.
        bool got_destroy = !received.empty() && received.back().message.message == WM_DESTROY;
        EXPECT_EQ(got_destroy, c.destroys);
        if (c.destroys) {
            // The handle the program keeps stays harmless.
            platform_show_window(window, SW_SHOWMAXIMIZED);
            platform_move_window(window, 0, 0, 10, 10);
            EXPECT_EQ(platform_window_canvas(window), nullptr);
            EXPECT_TRUE(same_rect(platform_client_rect(window), {0, 0, 0, 0}));
            // The one entry is the WM_DESTROY; the show and the move on the dead handle sent
            // nothing more.
            EXPECT_EQ(received.size(), 1u);
        }
    }
}

// ---- Queue and input state ----

TEST_F(HeadlessTest, QuitComesAfterPostedMessagesAndBeforeThePaint) {
    make_shown_window();  // leaves a paint pending
    headless_post_key('A');
    // Posted between the two keys, yet 'B' is still delivered before it: quit is held back until
    // the posted messages are gone, and the pending paint waits behind both.
    platform_post_quit(3);
    headless_post_key('B');

    Message message;
    ASSERT_TRUE(platform_get_message(&message));
    EXPECT_EQ(message.wparam, uint32_t('A'));
    ASSERT_TRUE(platform_peek_message(&message));
    EXPECT_EQ(message.wparam, uint32_t('B'));
    // platform_get_message returns false on WM_QUIT but still fills in the message, so the exit
    // code 3 can be read from wparam. platform_peek_message returns true for the same message.
    EXPECT_FALSE(platform_get_message(&message));
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wparam, 3u);
    ASSERT_TRUE(platform_peek_message(&message));
    EXPECT_EQ(message.message, WM_PAINT);
    EXPECT_TRUE(received.empty()) << "messages taken are not dispatched by the backend";

    // peek takes WM_QUIT like any other message.
    platform_post_quit(0);
    ASSERT_TRUE(platform_peek_message(&message));
    EXPECT_EQ(message.message, WM_QUIT);

    // Journal entries carry the message number in hexadecimal: 100 is WM_KEYDOWN, 12 is WM_QUIT
    // and f is WM_PAINT.
    const std::vector<std::string> expected = {"get:100", "peek:100", "get:12", "peek:f", "peek:12"};
    // Only the last five entries are compared, because make_shown_window has already journaled its
    // own move and sizes.
    std::vector<std::string> gets(headless_journal().end() - 5, headless_journal().end());
    EXPECT_EQ(gets, expected);
}

TEST_F(HeadlessTest, KeyStateIsThatOfTheMessageTaken) {
    PlatformWindow* window = make_shown_window();
    // Held keys come from two sources: this live state until a message is taken, then the
    // modifiers stored with the last input message. The three posts below carry different
    // modifiers so that a mix-up would show.
    headless_set_live_modifiers(MOD_SHIFT | MOD_CAPS_LOCK);
    headless_set_cursor_pos({400, 300});
    EXPECT_TRUE(platform_key_held(VK_SHIFT)) << "before any message: the live state";
    EXPECT_TRUE(platform_caps_lock_on());
    EXPECT_EQ(platform_message_pos().x, 400);

    headless_post_key(VK_RETURN, MOD_CONTROL);
    headless_post_click(true, 10, 20, MOD_ALT | MOD_CAPS_LOCK);
    headless_post_key(VK_RETURN, MOD_ALT, true);

    Message message;
    ASSERT_TRUE(platform_get_message(&message));
    EXPECT_EQ(message.message, WM_KEYDOWN);
    EXPECT_TRUE(platform_key_held(VK_CONTROL));
    EXPECT_FALSE(platform_key_held(VK_SHIFT)) << "the live Shift is not the message's";
    EXPECT_FALSE(platform_caps_lock_on());

    ASSERT_TRUE(platform_get_message(&message));
    EXPECT_EQ(message.message, WM_LBUTTONDOWN);
    EXPECT_EQ(message.x, 10);
    EXPECT_EQ(message.y, 20);
    EXPECT_TRUE(platform_key_held(VK_MENU));
    EXPECT_FALSE(platform_key_held(VK_CONTROL));
    EXPECT_TRUE(platform_caps_lock_on());
    Point pos = platform_message_pos();
    // A click is posted in client coordinates but the message position is on the screen: 100 + 8 +
    // 10 = 118 across and 100 + 31 + 20 = 151 down. Converting back must return 10,20.
    EXPECT_EQ(pos.x, 100 + HEADLESS_FRAME_LEFT + 10);
    EXPECT_EQ(pos.y, 100 + HEADLESS_FRAME_TOP + 20);
    Point back = platform_screen_to_client(window, pos);
    EXPECT_EQ(back.x, 10);
    EXPECT_EQ(back.y, 20);
    EXPECT_EQ(platform_cursor_pos().x, 400) << "the live cursor is apart from the message's";

    ASSERT_TRUE(platform_get_message(&message));
    EXPECT_EQ(message.message, WM_SYSKEYDOWN);
    EXPECT_EQ(message.wparam, VK_RETURN);

    // The paint after them is no input: the state stays that of the last key.
    ASSERT_TRUE(platform_get_message(&message));
    EXPECT_EQ(message.message, WM_PAINT);
    EXPECT_TRUE(platform_key_held(VK_MENU));
}

TEST_F(HeadlessTest, EmptyQueueHookFeedsTheWaitOrTheProgramStarves) {
    std::vector<HeadlessLook> looks;
    int feeds = 1;
    // The hook runs when a look finds the queue empty, and is told whether the caller would wait.
    // Only an idle wait uses up the single feed, because the test of look comes first and
    // short-circuits the decrement.
    headless_set_empty_queue_hook([&](HeadlessLook look) {
        looks.push_back(look);
        if (look == HEADLESS_IDLE_WAIT && feeds-- > 0) headless_post_key('Q');
    });
    Message message;

    EXPECT_FALSE(platform_peek_message(&message));
    EXPECT_EQ(headless_clock(), 1000u) << "a busy look does not wait";

    ASSERT_TRUE(platform_get_message(&message));
    EXPECT_EQ(message.wparam, uint32_t('Q'));
    EXPECT_EQ(headless_clock(), 1001u) << "the idle wait took time";

    // The feed is spent, so the hook posts nothing. The wait then ends with a WM_QUIT carrying
    // HEADLESS_STARVED instead of blocking forever, and the clock does not move.
    EXPECT_FALSE(platform_get_message(&message));
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wparam, uint32_t(HEADLESS_STARVED));
    EXPECT_EQ(headless_clock(), 1001u);

    const std::vector<HeadlessLook> expected_looks = {HEADLESS_BUSY_PEEK, HEADLESS_IDLE_WAIT,
                                                      HEADLESS_IDLE_WAIT};
    EXPECT_EQ(looks, expected_looks);
    const std::vector<std::string> expected = {"peek:empty", "get:empty", "get:100", "get:empty", "get:12"};
    EXPECT_EQ(headless_journal(), expected);

    // A quit posted by the hook ends the wait with its own code.
    headless_set_empty_queue_hook([](HeadlessLook) { platform_post_quit(7); });
    EXPECT_FALSE(platform_get_message(&message));
    EXPECT_EQ(message.wparam, 7u);
    ASSERT_TRUE(platform_peek_message(&message));
    EXPECT_EQ(message.wparam, 7u);
}

TEST_F(HeadlessTest, ClockStartsAt1000AndSleepAdvancesItAtOnce) {
    EXPECT_EQ(platform_tick_count(), 1000u);
    platform_sleep(100);
    platform_sleep(50);
    headless_advance_clock(5);
    // 1000 + 100 + 50 + 5 = 1155. Sleeps are journaled, but headless_advance_clock leaves no
    // entry.
    EXPECT_EQ(platform_tick_count(), 1155u);
    const std::vector<std::string> expected = {"sleep:100", "sleep:50"};
    EXPECT_EQ(headless_journal(), expected);
    // Moves the clock from 1155 to two past the largest 32-bit value, which wraps through 0 to 1.
    headless_advance_clock(0xFFFFFFFFu - 1155u + 2u);
    EXPECT_EQ(platform_tick_count(), 1u) << "the tick count wraps";
}

TEST_F(HeadlessTest, CursorMovesWithinTheScreenUnlessItCannot) {
    EXPECT_TRUE(platform_set_cursor_pos(50, 60));
    EXPECT_EQ(platform_cursor_pos().x, 50);
    EXPECT_EQ(platform_cursor_pos().y, 60);
    // Each axis is clamped separately: -5 becomes 0 and 2000 becomes 1079, the last row of a
    // 1080-high screen.
    EXPECT_TRUE(platform_set_cursor_pos(-5, 2000));
    EXPECT_EQ(platform_cursor_pos().x, 0);
    EXPECT_EQ(platform_cursor_pos().y, 1079);
    headless_set_cursor_movable(false);
    EXPECT_FALSE(platform_set_cursor_pos(7, 7));
    EXPECT_EQ(platform_cursor_pos().x, 0);
    // The journal keeps the position asked for, not the clamped one, and a refused move is not
    // entered.
    const std::vector<std::string> expected = {"cursor:50,60", "cursor:-5,2000"};
    EXPECT_EQ(headless_journal(), expected);
}

// ---- Dialogs and clipboard ----

TEST_F(HeadlessTest, ColourDialogAnswersInOrderAndWritesCustomsBackEvenOnCancel) {
    ColorRef customs[16] = {};
    customs[3] = 0x112233;
    ColorRef color = 0x0000FF;

    HeadlessColorAnswer confirm = {true, 0x00FF00, false, {}};
    // The third field says whether the custom colours were edited. It works apart from the
    // confirmation in the first, so this cancelled answer still replaces all 16 entries, zeroing
    // those it does not set.
    HeadlessColorAnswer cancel_with_edit = {false, 0xABCDEF, true, {}};
    cancel_with_edit.customs[0] = 0x445566;
    headless_answer_color(confirm);
    headless_answer_color(cancel_with_edit);

    EXPECT_TRUE(platform_choose_color(nullptr, &color, customs));
    EXPECT_EQ(color, 0x00FF00u);
    EXPECT_EQ(customs[3], 0x112233u);

    EXPECT_FALSE(platform_choose_color(nullptr, &color, customs));
    EXPECT_EQ(color, 0x00FF00u) << "a cancel keeps the colour";
    EXPECT_EQ(customs[0], 0x445566u);
    EXPECT_EQ(customs[3], 0u) << "the edited list replaces the whole list";

    EXPECT_FALSE(platform_choose_color(nullptr, &color, customs)) << "unanswered: cancel";
    EXPECT_EQ(customs[0], 0x445566u);

    const std::vector<HeadlessColorRequest>& requests = headless_color_requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].initial, 0x0000FFu);
    // The request holds its own copy of the custom colours: entry 3 still reads 0x112233 although
    // the caller's array has since been overwritten.
    EXPECT_EQ(requests[0].customs[3], 0x112233u);
    EXPECT_EQ(requests[1].initial, 0x00FF00u);
    EXPECT_EQ(requests[2].customs[0], 0x445566u);
}

TEST_F(HeadlessTest, SaveDialogAndMessageBoxRecordTheirRequests) {
    PlatformWindow* window = make_shown_window();  // a paint is pending
    // The list runs in pairs of label and pattern and ends with a null pointer, which the recorded
    // request leaves out.
    const char* const filters[] = {"Bitmaps (*.bmp)", "*.bmp", "All files (*.*)", "*.*", nullptr};
    SaveDialogRequest request = {"Export BMP", filters, "/tmp/here", "out.bmp"};
    std::string chosen = "unchanged";

    // With no answer prepared the dialog counts as cancelled, and the output string must stay as
    // it was.
    EXPECT_FALSE(platform_save_dialog(window, request, &chosen));
    EXPECT_EQ(chosen, "unchanged");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].message.message, WM_PAINT) << "the modal loop serves the paint";

    // A path given with a refusal must not reach the caller. The accepted path comes back exactly
    // as given, with no extension added.
    headless_answer_save(false, "/tmp/no.bmp");
    headless_answer_save(true, "/tmp/yes");
    EXPECT_FALSE(platform_save_dialog(window, request, &chosen));
    EXPECT_EQ(chosen, "unchanged");
    EXPECT_TRUE(platform_save_dialog(window, request, &chosen));
    EXPECT_EQ(chosen, "/tmp/yes");

    const std::vector<HeadlessSaveRequest>& requests = headless_save_requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].title, "Export BMP");
    const std::vector<std::string> expected_filters = {"Bitmaps (*.bmp)", "*.bmp", "All files (*.*)", "*.*"};
    EXPECT_EQ(requests[0].filters, expected_filters);
    EXPECT_EQ(requests[0].start_folder, "/tmp/here");
    EXPECT_EQ(requests[0].start_name, "out.bmp");

    platform_message_box(nullptr, "usage text", "Vexilant help", true);
    ASSERT_EQ(headless_message_boxes().size(), 1u);
    EXPECT_EQ(headless_message_boxes()[0].text, "usage text");
    EXPECT_EQ(headless_message_boxes()[0].caption, "Vexilant help");
    EXPECT_TRUE(headless_message_boxes()[0].fixed_pitch);
    EXPECT_EQ(headless_journal().back(), "msgbox:Vexilant help");
}

TEST_F(HeadlessTest, ClipboardIsReplacedWholeAndKeptWhileUnavailable) {
    const uint8_t dib[] = {40, 0, 0, 0, 1, 2};
    const uint8_t png[] = {0x89, 'P', 'N', 'G'};
    ClipboardFormat both[] = {{"image/bmp", dib, sizeof dib}, {"image/png", png, sizeof png}};
    ASSERT_TRUE(platform_set_clipboard(both, 2));
    ASSERT_EQ(headless_clipboard().size(), 2u);
    EXPECT_EQ(headless_clipboard().at("image/bmp"), std::vector<uint8_t>(dib, dib + sizeof dib));

    // The PNG bytes under the BMP name make the replacement visible: a merge would keep two
    // formats, and a skipped write would keep the old bytes.
    ClipboardFormat one[] = {{"image/bmp", png, sizeof png}};
    ASSERT_TRUE(platform_set_clipboard(one, 1));
    ASSERT_EQ(headless_clipboard().size(), 1u) << "the old formats are gone";
    EXPECT_EQ(headless_clipboard().at("image/bmp"), std::vector<uint8_t>(png, png + sizeof png));

    headless_set_clipboard_available(false);
    // A failed call must leave the earlier content in place, so the single format from the last
    // success remains instead of two or none.
    EXPECT_FALSE(platform_set_clipboard(both, 2));
    EXPECT_EQ(headless_clipboard().size(), 1u);
}

}  // namespace
