#pragma once

#include "Struts.h"

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <vector>

class X11Connection;

// The struts of the dock windows on the X11 root window, for desktops whose window manager publishes no
// work area (`_NET_WORKAREA`): i3 and the bare window managers, where a bar or panel only says which edge
// it keeps. Reads `_NET_WM_STRUT_PARTIAL` (or `_NET_WM_STRUT`) of the windows in `_NET_CLIENT_LIST` and
// of every top-level window and the windows inside each (i3 keeps its bar out of the client list, in a
// frame), and follows changes of the list, of the work area's presence and of each dock's strut, rescanning
// once for each burst of them, before the event loop next waits. Without an X11 connection (null) it reports
// a work area and no struts.
class X11Struts : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // `x11` (null off X11) outlives this.
    explicit X11Struts(X11Connection* x11, QObject* parent = nullptr);
    ~X11Struts() override;

    // Whether the window manager publishes a work area, which Qt's available geometry then follows.
    bool hasWorkArea() const { return m_hasWorkArea; }
    const std::vector<Strut>& struts() const { return m_struts; }
    // The root window's size, device pixels.
    QSize rootSize() const { return m_rootSize; }

    // Reads everything again; true when anything differs. For a change the window manager does not
    // announce, such as the root window's new size; announced changes emit changed().
    bool rescan();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void changed();

private:
    void rescanSoon();
    void tellWorkAreaChanged();
    void listen(std::uint32_t window, std::uint32_t mask);
    std::vector<std::uint32_t> dockCandidates() const;

    X11Connection* m_x11;
    QSize m_rootSize;
    bool m_hasWorkArea = true;
    bool m_rescanPending = false;
    bool m_workAreaChanged = false; // notices kept from Qt since the last rescan
    std::vector<Strut> m_struts;
    std::vector<std::uint32_t> m_docks;    // windows with a strut, whose strut changes we hear
    std::vector<std::uint32_t> m_listened; // windows whose property changes we asked for
};
