// Another program's windows for the whole-program desktop tests: a plain X client that opens one window
// filled with a single colour the screenshots can tell from the cat, and prints each button press it
// receives ("press X Y", root coordinates) so a test can see a click went through the cat's panel.
//   tumblefur-desktop-probe KIND X Y WIDTH HEIGHT TITLE
// KIND: normal (a managed window), fullscreen (one asking for the fullscreen state before it maps), menu
// (an override-redirect window, as menus and tooltips are) or dock (a dock keeping the screen's bottom
// edge up to its top, as a panel does). It runs until it is ended.
// KIND flood opens no window: it rewrites the root window's _NET_WORKAREA as fast as the server takes it,
// X Y WIDTH HEIGHT and one pixel less high in turn, as a misbehaving client does, until it is ended.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

constexpr std::uint32_t probeColour = 0xff00ff; // magenta: no cat is drawn in it

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, false, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

void setText(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
             const std::string& text)
{
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                        std::uint32_t(text.size()), text.data());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s normal|fullscreen|menu|dock|flood X Y WIDTH HEIGHT TITLE\n", argv[0]);
        return 2;
    }
    const std::string kind = argv[1];
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
    const int width = std::atoi(argv[4]), height = std::atoi(argv[5]);
    const std::string title = argv[6];

    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_screen_t* screen = screens.data;

    if (kind == "flood") {
        const xcb_atom_t workArea = atom(connection, "_NET_WORKAREA");
        std::printf("flooding\n");
        std::fflush(stdout);
        for (std::uint32_t i = 0;; ++i) {
            const std::uint32_t area[4] = {std::uint32_t(x), std::uint32_t(y), std::uint32_t(width),
                                           std::uint32_t(height) - (i & 1)};
            // A round trip now and then keeps the requests from piling up unsent.
            const xcb_void_cookie_t cookie = xcb_change_property_checked(
                connection, XCB_PROP_MODE_REPLACE, screen->root, workArea, XCB_ATOM_CARDINAL, 32, 4, area);
            if (i % 64 == 0) {
                std::free(xcb_request_check(connection, cookie));
                if (xcb_connection_has_error(connection))
                    return 1;
            }
        }
    }

    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t values[] = {probeColour, kind == "menu" ? 1u : 0u,
                                    XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, std::int16_t(x),
                      std::int16_t(y), std::uint16_t(width), std::uint16_t(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);

    const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
    setText(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, title);
    setText(connection, window, atom(connection, "_NET_WM_NAME"), utf8, title);
    const char windowClass[] = "probe\0Probe";
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof windowClass, windowClass);
    // Where it asked to be, and that it takes the focus like any normal window.
    const std::uint32_t sizeHints[18] = {1u | 2u | 4u | 8u, std::uint32_t(x), std::uint32_t(y),
                                         std::uint32_t(width), std::uint32_t(height)};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, sizeHints);
    const std::uint32_t wmHints[9] = {1u, 1u}; // InputHint: takes input
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                        9, wmHints);
    const std::uint32_t pid = std::uint32_t(getpid());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(connection, "_NET_WM_PID"),
                        XCB_ATOM_CARDINAL, 32, 1, &pid);
    if (kind == "fullscreen") {
        const xcb_atom_t fullscreen = atom(connection, "_NET_WM_STATE_FULLSCREEN");
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(connection, "_NET_WM_STATE"),
                            XCB_ATOM_ATOM, 32, 1, &fullscreen);
    }
    if (kind == "dock") {
        const xcb_atom_t dock = atom(connection, "_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window,
                            atom(connection, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dock);
        // left, right, top, bottom, then the start and end of each edge's span.
        std::uint32_t strut[12] = {};
        strut[3] = std::uint32_t(screen->height_in_pixels - y);
        strut[10] = std::uint32_t(x);
        strut[11] = std::uint32_t(x + width - 1);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window,
                            atom(connection, "_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32, 12, strut);
    }
    xcb_map_window(connection, window);
    xcb_flush(connection);
    std::printf("window 0x%x\n", window);
    std::fflush(stdout);

    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS) {
            const auto* press = reinterpret_cast<const xcb_button_press_event_t*>(event);
            std::printf("press %d %d\n", press->root_x, press->root_y);
            std::fflush(stdout);
        }
        std::free(event);
    }
    return 0;
}
