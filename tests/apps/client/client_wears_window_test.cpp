// The wears window in the running client, opened from the home screen and
// driven like a player against the local backend: the tabs and the
// without-item entry, a try-on that shows its values and never reaches the
// profile, dressing and undressing heard by the web API and the game-logic
// server, a refused undress putting the wear back, and the Others tab
// hiding the soldier.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/game_logic/game_logic_server.h"
#include "backend/web_api/web_api.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_label.h"
#include "game/equipment_ui/characteristic_labels.h"
#include "game/equipment_ui/wears_window.h"
#include "game/menu/main_menu_character_previewer.h"
#include "game/profile/character_summary_manager.h"
#include "game/profile/local_user.h"
#include "game/shop/shop_manager.h"
#include "tests/apps/client/client_set_up_fixture.h"

namespace {

using GameUI::Wears::WearItem;
using GameUI::Wears::WearsWindow;

// WearReports keeps the changes whose kind equals this and skips the rest.
constexpr uint8_t kWearChange = 3;
constexpr int32_t kHatCamo = 2;  // owned from the start, armour +5

// The fixture looks the window up by name at each use instead of holding a pointer to it. Info,
// EntryOf and ShowTab read through that lookup unchecked, so a test calls OpenFromHome first.
class ClientWearsWindowTest : public test::ClientSetUpTest {
protected:
    // Null while no object has that name. OpenFromHome polls this, which is why it tests Active(w)
    // before reading the tab.
    WearsWindow* Wears() const {
        engine::GameObject* go = Named("WearsWindow");
        return go ? go->GetComponent<WearsWindow>() : nullptr;
    }
    GameUI::Wears::WearInfoPanel* Info() const { return Wears()->_infoPanel.Get(); }
    // The path is relative to the component and must exist below it, since the result of Find is
    // used at once.
    std::string TextAt(const engine::Component* under, const char* path) {
        return player.Text(under->transform()->Find(path)->gameObject());
    }
    // -1 covers both the without-item entry, for which SelectedItem is null, and an entry without
    // data, so comparing with a real id fails without a null access.
    static int32_t SelectedID(const WearsWindow* w) {
        const WearItem* e = w->SelectedItem();
        return e && e->ItemData() ? e->ItemData()->ItemID() : -1;
    }
    // Searches the list of the tab now shown, so a shirt's id is found after ShowTab(Shirts) and
    // not while the hats are listed. The without-item entry is held apart in _noArmorItem and
    // cannot be found here.
    WearItem* EntryOf(int32_t id) const {
        for (const auto& ref : Wears()->_viewsItems)
            if (WearItem* e = ref.Get(); e && e->ItemData()->ItemID() == id)
                return e;
        return nullptr;
    }
    // A fatal assertion needs a void function and leaves just that function, hence no returned
    // result. A caller that must stop as well wraps the call in ASSERT_NO_FATAL_FAILURE.
    void Tap(const engine::Component* under, const char* path) {
        engine::Transform* t = under->transform()->Find(path);
        ASSERT_NE(t, nullptr) << path;
        ASSERT_NE(player.Tap(t->gameObject()), nullptr) << path;
    }

    // The kind is the tab expected, not one chosen here: the button is the same whichever tab
    // comes up. A first opening is expected on Hats, a reopening on the tab last shown.
    void OpenFromHome(KXWearType kind) {
        ASSERT_NE(player.Tap("Menu/Home/BtnEquipment"), nullptr);
        ASSERT_TRUE(Drive([&] {
            WearsWindow* w = Wears();
            return Active(w) && w->CurrentTab() && w->SelectedType() == kind;
        }));
    }
    // Waits for both the tab object and the selected type, so the entries read afterwards belong
    // to the new kind.
    void ShowTab(KXWearType kind) {
        GameUI::Wears::WearsTab* tab = Wears()->GetTabByType(kind);
        ASSERT_NE(tab, nullptr);
        ASSERT_NE(player.Tap(tab->gameObject()), nullptr);
        ASSERT_TRUE(
            Drive([&] { return Wears()->CurrentTab() == tab && Wears()->SelectedType() == kind; }));
    }

    // From the home screen: the camo hat tried on, then dressed.
    void DressTheCamoHat() {
        ASSERT_TRUE(ToIdleMenu());
        OpenFromHome(KXWearType::Hats);
        // Tapping an entry selects it and tries it on; the equip button of the owned state then
        // does the dressing.
        ASSERT_NE(player.Tap(EntryOf(kHatCamo)->gameObject()), nullptr);
        // Returns right after the tap, before any server need have heard of it. Callers wait with
        // Drive until StoredHat gives the hat's id.
        Tap(Info(), "States/Owned/BtnEquip");
    }

    // The worn-item reports the game-logic server holds: the id, or none
    // for a take-off.
    std::vector<std::optional<int32_t>> WearReports() {
        // The reports keep the order of the server's changes, and the tests compare that order: a
        // hat put on and taken off again reads {2, nullopt}.
        std::vector<std::optional<int32_t>> reports;
        for (const auto& change : server.local.GameLogic().Changes(LocalUser::UserID())) {
            if (change.kind != kWearChange)
                continue;
            // If gives null when the data is not an array; such a change, or an empty array,
            // carries no first element to read and is skipped.
            const auto* data = change.data.If<engine::realtime::ObjectArray>();
            if (!data || data->empty())
                continue;
            // A null first element is the take-off. It becomes nullopt, so it stays in the list
            // and counts towards its size.
            reports.push_back(data->front().IsNull()
                                  ? std::nullopt
                                  : std::optional(data->front().ToNumber<int32_t>()));
        }
        return reports;
    }
    // The hat the backend keeps for the account.
    int32_t StoredHat() {
        // 0 means no hat, the same value HatID gives for a bare head.
        return server.local.Api().Equipment().Members(LocalUser::UserID())["view"]["hat"];
    }
};

TEST_F(ClientWearsWindowTest, TheHomeEntryOpensTheHatsWithTheWithoutItemEntryFirstAndSelected) {
    ASSERT_TRUE(ToIdleMenu());
    OpenFromHome(KXWearType::Hats);
    WearsWindow* w = Wears();
    // A tab per kind of the catalogue, in numeric order.
    std::vector<KXWearType> tabs;
    for (const auto& ref : w->_tabs)
        tabs.push_back(ref->Type());
    EXPECT_EQ(tabs, std::vector<KXWearType>(PlayerView::kKinds.begin(), PlayerView::kKinds.end()));
    EXPECT_EQ(player.Text(w->_tabs[3]->_textLabel->gameObject()), "Shirts");

    // Enabled or bought hats by Order, after the without-item entry.
    std::vector<std::shared_ptr<Wear>> hats;
    for (const auto& wear : ShopManager::Instance()->Wears())
        if (wear->WearType() == KXWearType::Hats && (wear->Enabled() || wear->IsBuyed))
            hats.push_back(wear);
    // A stable sort keeps hats with equal Order in catalogue order, so the comparison below also
    // fixes how the window must break ties.
    std::stable_sort(hats.begin(), hats.end(),
                     [](const auto& a, const auto& b) { return a->Order() < b->Order(); });
    std::vector<int32_t> expected;
    std::vector<int32_t> listed;
    for (const auto& wear : hats)
        expected.push_back(wear->ItemID());
    for (const auto& ref : w->_viewsItems)
        listed.push_back(ref->ItemData()->ItemID());
    EXPECT_EQ(listed, expected);
    // Guards the comparison above against passing on an empty or very short list.
    ASSERT_GT(listed.size(), 3u);
    // The without-item entry is not among the listed ids, so its place is checked by its position
    // under the parent.
    EXPECT_EQ(w->_noArmorItem->transform()->GetSiblingIndex(), 0u);

    // Nothing is worn: the without-item entry is the worn one and selected.
    EXPECT_EQ(w->SelectedItem(), nullptr);
    EXPECT_TRUE(Shown(w->_noArmorItem.Get(), "Equipped"));
    EXPECT_TRUE(Shown(w->_noArmorItem.Get(), "Selected"));
    EXPECT_EQ(TextAt(w->_noArmorItem.Get(), "Name"), "No hat");
    auto* info = Info();
    EXPECT_TRUE(Shown(info, "WithoutItem"));
    EXPECT_FALSE(Shown(info, "Stats"));
    EXPECT_EQ(TextAt(info, "WithoutItem/Desc"), "The soldier goes without a hat.");
    EXPECT_TRUE(Active(info->_equippedState.Get()));
    // The take-off is offered when something is worn; here going without a hat is already the
    // state in force.
    EXPECT_FALSE(Active(info->_unequippedWithoutItemState.Get()));
    EXPECT_TRUE(Shown(EntryOf(kHatCamo), "Owned"));
}

TEST_F(ClientWearsWindowTest, ATryOnShowsItsValuesOnTheSoldierAndNeverReachesTheProfile) {
    ASSERT_TRUE(ToIdleMenu());
    OpenFromHome(KXWearType::Hats);
    WearsWindow* w = Wears();
    WearItem* camo = EntryOf(kHatCamo);
    ASSERT_NE(camo, nullptr);
    ASSERT_NE(player.Tap(camo->gameObject()), nullptr);
    ASSERT_EQ(SelectedID(w), kHatCamo);

    // On the soldier through the window's own try-on view only.
    auto* previewer = MainMenuCharacterPreviewer::Instance();
    ASSERT_NE(previewer, nullptr);
    // The same object, not an equal one: what the window puts into its try-on view is what the
    // previewer reads.
    ASSERT_EQ(previewer->ViewAdditional(), w->TryOnView());
    EXPECT_EQ((*w->TryOnView())[KXWearType::Hats], camo->ItemData());
    EXPECT_EQ((*LocalUser::View())[KXWearType::Hats], nullptr);

    // The armour label: the soldier's armour with the hat's own +5 tried;
    // health and speed without a change.
    using Base = CharacterSummary::BaseCharacterSummaryManager::Base;
    using GameUI::Additional::CharacteristicLabel;
    const auto* summary = CharacterSummary::CharacterSummaryManager::Instance();
    const auto& modifiers = camo->ItemData()->Values()->List();
    // The expected texts below read modifiers[0] and take health and speed as unchanged, which
    // holds just for a hat with a single armour modifier.
    ASSERT_EQ(modifiers.size(), 1u);
    ASSERT_EQ(modifiers[0].ValueType(), KXItemData::ValueType::CharacterArmor);
    auto* info = Info();
    // The expected text is built from the summary's base armour, so the test does not depend on
    // its amount; the hat's 5 goes in as the change.
    EXPECT_EQ(info->_armorValueLabel->Label()->text(),
              CharacteristicLabel::Format(static_cast<float>(summary->BaseInfo.at(Base::Armor)),
                                          static_cast<float>(modifiers[0].Value()), false));
    EXPECT_EQ(info->_healthValueLabel->Label()->text(),
              CharacteristicLabel::Format(static_cast<float>(summary->BaseInfo.at(Base::Health)),
                                          0.0f, false));
    EXPECT_EQ(info->_speedValueLabel->Label()->text(),
              CharacteristicLabel::Format(
                  static_cast<float>(summary->BaseInfo.at(Base::MovementSpeed)), 0.0f, false));
    // The hat's own label shows its modifier.
    EXPECT_TRUE(Shown(info, "Stats/Armor"));
    EXPECT_FALSE(Shown(info, "Stats/Health"));
    // Here the modifier is the value itself with a change of 0, unlike the soldier's armour label,
    // where it is the change.
    EXPECT_EQ(TextAt(info, "Stats/Armor/Value"),
              CharacteristicLabel::Format(static_cast<float>(modifiers[0].Value()), 0.0f, false));
    // Owned but not worn: the state that offers the equip button.
    EXPECT_TRUE(Active(info->_unequippedState.Get()));

    // Nothing of it was told anyone; leaving dresses the soldier from the real outfit.
    EXPECT_EQ(LocalUser::View()->HatID(), 0);
    Back();
    // Checked after leaving, so a report sent on closing the window would be caught too.
    EXPECT_TRUE(WearReports().empty());
    EXPECT_EQ(StoredHat(), 0);
    EXPECT_TRUE(summary->AdditionalValuesSummary->TriedValues().empty());
}

TEST_F(ClientWearsWindowTest, DressingAndUndressingReachTheWebApiAndTheGameLogicServer) {
    ASSERT_NO_FATAL_FAILURE(DressTheCamoHat());
    WearsWindow* w = Wears();
    auto* info = Info();
    using Reports = std::vector<std::optional<int32_t>>;
    // The two servers are told separately, so the wait covers both before either is compared.
    ASSERT_TRUE(Drive([&] { return StoredHat() == kHatCamo && !WearReports().empty(); }));
    // Exactly one report: the try-on that came before the dressing added none.
    EXPECT_EQ(WearReports(), Reports{kHatCamo});
    EXPECT_EQ(LocalUser::View()->HatID(), kHatCamo);
    EXPECT_EQ(SelectedID(w), kHatCamo);
    EXPECT_TRUE(Active(info->_equippedState.Get()));
    EXPECT_TRUE(Shown(EntryOf(kHatCamo), "Equipped"));
    EXPECT_FALSE(Shown(w->_noArmorItem.Get(), "Equipped"));
    // The summary and the soldier follow.
    const auto& worn = CharacterSummary::CharacterSummaryManager::Instance()->Wears;
    EXPECT_NE(std::find(worn.begin(), worn.end(), EntryOf(kHatCamo)->ItemData()), worn.end());
    EXPECT_EQ((*MainMenuCharacterPreviewer::Instance()->ViewDefault())[KXWearType::Hats],
              EntryOf(kHatCamo)->ItemData());

    // The without-item entry offers the take-off; it undresses the hat.
    ASSERT_NE(player.Tap(w->_noArmorItem->gameObject()), nullptr);
    // With the hat still worn, selecting the without-item entry is itself a try-on, so the panel
    // leaves the equipped state.
    EXPECT_TRUE(Active(info->_unequippedWithoutItemState.Get()));
    EXPECT_FALSE(Active(info->_equippedState.Get()));
    // Its tried values are minus the worn hat's own.
    EXPECT_NE(info->_armorValueLabel->Label()->text().find("(-5)"), std::string::npos)
        << info->_armorValueLabel->Label()->text();
    Tap(info, "States/NoItem/BtnEquip");
    // The first report is still held, so the wait is for a second one, not for a non-empty list.
    ASSERT_TRUE(Drive([&] { return StoredHat() == 0 && WearReports().size() > 1; }));
    EXPECT_EQ(WearReports(), (Reports{kHatCamo, std::nullopt}));
    EXPECT_EQ(LocalUser::View()->HatID(), 0);
    EXPECT_EQ(w->SelectedItem(), nullptr);
    EXPECT_TRUE(Shown(w->_noArmorItem.Get(), "Equipped"));
    EXPECT_TRUE(Shown(w->_noArmorItem.Get(), "Selected"));
    EXPECT_TRUE(Active(info->_equippedState.Get()));
    EXPECT_FALSE(Shown(EntryOf(kHatCamo), "Equipped"));
}

TEST_F(ClientWearsWindowTest, AnUndressTheWebApiRefusesPutsTheWearBack) {
    ASSERT_NO_FATAL_FAILURE(DressTheCamoHat());
    WearsWindow* w = Wears();
    auto* info = Info();
    // The dressing must be stored before the fault is added, or the fault could meet that request
    // instead of the undress.
    ASSERT_TRUE(Drive([&] { return StoredHat() == kHatCamo; }));

    // The request is answered, but with a false result, so the refusal is read from the body.
    server.local.Api().Faults().Add("pl", "sview", backend::WebFault::Body(R"({"result":false})"));
    ASSERT_NE(player.Tap(w->_noArmorItem->gameObject()), nullptr);
    Tap(info, "States/NoItem/BtnEquip");
    // The hat is worn before the tap as well, so HatID alone could pass at once. No pending fault
    // shows that the refusal was really used up.
    ASSERT_TRUE(Drive([&] {
        return server.local.Api().Faults().Pending() == 0 && LocalUser::View()->HatID() == kHatCamo;
    }));
    // Both servers heard it back on; the window shows it worn again.
    ASSERT_TRUE(Drive([&] { return WearReports().size() == 3u; }));
    // Three reports are the dressing, the take-off and the putting back, so the last one must be
    // the hat's id again.
    EXPECT_EQ(WearReports().back(), std::optional<int32_t>(kHatCamo));
    EXPECT_EQ(StoredHat(), kHatCamo);
    EXPECT_EQ(SelectedID(w), kHatCamo);
    EXPECT_TRUE(Active(info->_equippedState.Get()));
    EXPECT_TRUE(Shown(EntryOf(kHatCamo), "Equipped"));
    EXPECT_FALSE(Shown(w->_noArmorItem.Get(), "Equipped"));
}

TEST_F(ClientWearsWindowTest, ABoughtWearIsDressedAndSelectedAsWorn) {
    ASSERT_TRUE(ToIdleMenu());
    OpenFromHome(KXWearType::Hats);
    ShowTab(KXWearType::Shirts);
    WearsWindow* w = Wears();
    auto* info = Info();
    WearItem* shirt = EntryOf(42);  // level 1, 250 gold
    ASSERT_NE(shirt, nullptr);
    ASSERT_NE(player.Tap(shirt->gameObject()), nullptr);
    // The state of a wear not yet bought, with the buy button in place of the equip button.
    ASSERT_TRUE(Active(info->_activeState.Get()));
    const int32_t id = shirt->ItemData()->ItemID();
    // Taken before the purchase, to compare with the balance afterwards.
    const int32_t money = LocalUser::Money();
    EXPECT_EQ(TextAt(info, "States/Purchasable/BtnBuy/Price"), "250");
    Tap(info, "States/Purchasable/BtnBuy");
    ASSERT_NO_FATAL_FAILURE(Confirm());
    // No equip button is tapped: the purchase alone must put the shirt on, in the local profile
    // and in the backend's.
    ASSERT_TRUE(Drive([&] {
        return LocalUser::View()->ShirtID() == id &&
               server.local.Api().Equipment().Members(LocalUser::UserID())["view"]["shirt"] == id;
    }));
    EXPECT_LT(LocalUser::Money(), money);
    EXPECT_TRUE(shirt->ItemData()->IsBuyed);
    EXPECT_EQ(SelectedID(w), id);
    EXPECT_TRUE(Active(info->_equippedState.Get()));
    EXPECT_FALSE(Active(info->_activeState.Get()));
    EXPECT_TRUE(Shown(shirt, "Equipped"));
    EXPECT_FALSE(Shown(w->_noArmorItem.Get(), "Equipped"));
}

TEST_F(ClientWearsWindowTest, TheOthersTabHidesTheSoldierAndOtherTabsShowIt) {
    ASSERT_TRUE(ToIdleMenu());
    OpenFromHome(KXWearType::Hats);
    auto* previewer = MainMenuCharacterPreviewer::Instance();
    ASSERT_NE(previewer, nullptr);
    EXPECT_TRUE(previewer->SoldierParentState());
    // A hat is tried on first so that the tab switch has something to clear.
    ASSERT_NE(player.Tap(EntryOf(kHatCamo)->gameObject()), nullptr);
    ShowTab(KXWearType::Others);
    EXPECT_FALSE(previewer->SoldierParentState());
    // The tab switch took the tried hat off the soldier.
    EXPECT_EQ((*Wears()->TryOnView())[KXWearType::Hats], nullptr);
    ShowTab(KXWearType::Shirts);
    EXPECT_TRUE(previewer->SoldierParentState());
    // Goes back to the tab that hides the soldier, so that leaving the window from there has to
    // show it again.
    ShowTab(KXWearType::Others);
    Back();
    EXPECT_TRUE(previewer->SoldierParentState());
}

TEST_F(ClientWearsWindowTest, TheTabAndTheLastTriedWearAreRememberedAcrossOpenings) {
    ASSERT_TRUE(ToIdleMenu());
    OpenFromHome(KXWearType::Hats);
    // Another tab than the Hats of a first opening, so that reopening on it shows the tab was
    // remembered.
    ShowTab(KXWearType::Heads);
    WearsWindow* w = Wears();
    // Makes sure index 1 exists. That is the second real wear, as the without-item entry is not in
    // this list.
    ASSERT_GT(w->_viewsItems.size(), 2u);
    WearItem* second = w->_viewsItems[1].Get();
    // The id is kept, not the entry, so the check after reopening does not rely on the same entry
    // object being there.
    const int32_t picked = second->ItemData()->ItemID();
    ASSERT_NE(player.Tap(second->gameObject()), nullptr);
    Back();
    OpenFromHome(KXWearType::Heads);
    EXPECT_EQ(SelectedID(w), picked);
    // Another tab forgets it: nothing worn there, so the without-item entry.
    ShowTab(KXWearType::Hats);
    ShowTab(KXWearType::Heads);
    // The wear was tried but not dressed, so once forgotten there is no worn item to fall back on.
    EXPECT_EQ(w->SelectedItem(), nullptr);
    EXPECT_TRUE(Shown(w->_noArmorItem.Get(), "Selected"));
}

}  // namespace
