#pragma once

// Presents the pet's Touch Bar system-modally, over whatever application is in front, with a launcher in
// the Control Strip. Plain functions with C linkage over the current TouchBarSystem: every interface is
// looked up at run time, known variants are tried in a fixed order, nothing fails hard when something is
// missing, and each call leaves a one-line status text for the diagnostics file.
// Main thread only: the module state has no lock.

#ifdef __cplusplus
extern "C" {
#endif

// Opaque handles: a TFView is a QWidget, a TFTouchBar is a TouchBar.
typedef struct TFView TFView;
typedef struct TFTouchBar TFTouchBar;

// Registers the launcher view as the Control Strip item (or re-asserts it); true when it is registered.
bool TFInstallTouchBar(TFView* view);
// Presents the bar over the system Touch Bar; true when a presentation method was called without failing.
bool TFShowTouchBar(TFTouchBar* touchBar);
// Dismisses the presented bar (touchBar may be null); the Control Strip launcher stays.
void TFMinimizeTouchBar(TFTouchBar* touchBar);
// Dismisses the bar and removes the Control Strip launcher: the normal Touch Bar is back.
void TFHideTouchBar(TFTouchBar* touchBar);
// The outcome of the last call as UTF-8, or null; valid until the next call of these functions.
const char* TFTouchBarDiagnostics(void);

#ifdef __cplusplus
}

class QWidget;
class TouchBar;

inline TFView* TFViewHandle(QWidget* view)
{
    return reinterpret_cast<TFView*>(view);
}

inline TFTouchBar* TFTouchBarHandle(TouchBar* touchBar)
{
    return reinterpret_cast<TFTouchBar*>(touchBar);
}

// Forgets the Control Strip item, the status text, the presentation flavour and the loaded framework,
// as at process start: for tests, and for a program that registers another Touch Bar system.
void TFResetTouchBarPresenter();

// Drops what belongs to the current system (the loaded framework and the Control Strip item) but keeps
// the status text: for a Touch Bar system that goes away.
void TFForgetTouchBarSystem();

// Whether the last successful presentation used a "FunctionBar" method (it steers the next dismissal).
bool TFUsesFunctionBar();
#endif
