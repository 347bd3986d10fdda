#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

// Asks for the cat's name: given the stored nickname and the field's placeholder, the text the person
// saved (untrimmed, as typed), or none when they cancelled. The controller holds one of these so tests can
// answer without a person; the real one is `askForNickname`.
using NamePrompt = std::function<std::optional<QString>(const QString& nickname, const QString& placeholder)>;

// The small modal naming dialog: a message, an informative line, a 250 × 26 name field, Save and Cancel.
class NamingDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int fieldWidth = 250; // px
    static constexpr int fieldHeight = 26; // px

    NamingDialog(const QString& nickname, const QString& placeholder, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return m_nameField; }
    QPushButton* saveButton() const { return m_saveButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* m_nameField = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

// Runs the naming dialog modally, in front, with the name field focused.
std::optional<QString> askForNickname(const QString& nickname, const QString& placeholder,
                                      QWidget* parent = nullptr);
