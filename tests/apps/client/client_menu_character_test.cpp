// The menu scene of the running client shows the player's soldier beside
// the home window, dressed from the profile's view and redressed when the
// player puts on an owned wear.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "game/menu/main_menu_character_previewer.h"
#include "game/profile/inventory.h"
#include "game/profile/local_user.h"
#include "game/profile/player_view.h"
#include "game/profile/wear.h"
#include "game/soldier/appearance/viewer_controller.h"
#include "tests/apps/client/client_set_up_fixture.h"

namespace {

using ClientMenuCharacterTest = test::ClientSetUpTest;

bool Wears(engine::Transform* soldier, std::string_view part) {
    engine::Transform* t = soldier->Find(part);
    return t && t->gameObject()->activeInHierarchy();
}

TEST_F(ClientMenuCharacterTest, TheHomeScreensSoldierWearsTheProfilesView) {
    ASSERT_TRUE(ToMenu());
    MainMenuCharacterPreviewer* previewer = nullptr;
    ASSERT_TRUE(Drive([&] {
        previewer = MainMenuCharacterPreviewer::Instance();
        return previewer && previewer->IsInit();
    }));
    ASSERT_NE(LocalUser::View(), nullptr);
    EXPECT_EQ(previewer->ViewDefault(), LocalUser::View().get());
    engine::Transform* soldier = previewer->Soldier();
    ASSERT_NE(soldier, nullptr);
    // A new player wears nothing: the model's own cloth shows.
    EXPECT_TRUE(Wears(soldier, "Shirts_torso01"));
    EXPECT_TRUE(Wears(soldier, "Heads_head01"));

    // The start inventory's second hat, put on as the wear window does.
    const auto& owned = Inventory::Instance()->Wears();
    auto hat = std::find_if(owned.begin(), owned.end(), [](const std::shared_ptr<Wear>& w) {
        return w && w->WearType() == KXWearType::Hats && w->ItemID() == 2;
    });
    ASSERT_NE(hat, owned.end());
    (*hat)->EquipToLocalUser();
    EXPECT_TRUE(Wears(soldier, "Hats_" + (*hat)->SystemName()));
    EXPECT_EQ((*hat)->SystemName(), "HatCamo");
    EXPECT_EQ(LocalUser::View()->HatID(), 2);

    // The item viewer stands ready for the info panels, a slot per item kind.
    auto* viewer = WeaponViewer::ViewerController::Instance();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->_itemsData.size(), 3u);
}

}  // namespace
