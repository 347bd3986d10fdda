/*
 * Builds a fixed-size modal dialog and runs it to get one text answer. askForNickname() keeps the
 * dialog on the stack and blocks in exec(); the buttons end that wait through accept() or
 * reject(), and the field is read only after an accept. Focus and selection are set in
 * showEvent(), once there is a window to activate.
 */
#include "NamingDialog.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int messageFontSize = 13;     // px
constexpr int informativeFontSize = 11; // px

QFont systemFont(int pixelSize, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

} // namespace

NamingDialog::NamingDialog(const QString& nickname, const QString& placeholder, QWidget* parent)
    : QDialog(parent)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Tumblefur"));

    auto* message = new QLabel(QStringLiteral("What is your cat's name?"), this);
    message->setFont(systemFont(messageFontSize, QFont::Bold));
    auto* informative = new QLabel(QStringLiteral("Give your tumblefur a name."), this);
    informative->setFont(systemFont(informativeFontSize, QFont::Normal));

    m_nameField = new QLineEdit(nickname, this);
    m_nameField->setPlaceholderText(placeholder);
    m_nameField->setFixedSize(fieldWidth, fieldHeight);
    // Ties the question to the field, so assistive tools can announce it as the field's label.
    message->setBuddy(m_nameField);

    auto* buttons = new QDialogButtonBox(this);
    m_saveButton = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    m_cancelButton = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    // Return pressed in the name field then saves.
    m_saveButton->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message);
    layout->addWidget(informative);
    layout->addSpacing(6);
    layout->addWidget(m_nameField);
    layout->addSpacing(6);
    layout->addWidget(buttons);
    // Holds the dialog at the layout's size hint, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void NamingDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // In front of whatever the person was using, ready to type over the stored name.
    raise();
    activateWindow();
    m_nameField->setFocus(Qt::ActiveWindowFocusReason);
    m_nameField->selectAll();
}

std::optional<QString> askForNickname(const QString& nickname, const QString& placeholder, QWidget* parent)
{
    NamingDialog dialog(nickname, placeholder, parent);
    // Escape and the window's close button also reject, so they give none too. Saving an empty
    // field gives an empty string instead.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.nameField()->text();
}
