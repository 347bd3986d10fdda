#pragma once

#include <QString>

#include <memory>

class CustomTouchBarItem;
class TouchBar;

// Makes a Touch Bar's items on demand, by identifier.
class TouchBarDelegate {
public:
    virtual ~TouchBarDelegate() = default;

    // The item for identifier, or none for an identifier the delegate does not know.
    virtual std::unique_ptr<CustomTouchBarItem> makeItemForIdentifier(TouchBar& touchBar,
                                                                      const QString& identifier) = 0;
};
