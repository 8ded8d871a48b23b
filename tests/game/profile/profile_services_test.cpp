// What the profile installs for the layers below it: the post-battle save's
// used grenades, the region change's clearing and the restart's profile step.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>

#include "engine/core/log.h"
#include "engine/settings/settings.h"
#include "game/foundation/custom_scene_manager.h"
#include "game/foundation/restart_steps.h"
#include "game/net/profile_changes.h"
#include "game/profile/equipment_slots.h"
#include "game/profile/inventory.h"
#include "game/profile/local_user.h"
#include "game/profile/profile_services.h"
#include "game/profile/weapon_slot.h"
#include "tests/game/profile/fake_catalogue.h"
#include "tests/support/fresh_engine.h"

namespace {

class ProfileServicesTest : public ::testing::Test {
protected:
    // Members are constructed before this body runs, so the hooks are installed into the engine
    // that fresh has already set up.
    ProfileServicesTest() { ProfileServices::Install(); }

    test::FreshEngine fresh;
    engine::LogCapture log;
};

TEST_F(ProfileServicesTest, UsedGrenadesLowerTheCountsAndEmptiedSlotsTakeAnOwnedGrenade) {
    // The arguments are id, slot and count. Grenades 13 and 14 share slot 2, but only 13 is
    // equipped, which makes 14 the spare.
    auto frag = test::items::MakeGrenade(12, 1, 5);
    auto smoke = test::items::MakeGrenade(13, 2, 2);
    auto spareSmoke = test::items::MakeGrenade(14, 2, 4);
    auto flash = test::items::MakeGrenade(15, 3, 1);
    Inventory::Instance()->Grenades() = {frag, smoke, spareSmoke, flash};
    auto slots = std::make_shared<LocalGrenadeSlot>(nlohmann::json::object());
    LocalUser::GrenadeSlot() = slots;
    slots->Set(frag);
    slots->Set(smoke);
    slots->Set(flash);

    struct Case {
        int16_t id, used;
    } saves[] = {{12, 2}, {13, 2}, {15, 3}, {99, 1}};
    // The hook is called once per used grenade: 12 goes from 5 to 3, 13 from 2 to 0, 15 from 1 to
    // 0 and not to -2, and 99 is in no inventory, so it is only logged.
    for (const Case& c : saves)
        ProfileChanges::OnGrenadeUsed()(c.id, c.used);

    EXPECT_EQ(frag->Count(), 3);
    EXPECT_EQ(slots->GetEquippedGrenade(1), frag);
    EXPECT_EQ(smoke->Count(), 0);
    EXPECT_FALSE(smoke->IsBuyed) << "none left is not owned";
    EXPECT_EQ(slots->GetEquippedGrenade(2), spareSmoke) << "the emptied slot took the spare";
    EXPECT_EQ(flash->Count(), 0) << "more thrown than held leaves none, not a negative count";
    EXPECT_EQ(slots->GetEquippedGrenade(3), flash) << "no spare of that slot: it stays";
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Grenade with id: 99 not found"));
}

TEST_F(ProfileServicesTest, ARegionChangeClearsTheStoredWeaponSlotsAndTheRestartTheProfile) {
    engine::Settings::SetInt(LocalWeaponSlot::FormPrevWpnPrefsKey(2), 33);
    // Level and money start above zero, so the zeros checked later can only come from the restart
    // step.
    LocalUser::SetLevel(12);
    LocalUser::SetMoney(500);
    // An assertion that stops the test, because the next line calls the hook and it must be set by
    // then.
    ASSERT_TRUE(CustomSceneManager::cleanWeaponSlotPrefs);
    CustomSceneManager::cleanWeaponSlotPrefs();
    // The key itself is removed, not set back to zero.
    EXPECT_FALSE(engine::Settings::HasKey(LocalWeaponSlot::FormPrevWpnPrefsKey(2)));

    ASSERT_TRUE(RestartSteps::IsSet(RestartStep::Profile));
    RestartSteps::Get(RestartStep::Profile)();
    EXPECT_EQ(LocalUser::Level(), 0);
    EXPECT_EQ(LocalUser::Money(), 0);
    EXPECT_EQ(RestartSteps::Describe(RestartObject::DurationManager), "null");
}

}  // namespace
