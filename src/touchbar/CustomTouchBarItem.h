#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

// One item of a Touch Bar: an identifier, the view that shows it and how readily the system drops it
// when space runs short. Whether the item is on screen right now is decided by the Touch Bar system that
// shows it (setVisible), and every change is announced through visibilityChanged.
class CustomTouchBarItem : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isVisible READ isVisible NOTIFY visibilityChanged)

public:
    // Visibility priorities: items with lower values are dropped first when the bar is too narrow.
    static constexpr float priorityLow = -1000;
    static constexpr float priorityNormal = 0;
    static constexpr float priorityHigh = 1000;

    explicit CustomTouchBarItem(QString identifier, QObject* parent = nullptr);
    ~CustomTouchBarItem() override;

    const QString& identifier() const { return m_identifier; }

    QWidget* view() const { return m_view; }
    // A view that someone else owns and keeps alive (a controller's long-lived widget).
    void setView(QWidget* view);
    // A view made only for this item: the item deletes it.
    void setView(std::unique_ptr<QWidget> view);

    float visibilityPriority() const { return m_visibilityPriority; }
    void setVisibilityPriority(float priority) { m_visibilityPriority = priority; }

    bool isVisible() const { return m_isVisible; }
    // Called by the Touch Bar system that shows or stops showing the item.
    void setVisible(bool visible);

signals:
    void visibilityChanged(bool isVisible);

private:
    void releaseView();

    QString m_identifier;
    QPointer<QWidget> m_view;
    bool m_ownsView = false;
    float m_visibilityPriority = priorityNormal;
    bool m_isVisible = false;
};
