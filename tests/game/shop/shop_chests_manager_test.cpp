/*
 * Takes chests through unlocking, buying, opening and completing against the local backend, then
 * checks the chest model and the drop parser without any web calls. A manager call only starts a
 * request, so a test places a recorder on the matching event, runs frames until it fires, and then
 * compares the chest, the profile, the backend's wallet and the log. Chests come from the shared
 * catalogue and are changed in place, so the steps of one test build on each other: a chest needs
 * its slot before it can be opened, and must be opened before its drops can be completed.
 */
#include "game/shop/shop_chests_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/resources/resources.h"
#include "engine/settings/settings.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/unix_time.h"
#include "game/net/auth.h"
#include "game/profile/duration_manager.h"
#include "game/profile/local_user.h"
#include "game/ui/popup_manager.h"
#include "game/ui/prompt_popup.h"
#include "tests/game/shop/shop_fixture.h"
#include "tests/support/data_folder.h"

namespace {

using ChestPtr = std::shared_ptr<Chest>;

class ShopChestsManagerTest : public test::ShopTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(started);
        SignIn();
        ASSERT_TRUE(LoadShop());
        // The client's clock agrees with the backend's, as after an inventory answer.
        UnixTime::SetTimeDifferent(local.Api().Now());
        chests = ShopManager::Instance()->ChestsManager();
        TakeTheWallet();
    }

    // The catalogue chest of an id, owned in a slot as the inventory would.
    ChestPtr Owned(int32_t id, int32_t slot) {
        // Changes the catalogue chest itself and returns it, not a copy. The record has no opTime,
        // so the chest is Locked, and it gets its full number of rolls. The backend is not told,
        // which lets a test claim a slot that the account does not have. An unknown id marks the
        // test as failed and gives null.
        for (const auto& c : ShopManager::Instance()->Chests())
            if (c->ID == id) {
                GameLogic::JSON::JSON_InventoryChest record;
                record.id = id;
                record.slot = slot;
                record.roolCnt = c->CanBeRolled;
                c->UpdateByInventoryData(record);
                return c;
            }
        ADD_FAILURE() << "no chest " << id;
        return nullptr;
    }

    // Runs frames until the reporter has handed everything over.
    void Settle() { web.Advance(0.2); }

    ShopChestsManager* chests = nullptr;
};

TEST_F(ShopChestsManagerTest, UnlockStartsTheCountdownAndRegistersTheChest) {
    const ChestPtr chest = Owned(2, 1);  // seed: slot 1 holds chest 2, 15 minutes
    ASSERT_EQ(chest->State(), Chest::ChestState::Locked);
    // A locked chest has no running countdown and so no price for skipping it; the price appears
    // once the unlock is answered.
    EXPECT_EQ(chest->ForceUnlockPrice(), 0);
    test::EventRecorder unlocked(chests->OnChestUnlockedEvent);
    chests->UnlockChest(chest);
    ASSERT_TRUE(Drive([&] { return !unlocked.empty(); }));
    EXPECT_EQ(chest->State(), Chest::ChestState::Unlocking);
    // Chest 2 takes 15 minutes, so the opening time is the backend's now plus 900 seconds. The
    // time left is compared with a margin of 2 seconds because the countdown may already have
    // moved.
    EXPECT_EQ(chest->OpeningUNIXTime, local.Api().Now() + 15 * 60);
    EXPECT_NEAR(static_cast<double>(chest->GetDuration()->TotalSec()), 900.0, 2.0);
    EXPECT_EQ(chest->ForceUnlockPrice(), 15);  // 900 s × 0.017, truncated
    EXPECT_EQ(DurationManager::Instance()->Count(), 1u);
    EXPECT_NE(Calls("ch", "un").back().target.find("&id=2&sl=1"), std::string::npos);
}

TEST_F(ShopChestsManagerTest, AFalseAnswerTakesTheErrorRoadAndChangesNothing) {
    const ChestPtr chest = Owned(2, 4);  // the account has nothing in slot 4
    test::EventRecorder errors(chests->OnChestErrorEvent);
    test::EventRecorder unlocked(chests->OnChestUnlockedEvent);
    chests->UnlockChest(chest);
    ASSERT_TRUE(Drive([&] { return !errors.empty(); }));
    // The error event can come before its report reaches the log, so more frames run before the
    // reports are read.
    Settle();
    EXPECT_EQ(errors.Last<0>(), ErrorInfo::CODE::CHEST_NOT_FOUND);
    EXPECT_EQ(errors.Last<1>(), "ch");
    EXPECT_TRUE(unlocked.empty());
    EXPECT_EQ(chest->State(), Chest::ChestState::Locked);
    const auto reports = test::HandedOverReports(log);
    // Exactly one report is expected: a failed answer must not be reported a second time on its
    // way through the error handling.
    ASSERT_EQ(reports.size(), 1u);
    // The request is named by its page and action alone.
    EXPECT_EQ(reports[0], "Chest error. Code=200, Page=ch, RequestURL=page=ch&act=un");
}

TEST_F(ShopChestsManagerTest, OpeningALockedChestIsRefused) {
    const ChestPtr chest = Owned(3, 2);  // 60 minutes, not unlocked
    test::EventRecorder errors(chests->OnChestErrorEvent);
    test::EventRecorder opened(chests->OnChestOpenedEvent);
    chests->OpenChest(chest, 2, Torva::ADS::ADSType::None);
    ASSERT_TRUE(Drive([&] { return !errors.empty(); }));
    EXPECT_EQ(errors.Last<0>(), ErrorInfo::CODE::CHEST_IS_LOCKED);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(chest->Result, nullptr);
    // The type of the last opened chest is stored on success alone; a refused opening must not
    // leave a key that later reads as a result.
    EXPECT_FALSE(engine::Settings::HasKey(ShopChestsManager::LAST_SIMPLE_CHEST_TYPE_PREFS_KEY));
}

TEST_F(ShopChestsManagerTest, BuyOpenAndCompleteAChestWithoutLeakingSecrets) {
    ChestPtr offered;
    // Takes the first catalogue chest that is sold in the shop, so the test does not depend on a
    // certain id.
    for (const auto& c : ShopManager::Instance()->Chests())
        if (c->IsShop && !offered)
            offered = c;
    ASSERT_NE(offered, nullptr);
    test::EventRecorder bought(chests->OnChestBoughtEvent);
    std::vector<bool> handled;
    const int32_t gemsBefore = LocalUser::Gems();
    chests->BuyChest(offered, [&](bool confirmed) { handled.push_back(confirmed); });
    // The manager is busy from the call on, through the player's answer, until the purchase itself
    // is answered. The second call falls into that time and its handler is never run, which is why
    // handled ends with a single entry.
    EXPECT_TRUE(chests->IsBusy());
    chests->BuyChest(offered,
                     [&](bool confirmed) { handled.push_back(confirmed); });  // ignored while busy
    ASSERT_TRUE(AnswerPurchase(true));
    EXPECT_TRUE(chests->IsBusy());
    ASSERT_TRUE(Drive([&] { return !bought.empty(); }));
    EXPECT_EQ(LocalUser::Gems(), gemsBefore - static_cast<int32_t>(offered->Cost->TimePRCost()));
    EXPECT_EQ(handled, std::vector<bool>{true});
    EXPECT_FALSE(chests->IsBusy());
    EXPECT_EQ(bought.Last<0>(), ShopChestsManager::PURCHASABLE_CHESTS_SLOT);
    // The signed purchase text is kept to search the log for it at the end. It must not be empty,
    // since an empty text is found in any line.
    const std::string purchaseReq = bought.Last<1>();
    EXPECT_FALSE(purchaseReq.empty());

    test::EventRecorder opened(chests->OnChestOpenedEvent);
    // The test sets the slot itself, because the open and complete calls below both pass it on.
    offered->Slot = ShopChestsManager::PURCHASABLE_CHESTS_SLOT;
    chests->OpenChest(offered, offered->Slot, Torva::ADS::ADSType::None);
    ASSERT_TRUE(Drive([&] { return !opened.empty(); }));
    ASSERT_NE(offered->Result, nullptr);
    EXPECT_FALSE(offered->Result->Items.empty());
    // The first opening already uses up one of the chest's rolls.
    EXPECT_EQ(offered->RollPossibilityCount, offered->CanBeRolled - 1);
    // Opening also writes the type and drops to the settings; reading them back must give the same
    // type and number of drops.
    auto [storedType, storedResult] = chests->GetSimpleChestLastResult();
    EXPECT_EQ(storedType, static_cast<int32_t>(offered->Type));
    ASSERT_NE(storedResult, nullptr);
    EXPECT_EQ(storedResult->Items.size(), offered->Result->Items.size());

    // Balances are taken after the opening and before the completion, because the drops are
    // credited only on completion. The purchase price is already paid by then and does not disturb
    // the sums.
    const int32_t money = LocalUser::Money(), gems = LocalUser::Gems(), exp = LocalUser::Exp();
    const backend::Wallet stored = local.Api().State().GetWallet(Auth::UserID());
    // Several drops can be of one currency, so they are summed by kind. Drops of other kinds do
    // not touch these three balances.
    int32_t wantMoney = 0, wantGems = 0, wantExp = 0;
    for (const auto& item : offered->Result->Items) {
        if (item.DType == ChestResult::DropType::VCUR)
            wantMoney += item.Value;
        if (item.DType == ChestResult::DropType::RCUR)
            wantGems += item.Value;
        if (item.DType == ChestResult::DropType::EXP)
            wantExp += item.Value;
    }
    // A second owner of the drops, needed because completion clears the chest's own Result.
    const auto drops = offered->Result;
    test::EventRecorder completed(chests->OnChestCompletedEvent);
    bool resultSeenByHandler = false;
    // The completed event has to fire before the chest is reset: a handler still finds the drops
    // in Result, while after the event the field is null and the rolls are back to the full
    // number.
    auto sub = chests->OnChestCompletedEvent.Subscribe(
        [&](const ChestPtr& c) { resultSeenByHandler = c->Result != nullptr; });
    chests->CompleteChest(offered, offered->Slot);
    ASSERT_TRUE(Drive([&] { return !completed.empty(); }));
    EXPECT_TRUE(resultSeenByHandler);
    EXPECT_EQ(offered->Result, nullptr);
    EXPECT_EQ(offered->RollPossibilityCount, offered->CanBeRolled);
    EXPECT_EQ(chests->LastChestResult(), drops);
    // The drops reach the profile through its change events, and agree with the store.
    EXPECT_EQ(LocalUser::Money(), money + wantMoney);
    EXPECT_EQ(LocalUser::Gems(), gems + wantGems);
    EXPECT_EQ(LocalUser::Exp(), exp + wantExp);
    const auto wallet = local.Api().State().GetWallet(Auth::UserID());
    EXPECT_EQ(wallet.exp, stored.exp + wantExp);
    EXPECT_EQ(wallet.money, LocalUser::Money());
    EXPECT_EQ(wallet.gems, LocalUser::Gems());

    // A failed completion of the same chest now: reported, and the session
    // key and the signed texts appear in no log line.
    chests->CompleteChest(offered, offered->Slot);
    // The recorder may be made after the call because the answer is delivered only while Drive
    // runs frames.
    test::EventRecorder errors(chests->OnChestErrorEvent);
    ASSERT_TRUE(Drive([&] { return !errors.empty(); }));
    Settle();
    // A failed completion clears the last result, so the drops of the earlier success cannot be
    // taken for those of this call.
    EXPECT_EQ(chests->LastChestResult(), nullptr);
    // With an empty key the search below would match at position 0 of every line and say nothing
    // about the log.
    ASSERT_FALSE(Auth::Key().empty());
    for (const auto& line : log.Lines()) {
        EXPECT_EQ(line.text.find(Auth::Key()), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find(purchaseReq), std::string::npos) << line.text;
    }
    GameLogic::JSON::JSON_ChestPurchaseResult purchase;
    purchase.req = purchaseReq;
    // The text form masks req, so an answer can be written to the log without its signed text.
    EXPECT_EQ(purchase.ToString(), "[JSON_ChestPurchaseResult] sl=0, req=***, sh.ch=null");
}

TEST_F(ShopChestsManagerTest, AnUnaffordableRollSendsNothing) {
    const ChestPtr chest = Owned(2, 1);
    LocalUser::SetMoney(0);
    LocalUser::SetGems(0);
    EXPECT_FALSE(chests->RollChest(chest, 1));
    EXPECT_FALSE(chests->ForceUnlockChest(chest));
    std::vector<bool> handled;
    chests->BuyChest(chest, [&](bool v) { handled.push_back(v); });
    // The refusal reaches the handler within the call itself: no frame has run and no popup has
    // been answered.
    EXPECT_EQ(handled, std::vector<bool>{false});
    // Frames run before the check, so a request that was queued would have shown up in the call
    // list.
    web.Advance(0.1);
    EXPECT_TRUE(Calls("ch", "rop").empty());
    EXPECT_TRUE(Calls("buy", "bch").empty());
    // A null chest is ignored without a crash and without a request.
    chests->OpenChest(nullptr, 1, Torva::ADS::ADSType::None);
    chests->CompleteChest(nullptr, 1);
    web.Advance(0.1);
    EXPECT_TRUE(Calls("ch", "op").empty() && Calls("ch", "co").empty());
}

TEST_F(ShopChestsManagerTest, AStoredLastResultThatIsDamagedReadsAsNone) {
    using Key = std::string_view;
    struct Case {
        const char* type;
        const char* result;
        int32_t wantType;
        size_t wantDrops;
    };
    // The first row shows that the type name is read without regard to case and gives 10. The
    // others have a drop kind that is text, JSON that breaks off, and an unknown type name; each
    // must give -1 and no result, even where the other stored value is good.
    const Case cases[] = {
        {"tutorial", R"({"result":true,"items":[{"t":1,"i":0,"v":5}]})", 10, 1},
        {"TUTORIAL", R"({"result":true,"items":[{"t":"one"}]})", -1, 0},
        {"TUTORIAL", "[1, 2", -1, 0},
        {"NO_SUCH_TYPE", R"({"items":[]})", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        engine::Settings::SetString(Key(ShopChestsManager::LAST_SIMPLE_CHEST_TYPE_PREFS_KEY),
                                    c.type);
        engine::Settings::SetString(
            Key(ShopChestsManager::LAST_SIMPLE_CHEST_OPENING_RESULT_PREFS_KEY), c.result);
        std::pair<int32_t, std::shared_ptr<ChestResult>> read;
        // Broken settings must not throw out of the getter. The pair is declared outside the macro
        // so that its values can be checked afterwards.
        EXPECT_NO_THROW(read = chests->GetSimpleChestLastResult());
        EXPECT_EQ(read.first, c.wantType);
        EXPECT_EQ(read.second ? read.second->Items.size() : 0u, c.wantDrops);
        EXPECT_EQ(read.second == nullptr, c.wantType == -1);
    }
}

TEST_F(ShopChestsManagerTest, TheVideoChestCallCarriesItsTypeAndPlace) {
    ChestPtr video;
    for (const auto& c : ShopManager::Instance()->Chests())
        if (c->Type == Chest::ChestType::VIDEO)
            video = c;
    ASSERT_NE(video, nullptr);
    test::EventRecorder opened(chests->OnChestOpenedEvent);
    // The video chest lives in slot 0 and goes out as action vop, not op, with its type and the
    // kind of advertisement in the request.
    chests->OpenChest(video, 0, Torva::ADS::ADSType::VideoChest);
    ASSERT_TRUE(Drive([&] { return !opened.empty(); }));
    const std::string target = Calls("ch", "vop").back().target;
    EXPECT_NE(target.find("&cT=1&ads=1&id=" + std::to_string(video->ID)), std::string::npos)
        << target;
    EXPECT_EQ(opened.Last<1>(), video);
}

}  // namespace

TEST(ChestModelTest, HashCountdownAndPrice) {
    GameLogic::JSON::JSON_Chest record;
    record.i = 3;
    record.t = 4;
    record.rC = 2;
    Chest chest(record);
    chest.Slot = 2;
    // The slot is part of the code, so two chests of one kind in different slots differ. Here it
    // is 1083 + 38 + 4 + 116603 = 117728.
    EXPECT_EQ(chest.ItemIDHashCode(), 3 * 361 + 2 * 19 + 4 + 116603);
    EXPECT_EQ(chest.PrevShopCost, nullptr);
    // Under 600 seconds the price is a flat 5; from 600 on it is seconds × 0.017, truncated: 10.2
    // gives 10, 61.2 gives 61 and 244.8 gives 244.
    EXPECT_EQ(ShopChestsManager::CalcForceUnlockGemPrice(599), 5);
    EXPECT_EQ(ShopChestsManager::CalcForceUnlockGemPrice(600), 10);
    EXPECT_EQ(ShopChestsManager::CalcForceUnlockGemPrice(3600), 61);
    EXPECT_EQ(ShopChestsManager::CalcForceUnlockGemPrice(14400), 244);
    // A duration of zero means unlocked, which is not the same as having no duration. The flat
    // lowest price still applies to it.
    chest.SetDuration(std::make_shared<Duration>(0));
    EXPECT_EQ(chest.State(), Chest::ChestState::Unlocked);
    EXPECT_EQ(chest.ForceUnlockPrice(), 5);
    // The record allows 2 rolls: opening leaves 1 and the roll after it leaves 0.
    chest.OnOpened(std::make_shared<ChestResult>());
    EXPECT_EQ(chest.RollPossibilityCount, 1);
    chest.OnRolled(std::make_shared<ChestResult>());
    EXPECT_EQ(chest.RollPossibilityCount, 0);
    auto clone = chest.Clone();
    // The clone starts without drops and countdown, since those belong to one owned chest, but
    // keeps the slot.
    EXPECT_EQ(clone->Result, nullptr);
    EXPECT_EQ(clone->GetDuration(), nullptr);
    EXPECT_EQ(clone->Slot, 2);
    EXPECT_EQ(clone->Cost, chest.Cost);  // prices are shared
    chest.OnCompleted();
    // Completion restores both rolls and removes the countdown, so the same object is Locked again
    // and can stand for the next chest.
    EXPECT_EQ(chest.RollPossibilityCount, 2);
    EXPECT_EQ(chest.State(), Chest::ChestState::Locked);
    EXPECT_EQ(chest.NameTerm(), "Chests/chest_GOLD");
    EXPECT_EQ(Chest::GetSpriteName(Chest::ChestType::Type_12), "img_Type_12");
    EXPECT_EQ(Chest::ChestTypeFromName("tutorial"), Chest::ChestType::TUTORIAL);
}

TEST(ChestModelTest, IdenticalDropsAreGroupedInFirstSeenOrder) {
    ChestResult result(nlohmann::json::parse(
        R"({"items":[{"t":1,"i":0,"v":100},{"t":24,"i":5,"v":2},{"t":1,"i":0,"v":50},{"t":24,"i":5,"v":1},{"t":99,"i":1,"v":1}]})"));
    // Drops with the same kind and id are merged into the first of them: 100 + 50 = 150 and 2 + 1
    // = 3. Five drops become three, and the order of first appearance is kept.
    result.GroupIdenticalItems();
    ASSERT_EQ(result.Items.size(), 3u);
    EXPECT_EQ(result.Items[0].Value, 150);
    EXPECT_EQ(result.Items[1].DType, ChestResult::DropType::GRENADE);
    EXPECT_EQ(result.Items[1].Value, 3);
    EXPECT_EQ(static_cast<int32_t>(result.Items[2].DType), 99);  // kept as it came
}

TEST(ChestModelTest, AnOwnedRecordSetsTheCountdownAndRestoresDrops) {
    GameLogic::JSON::JSON_Chest record;
    record.i = 1;
    record.t = 3;
    Chest chest(record);
    GameLogic::JSON::JSON_InventoryChest owned;
    owned.slot = 3;
    owned.roolCnt = 1;
    owned.opTime = 0;
    chest.UpdateByInventoryData(owned);
    EXPECT_EQ(chest.State(), Chest::ChestState::Locked);
    // An opening time 30 seconds in the past means the countdown has run out, so the chest is
    // Unlocked, whereas the 0 above meant it had never started.
    owned.opTime = static_cast<uint32_t>(UnixTime::CurrentTime() - 30);
    owned.res = R"([{"t":2,"i":0,"v":7}])";
    chest.UpdateByInventoryData(owned);
    EXPECT_EQ(chest.State(), Chest::ChestState::Unlocked);
    ASSERT_NE(chest.Result, nullptr);
    EXPECT_EQ(chest.Result->Items[0].Value, 7);
    owned.res.clear();
    chest.UpdateByInventoryData(owned);
    EXPECT_NE(chest.Result, nullptr);  // an empty "res" keeps the drops
}

namespace {

// Gives the parser its own data folder, so each test decides which icons exist.
class ChestInfoParserTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    test::DataFolder data;
};

TEST_F(ChestInfoParserTest, PlaceholderIconsFallBackByRarityThenKindThenTheErrorIcon) {
    data.Write("Gui/Icons/_assets.json",
               R"({"textures": {"errorIcon": {"width": 8, "height": 8}}})");
    data.Write(
        "Gui/Icons/FakeChestDropItems/_assets.json",
        R"({"textures": {"FAKE_ARMOR_Common": {"width": 4, "height": 4}, "VCUR": {"width": 4, "height": 4},
                   "FAKE_WEAPON": {"width": 4, "height": 4}}})");
    // The asset lists were written after the engine had started, so the resources must be read
    // again before the parser looks for icons.
    engine::Resources::Refresh();
    const auto parsed = ChestInfoParser().Parse(
        R"({"items":[{"t":101,"i":0,"r":2},{"t":1,"i":0,"r":0},{"t":102,"i":0,"r":1},{"t":105,"i":0,"r":0},
                     {"t":50,"i":0,"r":0},{"t":22,"i":77,"r":1}]})");
    ASSERT_TRUE(parsed.has_value());
    ASSERT_EQ(parsed->size(), 6u);
    // No icon exists for legendary armour, so the common one is used, while the name keeps the
    // true rarity.
    EXPECT_EQ((*parsed)[0].Texture->name(), "FAKE_ARMOR_Common");
    EXPECT_EQ((*parsed)[0].Name, "ChestsDrop/name_FAKE_ARMOR_Legendary");
    EXPECT_EQ((*parsed)[1].Texture->name(), "VCUR");
    EXPECT_EQ((*parsed)[1].Name, "ChestsDrop/name_VCUR");
    // There is no weapon icon of any rarity here, so the icon of the kind alone is taken; kind 105
    // has not even that and ends at errorIcon.
    EXPECT_EQ((*parsed)[2].Texture->name(), "FAKE_WEAPON");
    EXPECT_EQ((*parsed)[3].Texture->name(), "errorIcon");
    EXPECT_EQ((*parsed)[4].Name, "");  // not a kind the parser knows
    EXPECT_TRUE((*parsed)[5].IsRealItem());
    // A real item takes its texture from the catalogue, and a missing one leaves it null with no
    // placeholder in its place.
    EXPECT_EQ((*parsed)[5].Texture, nullptr);  // no such weapon in the catalogue
    EXPECT_EQ(ExceptionAnalytic::Instance()->PendingCount(), 2u);
    // Missing items and unreadable text give no value at all, unlike a single odd record, which
    // stays in the list.
    EXPECT_FALSE(ChestInfoParser().Parse(R"({"other":[]})").has_value());
    EXPECT_FALSE(ChestInfoParser().Parse("not json").has_value());
}

}  // namespace
