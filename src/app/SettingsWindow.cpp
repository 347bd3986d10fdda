#include "SettingsWindow.h"

#include "BottomLeft.h"
#include "PlaygroundView.h"

#include <QAbstractItemView>
#include <QBackingStore>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>

namespace {

// Frames as the layout names them: x, y, width, height with y measured up from the bottom edge.
struct Frame {
    int x;
    int y;
    int width;
    int height;
};

// The window's top-left based geometry for a bottom-left based frame.
QRect placed(Frame frame)
{
    // The content height is needed because a frame's top edge lies y + height above the bottom,
    // 328 + 28 = 356 for the title, while Qt counts down from the top.
    return BottomLeft::toTopLeft(QRect(frame.x, frame.y, frame.width, frame.height),
                                 SettingsWindow::contentHeight);
}

// The rows share their edges: they start at x = 24, the fields at 122, and the widest items end at
// 406 (24 + 382, 122 + 284, 320 + 86, 282 + 124). Keep these sums when changing a width.
constexpr Frame titleFrame{24, 328, 382, 28};
constexpr Frame subtitleFrame{24, 305, 382, 18};
// Each field label starts 6 above the bottom of its picker and is 8 lower in height, so move the
// two together when shifting a row.
constexpr Frame catLabelFrame{24, 264, 90, 20};
constexpr Frame petPickerFrame{122, 258, 190, 28};
constexpr Frame renameFrame{320, 258, 86, 28};
constexpr Frame locationLabelFrame{24, 224, 90, 20};
constexpr Frame locationPickerFrame{122, 218, 284, 28};
constexpr Frame sizeLabelFrame{24, 184, 90, 20};
constexpr Frame sizePickerFrame{122, 178, 284, 28};
constexpr Frame remindersFrame{24, 142, 250, 22};
constexpr Frame economyFrame{282, 142, 124, 22};
constexpr Frame separatorFrame{24, 123, 382, 1};
constexpr Frame loginFrame{24, 82, 250, 22};     // in the band between the separator and the buttons
// The note's top is at 52 + 28 = 80, 2 below the check box at 82, and its bottom is 4 above the
// buttons' top at 18 + 30 = 48. A taller note would overlap one of them.
constexpr Frame loginNoteFrame{24, 52, 382, 28}; // under the box, above the buttons
constexpr Frame visibilityFrame{122, 18, 190, 30};
constexpr Frame quitFrame{320, 18, 86, 30};

constexpr int titleAllowance = 32; // px: a usual title bar, before the window manager tells
constexpr int frameAllowance = 4;  // px: a usual border

constexpr int titleFontSize = 22;      // px
constexpr int subtitleFontSize = 11;   // px
constexpr int fieldLabelFontSize = 12; // px
constexpr int noteFontSize = 10;       // px

// A fixed light palette, so the labels stay dark on the warm backdrop under a dark desktop theme too.
QPalette lightPalette()
{
    const QColor label(29, 29, 31);
    const QColor disabledLabel(150, 150, 150);
    const QColor backdrop(251, 249, 244);
    const QColor button(250, 250, 250);
    const QColor field(255, 255, 255);
    const QColor accent(0, 122, 255);

    // The arguments are, in order, window text, button, light, dark, mid, text, bright text, base
    // and window.
    QPalette palette(label, button, QColor(255, 255, 255), QColor(160, 160, 160), QColor(200, 200, 200),
                     label, QColor(255, 255, 255), field, backdrop);
    palette.setColor(QPalette::ButtonText, label);
    palette.setColor(QPalette::AlternateBase, QColor(244, 244, 244));
    palette.setColor(QPalette::Midlight, QColor(228, 228, 228));
    palette.setColor(QPalette::Shadow, QColor(120, 120, 120));
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    palette.setColor(QPalette::Link, accent);
    palette.setColor(QPalette::PlaceholderText, QColor(140, 140, 140));
    palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 240));
    palette.setColor(QPalette::ToolTipText, label);
    // Setting a role without a group writes it for the disabled state too, so these overrides have
    // to come after the general colours above.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledLabel);
    palette.setColor(QPalette::Disabled, QPalette::Button, QColor(244, 244, 244));
    palette.setColor(QPalette::Disabled, QPalette::Base, QColor(246, 246, 246));
    return palette;
}

QFont systemFont(int pixelSize, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    // Pixels rather than points, so the text does not outgrow its fixed frame when the desktop's
    // font DPI is higher.
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QLabel* addLabel(QWidget* parent, const QString& text, Frame frame, const QFont& font)
{
    // The parent owns the label and deletes it, so callers may ignore the returned pointer.
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setGeometry(placed(frame));
    return label;
}

// Touch a control only when something changes.
void selectIndex(QComboBox* box, int index)
{
    // findText() and findData() give -1 for an unknown entry. That keeps the current choice, where
    // setCurrentIndex(-1) would blank the box.
    if (index >= 0 && box->currentIndex() != index)
        box->setCurrentIndex(index);
}

void setChecked(QCheckBox* box, bool on)
{
    if (box->isChecked() != on)
        box->setChecked(on);
}

} // namespace

// CustomizeWindowHint turns off the default title bar hints, so the wanted ones are listed. The
// maximize button is left out, and the size is fixed.
SettingsWindow::SettingsWindow(const QStringList& catNames, const QStringList& locationTitles,
                               QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Tumblefur Settings"));
    setPalette(lightPalette());
    setFixedSize(contentWidth, contentHeight);

    m_playground = new PlaygroundView(this);
    m_playground->setGeometry(0, 0, contentWidth, contentHeight);
    // Needs m_playground as the parent of the controls, and creates the three pickers that the
    // loop below uses.
    buildControls(catNames, locationTitles);
    // The pop-up lists are windows of their own, which take the desktop's palette unless told otherwise.
    // A wheel turned over a closed pop-up would step its choice (and store it): here a choice is made only
    // by picking an entry.
    for (QComboBox* box : {m_petPicker, m_locationPicker, m_sizePicker}) {
        box->view()->setPalette(palette());
        box->view()->window()->setPalette(palette());
        box->installEventFilter(this);
    }
}

void SettingsWindow::buildControls(const QStringList& catNames, const QStringList& locationTitles)
{
    QWidget* content = m_playground;
    const QFont fieldLabelFont = systemFont(fieldLabelFontSize, QFont::Medium);

    addLabel(content, QStringLiteral("Tumblefur"), titleFrame, systemFont(titleFontSize, QFont::Bold));
    m_subtitle = addLabel(content, QString(), subtitleFrame, systemFont(subtitleFontSize, QFont::Normal));
    setSaveProblem({});

    QLabel* catLabel = addLabel(content, QStringLiteral("Cat"), catLabelFrame, fieldLabelFont);
    m_petPicker = new QComboBox(content);
    m_petPicker->addItems(catNames);
    m_petPicker->setGeometry(placed(petPickerFrame));
    catLabel->setBuddy(m_petPicker);
    connect(m_petPicker, &QComboBox::activated, this, [this](int index) {
        if (onPickerChanged)
            onPickerChanged(index);
    });

    m_renameButton = new QPushButton(QStringLiteral("Rename…"), content);
    m_renameButton->setGeometry(placed(renameFrame));
    connect(m_renameButton, &QPushButton::clicked, this, [this] {
        if (onRenameRequested)
            onRenameRequested();
    });

    QLabel* locationLabel = addLabel(content, QStringLiteral("Lives in"), locationLabelFrame, fieldLabelFont);
    m_locationPicker = new QComboBox(content);
    m_locationPicker->addItems(locationTitles);
    m_locationPicker->setGeometry(placed(locationPickerFrame));
    m_locationPicker->setToolTip(QStringLiteral("Choose where your companion lives"));
    m_locationPicker->setAccessibleName(QStringLiteral("Pet location"));
    locationLabel->setBuddy(m_locationPicker);
    connect(m_locationPicker, &QComboBox::activated, this, [this](int index) {
        if (onLocationChanged)
            onLocationChanged(index);
    });

    QLabel* sizeLabel = addLabel(content, QStringLiteral("Desktop size"), sizeLabelFrame, fieldLabelFont);
    m_sizePicker = new QComboBox(content);
    m_sizePicker->addItem(QStringLiteral("Tiny"), tinySize);
    m_sizePicker->addItem(QStringLiteral("Small"), smallSize);
    m_sizePicker->addItem(QStringLiteral("Medium"), mediumSize);
    m_sizePicker->addItem(QStringLiteral("Large"), largeSize);
    m_sizePicker->setGeometry(placed(sizePickerFrame));
    sizeLabel->setBuddy(m_sizePicker);
    connect(m_sizePicker, &QComboBox::activated, this, [this](int index) {
        if (!onDesktopSizeChanged)
            return;
        const QVariant represented = m_sizePicker->itemData(index);
        onDesktopSizeChanged(represented.typeId() == QMetaType::Int ? std::optional<int>(represented.toInt())
                                                                    : std::nullopt);
    });

    m_remindersButton = new QCheckBox(QStringLiteral("Gentle reminders every 15 minutes"), content);
    m_remindersButton->setGeometry(placed(remindersFrame));
    connect(m_remindersButton, &QCheckBox::clicked, this, [this] {
        if (onToggleReminders)
            onToggleReminders();
    });

    m_economyButton = new QCheckBox(QStringLiteral("Low power"), content);
    m_economyButton->setGeometry(placed(economyFrame));
    m_economyButton->setToolTip(QStringLiteral("Use a lower animation frame rate to reduce energy use"));
    connect(m_economyButton, &QCheckBox::clicked, this, [this] {
        if (onToggleEconomy)
            onToggleEconomy();
    });

    auto* separator = new QFrame(content);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Plain);
    separator->setLineWidth(1);
    QPalette separatorPalette = separator->palette();
    separatorPalette.setColor(QPalette::WindowText, QColor(0, 0, 0, 40));
    separator->setPalette(separatorPalette);
    separator->setGeometry(placed(separatorFrame));

    m_loginButton = new QCheckBox(QStringLiteral("Start at login"), content);
    m_loginButton->setGeometry(placed(loginFrame));
    connect(m_loginButton, &QCheckBox::clicked, this, [this](bool checked) {
        if (onStartAtLoginChanged)
            onStartAtLoginChanged(checked);
    });

    m_loginNote = addLabel(content, QString(), loginNoteFrame, systemFont(noteFontSize, QFont::Normal));
    m_loginNote->setWordWrap(true);
    m_loginNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_loginNote->hide();

    m_visibilityButton = new QPushButton(QStringLiteral("Hide Cat"), content);
    m_visibilityButton->setGeometry(placed(visibilityFrame));
    m_visibilityButton->setToolTip(QStringLiteral("Show or hide the selected companion surfaces"));
    connect(m_visibilityButton, &QPushButton::clicked, this, [this] {
        if (onToggleVisibility)
            onToggleVisibility();
    });

    m_quitButton = new QPushButton(QStringLiteral("Quit"), content);
    m_quitButton->setGeometry(placed(quitFrame));
    connect(m_quitButton, &QPushButton::clicked, this, [this] {
        if (onQuit)
            onQuit();
    });
}

QPoint SettingsWindow::placement(const QRect& available, const QSize& frame)
{
    // Centred; a window taller than the screen keeps its title bar (and the window buttons in it) on the
    // screen, one wider than the screen loses as little at either side.
    QRect placed(QPoint(), frame);
    placed.moveCenter(available.center());
    // For an 800 × 500 area at (0, 0) and a 440 × 600 frame, centring gives (180, -50), which the
    // maximum turns into (180, 0).
    return QPoint(placed.x(), std::max(placed.y(), available.y()));
}

void SettingsWindow::present()
{
    // Only the first opening places the window, so later ones do not undo a move by the user.
    if (!m_placed) {
        m_placed = true;
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            // The frame is known only once the window manager decorates the window; the usual title bar
            // and border stand in for it until then.
            const QMargins decoration =
                frameGeometry().size() == size()
                    ? QMargins(frameAllowance, titleAllowance, frameAllowance, frameAllowance)
                    : QMargins(geometry().left() - frameGeometry().left(),
                               geometry().top() - frameGeometry().top(),
                               frameGeometry().right() - geometry().right(),
                               frameGeometry().bottom() - geometry().bottom());
            const QSize frame = size().grownBy(decoration);
            // move() positions a top-level window by its frame, decoration included, which is why
            // the placement is worked out for the frame's size.
            move(placement(screen->availableGeometry(), frame));
        }
    }
    // show() changes nothing for a window that is already visible, so the two calls after it are
    // what bring an open one forward.
    show();
    raise();
    activateWindow();
}

bool SettingsWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true keeps the event from the box. The opened list is a separate widget without
    // this filter, so the wheel still scrolls it.
    if (event->type() == QEvent::Wheel && qobject_cast<QComboBox*>(watched)) {
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsWindow::setSelectedPet(const QString& catName, bool enabled)
{
    // The name has to be spelled as in the list given to the constructor; any other text leaves
    // the choice as it is.
    selectIndex(m_petPicker, m_petPicker->findText(catName));
    if (m_petPicker->isEnabled() != enabled)
        m_petPicker->setEnabled(enabled);
}

void SettingsWindow::setSelectedLocation(const QString& displayTitle)
{
    selectIndex(m_locationPicker, m_locationPicker->findText(displayTitle));
}

void SettingsWindow::setSelectedSize(int points)
{
    // Only the four sizes stored as entry data can match; for another value the picker keeps its
    // last choice.
    selectIndex(m_sizePicker, m_sizePicker->findData(points));
}

void SettingsWindow::setEconomical(bool on)
{
    setChecked(m_economyButton, on);
}

void SettingsWindow::setGentleReminders(bool on)
{
    setChecked(m_remindersButton, on);
}

void SettingsWindow::setStartsAtLogin(bool on)
{
    setChecked(m_loginButton, on);
}

void SettingsWindow::setStartAtLoginNote(const QString& note)
{
    if (m_loginNote->text() != note)
        m_loginNote->setText(note);
    // While the window is hidden, this only marks the note to appear together with it.
    m_loginNote->setVisible(!note.isEmpty());
}

void SettingsWindow::setSaveProblem(const QString& problem)
{
    m_saveProblem = problem;
    showSubtitle();
}

void SettingsWindow::setMissingExtension(const QString& uuid)
{
    m_missingExtension = uuid;
    showSubtitle();
}

void SettingsWindow::showSubtitle()
{
    // While saves fail, the whole line says so: the reason needs the room more than anything else does,
    // elided to fit and whole in the tooltip. A missing extension comes next: the command a user types
    // fits the line, and the tooltip says what it is for.
    if (m_saveProblem.isEmpty() && !m_missingExtension.isEmpty()) {
        m_subtitle->setText(QStringLiteral("Fullscreen: gnome-extensions enable %1").arg(m_missingExtension));
        m_subtitle->setToolTip(QStringLiteral("The cat steps aside for fullscreen windows once GNOME Shell "
                                              "runs Tumblefur's extension: enable it with this command."));
        return;
    }
    const QString text =
        m_saveProblem.isEmpty()
            ? QStringLiteral("Choose your cat and where it lives. Everything saves automatically.")
            : QStringLiteral("Settings can't be saved: %1.").arg(m_saveProblem);
    const QString shown = m_saveProblem.isEmpty() ? text
                                                  : m_subtitle->fontMetrics().elidedText(text, Qt::ElideRight,
                                                                                         m_subtitle->width());
    if (m_subtitle->text() == shown)
        return;
    m_subtitle->setText(shown);
    m_subtitle->setToolTip(shown == text ? QString() : text);
}

void SettingsWindow::setPetShown(bool shown)
{
    // The title names what a click will do, not the present state: a shown pet gives "Hide Cat".
    const QString title = shown ? QStringLiteral("Hide Cat") : QStringLiteral("Show Cat");
    if (m_visibilityButton->text() != title)
        m_visibilityButton->setText(title);
    if (!m_visibilityButton->isEnabled())
        m_visibilityButton->setEnabled(true);
}

void SettingsWindow::closeEvent(QCloseEvent* event)
{
    // Only hidden: the controls stay for the next time the window is shown.
    event->accept();
    // Qt hides the window only after this handler returns, so it still counts as visible during
    // the callback.
    if (onClosed)
        onClosed();
}

void SettingsWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A hidden window keeps its pixels, a buffer the size of the window shared with the X server, until
    // it is shown again; it is drawn whole then anyway (Qt sizes the buffer back to the window first).
    if (isWindow() && !event->spontaneous())
        if (QBackingStore* store = backingStore())
            store->resize(QSize(1, 1));
}

void SettingsWindow::showEvent(QShowEvent* event)
{
    // The event comes before the window is painted, so the owner can still update the controls
    // unseen. It also comes when a minimized window is restored, so the callback has to stand
    // being repeated.
    if (onShown)
        onShown();
    QWidget::showEvent(event);
}
