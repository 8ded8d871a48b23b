// A part is in use only on the weapon its window is about: on another
// weapon it fits, the part window offers to put it on here.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/ui/ui_tools.h"
#include "game/equipment_ui/weapon_part_window.h"
#include "game/profile/weapon.h"
#include "game/profile/weapon_part.h"
#include "game/profile/weapon_part_slot.h"
#include "tests/support/fresh_engine.h"

namespace {

using namespace GameUI;

// Shows one bought part to the same info panel from the side of two weapons that both accept it.
// The part sits in the slot of the first, so the panel must call it owned for the second and
// equipped for the first. Each check names the weapon with InitWeapon, then calls SetState and
// reads which view is active.
class WeaponPartStatesTest : public ::testing::Test {
protected:
    // Members are initialised before this body runs, so the engine already exists when objects are
    // created here.
    WeaponPartStatesTest() {
        for (int32_t id : {22, 53}) {
            GameLogic::JSON::JSON_Weapon w;
            w.w_id = id;
            w.ws = 1;
            weapons.push_back(std::make_shared<Weapon>(w));
        }
        GameLogic::JSON::JSON_WeaponPart p;
        p.id = 1;
        p.wpt = static_cast<int32_t>(WeaponPart::Type::OPTIC);
        // These match the weapon ids above, written as strings; the part receives the weapon list
        // along with them.
        p.wids = {"22", "53"};
        part = std::make_shared<WeaponPart>(p, weapons);
        part->IsBuyed = true;
        // On the first weapon only.
        weapons[0]->PartSlot().SetSlot(part);

        engine::GameObject* go = engine::GameObject::Create("Info");
        panel = go->AddComponent<WeaponPartInfoPanel>();
        panel->_equippedStateView = engine::ui::UITools::AddChild(go, "Equipped")
                                        ->AddComponent<WeaponPartEquippedStateView>();
        panel->_unequippedStateView = engine::ui::UITools::AddChild(go, "Owned")
                                          ->AddComponent<WeaponPartUnequippedStateView>();
        panel->_activeStateView =
            engine::ui::UITools::AddChild(go, "Buy")->AddComponent<WeaponPartActiveStateView>();
    }

    bool Shown(const engine::Component* view) const { return view->gameObject()->activeSelf(); }

    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    std::vector<std::shared_ptr<Weapon>> weapons;
    std::shared_ptr<WeaponPart> part;
    WeaponPartInfoPanel* panel = nullptr;
};

TEST_F(WeaponPartStatesTest, APartOnAnotherWeaponIsOwnedHereAndEquippedThere) {
    // The premise: the part's own flag is true for either weapon, so the flag alone cannot settle
    // the view.
    ASSERT_TRUE(part->IsUsedByLocalUser());  // on some weapon it fits

    panel->InitWeapon(weapons[1], WeaponPart::Type::OPTIC);
    panel->SetState(part);
    EXPECT_TRUE(Shown(panel->_unequippedStateView.Get()));
    EXPECT_FALSE(Shown(panel->_equippedStateView.Get()));
    EXPECT_FALSE(Shown(panel->_activeStateView.Get()));

    // Nothing but the weapon changes here, and the owned view lit above must go out.
    panel->InitWeapon(weapons[0], WeaponPart::Type::OPTIC);
    panel->SetState(part);
    EXPECT_TRUE(Shown(panel->_equippedStateView.Get()));
    EXPECT_FALSE(Shown(panel->_unequippedStateView.Get()));
}

}  // namespace
