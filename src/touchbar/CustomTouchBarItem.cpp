/*
 * Holds one view, either borrowed or owned, with m_ownsView deciding whether releaseView() deletes
 * it.
 */
#include "CustomTouchBarItem.h"

CustomTouchBarItem::CustomTouchBarItem(QString identifier, QObject* parent)
    : QObject(parent), m_identifier(std::move(identifier))
{
}

CustomTouchBarItem::~CustomTouchBarItem()
{
    releaseView();
}

void CustomTouchBarItem::setView(QWidget* view)
{
    // Passing the view already held leaves its ownership unchanged.
    if (view == m_view)
        return;
    releaseView();
    m_view = view;
    m_ownsView = false;
}

void CustomTouchBarItem::setView(std::unique_ptr<QWidget> view)
{
    releaseView();
    m_view = view.release();
    m_ownsView = true;
}

void CustomTouchBarItem::setVisible(bool visible)
{
    if (visible == m_isVisible)
        return;
    m_isVisible = visible;
    emit visibilityChanged(visible);
}

void CustomTouchBarItem::releaseView()
{
    // The QPointer is null if the widget was already deleted elsewhere, for instance by its
    // parent, which prevents a second delete.
    if (m_ownsView && m_view)
        delete m_view.data();
    m_view = nullptr;
    m_ownsView = false;
}
