/*
 * Takes the shop catalogue from answer text to linked objects and checks the events and log lines
 * given off on the way. Some tests go through Init, where the cache and the backend take part and
 * the web client must be driven until an event arrives; others hand an edited answer straight to
 * OnLoadItems and have the result on return. Both ways fill the one ShopManager instance, so the
 * test that compares two loads keeps shared pointers to objects of the first. A failed load shows
 * up as an OnLoadError event carrying an exception and an attempt number.
 */
#include "game/shop/shop_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/settings/settings.h"
#include "tests/game/shop/shop_fixture.h"

namespace {

class ShopManagerTest : public test::ShopTest {
protected:
    // A fatal failure here keeps the test body from running, so no test goes on without a started
    // backend and a signed-in user.
    void SetUp() override {
        ASSERT_TRUE(started);
        SignIn();
    }
    // OnLoadItems on an edited answer; the error messages it reported.
    bool LoadEdited(const backend::Json& answer, std::vector<std::string>* errors = nullptr) {
        // The handler writes through the caller's pointer, so the subscription must not outlive
        // this call; being local, it ends with it.
        auto sub = ShopManager::Instance()->OnLoadError.Subscribe(
            [errors](const std::any& e, ErrorLauncherTypes kind, int32_t) {
                EXPECT_EQ(kind, ErrorLauncherTypes::ShopManager);
                if (!errors)
                    return;
                // The event carries an exception_ptr inside a std::any, and rethrowing is the way
                // to reach its text. A payload of another type makes any_cast throw bad_any_cast,
                // which lands in the same catch and is recorded as a wrong message.
                try {
                    std::rethrow_exception(std::any_cast<std::exception_ptr>(e));
                } catch (const std::exception& ex) {
                    errors->push_back(ex.what());
                }
            });
        ShopManager::Instance()->Clear();
        return ShopManager::Instance()->OnLoadItems(answer.dump());
    }
};

TEST_F(ShopManagerTest, LoadsThroughTheCacheRaisingProgressAndCompletion) {
    std::vector<float> progress;
    int errors = 0;
    auto p = ShopManager::Instance()->OnProgressChanged.Subscribe(
        [&](float v) { progress.push_back(v); });
    auto e = ShopManager::Instance()->OnLoadError.Subscribe(
        [&](const std::any&, ErrorLauncherTypes, int32_t) { ++errors; });
    // Starts from a non-zero count, so the zero checked below can only come from the successful
    // load.
    ShopManager::Instance()->attemptToReload = 3;
    ASSERT_TRUE(LoadShop());
    // The whole vector is compared, so a step that is skipped, repeated or out of order fails as
    // well as a wrong value.
    EXPECT_EQ(progress, (std::vector<float>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(ShopManager::Instance()->attemptToReload, 0);
    EXPECT_EQ(Calls("shop", "items").size(), 1u);

    ShopManager* shop = ShopManager::Instance();
    const backend::Json seed = ShopAnswerJson();
    EXPECT_EQ(shop->Weapons().size(), seed["weap"]["items"].size());
    // The default taunt is added by the manager and is not in the answer, hence one more: five
    // records would give six taunts.
    EXPECT_EQ(shop->Taunts().size(), seed["taunt"]["items"].size() + 1);
    EXPECT_EQ(shop->Taunts().front()->ItemID(), 1);  // the default taunt first
    EXPECT_TRUE(shop->Taunts().front()->IsBuyed);
    EXPECT_EQ(shop->Chests().size(), seed["ch"]["items"].size());
    EXPECT_FALSE(shop->Boosters().empty());
    EXPECT_FALSE(shop->WeaponUpgrades().empty());
    size_t kinds = 0;
    // The lists of kinds 1 to 9 must add up to the full wear list; a wear filed under no kind
    // would leave the sum short. Each kind needs a list of its own, even if empty, since the
    // result is dereferenced unchecked.
    for (int k = 1; k <= 9; ++k)
        kinds += shop->GetWearsListByType(static_cast<KXWearType>(k))->size();
    EXPECT_EQ(kinds, shop->Wears().size());

    // One object per record, shared by everything that refers to it.
    for (const auto& [id, bp] : shop->Blueprints()) {
        ASSERT_NE(bp->ContainedItem(), nullptr) << id;
        EXPECT_EQ(bp->ContainedItem()->BlueprintRel(), bp);
        EXPECT_EQ(bp->ContainedItem()->RarityType(), ItemRarityType::Legendary);
    }
    // Parts hold their weapons weakly, so lock fails if the manager does not keep the weapon
    // alive. The link must run both ways and lead to the very object in Weapons(), not to an equal
    // copy.
    for (const auto& part : shop->WeaponParts())
        for (const auto& weak : part->AllowedWeapons) {
            const auto weapon = weak.lock();
            ASSERT_NE(weapon, nullptr);
            const auto parts = weapon->PossibleParts();
            EXPECT_NE(std::find(parts.begin(), parts.end(), part), parts.end());
            EXPECT_EQ(shop->GetItemByID(shop->Weapons(), weapon->ItemID()), weapon);
        }
    for (const auto& level : shop->WeaponUpgrades())
        if (auto item = level->ShopItem()) {
            const auto* w = dynamic_cast<const Weapon*>(item.get());
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->Upgrade(), level);
            if (level->Level() > 1) {
                EXPECT_FALSE(item->Enabled());  // hidden while nothing is owned
            }
        }
}

TEST_F(ShopManagerTest, AReloadMakesNewObjectsAndTheOldOnesKeepWorking) {
    ASSERT_TRUE(LoadShop());
    // These shared pointers keep the first load's objects alive after the manager has replaced its
    // lists.
    const std::shared_ptr<Weapon> old = ShopManager::Instance()->Weapons().back();
    const std::shared_ptr<Blueprint> oldBp = ShopManager::Instance()->Blueprints().begin()->second;
    ASSERT_TRUE(LoadShop());  // the stored copy this time
    // Two requests in all: the second load still asks the backend, even with a stored copy at
    // hand.
    EXPECT_EQ(Calls("shop", "items").size(), 2u);
    const std::shared_ptr<Weapon> fresh = ShopManager::Instance()->Weapons().back();
    EXPECT_NE(old, fresh);
    EXPECT_EQ(old->ItemID(), fresh->ItemID());
    EXPECT_EQ(old->Name(), fresh->Name());
    // The old blueprint must still reach its item and that item must point back to the old
    // blueprint, not to its successor from the second load.
    ASSERT_NE(oldBp->ContainedItem(), nullptr);
    EXPECT_EQ(oldBp->ContainedItem()->BlueprintRel(), oldBp);
}

TEST_F(ShopManagerTest, TheFirstWeaponOfATypeBindsItsSlotForGood) {
    backend::Json answer = ShopAnswerJson();
    // Both records are copies of a real weapon, so they differ from valid data only in type, id
    // and slot. Type 12 is read as ACID_THROWER.
    backend::Json first = answer["weap"]["items"][0];
    first["wt"] = 12;
    first["w_id"] = 500;
    first["ws"] = 2;
    backend::Json second = first;
    second["w_id"] = 501;
    second["ws"] = 5;
    // Placed in front so that weapon 500 with slot 2 is read before weapon 501 with slot 5.
    answer["weap"]["items"].insert(answer["weap"]["items"].begin(), {first, second});
    ASSERT_TRUE(LoadEdited(answer));
    EXPECT_EQ(ShopManager::Instance()->WpnSlotToTypeBindDict().at(WeaponType::ACID_THROWER), 2);
    // Now slot 5 comes first, yet 2 is still expected: the binding made by the first load outlasts
    // the Clear in LoadEdited.
    std::swap(answer["weap"]["items"][0], answer["weap"]["items"][1]);
    ASSERT_TRUE(LoadEdited(answer));
    EXPECT_EQ(ShopManager::Instance()->WpnSlotToTypeBindDict().at(WeaponType::ACID_THROWER), 2);
}

TEST_F(ShopManagerTest, OptionalListsAndRepeatedBlueprints) {
    backend::Json answer = ShopAnswerJson();
    answer.erase("bo");
    answer.erase("part");
    // Same id as the first blueprint but a count of 77, placed last, so finding 77 shows that the
    // later record wins.
    backend::Json repeated = answer["bp"]["items"][0];
    repeated["cnt"] = 77;
    answer["bp"]["items"].push_back(repeated);
    // A blueprint of an item the catalogue lacks is kept without an item.
    backend::Json orphan = repeated;
    orphan["i"] = 9000;
    orphan["iid"] = 123456;
    answer["bp"]["items"].push_back(orphan);
    log.Clear();
    ASSERT_TRUE(LoadEdited(answer));
    ShopManager* shop = ShopManager::Instance();
    EXPECT_TRUE(shop->Boosters().empty());
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Error, "[ShopManager] OnLoadItems Boosters is empty"));
    EXPECT_TRUE(shop->WeaponParts().empty());
    // Possible parts come from the part list, so without it no weapon may have any.
    for (const auto& w : shop->Weapons())
        EXPECT_TRUE(w->PossibleParts().empty());
    EXPECT_EQ(shop->GetBlueprintByID(repeated["i"].get<int32_t>())->NeededCount, 77);
    ASSERT_NE(shop->GetBlueprintByID(9000), nullptr);
    EXPECT_EQ(shop->GetBlueprintByID(9000)->ContainedItem(), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "cannot found item ItemType=WEAPON"));
}

TEST_F(ShopManagerTest, RequiredListsAndBadTextsFailTheLoad) {
    struct Case {
        const char* name;
        std::function<void(backend::Json&)> edit;
        std::string message;
    };
    // Each edit breaks one thing in a good answer. A missing list and an empty one both fail, a
    // result of 1 does not pass for true, and 70000 does not fit 16 bits, whose largest value is
    // 65535. Errors in a single value name its path, such as weap.items[2].ws.
    const std::vector<Case> cases = {
        {"empty weapons", [](backend::Json& a) { a["weap"]["items"] = backend::Json::array(); },
         "[ShopManager] OnLoadingWeapons items is null or empty"},
        {"no weapons", [](backend::Json& a) { a.erase("weap"); },
         "[ShopManager] OnLoadItems Weapon has empty"},
        {"no wears", [](backend::Json& a) { a.erase("wear"); },
         "[ShopManager] OnLoadItems Wear has empty"},
        {"no enhancers", [](backend::Json& a) { a["enh"].erase("items"); },
         "[ShopManager] OnLoadingEnhancer items is null or empty"},
        {"false result", [](backend::Json& a) { a["result"] = false; },
         "[ShopManager] OnLoadItems result is false"},
        {"a number as result", [](backend::Json& a) { a["result"] = 1; },
         "[ShopManager] OnLoadItems result is false"},
        {"a slot out of 16 bits", [](backend::Json& a) { a["weap"]["items"][2]["ws"] = 70000; },
         "the shop catalogue answer: \"weap.items[2].ws\" is out of its range"},
        {"a text for a number", [](backend::Json& a) { a["gr"]["items"][0]["lt"] = "2000"; },
         "the shop catalogue answer: \"gr.items[0].lt\" is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new answer for each case, so that edits do not pile up and hide which one caused the
        // error.
        backend::Json answer = ShopAnswerJson();
        c.edit(answer);
        std::vector<std::string> errors;
        EXPECT_FALSE(LoadEdited(answer, &errors));
        // Must be fatal, as errors[0] is read next; it also checks that one failure raises one
        // event.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], c.message);
    }
    std::vector<std::string> errors;
    // Restarts the count, so the two failures below report 1 and 2 whatever the cases above left
    // behind.
    ShopManager::Instance()->DropReloadAttempts();
    auto sub = ShopManager::Instance()->OnLoadError.Subscribe(
        [&](const std::any&, ErrorLauncherTypes, int32_t attempt) {
            errors.push_back(std::to_string(attempt));
        });
    EXPECT_FALSE(ShopManager::Instance()->OnLoadItems(""));
    EXPECT_FALSE(ShopManager::Instance()->OnLoadItems("<html>"));
    EXPECT_EQ(errors, (std::vector<std::string>{"1", "2"}));
}

TEST_F(ShopManagerTest, ARefusedCatalogueClearsTheCacheAndAsksAgain) {
    // The backend's own catalogue is spoilt here, so the failure comes through Init and the cache
    // instead of a direct OnLoadItems call.
    backend::Json broken = local.Api().Catalogue().Get(backend::CatalogueKind::Shop);
    broken["weap"]["items"] = backend::Json::array();
    local.Api().Catalogue().Set(backend::CatalogueKind::Shop, broken);
    int errors = 0;
    auto sub = ShopManager::Instance()->OnLoadError.Subscribe(
        [&](const std::any&, ErrorLauncherTypes, int32_t) { ++errors; });
    ShopManager::Instance()->Init();
    // Waits for at least one error, since a further try may report another before the drive ends.
    ASSERT_TRUE(Drive([&] { return errors >= 1; }));
    EXPECT_FALSE(engine::Settings::HasKey("DataPrefsCacheIO_Shop"));
}

TEST_F(ShopManagerTest, LookupsThatFindNothingSayWhy) {
    ASSERT_TRUE(LoadShop());
    log.Clear();
    EXPECT_EQ(ShopManager::Instance()->GetWearsListByType(KXWearType::None), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "List with type None does not exist"));
    EXPECT_EQ(ShopManager::Instance()->GetItemByID(ShopManager::Instance()->Grenades(), 4242),
              nullptr);
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Error,
                     "[ShopManager.GetItemByID<Grenade>(...)] Cant find item with ID 4242"));
    auto weapon = ShopManager::Instance()->Weapons().front();
    // Set first, so that the false checked below must come from SetNewAddedFlagToFalse, which
    // finds the weapon by its id.
    weapon->ChangeNewAddedStatus(true);
    ShopManager::Instance()->SetNewAddedFlagToFalse<Weapon>(weapon->ItemID());
    EXPECT_FALSE(weapon->IsNewAdded());
    EXPECT_EQ(ShopManager::GetDurationInSecs(DurationType::NONE), 86460);
}

}  // namespace
