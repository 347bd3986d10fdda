#pragma once

#include <QObject>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

struct xcb_connection_t;

// The application's connection to the X server as Qt's xcb platform opened it, with what every X11 helper
// of the program shares: the root window of the screen it draws on, the atoms it names (interned once, in
// one round trip), and requests flushed once the event loop has nothing left to do. Off X11 (the
// offscreen platform, a native Wayland session) create() gives nothing. One per application, made by
// main after the application object and handed to every helper; it outlives them all.
class X11Connection : public QObject {
    Q_OBJECT
public:
    // The atoms the program's X11 code names.
    enum class Atom {
        netActiveWindow,
        netClientListStacking,
        netClientList,
        netSupported,
        netWorkarea,
        netWmState,
        netWmStateFullscreen,
        netWmStrut,
        netWmStrutPartial,
        netWmWindowType,
        netWmWindowTypeDock,
        netWmWindowTypeDnd,
        netWmWindowTypeNotification,
        netWmCmS,      // the compositing manager's selection of this screen, _NET_WM_CM_S<screen>
        comptonShadow, // picom's (and compton's) per-window shadow switch
        count
    };

    // Replies of the X server are malloc'ed by xcb and belong to the caller.
    struct FreeReply {
        void operator()(void* reply) const { std::free(reply); }
    };
    template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

    // The reply to a request about a window of another program, which can go at any moment: an error is
    // taken here (the reply is then null), not left for Qt to print as a warning.
    template <typename T, typename Cookie, typename Error>
    static Reply<T> quietReply(xcb_connection_t* connection, Cookie cookie,
                               T* (*fetch)(xcb_connection_t*, Cookie, Error**))
    {
        Error* error = nullptr;
        Reply<T> result(fetch(connection, cookie, &error));
        std::free(error);
        return result;
    }

    // Null without an X11 connection.
    static std::unique_ptr<X11Connection> create();
    ~X11Connection() override;

    xcb_connection_t* connection() const { return m_connection; }
    std::uint32_t root() const { return m_root; }
    std::uint32_t atom(Atom name) const { return m_atoms[std::size_t(name)]; }
    // Whether the server is XWayland, the X11 server of a Wayland session: its monitors are named
    // XWAYLAND0, XWAYLAND1 and so on, and the Wayland compositor draws and stacks the X11 windows.
    bool xwayland() const { return m_xwayland; }

    // Adds `mask` to what this connection hears from `window`, keeping what Qt asked for. False when the
    // window is gone; windows of other programs can go at any moment, so that is no error to report.
    bool addEventMask(std::uint32_t window, std::uint32_t mask);

    // The requests made since go out before the event loop next waits: Qt's dispatcher would hold
    // requests made from a timer until the next X event arrives. One write for all of a frame's requests.
    void flushSoon();
    // Runs `work` once before the event loop next waits (before the flush); used to coalesce reactions
    // to a burst of events. Pieces of work run in the order given; each caller keeps its own from being
    // queued twice.
    void beforeWaiting(std::function<void()> work);

private:
    X11Connection(xcb_connection_t* connection, std::uint32_t root, int screenNumber);
    void aboutToBlock();

    xcb_connection_t* m_connection;
    std::uint32_t m_root;
    bool m_xwayland = false;
    std::array<std::uint32_t, std::size_t(Atom::count)> m_atoms{};
    bool m_flushPending = false;
    std::vector<std::function<void()>> m_work;
    std::vector<std::function<void()>> m_running; // the batch being run, reused
};
