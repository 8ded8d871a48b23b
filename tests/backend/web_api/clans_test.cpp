/*
 * Tests the clan page of the local backend, mostly through HTTP requests made as an owner, a
 * member and a stranger. The fixture registers the three players and sets up one clan directly on
 * the server's Clans object; tests then send actions with Call or posted forms and compare the
 * answer with the state in Clans and the Store. Two tests need no server: one reads prices from a
 * hand-made catalogue, the other reopens a store file to see that clans persist. Many tests build
 * on their own earlier steps, so the order of the calls matters.
 */
#include "backend/web_api/clans.h"

#include "backend/store/store.h"
#include "backend/web_api/catalogues.h"

#include <gtest/gtest.h>

#include <string>

#include "backend/store/store.h"
#include "engine/http/form.h"
#include "engine/http/transfer.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/local_backend_fixture.h"
#include "tests/support/poll_transfers.h"
#include "tests/support/temp_folder.h"

namespace {

using backend::Json;

// Three signed-in players of the local backend and its clan page.
class ClansTest : public ::testing::Test {
protected:
    // The session is a ready query prefix with the player's id and key. It ends in an ampersand,
    // so the page parameter can follow it directly.
    struct Player {
        uint32_t id;
        std::string session;
    };

    // Registers the three players over HTTP, since the session key comes from the auth answer. The
    // clan is then created on the server object itself, which skips the level and price rules that
    // the create action applies. Its last argument is the access mode; with 1 the clan is joined
    // by request, as the entrance test relies on. The stranger stays outside any clan.
    ClansTest() {
        for (Player* p : {&owner, &member, &stranger}) {
            engine::http::Form form;
            form.AddField("data[did]", "0123456789abcdef");
            auto t = engine::http::Transfer::Post(
                server.local.BaseUrl() + "page=auth&act=reg&v=1.0.0&type=android", std::move(form));
            t->Send();
            EXPECT_TRUE(test::PollUntilDone(t));
            const Json auth = Json::parse(t->text());
            p->id = auth["user_id"].get<uint32_t>();
            p->session =
                "kxid=" + std::to_string(p->id) + "&kxkey=" + auth["key"].get<std::string>() + "&";
        }
        clanId = Clans().Create(owner.id, "Wolves", "WLF", 1);
        Clans().AddMember(clanId, member.id);
    }

    // The live object inside the running server, so changes made here are seen by the next request
    // and the effects of a request can be read back.
    backend::Clans& Clans() { return server.local.Api().Clans(); }
    // Sends a GET as the given player and waits for the answer. The query must begin with an
    // ampersand, because it is appended straight after the action name.
    Json Call(const Player& p, const std::string& act, const std::string& query = {}) {
        auto t = engine::http::Transfer::Get(server.local.BaseUrl() + p.session +
                                             "page=clan&act=" + act + query);
        t->Send();
        EXPECT_TRUE(test::PollUntilDone(t)) << act;
        return Json::parse(t->text());
    }
    std::string Cid() const { return "&cid=" + std::to_string(clanId); }

    test::FreshEngine fresh;
    test::LocalBackendFixture server;
    Player owner{}, member{}, stranger{};
    int32_t clanId = 0;
};

// Each bad text must be refused with the code of the field at fault, and the refusal must come
// before a clan exists. The stranger is in no clan, so ClanOf must stay empty after each case.
TEST_F(ClansTest, NamesAndTagsRefuseControlCharactersAndBrokenTextLeavesNoClan) {
    struct Case {
        const char* what;
        std::string name, tag;
        int32_t code;
    };
    // The first name needs an explicit length, since a plain literal would end at the NUL. The
    // tags are split into two literals because D is a hex digit and would otherwise be read as
    // part of the escape. In the last case the first two bytes of a three-byte UTF-8 sequence end
    // the text.
    const Case cases[] = {
        {"a NUL in the name", std::string("Bad\0Name", 8), "BAD", backend::Clans::kName},
        {"a line break in the name", "Bad\nName", "BAD", backend::Clans::kName},
        {"DEL in the tag", "Good Name",
         "B\x7f"
         "D",
         backend::Clans::kTag},
        {"a C1 control in the tag", "Good Name",
         "B\xc2\x85"
         "D",
         backend::Clans::kTag},
        {"invalid UTF-8", "Bad\xff\xfeName", "BAD", backend::Clans::kName},
        {"an overlong slash", "Bad\xc0\xafName", "BAD", backend::Clans::kName},
        {"a cut sequence", "BadName\xe2\x82", "BAD", backend::Clans::kName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::http::Form form;
        form.AddField("data[name]", c.name);
        form.AddField("data[tag]", c.tag);
        form.AddField("data[desc]", "d");
        auto t = engine::http::Transfer::Post(
            server.local.BaseUrl() + stranger.session + "page=clan&act=create", std::move(form));
        t->Send();
        ASSERT_TRUE(test::PollUntilDone(t));
        const Json answer = Json::parse(t->text());
        EXPECT_FALSE(answer["result"].get<bool>());
        EXPECT_EQ(answer["code"], c.code);
        EXPECT_FALSE(Clans().ClanOf(stranger.id)) << "a clan was left in memory";
        // Ids are handed out upwards, so a clan created by mistake would be likely to sit at the
        // next id.
        EXPECT_FALSE(Clans().Find(clanId + 1));
    }
}

// The front configuration of the seed base lists: level 10 to found a clan,
// which costs 50000 money.
TEST_F(ClansTest, FoundingHoldsToTheClientsRulesAndTakesThePrice) {
    backend::Store& store = server.local.Api().State();
    const backend::ClanRules rules =
        backend::ClanRulesOf(server.local.Api().Catalogue().Get(backend::CatalogueKind::Base));
    // The amounts below hang on these two seed values: level 9 is one too low, 49999 is one short,
    // and 60000 leaves 10000 after founding. If the seed changes, the test stops here instead of
    // failing later with unclear numbers.
    ASSERT_EQ(rules.minLevelToCreate, 10);
    ASSERT_EQ(rules.creationCost.money, 50000);
    // Posts a create request as the stranger and returns the parsed answer, leaving the checks to
    // the caller.
    auto found = [&](const std::string& name, const std::string& tag, const std::string& desc) {
        engine::http::Form form;
        form.AddField("data[name]", name);
        form.AddField("data[tag]", tag);
        form.AddField("data[desc]", desc);
        auto t = engine::http::Transfer::Post(
            server.local.BaseUrl() + stranger.session + "page=clan&act=create", std::move(form));
        t->Send();
        EXPECT_TRUE(test::PollUntilDone(t));
        return Json::parse(t->text());
    };
    const std::string desc = "a clan of bears";
    // Reads the whole record, changes one field and writes it back, so the rest of the profile is
    // kept; setMoney does the same with the wallet.
    auto setLevel = [&](int32_t level) {
        backend::ProfileRecord profile = store.Profile(stranger.id);
        profile.level = level;
        store.SetProfile(stranger.id, profile);
    };
    auto setMoney = [&](int64_t money) {
        backend::Wallet wallet = store.GetWallet(stranger.id);
        wallet.money = money;
        store.SetWallet(stranger.id, wallet);
    };
    // The texts are valid and the money is enough, so the level alone decides.
    setLevel(9);
    setMoney(60000);
    EXPECT_EQ(found("Bears", "BRS", desc)["code"], backend::Clans::kLevelTooLow);
    setLevel(10);
    struct Case {
        const char* what;
        std::string name, tag, desc;
        int32_t code;
    };
    // Each row spoils one field of a request that would otherwise pass. Length is judged before
    // characters: the five-character tag with a blank gets kTagLength, while the four-character
    // one with a blank gets kTag. The description limits are met from both sides, with 9 and 501
    // refused here and 500 accepted below. The taken name differs from the existing clan's only in
    // its capital, so names are compared without regard to case.
    const Case cases[] = {
        {"a name of two letters", "Be", "BRS", desc, backend::Clans::kNameLength},
        {"a name of 17 letters", std::string(17, 'B'), "BRS", desc, backend::Clans::kNameLength},
        {"an exclamation mark", "Bea!", "BRS", desc, backend::Clans::kName},
        {"the Cyrillic yo", "\xd0\x91\xd1\x91\xd1\x80", "BRS", desc, backend::Clans::kName},
        {"a blank in the tag", "Bears", "B RS", desc, backend::Clans::kTag},
        {"a tag of five", "Bears", "BR RS", desc, backend::Clans::kTagLength},
        {"a description of nine", "Bears", "BRS", "123456789", backend::Clans::kAccessDenied},
        {"a description of 501", "Bears", "BRS", std::string(501, 'd'),
         backend::Clans::kAccessDenied},
        {"a taken name", "wolves", "BRS", desc, backend::Clans::kNameTaken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Json answer = found(c.name, c.tag, c.desc);
        EXPECT_FALSE(answer["result"].get<bool>());
        EXPECT_EQ(answer["code"], c.code);
        EXPECT_FALSE(Clans().ClanOf(stranger.id));
        // The wallet held enough for the price throughout, so a charge made before the checks
        // would show.
        EXPECT_EQ(store.GetWallet(stranger.id).money, 60000) << "charged for a refusal";
    }
    // One unit below the price. The clan must not exist afterwards either, so payment and founding
    // succeed or fail together.
    setMoney(49999);
    EXPECT_EQ(found("Bears", "BRS", desc)["code"], backend::Clans::kNoMoney);
    EXPECT_FALSE(Clans().ClanOf(stranger.id));
    setMoney(60000);
    // Cyrillic letters, the right quotation mark, blanks and a 500-character text pass.
    const Json made =
        found("\xd0\x91\xd0\xb5\xd1\x80\xe2\x80\x99s Den", "BRS", std::string(500, 'd'));
    ASSERT_TRUE(made["result"].get<bool>()) << made.dump();
    EXPECT_EQ(Clans().ClanOf(stranger.id), made["id"].get<int32_t>());
    // 60000 less the price of 50000: charged once.
    EXPECT_EQ(store.GetWallet(stranger.id).money, 10000);
}

// The prices are read as the client reads them: what it shows is what is taken.
TEST(ClanRulesTest, PricesReadAsTheClientReadsThem) {
    struct Case {
        const char* text;
        int64_t money, gems;
    };
    const Case cases[] = {
        {R"({"vcur": 500, "rcur": 7})", 500, 7},
        {R"({"vcur": 500.0, "rcur": 0})", 500, 0},  // a whole number written as a float
        {R"({"vcur": 500.5})", 0, 0},               // the client reads no price
        {R"({"vcur": "500"})", 0, 0},
        {R"({"vcur": -5, "rcur": 3})", 0, 3},  // never a negative price
        {"not json", 0, 0},
        {"null", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Entry 110 holds the founding price. The second entry has a text id and no value, and
        // reading must pass over it. Neither a rename price nor a minimum level is listed, so the
        // last two checks see the fallbacks, 0 and 5.
        const Json base = {{"cnf", Json::array({{{"i", 110}, {"v", c.text}}, {{"i", "x"}}})}};
        const backend::ClanRules rules = backend::ClanRulesOf(base);
        EXPECT_EQ(rules.creationCost.money, c.money);
        EXPECT_EQ(rules.creationCost.gems, c.gems);
        EXPECT_EQ(rules.renameCost.money, 0);
        EXPECT_EQ(rules.minLevelToCreate, 5);
    }
}

TEST_F(ClansTest, SettingsChangesAreCheckedForRankAndRange) {
    // The entry rules: the owner only, within the settings' ranges.
    const Json byMember = Call(member, "caccess", Cid() + "&type=2&lvl=5&trop=50");
    EXPECT_EQ(byMember["code"], backend::Clans::kAccessDenied);
    // Each query steps just outside one range and leaves the other values valid. The accepted call
    // after the loop uses the upper limits themselves, 1000 and 500000, which shows that they are
    // inclusive.
    for (const char* query : {"&type=3&lvl=5&trop=50", "&type=2&lvl=-1&trop=50",
                              "&type=2&lvl=1001&trop=50", "&type=2&lvl=5&trop=500001"}) {
        SCOPED_TRACE(query);
        EXPECT_EQ(Call(owner, "caccess", Cid() + query)["code"], backend::Clans::kAccessDenied);
    }
    ASSERT_TRUE(Call(owner, "caccess", Cid() + "&type=2&lvl=1000&trop=500000")["result"]);
    EXPECT_EQ(Clans().Find(clanId)->minTrophies, 500000);

    // A rename: an admin at least, the client's rules, the price of id 111 (none in the seed).
    auto rename = [&](const Player& who, const std::string& name, const std::string& tag) {
        engine::http::Form form;
        form.AddField("data[name]", name);
        form.AddField("data[tag]", tag);
        auto t = engine::http::Transfer::Post(
            server.local.BaseUrl() + who.session + "page=clan&act=cnamtag" + Cid(),
            std::move(form));
        t->Send();
        EXPECT_TRUE(test::PollUntilDone(t));
        return Json::parse(t->text());
    };
    // The member sends a name the owner is later allowed to use, so rank is the reason here; the
    // owner's first try then fails on the exclamation mark alone.
    EXPECT_EQ(rename(member, "Wolf Pack", "WLP")["code"], backend::Clans::kAccessDenied);
    EXPECT_EQ(rename(owner, "Wolf Pack!", "WLP")["code"], backend::Clans::kName);
    ASSERT_TRUE(rename(owner, "Wolf Pack", "WLP")["result"].get<bool>());
    EXPECT_EQ(Clans().Find(clanId)->name, "Wolf Pack");

    // A search of fewer than three characters lists nothing.
    auto search = [&](const std::string& text) {
        // Returns how many clans the search lists in d.
        engine::http::Form form;
        form.AddField("val", text);
        auto t = engine::http::Transfer::Post(
            server.local.BaseUrl() + owner.session + "page=clan&act=src", std::move(form));
        t->Send();
        EXPECT_TRUE(test::PollUntilDone(t));
        return Json::parse(t->text())["d"].size();
    };
    // The clan is now called Wolf Pack, so both texts match its beginning apart from case; the
    // shorter one is turned away by its length.
    EXPECT_EQ(search("wo"), 0u);
    EXPECT_EQ(search("wol"), 1u);
}

// The owner tries to lower their own rank and then to leave while a member remains. Both must fail
// without a trace: two members, with the owner still first at rank 5. Once the member has gone,
// leaving is allowed, so the order of the last two calls matters.
TEST_F(ClansTest, AnOwnerCanNeitherDemoteThemselfNorLeaveOthersWithoutAnOwner) {
    const std::string self = "&uid=" + std::to_string(owner.id);
    EXPECT_FALSE(Call(owner, "cmaccess", Cid() + self + "&mlvl=2")["result"].get<bool>());
    EXPECT_FALSE(Call(owner, "leave", Cid())["result"].get<bool>());
    const auto clan = Clans().Find(clanId);
    ASSERT_TRUE(clan);
    ASSERT_EQ(clan->members.size(), 2u);
    EXPECT_EQ(clan->members[0].userId, owner.id);
    EXPECT_EQ(clan->members[0].rank, 5);
    // Alone, the owner may go.
    ASSERT_TRUE(Call(member, "leave", Cid())["result"].get<bool>());
    EXPECT_TRUE(Call(owner, "leave", Cid())["result"].get<bool>());
}

// A signed request is issued by the page and checked with Verify, which returns the action it
// names. Verify also uses the request up, so the failing variants are tried first and must not
// spoil the genuine one.
TEST_F(ClansTest, SignedRequestsNameTheActionAndAreUsedOnce) {
    const Json join = Call(member, "reqjoin", Cid());
    ASSERT_TRUE(join["result"].get<bool>());
    const std::string req = join["req"];
    std::string tampered = req;
    // Flips the lowest bit of one character, which keeps the length. The next check cuts the text
    // at the dot, leaving the part before it without the rest.
    tampered[tampered.size() / 3] ^= 1;
    EXPECT_FALSE(Clans().Verify(tampered));
    EXPECT_FALSE(Clans().Verify(req.substr(0, req.find('.'))));

    const auto action = Clans().Verify(req);
    ASSERT_TRUE(action);
    EXPECT_EQ(action->op, 255);
    EXPECT_EQ(action->clanId, clanId);
    EXPECT_EQ(action->userId, member.id);
    // The event maps numeric keys to values of several types, so std::get must name the type
    // stored: a number for the clan id under 1, text for the player name under 98.
    EXPECT_EQ(std::get<int32_t>(action->event.at(1)), clanId);
    EXPECT_EQ(std::get<std::string>(action->event.at(98)), "Player" + std::to_string(member.id));
    EXPECT_FALSE(Clans().Verify(req));  // replayed

    // An old one is refused.
    const std::string old = Call(member, "reqjoin", Cid())["req"];
    Clans().SetNow(Clans().Now() + backend::Clans::kSignedLifetimeSeconds + 1);
    EXPECT_FALSE(Clans().Verify(old));

    // Only members get a signed join of the room.
    const Json refused = Call(stranger, "reqjoin", Cid());
    EXPECT_FALSE(refused["result"].get<bool>());
    EXPECT_EQ(refused["code"], backend::Clans::kAccessDenied);
    EXPECT_FALSE(refused.contains("req"));
}

// The clan was created with access 1, so joining outright is refused and the stranger has to file
// a request first. An ordinary member cannot accept it; the owner can, and the answer then carries
// a signed request that announces the new member.
TEST_F(ClansTest, EntranceRequestsNeedAModeratorToDecide) {
    EXPECT_EQ(Call(stranger, "joinm", Cid())["code"], backend::Clans::kInviteOnly);
    ASSERT_TRUE(Call(stranger, "addinvite", Cid())["result"].get<bool>());
    const std::string who = "&uid=" + std::to_string(stranger.id);
    EXPECT_EQ(Call(member, "accept", Cid() + who)["code"], backend::Clans::kAccessDenied);

    const Json accepted = Call(owner, "accept", Cid() + who);
    ASSERT_TRUE(accepted["result"].get<bool>());
    const auto action = Clans().Verify(accepted["req"].get<std::string>());
    ASSERT_TRUE(action);
    EXPECT_EQ(action->op, 253);
    // Event values are signed, so the user id is converted to int32_t before it is compared.
    EXPECT_EQ(std::get<int32_t>(action->event.at(89)), static_cast<int32_t>(stranger.id));
    EXPECT_EQ(Clans().ClanOf(stranger.id), clanId);

    // The full clan answer: members, the owner's figures.
    const Json info = Call(owner, "i", Cid());
    // Owner, member and the accepted stranger make three. The list of requests is empty again, so
    // accepting also removed the request.
    EXPECT_EQ(info["i"]["mcnt"], 3);
    EXPECT_EQ(info["m"].size(), 3u);
    EXPECT_TRUE(info["inv"].empty());
    EXPECT_EQ(info["ui"]["u"], 1);
    // An unknown clan id gives an empty object and not an answer with an error code.
    EXPECT_EQ(Call(owner, "i", "&cid=999"), Json::object());
}

// Rank 5 is the owner's and cannot be given away through cmaccess. The member is raised to 4 and
// still may not remove the owner, so a high rank does not help against a higher one, while the
// owner can remove a member of rank 4.
TEST_F(ClansTest, RanksDecideRemovalsAndLevels) {
    const std::string target = "&uid=" + std::to_string(member.id);
    EXPECT_EQ(Call(member, "remove", target + Cid())["code"], backend::Clans::kAccessDenied);
    EXPECT_EQ(Call(owner, "cmaccess", target + Cid() + "&mlvl=5")["code"],
              backend::Clans::kAccessDenied);  // nobody is made owner
    ASSERT_TRUE(Call(owner, "cmaccess", target + Cid() + "&mlvl=4")["result"].get<bool>());
    const std::string owners = "&uid=" + std::to_string(owner.id);
    EXPECT_EQ(Call(member, "remove", owners + Cid())["code"], backend::Clans::kAccessDenied);
    ASSERT_TRUE(Call(owner, "remove", target + Cid())["result"].get<bool>());
    // The membership index must be cleared too, not just the clan's member list.
    EXPECT_EQ(Clans().ClanOf(member.id), std::nullopt);
}

TEST_F(ClansTest, BlueprintRequestsAndDonations) {
    backend::Store& store = server.local.Api().State();
    // Counts a player's copies of blueprint 11, with 0 when the store has no such row.
    auto stock = [&](uint32_t user) {
        const auto item = store.FindOwnedItem(user, "bp", 11);
        return item ? item->count : 0;
    };
    // Owner and member start with three each. The stranger gets none.
    for (uint32_t user : {owner.id, member.id}) {
        backend::OwnedItem bp;
        bp.kind = "bp";
        bp.itemId = 11;
        bp.count = 3;
        store.PutOwnedItem(user, bp);
    }
    // Only a blueprint of the catalogue, and only one the asker owns.
    EXPECT_EQ(Call(member, "rbp", Cid() + "&bid=999999")["code"], backend::Clans::kAccessDenied);
    EXPECT_EQ(Call(stranger, "rbp", Cid() + "&bid=11")["code"], backend::Clans::kAccessDenied);
    const Json asked = Call(member, "rbp", Cid() + "&bid=11");
    ASSERT_TRUE(asked["result"].get<bool>());
    const int32_t id = asked["id"];
    // Asking again at once is refused with kBlueprintTimeout, as the first request has just been
    // made.
    EXPECT_EQ(Call(member, "rbp", Cid() + "&bid=11")["code"], backend::Clans::kBlueprintTimeout);
    const std::string rid = "&rid=" + std::to_string(id);
    EXPECT_EQ(Call(member, "dbp", Cid() + rid + "&cnt=1")["code"],
              backend::Clans::kAccessDenied);  // not to one's own request
    // The owner does hold three, so this refusal comes from the limit on a donation and not from
    // the stock. Two are accepted, and one more is refused although the owner still has one left:
    // the limit counts what was given before.
    EXPECT_EQ(Call(owner, "dbp", Cid() + rid + "&cnt=3")["code"], backend::Clans::kBlueprintCount);
    ASSERT_TRUE(Call(owner, "dbp", Cid() + rid + "&cnt=2")["result"].get<bool>());
    EXPECT_EQ(Call(owner, "dbp", Cid() + rid + "&cnt=1")["code"], backend::Clans::kBlueprintCount);
    const Json info = Call(owner, "i", Cid());
    ASSERT_EQ(info["br"].size(), 1u);
    EXPECT_EQ(info["br"][0]["c"], 2);
    EXPECT_EQ(info["br"][0]["uc"], 2);
    // The two donated blueprints moved from the owner's stock to the member's.
    EXPECT_EQ(stock(owner.id), 1);
    EXPECT_EQ(stock(member.id), 5);
}

// The member owns one copy and may therefore ask. One copy is within the donation limit, so the
// owner's refusal here can only come from having none; it uses the same code, kBlueprintCount.
TEST_F(ClansTest, ADonationNeedsTheDonorsOwnStock) {
    backend::Store& store = server.local.Api().State();
    backend::OwnedItem bp;
    bp.kind = "bp";
    bp.itemId = 11;
    bp.count = 1;
    store.PutOwnedItem(member.id, bp);
    const Json asked = Call(member, "rbp", Cid() + "&bid=11");
    ASSERT_TRUE(asked["result"].get<bool>()) << asked.dump();
    const std::string rid = "&rid=" + std::to_string(asked["id"].get<int32_t>());
    // The owner has none of it: refused, nothing moves, the request stays.
    EXPECT_FALSE(store.FindOwnedItem(owner.id, "bp", 11));
    EXPECT_EQ(Call(owner, "dbp", Cid() + rid + "&cnt=1")["code"], backend::Clans::kBlueprintCount);
    EXPECT_EQ(store.FindOwnedItem(member.id, "bp", 11)->count, 1);
    // The request is still listed with nothing donated, so a failed donation neither closes nor
    // counts towards it.
    EXPECT_EQ(Call(owner, "i", Cid())["br"][0]["c"], 0);
}

}  // namespace

namespace {

// Writes a clan and a player's figures through one Clans object, then reads them with a second one
// attached to the same file. The user ids are plain numbers that were never registered, as Clans
// accepts them without an account.
TEST(ClansStoreTest, ClansAndFiguresOutliveTheBackend) {
    test::TempFolder folder;
    const auto file = folder.path() / "state.sqlite";
    // The accounts sit on a separate store, so the file under test receives only what Clans
    // writes.
    backend::Store names;
    ASSERT_TRUE(names.Open({}));
    backend::Accounts accounts(names);
    int32_t id = 0;
    {
        // Both objects end with this scope, the clans before the store they are attached to. The
        // second pair below therefore starts with nothing but the file.
        backend::Store store;
        ASSERT_TRUE(store.Open(file));
        backend::Clans clans(accounts);
        clans.Attach(store);
        id = clans.Create(100, "Wolves", "WLF", 1);
        clans.AddMember(id, 101, 3);
        clans.SetPlayer(101, {.level = 7, .trophies = 40});
    }
    backend::Store store;
    ASSERT_TRUE(store.Open(file));
    backend::Clans clans(accounts);
    // Must come before the reads: a new Clans object gets the saved clans from the store it is
    // attached to.
    clans.Attach(store);
    const auto row = clans.Find(id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->name, "Wolves");
    EXPECT_EQ(row->access, 1);
    ASSERT_EQ(row->members.size(), 2u);
    EXPECT_EQ(row->members[1].rank, 3);
    EXPECT_EQ(clans.Player(101).trophies, 40);
    // The lookup from player to clan has to work after reopening as well, not just the clan's own
    // member list.
    EXPECT_EQ(clans.ClanOf(101), id);
    // The new id must be above the stored one; a counter that started afresh would collide with
    // the clan already saved.
    EXPECT_GT(clans.Create(102, "Bears", "BRS"), id);  // ids go on
}

}  // namespace
