/*
 * Drives the settings window as a person would and checks what it shows and what it reports.
 * Control runs two ways: user actions leave the window through its on... callbacks, which Recorder
 * turns into an ordered list of strings, while the set... methods bring state in and must not
 * cause a report. Other tests pin the geometry, fonts and colours, the pop-up entries, the
 * placement on a screen, and what closing and showing again does to the window and its pixels.
 * Most tests build a window of their own from the same two name lists, so the indexes they expect
 * follow the order of those lists.
 */
#include "SettingsWindow.h"
#include "PlaygroundView.h"
#include "WholeProgramLayout.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBackingStore>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace {

// The position in this list is the index that the picker shows and reports: "Mist (Gray)" is 4,
// for example. Reordering the names breaks the tests that expect such numbers.
const QStringList catNames{"Biscuit (Rust)", "Sunny (Ginger)", "Snow (White)",     "Midnight (Black)",
                           "Mist (Gray)",    "Tuxedo",         "Dumpling (Calico)"};
const QStringList locationTitles{"Touch Bar", "Desktop", "Desktop + Touch Bar"};

// Finds a label by its exact text, since the tests have no accessor for labels. Gives null when no
// label matches, so callers check the result before using it.
QLabel* labelWithText(const SettingsWindow& window, const QString& text)
{
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

// Everything the person can do, recorded in order.
struct Recorder {
    // One string per report, with its value, so a single comparison covers the order, the values
    // and any report that came twice or not at all.
    std::vector<QString> actions;

    // Replaces the window's callbacks with ones that hold a pointer to this recorder, so it must
    // stay at its address and alive for as long as the window can report.
    void attach(SettingsWindow& window)
    {
        window.onPickerChanged = [this](int index) {
            actions.push_back(QStringLiteral("pet %1").arg(index));
        };
        window.onLocationChanged = [this](int index) {
            actions.push_back(QStringLiteral("location %1").arg(index));
        };
        // A missing size is written as "none" so that it cannot be mistaken for a number of
        // points.
        window.onDesktopSizeChanged = [this](std::optional<int> points) {
            actions.push_back(points ? QStringLiteral("size %1").arg(*points) : QStringLiteral("size none"));
        };
        window.onRenameRequested = [this] { actions.push_back(QStringLiteral("rename")); };
        window.onToggleReminders = [this] { actions.push_back(QStringLiteral("reminders")); };
        window.onToggleEconomy = [this] { actions.push_back(QStringLiteral("economy")); };
        window.onToggleVisibility = [this] { actions.push_back(QStringLiteral("visibility")); };
        window.onQuit = [this] { actions.push_back(QStringLiteral("quit")); };
        window.onStartAtLoginChanged = [this](bool on) {
            actions.push_back(QStringLiteral("login %1").arg(on ? "on" : "off"));
        };
        window.onClosed = [this] { actions.push_back(QStringLiteral("closed")); };
    }
};

// Picks the next entry the way a keyboard user does, which reports the choice like a click in the list.
void chooseNextEntry(QComboBox* box)
{
    box->setFocus();
    // The key moves a closed box on by one entry and makes it emit activated; setCurrentIndex
    // alone would change the entry without that signal.
    QTest::keyClick(box, Qt::Key_Down);
}

} // namespace

TEST(SettingsWindow, IsAFixedSizeWindowWithThePlaygroundBehindEverything)
{
    SettingsWindow window(catNames, locationTitles);
    EXPECT_TRUE(window.isWindow());
    EXPECT_EQ(window.windowTitle(), "Tumblefur Settings");
    EXPECT_EQ(window.size(), QSize(430, 370));
    // Equal minimum and maximum sizes are what keep the window from being resized.
    EXPECT_EQ(window.minimumSize(), QSize(430, 370));
    EXPECT_EQ(window.maximumSize(), QSize(430, 370));
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowCloseButtonHint);
    ASSERT_NE(window.playground(), nullptr);
    EXPECT_EQ(window.playground()->geometry(), QRect(0, 0, 430, 370));
    // Every control sits on the playground.
    for (QWidget* control :
         {static_cast<QWidget*>(window.petPicker()), static_cast<QWidget*>(window.quitButton()),
          static_cast<QWidget*>(window.economyButton())})
        EXPECT_EQ(control->parentWidget(), window.playground());

    // The warm backdrop shows where no control is.
    const QImage picture = window.grab().toImage();
    // This point lies in the gap between the login row, which ends above 288, and the bottom
    // buttons, which start at 322. The coordinates are image pixels, which match the window's
    // points at a device pixel ratio of 1.
    EXPECT_EQ(picture.pixelColor(200, 290), QColor(251, 249, 244));
    EXPECT_EQ(picture.pixelColor(2, 2), QColor(251, 249, 244));
}

// The frames share a left edge at 24 and a right edge at 406, which leaves a margin of 24 on both
// sides of the 430 wide window. For example, the cat row ends with the rename button at 320 + 86 =
// 406, and the row below with its picker at 122 + 284 = 406.
TEST(SettingsWindow, PlacesEveryControlAtItsFrameWithItsTexts)
{
    SettingsWindow window(catNames, locationTitles);
    struct Expected {
        QWidget* control;
        QRect geometry; // top-left based
        QString text;
        QString toolTip;
    };
    auto label = [&](const QString& text) { return labelWithText(window, text); };
    const QString subtitle = "Choose your cat and where it lives. Everything saves automatically.";
    const std::vector<Expected> table{
        {label("Tumblefur"), {24, 14, 382, 28}, "Tumblefur", ""},
        {label(subtitle), {24, 47, 382, 18}, subtitle, ""},
        {label("Cat"), {24, 86, 90, 20}, "Cat", ""},
        {window.petPicker(), {122, 84, 190, 28}, "Biscuit (Rust)", ""},
        {window.renameButton(), {320, 84, 86, 28}, "Rename…", ""},
        {label("Lives in"), {24, 126, 90, 20}, "Lives in", ""},
        {window.locationPicker(), {122, 124, 284, 28}, "Touch Bar", "Choose where your companion lives"},
        {label("Desktop size"), {24, 166, 90, 20}, "Desktop size", ""},
        {window.sizePicker(), {122, 164, 284, 28}, "Tiny", ""},
        {window.remindersButton(), {24, 206, 250, 22}, "Gentle reminders every 15 minutes", ""},
        {window.economyButton(),
         {282, 206, 124, 22},
         "Low power",
         "Use a lower animation frame rate to reduce energy use"},
        {window.loginButton(), {24, 266, 250, 22}, "Start at login", ""},
        {window.visibilityButton(),
         {122, 322, 190, 30},
         "Hide Cat",
         "Show or hide the selected companion surfaces"},
        {window.quitButton(), {320, 322, 86, 30}, "Quit", ""},
    };
    for (const Expected& expected : table) {
        // A label whose text was not found arrives here as null, and the checks below would
        // dereference it.
        ASSERT_NE(expected.control, nullptr) << expected.text.toStdString();
        SCOPED_TRACE(expected.text.toStdString());
        EXPECT_EQ(expected.control->geometry(), expected.geometry);
        EXPECT_EQ(expected.control->toolTip(), expected.toolTip);
        QString shown;
        // Labels, buttons and pop-ups have no common base class that offers their text, so each
        // kind is asked in its own way; check boxes count as buttons here.
        if (auto* text = qobject_cast<QLabel*>(expected.control))
            shown = text->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(expected.control))
            shown = button->text();
        else if (auto* box = qobject_cast<QComboBox*>(expected.control))
            shown = box->currentText();
        EXPECT_EQ(shown, expected.text);
    }
    EXPECT_EQ(window.locationPicker()->accessibleName(), "Pet location");

    // QLabel is a QFrame too, so this list also holds the labels; the line is picked out by its
    // shape and its exact frame.
    const auto separators = window.playground()->findChildren<QFrame*>(Qt::FindDirectChildrenOnly);
    const bool hasSeparator = std::any_of(separators.begin(), separators.end(), [](QFrame* frame) {
        return frame->frameShape() == QFrame::HLine && frame->geometry() == QRect(24, 246, 382, 1);
    });
    EXPECT_TRUE(hasSeparator);
}

// The whole-program tests click each control at the centre of the frame the program's layout gives them
// (WholeProgramLayout.h), worked out as lib.sh and e2e.py do: that point must be on the control itself,
// not on a label, a neighbour or the backdrop, and every control must have its row.
TEST(SettingsWindow, TheWholeProgramTestsClickEachControlOnTheControl)
{
    SettingsWindow window(catNames, locationTitles);
    window.show();
    // Looks up the real widget for each name the layout text uses. The content area has an entry
    // here as well, so it counts in the final comparison of sizes.
    std::map<QString, const QWidget*> controls;
    for (const WholeProgramLayout::Control& control : WholeProgramLayout::settingsControls(window))
        controls.emplace(control.name, control.widget);
    std::optional<int> contentHeight;
    // Names already met: a failed insert shows a repeated row, and the size check after the loop
    // shows a missing one.
    std::set<QString> seen;
    for (const QString& line : WholeProgramLayout::text(window).split('\n', Qt::SkipEmptyParts)) {
        const QStringList row = line.split(' ');
        if (row[0] != "control")
            continue;
        SCOPED_TRACE(line.toStdString());
        // A row is the word "control", a name, and then x, y, width and height, split at single
        // spaces, so a name cannot contain a space.
        ASSERT_EQ(row.size(), 6);
        ASSERT_TRUE(controls.contains(row[1])) << "no such control";
        EXPECT_TRUE(seen.insert(row[1]).second) << "a second row for one control";
        const int x = row[2].toInt(), y = row[3].toInt(), width = row[4].toInt(), height = row[5].toInt();
        // The content row supplies the height needed to turn the other rows' y around, so it must
        // come before them.
        if (row[1] == "content") {
            EXPECT_EQ(QRect(x, y, width, height), QRect(QPoint(), window.size()));
            contentHeight = height;
            continue;
        }
        ASSERT_TRUE(contentHeight) << "the content's row comes first";
        const QWidget* control = controls.at(row[1]);
        // Rows count y upwards from the bottom of the content, while childAt counts down from the
        // top. A control 30 high whose top is at 322 in a content of 370 has y = 18 in its row;
        // its centre is then 370 - (18 + 15) = 337, which is again 322 + 15.
        const QWidget* hit = window.childAt(QPoint(x + width / 2, *contentHeight - (y + height / 2)));
        // childAt returns the innermost widget, which may be a part inside the control, so a
        // descendant counts as a hit too.
        EXPECT_TRUE(hit && (hit == control || control->isAncestorOf(hit)))
            << "the centre is on " << (hit ? hit->metaObject()->className() : "nothing");
    }
    EXPECT_EQ(seen.size(), controls.size()) << "every control has its row";
}

TEST(SettingsWindow, LabelsUseTheSystemFontAtTheirPixelSizes)
{
    SettingsWindow window(catNames, locationTitles);
    struct Expected {
        QString text;
        int pixelSize;
        int weight;
    };
    const std::vector<Expected> table{
        {"Tumblefur", 22, QFont::Bold},
        {"Choose your cat and where it lives. Everything saves automatically.", 11, QFont::Normal},
        {"Cat", 12, QFont::Medium},
        {"Lives in", 12, QFont::Medium},
        {"Desktop size", 12, QFont::Medium},
    };
    for (const Expected& expected : table) {
        QLabel* label = labelWithText(window, expected.text);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->font().family(), QApplication::font().family());
        // pixelSize() is -1 for a font set in points, so this also proves that the size was given
        // in pixels and does not vary with the screen's DPI.
        EXPECT_EQ(label->font().pixelSize(), expected.pixelSize) << expected.text.toStdString();
        EXPECT_EQ(label->font().weight(), expected.weight) << expected.text.toStdString();
    }
}

TEST(SettingsWindow, OffersTheCatsThePlacesAndTheSizes)
{
    SettingsWindow window(catNames, locationTitles);
    ASSERT_EQ(window.petPicker()->count(), catNames.size());
    for (int i = 0; i < catNames.size(); ++i)
        EXPECT_EQ(window.petPicker()->itemText(i), catNames[i]);
    ASSERT_EQ(window.locationPicker()->count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(window.locationPicker()->itemText(i), locationTitles[i]);

    const std::vector<std::pair<QString, int>> sizes{
        {"Tiny", 48}, {"Small", 64}, {"Medium", 80}, {"Large", 112}};
    ASSERT_EQ(window.sizePicker()->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(window.sizePicker()->itemText(i), sizes[i].first);
        // The item data, not the visible text, carries the size in points that is reported and
        // that setSelectedSize looks for.
        EXPECT_EQ(window.sizePicker()->itemData(i), QVariant(sizes[i].second));
    }
}

TEST(SettingsWindow, ReportsEachUserActionOnce)
{
    SettingsWindow window(catNames, locationTitles);
    Recorder recorder;
    recorder.attach(window);
    window.show();

    // The three pop-ups start at entry 0, so one step down gives index 1 in each; for the size
    // that is "Small", reported by its data as 64.
    chooseNextEntry(window.petPicker());
    chooseNextEntry(window.locationPicker());
    chooseNextEntry(window.sizePicker());
    QTest::mouseClick(window.renameButton(), Qt::LeftButton);
    QTest::mouseClick(window.remindersButton(), Qt::LeftButton);
    QTest::mouseClick(window.economyButton(), Qt::LeftButton);
    // The box takes clicks on its mark and its short text only.
    const QPoint loginMark(8, window.loginButton()->height() / 2);
    // Two clicks, because this callback carries the new state: the first must report on and the
    // second off.
    QTest::mouseClick(window.loginButton(), Qt::LeftButton, {}, loginMark);
    QTest::mouseClick(window.loginButton(), Qt::LeftButton, {}, loginMark);
    QTest::mouseClick(window.visibilityButton(), Qt::LeftButton);
    QTest::mouseClick(window.quitButton(), Qt::LeftButton);

    const std::vector<QString> expected{"pet 1",   "location 1", "size 64",   "rename",     "reminders",
                                        "economy", "login on",   "login off", "visibility", "quit"};
    EXPECT_EQ(recorder.actions, expected);
}

TEST(SettingsWindow, AWheelOverAPopUpChangesNothing)
{
    SettingsWindow window(catNames, locationTitles);
    Recorder recorder;
    recorder.attach(window);
    window.show();
    for (QComboBox* box : {window.petPicker(), window.locationPicker(), window.sizePicker()}) {
        // With the focus on the box, this also covers the case where a pop-up would ignore the
        // wheel only while unfocused.
        box->setFocus();
        // 120 is one notch of a common wheel. A box that followed the wheel would go from 0 to 1,
        // back to 0 and to 1 again, so the odd number of turns leaves a wrong index as well as
        // reports.
        for (const int notch : {-120, 120, -120}) { // down, up, down: a choice either way would show
            const QPointF at(box->width() / 2.0, box->height() / 2.0);
            // Qt takes the position both within the box and on the screen; the notch goes in as
            // the vertical angle, with no pixel distance.
            QWheelEvent wheel(at, box->mapToGlobal(at), QPoint(), QPoint(0, notch), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(box, &wheel);
        }
        EXPECT_EQ(box->currentIndex(), 0) << qPrintable(box->currentText());
    }
    EXPECT_EQ(recorder.actions, std::vector<QString>{});
}

// Both axes are centred in the available area, but only the top is held inside it. On 1280 × 800 a
// frame of 438 × 406 gets x = (1280 - 438) / 2 = 421 and y = (800 - 406) / 2 = 197. On 426 × 266
// the same sums give -6 and -70: x stays at -6, so both sides are cut alike, while y is raised to
// 0 to keep the title bar in reach.
TEST(SettingsWindow, ATitleBarNeverStartsAboveTheScreen)
{
    struct Case {
        const char* what;
        QRect available;
        QSize frame;
        QPoint expected;
    };
    const Case cases[] = {
        {"fits: centred", QRect(0, 0, 1280, 800), QSize(438, 406), QPoint(421, 197)},
        {"fits beside a top panel: centred in what is left", QRect(0, 30, 1280, 770), QSize(438, 406),
         QPoint(421, 212)},
        // A 1280 × 800 screen at three times the scale: 426 × 266 points for a larger window.
        {"taller and wider than the screen", QRect(0, 0, 426, 266), QSize(438, 406), QPoint(-6, 0)},
        {"taller than a screen right of another", QRect(1280, 24, 426, 266), QSize(438, 406),
         QPoint(1274, 24)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SettingsWindow::placement(c.available, c.frame), c.expected) << c.what;
}

TEST(SettingsWindow, ASizeEntryWithoutAnIntegerReportsNone)
{
    SettingsWindow window(catNames, locationTitles);
    Recorder recorder;
    recorder.attach(window);
    // The text "64" could be converted to a number, yet it must not pass for one: the entry has to
    // hold an integer itself.
    window.sizePicker()->setItemData(1, QStringLiteral("64"));
    // Emitting the signal directly stands in for a person's pick of this entry.
    emit window.sizePicker()->activated(1);
    EXPECT_EQ(recorder.actions, std::vector<QString>{"size none"});
}

TEST(SettingsWindow, RefreshSettersShowTheStateWithoutReportingIt)
{
    SettingsWindow window(catNames, locationTitles);
    Recorder recorder;
    recorder.attach(window);

    // The second argument enables or disables the picker; the selection changes even while it is
    // disabled.
    window.setSelectedPet("Mist (Gray)", false);
    EXPECT_EQ(window.petPicker()->currentIndex(), 4);
    EXPECT_FALSE(window.petPicker()->isEnabled());
    window.setSelectedPet("Mist (Gray)", true);
    EXPECT_TRUE(window.petPicker()->isEnabled());
    // A name that is not in the list leaves the previous choice in place instead of clearing it.
    window.setSelectedPet("Nobody", true);
    EXPECT_EQ(window.petPicker()->currentIndex(), 4);

    window.setSelectedLocation("Desktop + Touch Bar");
    EXPECT_EQ(window.locationPicker()->currentIndex(), 2);

    window.setEconomical(true);
    window.setGentleReminders(true);
    EXPECT_TRUE(window.economyButton()->isChecked());
    EXPECT_TRUE(window.remindersButton()->isChecked());
    window.setEconomical(false);
    EXPECT_FALSE(window.economyButton()->isChecked());
    window.setStartsAtLogin(true);
    EXPECT_TRUE(window.loginButton()->isChecked());

    // Disabled by hand first, so that the check below shows that setPetShown enables the button
    // again.
    window.visibilityButton()->setEnabled(false);
    window.setPetShown(false);
    // The button names what a click will do, not the present state: a hidden cat gives "Show Cat".
    EXPECT_EQ(window.visibilityButton()->text(), "Show Cat");
    EXPECT_TRUE(window.visibilityButton()->isEnabled());
    window.setPetShown(true);
    EXPECT_EQ(window.visibilityButton()->text(), "Hide Cat");

    // None of the setters above may call back, or a refresh would look like a choice made by the
    // person.
    EXPECT_TRUE(recorder.actions.empty());
}

// A pick the controller does not take (a cat change while one is arriving) is undone by the next refresh.
TEST(SettingsWindow, RefreshPutsBackAPickTheStateDidNotTake)
{
    SettingsWindow window(catNames, locationTitles);
    window.setSelectedPet("Mist (Gray)", true);
    window.setSelectedLocation("Desktop");
    window.setSelectedSize(64);

    // These calls move the pop-ups without going through the window's setters. The values set next
    // are the same as before, so a setter that skipped a value it had already been given would
    // leave the wrong entry showing.
    window.petPicker()->setCurrentIndex(0); // as a person's pick changes it
    window.locationPicker()->setCurrentIndex(2);
    window.sizePicker()->setCurrentIndex(3);
    window.setSelectedPet("Mist (Gray)", true);
    window.setSelectedLocation("Desktop");
    window.setSelectedSize(64);

    EXPECT_EQ(window.petPicker()->currentText(), "Mist (Gray)");
    EXPECT_EQ(window.locationPicker()->currentText(), "Desktop");
    EXPECT_EQ(window.sizePicker()->currentData(), QVariant(64));
}

TEST(SettingsWindow, SizeSelectionFollowsOnlyTheRepresentedSizes)
{
    SettingsWindow window(catNames, locationTitles);
    struct Case {
        int points;
        int expectedIndex;
    };
    // Each case starts where the previous one left the selection.
    const std::vector<Case> table{{112, 3}, {64, 1}, {70, 1}, {0, 1}, {48, 0}, {113, 0}, {80, 2}};
    // Only an exact match moves the selection; nothing is rounded to the nearest size. After 64
    // selects entry 1, both 70 and 0 leave it there, and 113 later stays on entry 0 instead of
    // going to 112.
    for (const Case& test : table) {
        window.setSelectedSize(test.points);
        EXPECT_EQ(window.sizePicker()->currentIndex(), test.expectedIndex) << test.points;
    }
}

TEST(SettingsWindow, ClosingOnlyHidesAndReports)
{
    // QPointer turns null when the widget is destroyed, which lets the test ask after close()
    // whether the object is still there.
    QPointer<SettingsWindow> window = new SettingsWindow(catNames, locationTitles);
    Recorder recorder;
    recorder.attach(*window);
    window->present();
    ASSERT_TRUE(window->isVisible());
    window->setSelectedLocation("Desktop");

    EXPECT_TRUE(window->close());
    ASSERT_FALSE(window.isNull());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(recorder.actions, std::vector<QString>{"closed"});

    window->present();
    EXPECT_TRUE(window->isVisible());
    // "Desktop" was chosen before closing, so the same object with its state has come back, not a
    // fresh window at entry 0.
    EXPECT_EQ(window->locationPicker()->currentIndex(), 1);
    delete window;
}

// A hidden window lets go of its pixels; shown again it is drawn whole, as it was.
TEST(SettingsWindow, AHiddenWindowKeepsNoPixelsAndIsDrawnWholeWhenShownAgain)
{
    SettingsWindow window(catNames, locationTitles);
    window.present();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto onScreen = [&] {
        // Lets pending paint events finish first, or the picture could show an older state. The
        // screen is read because window.grab() would draw the widgets anew and hide a window left
        // blank.
        QCoreApplication::processEvents();
        return window.screen()->grabWindow(window.winId()).toImage();
    };
    const QImage first = onScreen();
    // The full size before closing gives the later check its meaning: there were pixels to let go
    // of.
    ASSERT_EQ(window.backingStore()->size(), window.size());

    window.close();
    // Compares the area, so an empty store and one of a single pixel both pass.
    EXPECT_LE(window.backingStore()->size().width() * window.backingStore()->size().height(), 1);

    window.present();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The window can count as exposed before its store has grown back, so the size is waited for
    // rather than checked once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.backingStore()->size() == window.size(); }));
    EXPECT_EQ(onScreen(), first);
}

TEST(SettingsWindow, StaysLightUnderADarkDesktopTheme)
{
    // The palette belongs to the whole application, so it is put back at the end; otherwise the
    // tests that follow would run under the dark one.
    const QPalette original = QApplication::palette();
    QPalette dark(QColor(230, 230, 230), QColor(50, 50, 50), QColor(80, 80, 80), QColor(20, 20, 20),
                  QColor(40, 40, 40), QColor(230, 230, 230), QColor(255, 255, 255), QColor(30, 30, 30),
                  QColor(45, 45, 45));
    QApplication::setPalette(dark);
    SettingsWindow window(catNames, locationTitles);
    // Lightness runs from 0 to 255. A control that took over the dark palette would have text at
    // 230 and a button colour at 50, and so fail both limits.
    auto expectLight = [&] {
        for (QWidget* control : window.findChildren<QWidget*>()) {
            EXPECT_LT(control->palette().color(QPalette::WindowText).lightness(), 80)
                << control->metaObject()->className();
            EXPECT_GT(control->palette().color(QPalette::Button).lightness(), 200);
            EXPECT_GT(control->palette().color(QPalette::Base).lightness(), 200);
        }
    };
    expectLight();
    // The pop-up lists too, though they are windows of their own: an entry that is not the current one is
    // drawn light.
    window.show();
    for (QComboBox* box : {window.petPicker(), window.locationPicker(), window.sizePicker()}) {
        // The current entry may be drawn highlighted, so the first is made current and the colour
        // is taken from the last row.
        box->setCurrentIndex(0);
        box->showPopup();
        const QImage list = box->view()->window()->grab().toImage();
        box->hidePopup();
        // Near the right edge of the bottom row, 6 pixels in and 8 up, to miss the text of the
        // entry.
        EXPECT_GT(list.pixelColor(list.width() - 6, list.height() - 8).lightness(), 200);
    }
    // A theme change while the window exists changes nothing either.
    QApplication::setPalette(QPalette(QColor(20, 20, 20)));
    // Checked again because a new application palette is passed on to existing widgets, which must
    // keep their own colours.
    expectLight();
    QApplication::setPalette(original);
}
