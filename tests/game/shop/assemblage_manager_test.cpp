/*
 * Checks how item sets are read from the backend, tied to shop objects and kept when a later text
 * is refused. A set first holds only the IDs of its wears and weapons; each completed shop load
 * then fills in the objects and the total price. LoadSets waits for a whole load, while Refusals
 * hands text straight to OnInit. Both work on the one manager behind Instance(), so each step of a
 * test starts from the sets the step before left.
 */
#include "game/shop/assemblage_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/profile/weapon.h"
#include "game/profile/wear.h"
#include "tests/game/shop/shop_fixture.h"

namespace {

class AssemblageManagerTest : public test::ShopTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(started);
        SignIn();
    }
    // Subscribes before calling Init, so the load event is seen however soon it comes.
    bool LoadSets() {
        bool loaded = false;
        auto sub = AssemblageManager::Instance()->OnLoadData.Subscribe([&] { loaded = true; });
        AssemblageManager::Instance()->Init();
        return Drive([&] { return loaded; });
    }
    // The messages of the load failures OnInit reports for a text.
    std::vector<std::string> Refusals(const std::string& text) {
        std::vector<std::string> messages;
        auto sub = AssemblageManager::Instance()->OnLoadError.Subscribe(
            [&](const std::any& e, ErrorLauncherTypes kind, int32_t) {
                EXPECT_EQ(kind, ErrorLauncherTypes::Assembladge);
                // The std::any carries a std::exception_ptr, so the text can be reached only by
                // rethrowing. If it held another type, the std::bad_any_cast would be caught here
                // too and recorded as the message.
                try {
                    std::rethrow_exception(std::any_cast<std::exception_ptr>(e));
                } catch (const std::exception& ex) {
                    messages.push_back(ex.what());
                }
            });
        EXPECT_FALSE(AssemblageManager::Instance()->OnInit(text)) << text;
        return messages;
    }
};

TEST_F(AssemblageManagerTest, SetsLoadBeforeTheShopAndLinkWhenItCompletes) {
    ASSERT_TRUE(LoadSets());
    const auto& sets = AssemblageManager::Instance()->Assemblages();
    ASSERT_FALSE(sets.empty());
    const auto first = sets.front();
    EXPECT_FALSE(first->WearsIDs().empty());
    EXPECT_TRUE(first->Wears().empty());  // not linked before the shop
    EXPECT_EQ(Calls("shop", "assemb").size(), 1u);

    ASSERT_TRUE(LoadShop());
    ASSERT_EQ(first->Wears().size(), first->WearsIDs().size());
    ASSERT_EQ(first->Weapons().size(), first->WeaponsIDs().size());
    uint32_t total = 0;
    for (const auto& wear : first->Wears()) {
        // A wear of several sets belongs to the last one linked.
        std::shared_ptr<Assemblage> last;
        // There is no break, so a later set overwrites an earlier one: if the first and third sets
        // list the wear, last ends as the third.
        for (const auto& set : sets)
            for (int32_t id : set->WearsIDs())
                if (id == wear->ItemID())
                    last = set;
        EXPECT_EQ(wear->AssemblageRel(), last);
        total += wear->Shop_Cost()->SelectedVCost();
    }
    for (const auto& weapon : first->Weapons())
        total += weapon->Shop_Cost()->SelectedVCost();
    EXPECT_EQ(first->TotalVCost, total);

    // A second shop load relinks to the new objects, without doubling.
    ASSERT_TRUE(LoadShop());
    EXPECT_EQ(first->Wears().size(), first->WearsIDs().size());
    EXPECT_EQ(first->TotalVCost, total);
    // Comparing pointers shows that the set holds the new shop's object, which equal sizes and
    // totals alone would not.
    EXPECT_EQ(first->Wears().front(),
              ShopManager::Instance()->GetItemByID(ShopManager::Instance()->Wears(),
                                                   first->WearsIDs().front()));
}

TEST_F(AssemblageManagerTest, RefusedTextsFailTheLoadAndAStartOverAsksAgain) {
    ASSERT_TRUE(LoadSets());
    const size_t count = AssemblageManager::Instance()->Assemblages().size();

    const auto refused = Refusals(R"({"result":false,"assemblage":[]})");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0],
              R"([AssemblageManager] OnInit not init: {"result":false,"assemblage":[]})");
    EXPECT_EQ(Refusals("not json").size(), 1u);
    // An item without an id cannot make a set: the text is refused whole and
    // the sets read before stay.
    const auto noId = Refusals(R"({"result":true,"assemblage":[{"id":1,"items":"[{\"it\":3}]"}]})");
    ASSERT_EQ(noId.size(), 1u);
    EXPECT_NE(noId[0].find("[AssemblageManager] OnInit not init: "), std::string::npos);
    EXPECT_EQ(AssemblageManager::Instance()->Assemblages().size(), count);

    // Accepted text replaces the whole list, so only set 7 remains. The items value is itself JSON
    // kept in a string, hence the escaped quotes.
    ASSERT_TRUE(AssemblageManager::Instance()->OnInit(
        R"({"result":true,"assemblage":[{"id":7,"items":"[{\"it\":3,\"id\":2}]"}]})"));
    ASSERT_EQ(AssemblageManager::Instance()->Assemblages().size(), 1u);
    EXPECT_NE(AssemblageManager::Instance()->GetAssemblageByID(7), nullptr);
    EXPECT_EQ(AssemblageManager::Instance()->GetAssemblageByID(8), nullptr);

    // The list empties at once and the sets are asked for again without a call to Init here.
    // Subscribing afterwards works because the answer arrives while Drive runs.
    AssemblageManager::Instance()->StartFromBeginning();
    EXPECT_TRUE(AssemblageManager::Instance()->Assemblages().empty());
    bool loaded = false;
    auto sub = AssemblageManager::Instance()->OnLoadData.Subscribe([&] { loaded = true; });
    ASSERT_TRUE(Drive([&] { return loaded; }));
    EXPECT_EQ(AssemblageManager::Instance()->Assemblages().size(), count);
}

}  // namespace
