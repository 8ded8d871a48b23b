/*
 * Checks language choice, text lookup and parameter replacement against small tables written to a
 * temporary data folder. Each language is one JSON file named after its code, and a language is
 * enabled once it has a table. Lookups go to the current language first and then to English,
 * whereas asking for a named language gives that table's text or nothing. The start language
 * follows the device's system language, so that is set before the first lookup. A last fixture
 * reads the tables without such a folder.
 */
#include "engine/localization/localization.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/device/device.h"
#include "tests/support/data_folder.h"
#include "tests/support/event_recorder.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::Localization;
using engine::TextParameters;

class LocalizationTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    test::DataFolder data;

    // The two tables differ on purpose: the minutes text is missing in Russian, one term exists in
    // Russian alone, and one English text is empty. The tests on fallback and on missing terms
    // rest on these gaps.
    LocalizationTest() {
        engine::Device::SetSystemLanguage(engine::SystemLanguage::English);
        data.Write("localization/en.json",
                   R"({"Gui/btnOk": "OK", "Popups/empty": "", "Maps/map_words1": "Red;Blue",
                  "Timers/txtMinutes": "{[VALUE]} min"})");
        data.Write(
            "localization/ru.json",
            R"({"Gui/btnOk": "Да", "Maps/map_words1": "Красный;Синий", "Clan/only_ru": "к"})");
    }
};

TEST_F(LocalizationTest, TheInterfaceLanguagesHaveAFixedOrder) {
    const char* names[] = {"English",
                           "Russian",
                           "German",
                           "French",
                           "Spanish",
                           "Portuguese (Brazil)",
                           "Chinese (Simplified)",
                           "Japanese",
                           "Korean"};
    auto languages = Localization::Languages();
    // Has to hold before the loop, which indexes names by the position in the other list.
    ASSERT_EQ(languages.size(), std::size(names));
    for (size_t i = 0; i < languages.size(); ++i) {
        EXPECT_EQ(languages[i].name, names[i]);
        EXPECT_EQ(Localization::LanguageIndex(names[i]), static_cast<int32_t>(i));
    }
    EXPECT_EQ(languages[5].code, "pt-BR");
    // A name must match in full and in case; anything else gives -1.
    EXPECT_EQ(Localization::LanguageIndex("Portuguese"), -1);
    EXPECT_EQ(Localization::LanguageIndex("english"), -1);
    EXPECT_EQ(Localization::EnabledLanguages(), (std::vector<std::string>{"English", "Russian"}));
    EXPECT_EQ(Localization::EnabledLanguageCodes(), (std::vector<std::string>{"en", "ru"}));
}

TEST_F(LocalizationTest, TextsComeFromTheCurrentLanguageWithEnglishAsFallback) {
    ASSERT_TRUE(Localization::SetCurrentLanguage("Russian"));
    EXPECT_EQ(Localization::GetText("Gui/btnOk"), "Да");
    // Russian lacks this term, so the English text is used.
    EXPECT_EQ(Localization::GetText("Timers/txtMinutes"), "{[VALUE]} min");
    EXPECT_EQ(Localization::GetText("Clan/only_ru"), "к");
    // An unknown term gives an empty text, not the term itself. HasTranslation is the way to ask
    // whether a text is there.
    EXPECT_EQ(Localization::GetText("Gui/none"), "");

    struct Case {
        const char* term;
        bool inRussian;
        bool inEnglish;
    };
    // Timers/txtMinutes counts as translated in Russian through the English fallback. Clan/only_ru
    // does not count in English, as the fallback runs one way. An empty text counts as no
    // translation.
    const Case cases[] = {
        {"Gui/btnOk", true, true},     {"Timers/txtMinutes", true, true},
        {"Clan/only_ru", true, false}, {"Popups/empty", false, false},
        {"Gui/none", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Localization::HasTranslation(c.term), c.inRussian) << c.term;
    ASSERT_TRUE(Localization::SetCurrentLanguage("English"));
    for (const Case& c : cases)
        EXPECT_EQ(Localization::HasTranslation(c.term), c.inEnglish) << c.term;
}

TEST_F(LocalizationTest, ATextInAGivenLanguageHasNoFallback) {
    EXPECT_EQ(Localization::GetTextInLanguage("Maps/map_words1", "Russian"), "Красный;Синий");
    EXPECT_EQ(Localization::GetTextInLanguage("Maps/map_words1", "English"), "Red;Blue");
    // The same term that falls back to English under GetText is empty here.
    EXPECT_EQ(Localization::GetTextInLanguage("Timers/txtMinutes", "Russian"), std::nullopt);
    // German is a known language without a table and Klingon is no known language; both give an
    // empty optional.
    EXPECT_EQ(Localization::GetTextInLanguage("Maps/map_words1", "German"), std::nullopt);
    EXPECT_EQ(Localization::GetTextInLanguage("Maps/map_words1", "Klingon"), std::nullopt);
}

TEST_F(LocalizationTest, NamedParametersAreReplaced) {
    struct Case {
        const char* text;
        TextParameters parameters;
        const char* expected;
    };
    // Names are matched by exact case, and a placeholder with no parameter or no proper end stays
    // as written. Inserted text is not searched again: A becomes "{[B]}" and B is not applied to
    // it. When a name is given twice the later value wins.
    const Case cases[] = {
        {"{[VALUE]} min", {{"VALUE", "5"}}, "5 min"},
        {"{[H]}:{[M]}:{[S]}", {{"S", "09"}, {"M", "05"}, {"H", "1"}}, "1:05:09"},
        {"{[VALUE]} and {[VALUE]}", {{"VALUE", "x"}}, "x and x"},
        {"{[value]} {[VALUE]}", {{"VALUE", "up"}}, "{[value]} up"},
        {"{[NAME]} reached {[LVL]}", {{"NAME", "Ann"}}, "Ann reached {[LVL]}"},
        {"{[VALUE] open", {{"VALUE", "x"}}, "{[VALUE] open"},
        {"{[{[VALUE]}]}", {{"VALUE", "x"}}, "{[x]}"},
        {"{[A]}", {{"A", "{[B]}"}, {"B", "no"}}, "{[B]}"},
        {"{[A]}", {{"A", "first"}, {"A", "second"}}, "second"},
        {"plain", {{"VALUE", "x"}}, "plain"},
        {"", {}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Localization::ApplyParameters(c.text, c.parameters), c.expected) << c.text;
    }
    EXPECT_EQ(Localization::GetText("Timers/txtMinutes", {{"VALUE", "3"}}), "3 min");
}

TEST_F(LocalizationTest, ChangingTheLanguageRaisesTheEventOnlyOnAChange) {
    test::EventRecorder<> changes(Localization::languageChanged);
    EXPECT_EQ(Localization::CurrentLanguage(), "English");
    // Choosing the current language again succeeds, so the return value tells whether the language
    // is usable, not whether it changed.
    EXPECT_TRUE(Localization::SetCurrentLanguage("English"));
    EXPECT_EQ(changes.count(), 0u);
    EXPECT_TRUE(Localization::SetCurrentLanguageCode("ru"));
    EXPECT_EQ(changes.count(), 1u);
    EXPECT_EQ(Localization::CurrentLanguage(), "Russian");
    EXPECT_EQ(Localization::CurrentLanguageCode(), "ru");
    // A refused change leaves the current language and the event count as they were.
    EXPECT_FALSE(Localization::SetCurrentLanguage("German"));  // no table
    EXPECT_FALSE(Localization::SetCurrentLanguage("Klingon"));
    EXPECT_EQ(changes.count(), 1u);
    EXPECT_EQ(Localization::CurrentLanguage(), "Russian");
}

TEST_F(LocalizationTest, TheStartLanguageFollowsTheSystemWhenItHasATable) {
    // Adds a third table, so that the system's plain Portuguese has the Brazilian one to lead to.
    data.Write("localization/pt-BR.json", R"({"Gui/btnOk": "Sim"})");
    struct Case {
        engine::SystemLanguage system;
        const char* expected;
    };
    const Case cases[] = {
        {engine::SystemLanguage::Russian, "Russian"},
        {engine::SystemLanguage::Portuguese, "Portuguese (Brazil)"},
        {engine::SystemLanguage::Japanese, "English"},
        {engine::SystemLanguage::Unknown, "English"},
    };
    for (const Case& c : cases) {
        // Each row needs a fresh start, as the start language would otherwise carry over from the
        // row before. The reset also drops the data folder, so folder and system language are set
        // again before the first question.
        engine::Statics::ResetAll();
        engine::Resources::SetDataFolder(data.path());
        engine::Device::SetSystemLanguage(c.system);
        EXPECT_EQ(Localization::CurrentLanguage(), c.expected);
    }
}

TEST_F(LocalizationTest, TermKeysListEnglishInFileOrderThenTheOthers) {
    // The four English terms come first, in the order of the file and not sorted. Russian then
    // adds just the term that English lacks; shared terms are not repeated.
    EXPECT_EQ(Localization::TermKeys(),
              (std::vector<std::string>{"Gui/btnOk", "Popups/empty", "Maps/map_words1",
                                        "Timers/txtMinutes", "Clan/only_ru"}));
}

TEST_F(LocalizationTest, AnUnreadableTableIsReportedAndLeftOut) {
    // Valid JSON, but a list where an object of terms is needed.
    data.Write("localization/de.json", R"(["not", "an", "object"])");
    // The file was added after the fixture was set up, so the resources are refreshed first and
    // the tables loaded again after that.
    engine::Resources::Refresh();
    Localization::Reload();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "localization/de"));
    // The bad table costs German alone; the good tables still load.
    EXPECT_EQ(Localization::EnabledLanguages(), (std::vector<std::string>{"English", "Russian"}));
}

TEST_F(LocalizationTest, TextsAddedInMemoryAreFound) {
    // No German file exists: adding one text in memory is enough to make the language selectable,
    // and terms it lacks still come from English.
    Localization::SetText("German", "Gui/btnOk", "Ja");
    EXPECT_TRUE(Localization::SetCurrentLanguage("German"));
    EXPECT_EQ(Localization::GetText("Gui/btnOk"), "Ja");
    EXPECT_EQ(Localization::GetText("Maps/map_words1"), "Red;Blue");
}

// Has no data folder of its own, so the lookups use the engine's default data instead of tables
// written by the test.
class ShippedTables : public ::testing::Test {
protected:
    test::FreshEngine fresh;
};

TEST_F(ShippedTables, TheEnglishTableHasTheCommonTerms) {
    for (const char* term : {"Gui/btnOk", "Gui/btnCancel", "Popups/titleAttention",
                             "Popups/txtExitPopup", "ErrorsInfoTitles/PERMISSION_REQUEST"}) {
        // Asks for English by name, so no fallback can hide a missing term. The optional is tested
        // for presence; the wording itself is left free.
        EXPECT_TRUE(Localization::GetTextInLanguage(term, "English")) << term;
    }
}

}  // namespace
