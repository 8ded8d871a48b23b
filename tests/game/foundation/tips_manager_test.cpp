/*
 * Checks how TipsManager draws a random tip key for a category. SetUp replaces the shipped table
 * with five home screen tips and two gems tab tips, and the manager counts the tips per category
 * on its first use. For that reason the table has to be complete before the first GetTip call. The
 * tests judge random draws by repeating them and looking at the spread.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/localization/localization.h"
#include "game/foundation/tips_manager.h"
#include "tests/support/data_folder.h"
#include "tests/support/fresh_engine.h"

namespace {

using Category = TipsManager::Category;

class TipsManagerTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    test::DataFolder data;  // tables of the test's own: the shipped ones have tips

    void SetUp() override {
        data.Write("localization/en.json", "{}");
        // Reload has to follow the write and come before the SetText calls, so that the tips are
        // added to the empty table.
        engine::Localization::Reload();
        for (int i = 1; i <= 5; ++i)
            engine::Localization::SetText("English", "Tips/HomeScreen_" + std::to_string(i), "tip");
        engine::Localization::SetText("English", "Tips/BankScreen_GemsTab_1", "gems");
        engine::Localization::SetText("English", "Tips/BankScreen_GemsTab_2", "gems");
    }
};

TEST_F(TipsManagerTest, TipsOfACategoryComeAboutEquallyOften) {
    std::map<std::string, int> seen;
    constexpr int kDraws = 5000;
    for (int i = 0; i < kDraws; ++i)
        ++seen[TipsManager::GetTip(Category::HomeScreen)];
    // Checked before the loop because seen[...] inserts a missing key, which would change the
    // size.
    ASSERT_EQ(seen.size(), 5u);
    for (int i = 1; i <= 5; ++i) {
        const int count = seen["Tips/HomeScreen_" + std::to_string(i)];
        // Expected 1000 each; these bounds fail only for a broken draw.
        EXPECT_GT(count, 800) << i;
        EXPECT_LT(count, 1200) << i;
    }
}

TEST_F(TipsManagerTest, ACategoryWithoutTipsStillNamesItsFirst) {
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(TipsManager::GetTip(Category::WeaponScreen), "Tips/WeaponScreen_1");
    EXPECT_EQ(TipsManager::TipByKey("ModesScreen_2"), "Tips/ModesScreen_2");
}

TEST_F(TipsManagerTest, AnyPicksOnlyRealCategories) {
    std::map<std::string, int> categories;
    for (int i = 0; i < 3000; ++i) {
        const std::string tip = TipsManager::GetTip(Category::Any);
        ASSERT_TRUE(tip.starts_with("Tips/"));
        // Drops the five characters of "Tips/" and cuts at the last underscore, since category
        // names can contain one: "Tips/BankScreen_GemsTab_2" gives "BankScreen_GemsTab".
        categories[tip.substr(5, tip.rfind('_') - 5)]++;
    }
    EXPECT_EQ(categories.count("Any"), 0u);
    EXPECT_EQ(categories.count("end"), 0u);
    // Only two categories have tips in this table, so the other eleven are drawn as well and name
    // their first key.
    EXPECT_EQ(categories.size(), 13u);
    EXPECT_TRUE(categories.count("BankScreen_PremiumsTab"));
}

TEST_F(TipsManagerTest, TheTableIsReadOnceOnFirstUse) {
    // This first call makes the manager count the tips, so the two added below come too late to be
    // drawn.
    EXPECT_EQ(TipsManager::GetTip(Category::BankScreen_GemsTab).substr(0, 24),
              "Tips/BankScreen_GemsTab_");
    // A tip added later is not counted until a fresh start.
    engine::Localization::SetText("English", "Tips/WeaponScreen_1", "w1");
    engine::Localization::SetText("English", "Tips/WeaponScreen_2", "w2");
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(TipsManager::GetTip(Category::WeaponScreen), "Tips/WeaponScreen_1");
}

}  // namespace
