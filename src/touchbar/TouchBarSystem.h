#pragma once

#include <QString>

#include <any>
#include <functional>
#include <variant>
#include <vector>

class CustomTouchBarItem;
class TouchBar;

// The system services the presenter finds at run time, by name: a framework loaded by path, two
// functions looked up in it, and class methods of the Touch Bar classes that are asked whether they
// answer a method name before they are called. Any of them may be missing; the calls may raise a
// TouchBarException. On Linux the virtual Touch Bar implements it; tests use FakeTouchBarSystem.
class TouchBarSystem {
public:
    // Opaque handle of a loaded framework; null when loading failed.
    using FrameworkHandle = const void*;

    // The framework's functions, as lookUpFunction hands them out (in a std::any).
    // "DFRElementSetControlStripPresenceForIdentifier": makes the Control Strip item present or not.
    using ControlStripPresenceFunction = std::function<void(const QString& identifier, bool present)>;
    // "DFRSystemModalShowsCloseBoxWhenFrontMost": system-modal bars show a close box while we are in front.
    using CloseBoxFunction = std::function<void(bool showsCloseBox)>;

    enum class Class { touchBar, touchBarItem }; // NSTouchBar, NSTouchBarItem

    // A method's arguments: Touch Bars (possibly none), items, integers (placement) and texts.
    using Argument = std::variant<TouchBar*, CustomTouchBarItem*, long, QString>;

    static constexpr int lazyBinding = 1; // the loading mode the presenter asks for

    virtual ~TouchBarSystem() = default;

    virtual FrameworkHandle loadFramework(const QString& path, int mode) = 0;
    // The function with that name as one of the function types above, or an empty std::any.
    virtual std::any lookUpFunction(FrameworkHandle framework, const QString& name) = 0;
    virtual bool respondsToSelector(Class receiver, const QString& selector) = 0;
    // Calls a class method; may throw TouchBarException.
    virtual void send(Class receiver, const QString& selector, const std::vector<Argument>& arguments) = 0;

    // The system the presenter uses: the one registered last, or one in which nothing exists.
    static TouchBarSystem& current();
    // Registers a system (not owned); null goes back to the empty one.
    static void setCurrent(TouchBarSystem* system);

    static QString className(Class receiver);
};
