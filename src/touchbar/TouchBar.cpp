/*
 * Stores the bar's layout, announcing each change through itemsChanged(), and caches the items its
 * delegate makes.
 */
#include "TouchBar.h"

#include "CustomTouchBarItem.h"
#include "TouchBarDelegate.h"

TouchBar::TouchBar(QObject* parent) : QObject(parent) {}

// Defined here because destroying the owned items needs the complete CustomTouchBarItem type,
// which the header only forward-declares.
TouchBar::~TouchBar() = default;

void TouchBar::setDefaultItemIdentifiers(QStringList identifiers)
{
    m_defaultItemIdentifiers = std::move(identifiers);
    emit itemsChanged();
}

void TouchBar::setPrincipalItemIdentifier(QString identifier)
{
    m_principalItemIdentifier = std::move(identifier);
    emit itemsChanged();
}

CustomTouchBarItem* TouchBar::itemForIdentifier(const QString& identifier)
{
    if (auto found = m_items.find(identifier); found != m_items.end())
        return found->second.get();
    if (!m_delegate)
        return nullptr;
    std::unique_ptr<CustomTouchBarItem> item = m_delegate->makeItemForIdentifier(*this, identifier);
    if (!item)
        return nullptr;
    // Taken before the move, which leaves item null.
    CustomTouchBarItem* made = item.get();
    m_items.emplace(identifier, std::move(item));
    return made;
}
