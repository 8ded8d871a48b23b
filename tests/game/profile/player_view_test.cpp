/*
 * Checks how worn items change slot by slot, first on the plain PlayerView and then on
 * LocalPlayerView, which also keeps a stored id per slot. Wear items are built from JSON with just
 * an id and a type, and subscribers record what each call raised and in which order. The worn
 * objects and the stored ids are separate state: the local view takes its ids from JSON, and later
 * dressing and undressing update them as the events go out.
 */
#include "game/profile/player_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "game/profile/assemblage.h"
#include "game/profile/wear.h"
#include "tests/game/profile/record_parse.h"
#include "tests/support/fresh_engine.h"

namespace {

std::shared_ptr<Wear> MakeWear(int32_t id, KXWearType type) {
    return std::make_shared<Wear>(test::ParseRecord<GameLogic::JSON::JSON_Wear>(
        "{\"w_id\":" + std::to_string(id) + ",\"wt\":" + std::to_string(static_cast<int>(type)) +
        "}"));
}

nlohmann::json ViewJson() {
    return {{"hat", 11},    {"head", 19},   {"mask", 0},     {"gloves", 0}, {"shirt", 14},
            {"pants", 7.5}, {"boots", 6.5}, {"backpack", 0}, {"other", 0}};
}

class PlayerViewTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
};

TEST_F(PlayerViewTest, DressingAndUndressingRaiseWithWhatTheSlotHeld) {
    PlayerView view;
    std::vector<std::pair<std::shared_ptr<Wear>, std::shared_ptr<Wear>>> dressed;
    std::vector<std::shared_ptr<Wear>> undressed;
    auto a =
        view.OnDressUp.Subscribe([&](const auto& n, const auto& o) { dressed.emplace_back(n, o); });
    auto b = view.OnUndress.Subscribe([&](const auto& s) { undressed.push_back(s); });
    const auto hat1 = MakeWear(1, KXWearType::Hats), hat2 = MakeWear(2, KXWearType::Hats);

    view.DressUp(hat1);
    view.DressUp(hat2);
    ASSERT_EQ(dressed.size(), 2u);
    // The event pairs the new item with the one it displaced.
    EXPECT_EQ(dressed[1], std::make_pair(hat2, hat1));
    view.Undress(hat1);  // not the one in the slot: it stays
    EXPECT_EQ(view[KXWearType::Hats], hat2);
    view.Undress(hat2);
    view.Undress(hat2);  // from an empty slot
    // Each Undress call raises with what the slot held beforehand: hat2 when hat1 was asked for,
    // hat2 when it came off, and null from the empty slot.
    EXPECT_EQ(undressed, (std::vector<std::shared_ptr<Wear>>{hat2, hat2, nullptr}));
    EXPECT_FALSE(view.IsDressed(hat2));

    view.SetWear(KXWearType::Masks, MakeWear(0, KXWearType::Masks));
    // An item with id 0 counts as nothing worn, even though an object was put in the slot.
    EXPECT_FALSE(view.IsTypeDressed(KXWearType::Masks));  // item id 0
    view.SetWear(KXWearType::None, hat1);
    EXPECT_TRUE(log.Contains("Wear with type None does not exist."));
    EXPECT_EQ(view[KXWearType::None], nullptr);
}

TEST_F(PlayerViewTest, TheLocalViewKeepsItsIdsInStepWithItsEvents) {
    LocalPlayerView view(ViewJson());
    EXPECT_EQ(view.PantsID(), 8);  // 7.5 rounds to 8
    EXPECT_EQ(view.BootsID(), 6);  // 6.5 to 6: ties to even
    EXPECT_EQ(view.ToString(),
              "[LocalPlayerView] HatID=11, HeadID=19, MaskID=0, GlovesID=0, ShirtID=14, PantsID=8, "
              "BootsID=6, BackpackID=0, OtherID=0");
    std::vector<std::string> local;
    engine::Subscriptions subs;
    // The view's own handlers ran first: the id is stored when a subscriber hears.
    subs += view.LocalViewOnDressUp.Subscribe([&](const auto& n, const auto&) {
        local.push_back("dress " + std::to_string(view.GetWearID(n->WearType())));
    });
    subs += view.LocalViewOnUnDress.Subscribe([&](const auto&) { local.push_back("undress"); });
    subs += view.LocalViewOnAssemblageDressUp.Subscribe(
        [&](const auto&) { local.push_back("set on"); });
    subs += view.LocalViewOnUndressUpAll.Subscribe([&] { local.push_back("all off"); });

    const auto shirt = MakeWear(30, KXWearType::Shirts);
    view.DressUp(shirt);
    // The stored id and the slot part here: the id drops to 0 while the slot still holds shirt 30.
    view.Undress(MakeWear(31, KXWearType::Shirts));  // another shirt: the slot keeps its own
    EXPECT_EQ(view.ShirtID(), 0);
    EXPECT_EQ(view[KXWearType::Shirts], shirt);
    view.Undress(MakeWear(5, KXWearType::Gloves));  // an empty slot: logged, nothing raised
    EXPECT_TRUE(log.Contains("[LocalPlayerView] HandleOnUnDress sender is not valid: "));

    // A set without a hat keeps the stored hat id; of two shirts the first counts.
    const auto set = std::make_shared<Assemblage>(
        nlohmann::json{{"id", 1}, {"items", R"([{"it":3,"id":40},{"it":3,"id":41}])"}});
    // The set's record names its items only by type and id, so it is given the matching wear
    // objects before it is put on.
    set->SyncWithShop({MakeWear(40, KXWearType::Shirts), MakeWear(41, KXWearType::Shirts)}, {});
    view.DressUpAssemblage(set);
    EXPECT_EQ(view.HatID(), 11);
    EXPECT_EQ(view.ShirtID(), 40);
    // The slot ends with the last shirt of the set, 41, while the stored id keeps the first, 40.
    EXPECT_EQ(view[KXWearType::Shirts]->ItemID(), 41);
    view.UndressAll();
    for (KXWearType kind : PlayerView::kKinds)
        EXPECT_EQ(view.GetWearID(kind), 0);
    // Putting on a set and taking everything off raise one event each, not one per item, and the
    // empty gloves slot added nothing.
    EXPECT_EQ(local, (std::vector<std::string>{"dress 30", "undress", "set on", "all off"}));
    // None has no stored id, and asking for it throws instead of giving 0.
    EXPECT_THROW(view.GetWearID(KXWearType::None), std::invalid_argument);

    // A slot key missing from the JSON is an error, not an id of 0.
    nlohmann::json missing = ViewJson();
    missing.erase("head");
    EXPECT_ANY_THROW(LocalPlayerView{missing});
}

}  // namespace
