// The compositor's own pointer in a Plasma Wayland session, for the whole-program desktop tests: XTEST
// input stays inside XWayland, while KWin's fake input protocol (org_kde_kwin_fake_input) moves and
// presses the pointer that Wayland-native windows see too. KWin offers the protocol only to a program
// whose desktop file lists it in X-KDE-Wayland-Interfaces. It speaks as tumblefur-remote-pointer does:
// one command a line on standard input, each answered by one line, "ok" or "error: WHAT", once KWin has
// taken it:
//   move X Y      (logical pixels of the whole screen)
//   down | up     (the left button)
//   click X Y     (move, press, release)
// It exits 0 at the end of its input, 1 when the protocol is not offered or the connection is lost.
#include "fake-input-client-protocol.h"

#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

namespace {

constexpr uint32_t leftButton = 0x110; // BTN_LEFT, as evdev numbers it
// The first version with absolute motion.
constexpr uint32_t absoluteVersion = 3;

struct Globals {
    org_kde_kwin_fake_input* fakeInput = nullptr;
};

void announced(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= absoluteVersion)
        globals->fakeInput = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, absoluteVersion));
}

void removed(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener = {announced, removed};

} // namespace

int main()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "no Wayland display\n");
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    wl_display_roundtrip(display);
    if (!globals.fakeInput) {
        std::fprintf(stderr, "the compositor offers no org_kde_kwin_fake_input (version %u or later)\n",
                     absoluteVersion);
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(globals.fakeInput, "Tumblefur tests", "drives the pointer");

    const auto move = [&](double x, double y) {
        org_kde_kwin_fake_input_pointer_motion_absolute(globals.fakeInput, wl_fixed_from_double(x),
                                                        wl_fixed_from_double(y));
    };
    const auto button = [&](bool pressed) {
        org_kde_kwin_fake_input_button(globals.fakeInput, leftButton,
                                       pressed ? WL_POINTER_BUTTON_STATE_PRESSED
                                               : WL_POINTER_BUTTON_STATE_RELEASED);
    };

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        double x = 0, y = 0;
        words >> command;
        bool known = true;
        if (command == "move" && words >> x >> y) {
            move(x, y);
        } else if (command == "down" || command == "up") {
            button(command == "down");
        } else if (command == "click" && words >> x >> y) {
            move(x, y);
            button(true);
            button(false);
        } else {
            known = false;
        }
        // A round trip: KWin has handled the requests before the answer.
        if (wl_display_roundtrip(display) < 0) {
            std::fprintf(stderr, "the connection to the compositor is lost\n");
            return 1;
        }
        std::printf(known ? "ok\n" : "error: unknown command\n");
        std::fflush(stdout);
    }
    wl_display_disconnect(display);
    return 0;
}
