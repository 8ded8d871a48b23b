// The road of one equipment change: the client loads its profile and
// inventory from the local backend, each change takes effect at once,
// reaches the web API as its exact query and the game-logic server as its
// exact change data, and the next profile answer shows it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/realtime/value.h"
#include "game/net/ajax.h"
#include "game/profile/equipment_report.h"
#include "game/profile/equipment_slots.h"
#include "game/profile/inventory.h"
#include "game/profile/local_user.h"
#include "game/profile/local_user_load_manager.h"
#include "game/profile/weapon_part_slot.h"
#include "game/profile/weapon_slot.h"
#include "tests/game/net/realtime/game_logic_fixture.h"
#include "tests/game/profile/fake_catalogue.h"

namespace {

using engine::realtime::ObjectArray;
using engine::realtime::Value;
using namespace test::items;

std::shared_ptr<WeaponPart> MakePart(int32_t id, int32_t type,
                                     const std::vector<std::shared_ptr<Weapon>>& weapons) {
    return std::make_shared<WeaponPart>(
        test::ParseRecord<GameLogic::JSON::JSON_WeaponPart>("{\"id\":" + std::to_string(id) +
                                                            ",\"wpt\":" + std::to_string(type) +
                                                            ",\"wids\":[\"22\"]}"),
        weapons);
}

class EquipmentRoadTest : public test::GameLogicTest {
protected:
    EquipmentRoadTest() {
        // The backend's starting inventory owns weapons 22, 10, 40 and 13,
        // taunt 2, parts 1 and 13, grenades 1 and 2, booster 1.
        catalogue->weapons = {MakeWeapon(1, 1),  MakeWeapon(2, 2),  MakeWeapon(3, 3), rifle,
                              MakeWeapon(10, 2), MakeWeapon(40, 4), MakeWeapon(13, 5)};
        catalogue->taunts = {defaultTaunt, taunt2};
        catalogue->grenades = {MakeGrenade(1, 1, 0), grenade2};
        catalogue->boosters = {MakeBooster(1, 1)};
        optic = MakePart(1, 1, catalogue->weapons);
        strangeOptic = MakePart(99, 1, catalogue->weapons);
        catalogue->parts = {optic, MakePart(13, 2, catalogue->weapons), strangeOptic};
        Inventory::SetCatalogue(catalogue);
    }
    ~EquipmentRoadTest() override { Inventory::SetCatalogue(nullptr); }

    // Signed in, the session connected, the profile and the inventory loaded.
    bool Start() {
        if (!started || !SignInAs(100200) || !ConnectHub())
            return false;
        if (!FullLoad())
            return false;
        int inventoryLoads = 0;
        auto sub = Inventory::OnLoad.Subscribe([&](Inventory*) { ++inventoryLoads; });
        Inventory::Instance()->Init();
        return Drive([&] { return inventoryLoads > 0; });
    }

    bool FullLoad() {
        int loaded = 0;
        auto sub = LocalUser::LoadManager().OnLoadData.Subscribe([&] { ++loaded; });
        LocalUser::LoadManager().Refresh();
        return Drive([&] { return loaded > 0; });
    }

    // The query of the last call of an action, after the credentials.
    std::string LastQuery(const std::string& act) {
        const auto calls = web.Calls("pl", act);
        if (calls.empty())
            return {};
        const std::string& target = calls.back().target;
        const auto at = target.find("page=");
        return at == std::string::npos ? target : target.substr(at);
    }

    // Waits for one more call of the action than there were.
    bool AwaitCall(const std::string& act) {
        const size_t calls = web.Calls("pl", act).size();
        return Drive([&] { return web.Calls("pl", act).size() > calls; });
    }
    bool AwaitReports(size_t count) {
        return Drive([&] { return Reports().size() >= count; });
    }

    std::shared_ptr<test::FakeCatalogue> catalogue = std::make_shared<test::FakeCatalogue>();
    std::shared_ptr<Weapon> rifle = MakeWeapon(22, 1);
    std::shared_ptr<Taunt> defaultTaunt = MakeTaunt(1);
    std::shared_ptr<Taunt> taunt2 = MakeTaunt(2);
    std::shared_ptr<Grenade> grenade2 = MakeGrenade(2, 2, 0);
    std::shared_ptr<WeaponPart> optic, strangeOptic;
};

TEST_F(EquipmentRoadTest, EachChangeGivesItsQueryAndItsChangeData) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(LocalUser::WeaponSlot());
    EXPECT_EQ(LocalUser::UserID(), 100200);
    EXPECT_TRUE(rifle->IsBuyed);
    const size_t before = Reports().size();

    LocalUser::WeaponSlot()->Set(rifle);
    ASSERT_TRUE(AwaitCall("sweap"));
    EXPECT_EQ(LastQuery("sweap"), "page=pl&act=sweap&i1=22&i2=0&i3=0&i4=0&i5=0&i6=0&i7=0");

    LocalUser::GrenadeSlot()->Set(grenade2);
    ASSERT_TRUE(AwaitCall("sgrenade"));
    EXPECT_EQ(LastQuery("sgrenade"), "page=pl&act=sgrenade&g2=2");

    LocalUser::TauntSlot()->Set(taunt2, 1);
    ASSERT_TRUE(AwaitCall("staunt"));
    EXPECT_EQ(LastQuery("staunt"), "page=pl&act=staunt&i1=0&i2=2&i3=0");
    // The default taunt is sent and reported as no taunt.
    LocalUser::TauntSlot()->Set(defaultTaunt, 0);
    ASSERT_TRUE(AwaitCall("staunt"));
    EXPECT_EQ(LastQuery("staunt"), "page=pl&act=staunt&i1=0&i2=2&i3=0");

    ASSERT_TRUE(AwaitReports(before + 4));
    const auto reports = Reports();
    const std::vector<std::pair<uint8_t, Value>> expected = {
        {2, ObjectArray{Value(22), Value(1)}},
        {16, ObjectArray{Value(2), Value(2)}},
        {5, ObjectArray{Value(2), Value(1)}},
        {5, ObjectArray{Value(), Value(0)}},
    };
    ASSERT_EQ(reports.size(), before + expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(reports[before + i].first, expected[i].first) << i;
        EXPECT_EQ(reports[before + i].second, expected[i].second) << i;
    }

    // The next profile answer shows what the calls wrote.
    ASSERT_TRUE(FullLoad());
    EXPECT_EQ(LocalUser::WeaponSlot()->WeaponID(1), 22);
    EXPECT_EQ(LocalUser::TauntSlot()->TauntID(1), 2);
}

TEST_F(EquipmentRoadTest, RefusedPartIsPutBackAndNotReported) {
    ASSERT_TRUE(Start());
    std::vector<std::pair<int32_t, bool>> answered;  // part id, success
    LocalWeaponPartSlot& parts = rifle->PartSlot();
    auto sub = parts.OnSet.Subscribe([&](const Weapon*, const auto& part, const auto&, bool ok) {
        answered.emplace_back(part->PartID(), ok);
    });
    const size_t before = Reports().size();

    parts.Set(strangeOptic);               // not owned: the web API refuses it
    EXPECT_EQ(parts.WeaponPartID(1), 99);  // shown at once
    // Meanwhile a second change for the weapon is refused at once.
    parts.Set(optic);
    ASSERT_TRUE(Drive([&] { return answered.size() >= 2; }));
    EXPECT_EQ(answered[0], (std::pair<int32_t, bool>{1, false}));
    EXPECT_EQ(answered[1], (std::pair<int32_t, bool>{99, false}));
    EXPECT_EQ(parts.WeaponPartID(1), 0);
    EXPECT_EQ(LastQuery("swepart"), "page=pl&act=swepart&wid=22&s1=99&s2=0&s3=0&s4=0&s5=0&s6=0");

    parts.Set(optic);
    ASSERT_TRUE(Drive([&] { return answered.size() >= 3; }));
    EXPECT_EQ(answered[2], (std::pair<int32_t, bool>{1, true}));
    ASSERT_TRUE(AwaitReports(before + 1));
    const auto reports = Reports();
    ASSERT_EQ(reports.size(), before + 1);
    EXPECT_EQ(reports.back().first, 18);
    EXPECT_EQ(reports.back().second, (Value(ObjectArray{Value(1), Value(uint8_t{1}), Value(1)})));
}

TEST_F(EquipmentRoadTest, ThePartWindowHearsHowEachOverlappedRequestEnded) {
    ASSERT_TRUE(Start());
    Inventory* inv = Inventory::Instance();
    const std::shared_ptr<WeaponPart> muzzle = catalogue->parts[1];
    using Heard = std::vector<std::pair<int32_t, bool>>;  // part id, success
    Heard set, unset;
    auto setSub = inv->OnWeaponPartHasBeenSetEvent.Subscribe(
        [&](const auto&, const auto& part, bool ok) { set.emplace_back(part->PartID(), ok); });
    auto unsetSub = inv->OnWeaponPartHasBeenUnsetEvent.Subscribe(
        [&](const auto&, const auto& part, bool ok) { unset.emplace_back(part->PartID(), ok); });

    inv->SetWeaponPart(rifle, optic);         // owned: the web API takes it
    inv->SetWeaponPart(rifle, strangeOptic);  // while it is under way: refused at once
    EXPECT_EQ(set, (Heard{{99, false}}));
    ASSERT_TRUE(Drive([&] { return set.size() >= 2; }));
    EXPECT_EQ(set, (Heard{{99, false}, {1, true}}));
    EXPECT_EQ(rifle->PartSlot().WeaponPartID(1), 1);

    // A removal overlapped by a set: both outcomes reach the window too.
    inv->UnsetWeaponPart(rifle, optic);
    inv->SetWeaponPart(rifle, muzzle);
    ASSERT_TRUE(Drive([&] { return !unset.empty(); }));
    EXPECT_EQ(unset, (Heard{{1, true}}));
    EXPECT_EQ(set.back(), (std::pair<int32_t, bool>{13, false}));
    EXPECT_EQ(rifle->PartSlot().WeaponPartID(1), 0);
    // Every answer came: the inventory listens no more.
    EXPECT_TRUE(rifle->PartSlot().OnSet.Empty());
    EXPECT_TRUE(rifle->PartSlot().OnUnset.Empty());
}

TEST_F(EquipmentRoadTest, AReportAppliedByTheServerShowsInTheNextProfile) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(LocalUser::WeaponSlot()->WeaponID(4), 0);
    const size_t before = Reports().size();
    // Reported without a web call: the game-logic server keeps the account.
    equipment_report::Send(GameLogicChangeType::Weapon, equipment_report::SetData(40, 4));
    equipment_report::Send(GameLogicChangeType::Weapon, equipment_report::SetData(77, 5));
    ASSERT_TRUE(AwaitReports(before + 2));
    ASSERT_TRUE(FullLoad());
    EXPECT_EQ(LocalUser::WeaponSlot()->WeaponID(4), 40);
    EXPECT_EQ(LocalUser::WeaponSlot()->WeaponID(5), 0);  // 77 is not owned
}

}  // namespace

namespace {

TEST_F(EquipmentRoadTest, PartRequestThatFailsForGoodRestoresThePreviousPart) {
    ASSERT_TRUE(Start());
    LocalWeaponPartSlot& parts = rifle->PartSlot();
    ASSERT_TRUE(parts.SetSlot(optic));
    std::vector<bool> answered;
    auto sub = parts.OnSet.Subscribe(
        [&](const Weapon*, const auto&, const auto&, bool ok) { answered.push_back(ok); });
    local.Api().Faults().Add("pl", "swepart", backend::WebFault::EmptyBody(),
                             backend::WebFaults::kAlways);
    parts.Set(strangeOptic);
    EXPECT_TRUE(parts.RequestPending());
    // Every retry fails; the window waiting for the answer still hears of it.
    Advance(Ajax::ERROR_WAIT_SEC * (Ajax::ERROR_ATTEMPT + 2));
    ASSERT_EQ(answered, (std::vector<bool>{false}));
    EXPECT_EQ(parts.GetWeaponPart(1), optic);
    EXPECT_FALSE(parts.RequestPending());
}

}  // namespace
