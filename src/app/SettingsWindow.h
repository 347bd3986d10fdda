#pragma once

#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class PlaygroundView;

// The program's settings window: the cat, its name, where it lives, its desktop size, reminders, low power,
// hide/show and quit, on the warm playground backdrop. It keeps no state of its own: the controller sets
// its controls through the setters below (none of which reports back), and every user action is reported
// through one callback. Closing it only hides it; it lives until its owner deletes it.
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int contentWidth = 430;  // px
    static constexpr int contentHeight = 370; // px
    // Represented sizes of the "Desktop size" entries, in points.
    static constexpr int tinySize = 48;
    static constexpr int smallSize = 64;
    static constexpr int mediumSize = 80;
    static constexpr int largeSize = 112;

    // `catNames`: one pop-up entry per cat, in catalogue order; `locationTitles`: one entry per display
    // mode, in declaration order.
    SettingsWindow(const QStringList& catNames, const QStringList& locationTitles, QWidget* parent = nullptr);

    // Shows the window in front and gives it the keyboard; the first time, centred on the primary screen.
    void present();
    // Where a window frame of `frame` size goes in a screen's `available` area: centred, and never with
    // its title bar above the screen.
    static QPoint placement(const QRect& available, const QSize& frame);

    // For the controller. None of these calls a callback; a control already showing the value is left alone.
    void setSelectedPet(const QString& catName, bool enabled);
    void setSelectedLocation(const QString& displayTitle);
    // Selects the first entry representing `points`; a size no entry represents leaves the selection.
    void setSelectedSize(int points);
    void setEconomical(bool on);
    void setGentleReminders(bool on);
    void setPetShown(bool shown);
    void setStartsAtLogin(bool on);
    // Why the "Start at login" box cannot be changed, shown under it; empty hides it.
    void setStartAtLoginNote(const QString& note);
    // Why settings cannot be saved, said where the window otherwise promises that they are; empty: they are.
    void setSaveProblem(const QString& problem);
    // The GNOME Shell extension (its uuid) without which fullscreen windows do not hide the cat, said on
    // the same line with the command that enables it unless a save problem needs it; empty: none missing.
    void setMissingExtension(const QString& uuid);

    QComboBox* petPicker() const { return m_petPicker; }
    QComboBox* locationPicker() const { return m_locationPicker; }
    QComboBox* sizePicker() const { return m_sizePicker; }
    QCheckBox* remindersButton() const { return m_remindersButton; }
    QCheckBox* economyButton() const { return m_economyButton; }
    QCheckBox* loginButton() const { return m_loginButton; }
    QLabel* loginNote() const { return m_loginNote; }
    QLabel* subtitle() const { return m_subtitle; }
    QPushButton* renameButton() const { return m_renameButton; }
    QPushButton* visibilityButton() const { return m_visibilityButton; }
    QPushButton* quitButton() const { return m_quitButton; }
    PlaygroundView* playground() const { return m_playground; }

    // User actions only.
    std::function<void(int index)> onPickerChanged;   // index of the chosen cat
    std::function<void(int index)> onLocationChanged; // index of the chosen display mode
    // The chosen entry's represented size in points; none when the entry represents no integer.
    std::function<void(std::optional<int> points)> onDesktopSizeChanged;
    std::function<void()> onRenameRequested;
    std::function<void()> onToggleReminders;
    std::function<void()> onToggleEconomy;
    std::function<void()> onToggleVisibility;
    std::function<void()> onQuit;
    // The "Start at login" box was clicked; `on` is the state the person asked for.
    std::function<void(bool on)> onStartAtLoginChanged;
    // The window is being shown (before it appears), so state kept outside the program can be read afresh.
    std::function<void()> onShown;
    // The window is being closed (it is hidden right after this returns).
    std::function<void()> onClosed;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls(const QStringList& catNames, const QStringList& locationTitles);
    void showSubtitle();

    PlaygroundView* m_playground = nullptr;
    QComboBox* m_petPicker = nullptr;
    QComboBox* m_locationPicker = nullptr;
    QComboBox* m_sizePicker = nullptr;
    QCheckBox* m_remindersButton = nullptr;
    QCheckBox* m_economyButton = nullptr;
    QCheckBox* m_loginButton = nullptr;
    QLabel* m_loginNote = nullptr;
    QLabel* m_subtitle = nullptr;
    QString m_saveProblem;
    QString m_missingExtension;
    QPushButton* m_renameButton = nullptr;
    QPushButton* m_visibilityButton = nullptr;
    QPushButton* m_quitButton = nullptr;
    bool m_placed = false;
};
