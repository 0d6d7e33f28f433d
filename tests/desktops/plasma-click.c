// A click as a mouse makes it on KWin's Wayland session, through its fake input protocol: the
// pointer comes to the screen point from just beside it and rests there a moment, the button goes
// down and up there, each step flushed with a round trip so that KWin has taken it before the next;
// "escape" presses the Escape key instead, as a keyboard does, wherever the pointer is. KWin 5.27
// drops from one in five to one in two of the presses that follow a jump of the pointer at once, on
// any surface, X11 or Wayland, before XWayland or any client hears of them; with the pointer moved
// onto the point first and resting there, as a mouse's is, it dropped none.
// Usage: plasma-click X Y left|right|escape. Ends with status 1 naming what is missing when the
// compositor offers no fake input.
#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

#include "fake-input-client-protocol.h"

static struct org_kde_kwin_fake_input* fakeInput;
static uint32_t fakeInputVersion;

static void announced(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                      uint32_t version) {
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 3) {
        fakeInputVersion = version < 4 ? version : 4;
        fakeInput = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, fakeInputVersion);
    }
}

static void withdrawn(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registryListener = {announced, withdrawn};

static void rest(long milliseconds) {
    const struct timespec span = {0, milliseconds * 1000000L};
    nanosleep(&span, NULL);
}

static void pointerTo(struct wl_display* display, int x, int y) {
    org_kde_kwin_fake_input_pointer_motion_absolute(fakeInput, wl_fixed_from_int(x), wl_fixed_from_int(y));
    wl_display_roundtrip(display);
}

int main(int argc, char** argv) {
    if (argc != 4 ||
        (strcmp(argv[3], "left") != 0 && strcmp(argv[3], "right") != 0 && strcmp(argv[3], "escape") != 0)) {
        fprintf(stderr, "usage: plasma-click X Y left|right|escape\n");
        return 2;
    }
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "plasma-click: no Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, NULL);
    wl_display_roundtrip(display);
    if (!fakeInput) {
        fprintf(stderr, "plasma-click: the compositor offers no org_kde_kwin_fake_input of version 3\n");
        return 1;
    }
    const int escape = strcmp(argv[3], "escape") == 0;
    if (escape && fakeInputVersion < 4) {
        fprintf(stderr, "plasma-click: the compositor's org_kde_kwin_fake_input has no keyboard (version 4)\n");
        return 1;
    }
    const uint32_t button = strcmp(argv[3], "right") == 0 ? BTN_RIGHT : BTN_LEFT;
    org_kde_kwin_fake_input_authenticate(fakeInput, "Orvik desktop tests", "clicks as a user clicks");
    wl_display_roundtrip(display);
    if (escape) {
        org_kde_kwin_fake_input_keyboard_key(fakeInput, KEY_ESC, WL_KEYBOARD_KEY_STATE_PRESSED);
        wl_display_roundtrip(display);
        org_kde_kwin_fake_input_keyboard_key(fakeInput, KEY_ESC, WL_KEYBOARD_KEY_STATE_RELEASED);
    } else {
        const int x = atoi(argv[1]), y = atoi(argv[2]);
        pointerTo(display, x - 3, y - 3);
        rest(100);
        pointerTo(display, x, y);
        rest(100);
        org_kde_kwin_fake_input_button(fakeInput, button, WL_POINTER_BUTTON_STATE_PRESSED);
        wl_display_roundtrip(display);
        rest(50);
        org_kde_kwin_fake_input_button(fakeInput, button, WL_POINTER_BUTTON_STATE_RELEASED);
    }
    wl_display_roundtrip(display);
    org_kde_kwin_fake_input_destroy(fakeInput);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
