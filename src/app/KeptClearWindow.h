#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

// Follows one of our top-level windows that others must not cover (the virtual Touch Bar strip) and
// reports where it is on screen while it shows, in Qt global coordinates, and nothing while hidden.
class KeptClearWindow : public QObject {
public:
    using Report = std::function<void(std::optional<QRect>)>;

    KeptClearWindow(QWidget* window, Report report) : m_window(window), m_report(std::move(report))
    {
        m_window->installEventFilter(this);
        reportNow();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window) {
            switch (event->type()) {
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::Move:
            case QEvent::Resize:
                reportNow();
                break;
            default:
                break;
            }
        }
        return false;
    }

private:
    void reportNow()
    {
        if (m_window && m_window->isVisible())
            m_report(m_window->geometry());
        else
            m_report(std::nullopt);
    }

    QPointer<QWidget> m_window;
    Report m_report;
};
