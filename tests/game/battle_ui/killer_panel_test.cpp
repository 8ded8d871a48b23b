// The respawn popup's killer panel, filled when the frag of the local
// player's death arrives: the catalogue's item that killed him, the
// killer's points, health, armour and level.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "backend/web_api/catalogues.h"
#include "engine/localization/localization.h"
#include "engine/resources/resources.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"
#include "game/battle/game_score.h"
#include "game/battle_ui/battle_flow_popups.h"
#include "game/battle_ui/killer_panel.h"
#include "game/foundation/exception_analytic.h"
#include "game/profile/base_upgrade.h"
#include "game/profile/grenade.h"
#include "game/profile/weapon.h"
#include "game/shop/shop_manager.h"
#include "tests/game/battle_ui/battle_ui_fixture.h"

namespace {

using GameUI::RespawnPopup;
using GameUI::RespawnPopupKillerPanel;

// Deaths of the local player go in as frag objects, and the labels and sprites of the respawn
// popup's killer panel are read back. The fixture loads the shop catalogue first, because the
// expected icons and names come from it. A helper then sets up the killer's score row and opens
// the popup. From there one test sends frags through the score model, which must reach the panel
// by itself, while another calls the popup's fill method directly. The last test needs no battle
// and builds a level ring by hand.
constexpr int32_t kKiller = 502;

class KillerPanelTest : public test::BattleUiTest {
protected:
    // The base fixture must be up before the catalogue is loaded. A failed assertion here fails
    // the test before its body runs, and the loader's own reason is printed with it.
    void SetUp() override {
        test::BattleUiTest::SetUp();
        backend::Catalogues catalogues;
        std::string why;
        ASSERT_TRUE(
            catalogues.Load(engine::Resources::DataFolder() / "backend" / "catalogues", &why))
            << why;
        // The shop manager takes the answer as text, so the catalogue's document is dumped first.
        // Weapons() and Grenades() in the tests read what is loaded here.
        ASSERT_TRUE(ShopManager::Instance()->OnLoadItems(
            catalogues.Answer(backend::CatalogueKind::Shop, "shop", "").dump()));
    }

    // A respawn popup just after a death, as the death sequence opens it.
    RespawnPopup* DeathPopup() {
        EnterRoom(2);
        GameStateArrived();
        GameScore* score = roster->GameScore();
        score->AddUser(test::kMyUser, "me", 1, false, 2, {}, 0, "");
        // The 40 is the figure the cups label has to show for this killer. A killer without a row,
        // such as 777 below, gives 0 instead.
        score->UpdateUserGameScore(kKiller, 4, 1, 40, 0, 30, 0, false, 8);
        // The cast gives null when the popup is missing or of another type. That null is returned
        // as it is, so callers must check it before use.
        auto* popup = dynamic_cast<RespawnPopup*>(
            GameUI::PopupManager::Instance()->ShowPopup(PopupType::RespawnPopup));
        if (popup)
            popup->Fill(RespawnPopup::State::Death);
        return popup;
    }
    // The fixed values are the ones the test looks for later: 55 in the health label, 17 in the
    // armour label, and "TAG" with "two" joined as "[TAG] two". Only the killer, the weapon and
    // the level vary.
    static FragPtr Death(int32_t killer, int32_t weaponId, WeaponType type, int32_t level) {
        return std::make_shared<FragKill>(killer, "two", "TAG", 1, test::kMyUser, "me", "", 2,
                                          weaponId, type, "", PlayerHitZone::BASE, 55, 17,
                                          FragKill::FragType::None, level);
    }
    // A missing or hidden label reads as "-", which keeps it apart from a visible label with empty
    // text. Only the label's own active flag counts, not that of its parents.
    static std::string Text(const engine::Ref<engine::ui::UILabel>& label) {
        return label && label->gameObject()->activeSelf() ? label->text() : "-";
    }
};

TEST_F(KillerPanelTest, TheDeathFragFillsThePanelFromTheCatalogue) {
    std::shared_ptr<Weapon> weapon, upgraded;
    // Takes the first weapon without an upgrade and the first with an upgrade level above 0.
    // Grenades are left out because they have a list and a case of their own.
    for (const auto& w : ShopManager::Instance()->Weapons())
        if (w && w->WeaponType() != WeaponType::GRENADE) {
            if (!weapon && !w->Upgrade())
                weapon = w;
            if (!upgraded && w->Upgrade() && w->Upgrade()->Level() > 0)
                upgraded = w;
        }
    ASSERT_NE(weapon, nullptr);
    ASSERT_FALSE(ShopManager::Instance()->Grenades().empty());
    const std::shared_ptr<Grenade> grenade = ShopManager::Instance()->Grenades().front();

    struct Case {
        const char* what;
        int32_t killer;
        int32_t weaponId;
        WeaponType type;
        std::string icon, name, level, cups;
    };
    // The level text is "-" for items without an upgrade, meaning that the label must be hidden
    // rather than show a zero.
    std::vector<Case> cases = {
        {"a plain weapon", kKiller, weapon->WeaponID(), weapon->WeaponType(), weapon->IcoFileName(),
         engine::Localization::GetText(weapon->Name()), "-", "40"},
        {"a grenade", kKiller, grenade->ItemID(), WeaponType::GRENADE, grenade->IcoFileName(),
         engine::Localization::GetText(grenade->Name()), "-", "40"},
        {"a killer without a score row", 777, weapon->WeaponID(), weapon->WeaponType(),
         weapon->IcoFileName(), engine::Localization::GetText(weapon->Name()), "-", "0"}};
    // The catalogue need not hold an upgraded weapon, so this case joins the list only when one
    // was found. The plain weapon and the grenade are required above.
    if (upgraded)
        cases.push_back({"an upgraded weapon", kKiller, upgraded->WeaponID(),
                         upgraded->WeaponType(), upgraded->IcoFileName(),
                         engine::Localization::GetText(upgraded->Name()),
                         std::to_string(upgraded->Upgrade()->Level()), "40"});
    RespawnPopup* popup = DeathPopup();
    ASSERT_NE(popup, nullptr);
    auto* panel = popup->_killerPanel->GetComponent<RespawnPopupKillerPanel>();
    ASSERT_NE(panel, nullptr);
    // Opening the popup for a death is not enough to show the panel; it waits for the frag.
    EXPECT_FALSE(popup->_killerPanel->activeSelf());
    // The level rises with each frag, so every pass expects a new number. A panel left over from
    // the pass before would fail even where icon and name are the same.
    int32_t level = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each death's frag fills the panel again.
        roster->GameScore()->AddFrag(Death(c.killer, c.weaponId, c.type, ++level));
        EXPECT_TRUE(popup->_killerPanel->activeSelf());
        EXPECT_EQ(panel->_weaponTexture->spriteName(), c.icon);
        EXPECT_EQ(Text(panel->_weaponNameLabel), c.name);
        EXPECT_EQ(Text(panel->_weaponLevelLabel), c.level);
        EXPECT_EQ(Text(panel->_killerNameLabel), "[TAG] two");
        EXPECT_EQ(Text(panel->_cupsCountLabel), c.cups);
        EXPECT_EQ(Text(panel->_hpCountLabel), "55");
        EXPECT_EQ(Text(panel->_armorCountLabel), "17");
        // The killer's level; the frag has no experience of his to fill the
        // ring with.
        EXPECT_EQ(Text(panel->_levelInfo->_expLabel), std::to_string(level));
        EXPECT_FALSE(panel->_levelInfo->_radialExpSlider->gameObject()->activeSelf());
    }
}

TEST_F(KillerPanelTest, AnUnknownOrMissingWeaponLeavesThePanelAsItWas) {
    RespawnPopup* popup = DeathPopup();
    ASSERT_NE(popup, nullptr);
    const std::shared_ptr<Weapon> weapon = ShopManager::Instance()->Weapons().front();
    auto* panel = popup->_killerPanel->GetComponent<RespawnPopupKillerPanel>();
    // This first fill puts known figures in the panel, level 3 and this weapon's icon. The frags
    // that follow carry level 9, so any overwrite would show.
    popup->FillAsKillerPanel(Death(kKiller, weapon->WeaponID(), weapon->WeaponType(), 3));
    ASSERT_EQ(Text(panel->_levelInfo->_expLabel), "3");
    // Not in the catalogue: the panel keeps the last item's figures.
    popup->FillAsKillerPanel(Death(kKiller, 987654, WeaponType::MACHINE_GUN, 9));
    EXPECT_EQ(panel->_weaponTexture->spriteName(), weapon->IcoFileName());
    EXPECT_EQ(Text(panel->_levelInfo->_expLabel), "3");
    // No weapon at all is reported, and the panel still shows.
    const size_t reported = ExceptionAnalytic::Instance()->PendingCount();
    popup->FillAsKillerPanel(Death(kKiller, -1, WeaponType::NONE, 9));
    EXPECT_TRUE(popup->_killerPanel->activeSelf());
    EXPECT_EQ(Text(panel->_levelInfo->_expLabel), "3");
    EXPECT_EQ(ExceptionAnalytic::Instance()->PendingCount(), reported + 1);
}

TEST(KillerInfoLevelPanel, TheRingShowsTheShareOfTheLevelOrHides) {
    const struct {
        int32_t exp, maxExp;
        bool shown;
        float fill;
    } cases[] = {{0, 100, true, 0.0f},  {25, 100, true, 0.25f}, {150, 100, true, 1.0f},
                 {-5, 100, true, 0.0f}, {10, 0, false, 0.0f},   {10, -3, false, 0.0f}};
    for (const auto& c : cases) {
        // Each case gets its own engine, so no object or state is carried over from the case
        // before.
        test::FreshEngine fresh;
        engine::GameObject* go = engine::GameObject::Create("Level");
        auto* level = go->AddComponent<GameUI::KillerInfoLevelPanel>();
        level->_radialExpSlider =
            engine::GameObject::Create("Ring")->AddComponent<engine::ui::UISprite>();
        level->_expLabel = engine::GameObject::Create("Value")->AddComponent<engine::ui::UILabel>();
        level->SetData(12, c.exp, c.maxExp);
        // The level number is written in every case, also when the ring is hidden.
        EXPECT_EQ(level->_expLabel->text(), "12");
        EXPECT_EQ(level->_radialExpSlider->gameObject()->activeSelf(), c.shown)
            << c.exp << "/" << c.maxExp;
        if (c.shown) {
            EXPECT_FLOAT_EQ(level->_radialExpSlider->fillAmount(), c.fill) << c.exp;
        }
    }
}

}  // namespace
