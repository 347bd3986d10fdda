// The controller's parts on their own: the cat choice and the settings window's binder.
#include "CatChoice.h"
#include "SettingsBinder.h"
#include "SettingsWindow.h"
#include "SpriteFixture.h"

#include <QCheckBox>
#include <QComboBox>

#include <gtest/gtest.h>

namespace {

TEST(CatChoiceTest, ABrokenCatIsRefusedWithItsFailureAndNothingChanges)
{
    SpriteFixture sprites;
    sprites.remove("mist-v2.png");
    CatChoice choice(Companion::biscuit, sprites.root());
    ASSERT_TRUE(choice.load());
    const QImage icon = choice.sprite()->icon;

    const auto refused = choice.select(Companion::mist);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().is(SpritesFailure::invalidSprites));
    EXPECT_EQ(refused.error().detail,
              (sprites.file("mist-v2.png") + ": No such file or directory").toStdString());
    EXPECT_EQ(choice.companion(), Companion::biscuit);
    EXPECT_EQ(choice.sprite()->icon, icon);

    ASSERT_TRUE(choice.select(Companion::snow));
    EXPECT_EQ(choice.companion(), Companion::snow);
}

TEST(CatChoiceTest, TheStoredCatThatCannotLoadFailsTheLaunch)
{
    SpriteFixture sprites;
    sprites.remove("tuxedo-v2.png");
    CatChoice choice(Companion::tuxedo, sprites.root());
    EXPECT_FALSE(choice.load());
    EXPECT_FALSE(choice.sprite());
}

// The binder is called every frame: it must leave the window alone while nothing it shows changed, and
// set every control again once the user moved one (a refused choice goes back).
TEST(SettingsBinderTest, TouchesTheWindowOnlyOnChangeOrAfterTheUserActed)
{
    SettingsBinder binder;
    int pickerChanges = 0;
    binder.onCreated = [&](SettingsWindow& window) {
        window.onPickerChanged = [&](int) { ++pickerChanges; };
    };
    binder.present({});
    SettingsWindow& window = *binder.window();
    SettingsShown shown{.petShown = true, .cat = Companion::snow, .economical = true};
    binder.show(shown);
    EXPECT_EQ(window.petPicker()->currentText(), "Snow (White)");
    EXPECT_TRUE(window.economyButton()->isChecked());

    window.economyButton()->setChecked(false); // not through the binder
    binder.show(shown);
    EXPECT_FALSE(window.economyButton()->isChecked()) << "nothing changed: the window is left alone";

    shown.economical = false;
    binder.show(shown);
    shown.economical = true;
    binder.show(shown);
    EXPECT_TRUE(window.economyButton()->isChecked());

    window.petPicker()->setCurrentIndex(0);
    emit window.petPicker()->activated(0); // the user picks another cat, which is refused
    EXPECT_EQ(pickerChanges, 1);
    binder.show(shown);
    EXPECT_EQ(window.petPicker()->currentText(), "Snow (White)");
}

} // namespace
