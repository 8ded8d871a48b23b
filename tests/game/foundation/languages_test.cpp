/*
 * Checks the two-way lookup between language names and their indexes, and a text manager that puts
 * a marker in front of keys instead of translating them. Successful and failed lookups both write
 * to the log, so the tests read the captured log along with the returned values.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/localization/localization.h"
#include "game/foundation/available_languages_helper.h"
#include "game/foundation/language_manager.h"
#include "tests/support/fresh_engine.h"

namespace {

class LanguagesTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
};

TEST_F(LanguagesTest, IndexAndNameTurnIntoEachOther) {
    EXPECT_EQ(AvailableLanguagesHelper::GetIndex("Portuguese (Brazil)"), 5);
    EXPECT_EQ(AvailableLanguagesHelper::GetLanguage(5), "Portuguese (Brazil)");
    EXPECT_TRUE(
        log.Contains("[AvailableLanguagesHelper.GetIndex(string)] Contains. "
                     "lang=Portuguese (Brazil), index=5"));
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

// Names have to match in full and in case, so "Portuguese" and "english" both give -1. Index 9 is
// one past the last valid index, 8. Two bad names and two bad indexes make the four errors counted
// below.
TEST_F(LanguagesTest, UnknownNamesAndIndexesAreErrors) {
    EXPECT_EQ(AvailableLanguagesHelper::GetIndex("Portuguese"), -1);
    EXPECT_EQ(AvailableLanguagesHelper::GetIndex("english"), -1);
    EXPECT_EQ(AvailableLanguagesHelper::GetLanguage(9), std::nullopt);
    EXPECT_EQ(AvailableLanguagesHelper::GetLanguage(-1), std::nullopt);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 4u);
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Error,
                     "[AvailableLanguagesHelper.GetLanguage(int)] _indexToLangDict does not "
                     "contain key 9"));
}

TEST_F(LanguagesTest, EveryIndexRoundTrips) {
    for (int32_t i = 0; i < 9; ++i) {
        const auto name = AvailableLanguagesHelper::GetLanguage(i);
        // Stops the test on a missing name, because the next line dereferences it.
        ASSERT_TRUE(name.has_value()) << i;
        EXPECT_EQ(AvailableLanguagesHelper::GetIndex(*name), i);
    }
    // Spot checks of the order room ids carry.
    EXPECT_EQ(AvailableLanguagesHelper::GetLanguage(0), "English");
    EXPECT_EQ(AvailableLanguagesHelper::GetLanguage(8), "Korean");
}

TEST_F(LanguagesTest, LanguageManagerOnlyMarksKeys) {
    LanguageManager* manager = LanguageManager::Instance();
    EXPECT_EQ(manager, LanguageManager::GetInstance());
    // An empty key returns the marker alone, three bytes ending in a dash. The later checks build
    // on this value, so they do not spell the marker out.
    const std::string bare = manager->GetText("");
    ASSERT_EQ(bare.size(), 3u);
    EXPECT_EQ(bare.back(), '-');
    EXPECT_EQ(manager->GetText("Gui/btnOk"), bare + "Gui/btnOk");
    EXPECT_EQ(manager->GetTextFormat("kills {0} of {1}", 3, 5), bare + "kills 3 of 5");
    // A placeholder without its closing brace leaves the text unfilled, but the marker is still
    // put in front.
    EXPECT_EQ(manager->GetTextFormat("broken {0", 3), bare + "broken {0");
}

}  // namespace
