/*
 * Checks how a typed nickname is cleaned up and how the dialog that asks for it answers. The
 * Nickname tests run string functions over tables of input and result. The dialog tests either
 * build a NamingDialog and inspect or drive it, or call askForNickname, which returns once the
 * dialog is answered, so there the answer must be queued before the call. The dialog hands back
 * the text as typed; trimming and cutting it is the separate job of Nickname::fromEntry.
 */
#include "NamingDialog.h"
#include "Nickname.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// Failures show the text, not its code units.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

QString repeated(const QString& piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Two code points and four UTF-16 units, but one character to a person: a cut between the code
// points would lose the skin tone.
const QString thumbsUpMediumSkin = QString::fromUtf8("\U0001F44D\U0001F3FD");
const QString frenchFlag = QString::fromUtf8("\U0001F1EB\U0001F1F7");
// Four people held together by three zero-width joiners: 11 UTF-16 units that must count as one
// character.
const QString family = QString::fromUtf8("\U0001F469\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
const QString combiningE = QString::fromUtf8("e\u0301");

// Answers the next modal dialog as soon as it runs: types `text` over the field, then presses `button`.
void answerNextDialog(const QString& text, bool save, QString* seenText, QString* seenPlaceholder)
{
    // The zero timer fires only once an event loop runs, here the dialog's own, so this must be
    // called before the dialog opens. The text is copied into the lambda, but the two result
    // pointers must stay valid until it has run.
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<NamingDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        *seenText = dialog->nameField()->text();
        *seenPlaceholder = dialog->nameField()->placeholderText();
        // Typing replaces a selection; without this the new text would be mixed with the stored
        // name.
        dialog->nameField()->selectAll();
        QTest::keyClicks(dialog->nameField(), text);
        QTest::mouseClick(save ? dialog->saveButton() : dialog->cancelButton(), Qt::LeftButton);
    });
}

} // namespace

TEST(Nickname, TrimsBothEndsAndKeepsThirtyCharactersAsAPersonCountsThem)
{
    struct Case {
        QString entry;
        QString stored;
    };
    // Worked case: 29 letters and two flags are 37 UTF-16 units but 31 characters, so the second
    // flag goes and the first stays whole, which leaves 33 units.
    const std::vector<Case> table{
        {"Whiskers", "Whiskers"},
        {"  \t Whiskers \n\r ", "Whiskers"},
        {"  Mr  Whiskers  ", "Mr  Whiskers"},
        {QString::fromUtf8("\u00A0Tom\u2028"), "Tom"},
        {"", ""},
        {" \n\t ", ""},
        {repeated("a", 30), repeated("a", 30)},
        {repeated("a", 31), repeated("a", 30)},
        {"  " + repeated("b", 40) + "  ", repeated("b", 30)},
        // Spaces inside the first thirty stay, also at the cut: trimming comes before counting.
        {repeated("ab ", 12), repeated("ab ", 10)},
        {"  " + repeated("ab ", 12), repeated("ab ", 10)},
        // Characters made of several code points are one each and never split.
        {repeated(thumbsUpMediumSkin, 31), repeated(thumbsUpMediumSkin, 30)},
        {repeated("a", 29) + thumbsUpMediumSkin + "z", repeated("a", 29) + thumbsUpMediumSkin},
        {repeated("a", 29) + frenchFlag + frenchFlag, repeated("a", 29) + frenchFlag},
        {repeated("a", 29) + family + "z", repeated("a", 29) + family},
        {repeated(combiningE, 35), repeated(combiningE, 30)},
        {repeated("a", 30) + combiningE, repeated("a", 30)},
        {repeated("a", 30) + frenchFlag, repeated("a", 30)},
    };
    for (const Case& test : table)
        EXPECT_EQ(Nickname::fromEntry(test.entry), test.stored) << test.entry.toStdString();
}

// The cut is at the first space followed by a parenthesis: a second parenthesis goes with the
// first, a name without that space stays whole, and a name that starts with it becomes empty.
TEST(Nickname, PlaceholderIsTheNameBeforeItsParenthesis)
{
    const std::vector<std::pair<QString, QString>> table{
        {"Biscuit (Rust)", "Biscuit"},      {"Tuxedo", "Tuxedo"}, {"Dumpling (Calico) (Old)", "Dumpling"},
        {"Sunny(Ginger)", "Sunny(Ginger)"}, {" (Nameless)", ""},
    };
    for (const auto& [name, placeholder] : table)
        EXPECT_EQ(Nickname::placeholderFor(name), placeholder) << name.toStdString();
}

TEST(NamingDialog, ShowsTheQuestionTheStoredNameAndTheTwoButtons)
{
    NamingDialog dialog("Whiskers", "Biscuit");
    QStringList texts;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("What is your cat's name?"));
    EXPECT_TRUE(texts.contains("Give your tumblefur a name."));
    EXPECT_EQ(dialog.nameField()->text(), "Whiskers");
    EXPECT_EQ(dialog.nameField()->placeholderText(), "Biscuit");
    EXPECT_EQ(dialog.nameField()->size(), QSize(250, 26));
    EXPECT_EQ(dialog.saveButton()->text(), "Save");
    EXPECT_EQ(dialog.cancelButton()->text(), "Cancel");
    EXPECT_TRUE(dialog.saveButton()->isDefault());
    EXPECT_TRUE(dialog.isModal());
}

TEST(NamingDialog, SaveReturnsTheTypedTextAndCancelReturnsNothing)
{
    QString seenText;
    QString seenPlaceholder;

    answerNextDialog("  Pumpkin  ", true, &seenText, &seenPlaceholder);
    // The outer spaces come back untouched, so the caller has to trim.
    EXPECT_EQ(askForNickname("Whiskers", "Biscuit"), std::optional<QString>("  Pumpkin  "));
    EXPECT_EQ(seenText, "Whiskers");
    EXPECT_EQ(seenPlaceholder, "Biscuit");

    answerNextDialog("Ignored", false, &seenText, &seenPlaceholder);
    // Cancel gives no value at all, even though text was typed, which keeps it apart from saving
    // an empty field.
    EXPECT_EQ(askForNickname("Pumpkin", "Tuxedo"), std::nullopt);
    EXPECT_EQ(seenText, "Pumpkin");
    EXPECT_EQ(seenPlaceholder, "Tuxedo");
}

// The keys go to the text field, where the focus is in use, and must still reach the dialog.
TEST(NamingDialog, ReturnKeySavesAndEscapeCancels)
{
    {
        NamingDialog dialog("Old", "Snow");
        dialog.show();
        dialog.nameField()->selectAll();
        QTest::keyClicks(dialog.nameField(), "New");
        QTest::keyClick(dialog.nameField(), Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.nameField()->text(), "New");
    }
    {
        NamingDialog dialog("Old", "Snow");
        dialog.show();
        QTest::keyClick(dialog.nameField(), Qt::Key_Escape);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
}
