#include "ActiveWindowWatcher.h"
#include "TestDisplay.h"
#include "X11Connection.h"

#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <xcb/xcb.h>

namespace {

// Another program on the same display: it owns a window and sets the active-window property as a window
// manager would.
class OtherClient {
public:
    OtherClient() : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_root, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        static constexpr char name[] = "_NET_ACTIVE_WINDOW";
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, false, sizeof name - 1, name), nullptr);
        m_activeWindowAtom = atom->atom;
        std::free(atom);
        xcb_flush(m_connection);
    }
    ~OtherClient() { xcb_disconnect(m_connection); }

    xcb_window_t window() const { return m_window; }

    void activate(xcb_window_t window)
    {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_root, m_activeWindowAtom, XCB_ATOM_WINDOW,
                            32, 1, &window);
        xcb_flush(m_connection);
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    xcb_window_t m_window = 0;
    xcb_atom_t m_activeWindowAtom = 0;
};

} // namespace

TEST(ActiveWindowWatcher, ReportsOnlyWindowsOfOtherPrograms)
{
    const std::unique_ptr<X11Connection> x11 = X11Connection::create();
    ActiveWindowWatcher watcher(x11.get());
    ASSERT_TRUE(watcher.watching());
    int reports = 0;
    QObject::connect(&watcher, &ActiveWindowWatcher::otherWindowActivated, [&] { ++reports; });

    QWindow ours;
    ours.resize(40, 40);
    ours.show();
    OtherClient other;

    const auto ourWindow = static_cast<xcb_window_t>(ours.winId());
    // Each change is seen before the next is made: the watcher reads the property when told of a change.
    auto activate = [&](xcb_window_t window) {
        other.activate(window);
        EXPECT_TRUE(QTest::qWaitFor([&] { return watcher.activeWindow() == window; }, eventWait));
    };

    activate(other.window());
    EXPECT_EQ(reports, 1);
    // Our own window and no window at all are no news; a foreign window after them is.
    activate(ourWindow);
    activate(XCB_WINDOW_NONE);
    EXPECT_EQ(reports, 1);
    activate(other.window());
    EXPECT_EQ(reports, 2);
    // The same id named again counts: window managers leave a closed window's id in the property, and the
    // server gives it to the next window made.
    other.activate(other.window());
    EXPECT_TRUE(QTest::qWaitFor([&] { return reports == 3; }, eventWait));
    activate(ourWindow);
    activate(other.window());
    EXPECT_EQ(reports, 4);
}
