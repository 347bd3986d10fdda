#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

class CustomTouchBarItem;
class TouchBarDelegate;

// A Touch Bar: which items it shows by default, left to right, which one is principal, and a delegate
// that makes the items. The bar asks its delegate once per identifier and keeps the item it gets (an
// identifier the delegate declines is asked again next time), so everyone who looks an identifier up
// sees the same item.
class TouchBar : public QObject {
    Q_OBJECT

public:
    explicit TouchBar(QObject* parent = nullptr);
    ~TouchBar() override;

    // Not owned; must outlive the bar or be cleared first.
    TouchBarDelegate* delegate() const { return m_delegate; }
    void setDelegate(TouchBarDelegate* delegate) { m_delegate = delegate; }

    const QStringList& defaultItemIdentifiers() const { return m_defaultItemIdentifiers; }
    void setDefaultItemIdentifiers(QStringList identifiers);

    const QString& principalItemIdentifier() const { return m_principalItemIdentifier; }
    void setPrincipalItemIdentifier(QString identifier);

    // The item for identifier, made by the delegate on first request; none when it declines.
    // The bar owns the items it keeps.
    CustomTouchBarItem* itemForIdentifier(const QString& identifier);

signals:
    // The default or principal identifiers changed: whoever shows the bar lays it out again.
    void itemsChanged();

private:
    TouchBarDelegate* m_delegate = nullptr;
    QStringList m_defaultItemIdentifiers;
    QString m_principalItemIdentifier;
    std::map<QString, std::unique_ptr<CustomTouchBarItem>> m_items;
};
