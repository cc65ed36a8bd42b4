// SPDX-License-Identifier: MIT
// A weston module for tests: a seat with a keyboard, and a key press on SIGUSR2.
//
// Weston's headless backend has no input devices, so a client under it never gets a key. Loaded
// with --modules, this module adds a seat "vexilant-test" with a keyboard (weston's default keymap),
// which the shell focuses on the window it maps, and types the key named by the environment
// variable VEXILANT_TEST_KEYCODE (a Linux input code; default 16, KEY_Q) each time weston receives
// SIGUSR2. The key reaches the client through weston's real seat, as a keyboard's would.
#include <libweston/libweston.h>
#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <wayland-server.h>

// Exported by libweston for its backends; declared in a header it does not install.
void weston_seat_init(struct weston_seat* seat, struct weston_compositor* compositor, const char* name);
int weston_seat_init_keyboard(struct weston_seat* seat, struct xkb_keymap* keymap);
void weston_seat_release(struct weston_seat* seat);
void notify_key(struct weston_seat* seat, const struct timespec* time, uint32_t key,
                enum wl_keyboard_key_state state, enum weston_key_state_update update_state);

struct key_press_module {
    struct weston_seat seat;
    struct wl_event_source* signal_source;
    struct wl_listener destroy_listener;
    uint32_t keycode;
};

static int on_signal(int signal_number, void* data) {
    (void)signal_number;
    struct key_press_module* module = data;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    notify_key(&module->seat, &now, module->keycode, WL_KEYBOARD_KEY_STATE_PRESSED, STATE_UPDATE_AUTOMATIC);
    notify_key(&module->seat, &now, module->keycode, WL_KEYBOARD_KEY_STATE_RELEASED, STATE_UPDATE_AUTOMATIC);
    weston_log("key_press_module: typed key %u\n", module->keycode);
    return 1;
}

static void on_compositor_destroy(struct wl_listener* listener, void* data) {
    (void)data;
    struct key_press_module* module = wl_container_of(listener, module, destroy_listener);
    wl_event_source_remove(module->signal_source);
    weston_seat_release(&module->seat);
    free(module);
}

WL_EXPORT int wet_module_init(struct weston_compositor* compositor, int* argc, char* argv[]) {
    (void)argc;
    (void)argv;
    struct key_press_module* module = calloc(1, sizeof *module);
    if (module == NULL) return -1;
    const char* keycode = getenv("VEXILANT_TEST_KEYCODE");
    module->keycode = keycode != NULL ? (uint32_t)strtoul(keycode, NULL, 10) : 16;
    weston_seat_init(&module->seat, compositor, "vexilant-test");
    if (weston_seat_init_keyboard(&module->seat, NULL) < 0) {
        weston_seat_release(&module->seat);
        free(module);
        return -1;
    }
    struct wl_event_loop* loop = wl_display_get_event_loop(compositor->wl_display);
    module->signal_source = wl_event_loop_add_signal(loop, SIGUSR2, on_signal, module);
    module->destroy_listener.notify = on_compositor_destroy;
    wl_signal_add(&compositor->destroy_signal, &module->destroy_listener);
    weston_log("key_press_module: seat ready, SIGUSR2 types key %u\n", module->keycode);
    return 0;
}
