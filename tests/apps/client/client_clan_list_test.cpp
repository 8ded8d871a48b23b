// The clan list windows in the running client, opened from the home screen
// and driven like a player against the local backend: the top list by
// trophies with its enter buttons, the search, the info window's enter
// button and its sent flag, and the creation window with its markers and
// the web API's price.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/store/store.h"
#include "backend/web_api/clans.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "game/profile/local_user.h"
#include "game/shop/price_view.h"
#include "game/social/clan_list/clan_forms.h"
#include "game/social/clan_list/clan_info_window.h"
#include "game/social/clan_list/clan_list_windows.h"
#include "game/social/clan_membership.h"
#include "game/ui/windows_manager.h"
#include "tests/apps/client/client_set_up_fixture.h"

namespace {

using ClansLogic::ClanRequestState;
using GameUI::WindowType;
using GameUI::Clans::ClanItemView;

// The tests share one backend with the client, so clans are seeded and results are read directly
// through Clans(), while what is under test goes through taps and typed text. The usual order is
// StartWithClans(), OpenTopList(), then the steps of the test.
class ClientClanListTest : public test::ClientSetUpTest {
protected:
    // The backend keys players by unsigned ids, hence the cast. StartWithClans() reads it only
    // after ToMenu().
    uint32_t Me() const { return static_cast<uint32_t>(LocalUser::UserID()); }
    backend::WebApi& Api() { return server.local.Api(); }
    backend::Clans& Clans() { return Api().Clans(); }

    // The menu of a player at `level` with `money`, and three clans of
    // other players: Wolves (700 trophies, by request), Bears (500, open)
    // and Moles (100, closed).
    void StartWithClans(int32_t level, int64_t money = 100000) {
        ASSERT_TRUE(ToMenu());
        const uint32_t me = Me();
        // The record is read, changed in one field and written back whole, so the rest of the
        // profile keeps its values. The wallet below is handled the same way.
        backend::ProfileRecord profile = Api().State().Profile(me);
        profile.level = level;
        Api().State().SetProfile(me, profile);
        backend::Wallet wallet = Api().State().GetWallet(me);
        wallet.money = money;
        Api().State().SetWallet(me, wallet);
        struct Seed {
            uint32_t founder;
            const char* name;
            const char* tag;
            int32_t access;
            int32_t trophies;
        };
        // The seeding order differs from the order by trophies on purpose of the sorting check: a
        // list left in creation order would start with Bears, not Wolves.
        for (const Seed& s :
             {Seed{7001, "Bears", "BRS", 2, 500}, Seed{7002, "Wolves", "WLF", 1, 700},
              Seed{7003, "Moles", "MOL", 0, 100}}) {
            // Each clan has its founder as the only member, so the founder's trophies are what the
            // clan shows, such as 700 in the info window of Wolves.
            backend::ClanPlayer founder;
            founder.trophies = s.trophies;
            Clans().SetPlayer(s.founder, founder);
            ids.push_back(Clans().Create(s.founder, s.name, s.tag, s.access));
        }
        // The profile, the wallet and the clans are all stored before this, so the menu that the
        // test works in is reached with them in place.
        NextStart();
        ASSERT_TRUE(ToIdleMenu());
    }

    // The active window changes as the test taps, so this is asked anew each time and its result
    // is not kept across a change of window.
    static GameUI::WindowBase* Window() {
        return GameUI::WindowsManager::Instance()->ActiveWindow();
    }
    template <class W>
    W* Opened(WindowType type) {
        W* window = nullptr;
        // EXPECT is used because gtest's ASSERT macros return without a value and fit only void
        // functions. After a timeout the result can be null, so callers assert on it. Both the
        // class and the type must match, and the manager must be unblocked before the next tap.
        EXPECT_TRUE(Drive([&] {
            auto* wm = GameUI::WindowsManager::Instance();
            window = dynamic_cast<W*>(wm->ActiveWindow());
            return window && window->Type() == type && !wm->IsBlocked();
        }));
        return window;
    }
    GameUI::Clans::ClanTopListWindow* OpenTopList() {
        EXPECT_NE(player.Tap(Named("BtnClans")), nullptr);
        auto* list = Opened<GameUI::Clans::ClanTopListWindow>(WindowType::ClanTopListWindow);
        if (list) {
            // The window is open before its clans have arrived. Waiting here lets callers read
            // Rows() at once.
            EXPECT_TRUE(Drive([&] { return !list->IsClansListGetting(); }));
        }
        return list;
    }
    void TapIn(const engine::Component* window, const char* path) {
        engine::Transform* t = window->transform()->Find(path);
        // A failure here leaves only this helper; the calling test runs on unless it checks for
        // it.
        ASSERT_NE(t, nullptr) << path;
        ASSERT_NE(player.Tap(t->gameObject()), nullptr) << path;
    }
    void TypeIn(const engine::Component* window, const char* path, const std::string& text) {
        engine::Transform* t = window->transform()->Find(path);
        ASSERT_NE(t, nullptr) << path;
        ASSERT_TRUE(player.Type(t->gameObject(), text)) << path;
    }
    // The shown rows: name, place and whether the enter button shows.
    struct Row {
        std::string name;
        std::string place;
        bool enter;
        // A plain pointer into the window's scene objects, so a Row is good only while that window
        // keeps its views. Call Rows() again after the list changes.
        ClanItemView* view;
    };
    std::vector<Row> Rows(const engine::Component* window) {
        std::vector<Row> rows;
        for (ClanItemView* v : window->gameObject()->GetComponentsInChildren<ClanItemView>(false)) {
            rows.push_back({v->ClanModel()->Name,
                            player.Text(v->transform()->Find("Place")->gameObject()),
                            v->_sendRequestBtnGO->activeInHierarchy(), v});
        }
        // Components come in hierarchy order, which need not be the order on screen. A greater y
        // is higher up, so sorting by falling y makes index 0 the top row.
        std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
            return a.view->transform()->localPosition().y > b.view->transform()->localPosition().y;
        });
        return rows;
    }
    // Compares the localization key and not the translated text, so the checks do not depend on
    // the language. It looks through the whole scene, not through one window.
    static bool ShowsTerm(const std::string& term) {
        for (auto* localize : engine::FindObjectsOfType<engine::ui::UILocalize>())
            if (localize->isActiveAndEnabled() && localize->term() == term)
                return true;
        return false;
    }
    // Counts the menu's complaint in the log. Tests that end in the clan window expect zero, which
    // shows that the menu found a window to open.
    size_t NoClanWindowLines() const {
        size_t n = 0;
        for (const auto& line : log.Lines())
            if (line.text.find("the menu has no clan window") != std::string::npos)
                ++n;
        return n;
    }

    // Clan ids in seeding order: ids[0] is Bears, ids[1] is Wolves and ids[2] is Moles.
    std::vector<int32_t> ids;
};

TEST_F(ClientClanListTest, TheTopListSortsByTrophiesAndOffersEnteringWhereTheRulesAllow) {
    // A failed ASSERT inside the helper only returns from the helper; this wrapper makes the test
    // stop as well.
    ASSERT_NO_FATAL_FAILURE(StartWithClans(10));
    auto* list = OpenTopList();
    ASSERT_NE(list, nullptr);
    const auto rows = Rows(list);
    ASSERT_EQ(rows.size(), 3u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Wolves", "1"}, {"Bears", "2"}, {"Moles", "3"}};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].name, expected[i].first);
        EXPECT_EQ(rows[i].place, expected[i].second);
    }
    // Access 1 (by request) and access 2 (open) both show the button; access 0 does not.
    EXPECT_TRUE(rows[0].enter);
    EXPECT_TRUE(rows[1].enter);
    EXPECT_FALSE(rows[2].enter) << "a closed clan takes nobody";
    EXPECT_TRUE(list->_createClanBtn->isEnabled());

    // Joining the open clan from its row: the player's clan, then its window.
    TapIn(rows[1].view, "BtnEnter");
    // The join goes to the backend and back, so the client's own membership is awaited before the
    // stored one is compared.
    ASSERT_TRUE(Drive([&] { return ClanMembership::Clan() != nullptr; }));
    // Bears are second in the list but were seeded first, hence ids[0] for rows[1].
    EXPECT_EQ(Clans().ClanOf(Me()), ids[0]);
    ASSERT_TRUE(Drive([&] { return Window()->Type() == WindowType::ClanWindow; }));
    EXPECT_EQ(NoClanWindowLines(), 0u);
}

TEST_F(ClientClanListTest, SearchSendsThreeCharactersOrMoreAndTellsAnEmptyResult) {
    ASSERT_NO_FATAL_FAILURE(StartWithClans(10));
    ASSERT_NE(OpenTopList(), nullptr);
    TapIn(Window(), "BtnSearch");
    auto* search = Opened<GameUI::Clans::ClanSearchWindow>(WindowType::ClanSearchWindow);
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(ShowsTerm("Gui/txtClanSearchingEnterClanName"));

    TypeIn(search, "SearchInput", "wo");
    TapIn(search, "BtnSearch");
    // Half a second passes first, so that a request sent with a delay would be seen by the check
    // that there is none.
    web.Advance(0.5);
    EXPECT_TRUE(web.Calls("clan", "src").empty());
    EXPECT_FALSE(search->_activeState->activeSelf());

    TypeIn(search, "SearchInput", "wol");
    TapIn(search, "BtnSearch");
    // Not searching is also true before a search begins, so the wait asks for rows too.
    ASSERT_TRUE(Drive([&] { return !search->IsSearching() && !Rows(search).empty(); }));
    const auto calls = web.Calls("clan", "src");
    // Calls are counted from the start of the test, so exactly one also confirms that "wo" was
    // never sent.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "POST");
    EXPECT_EQ(calls[0].formFields, std::vector<std::string>{"val"});
    ASSERT_EQ(Rows(search).size(), 1u);
    EXPECT_EQ(Rows(search)[0].name, "Wolves");
    EXPECT_EQ(Rows(search)[0].place, "1");

    TypeIn(search, "SearchInput", "zzz");
    TapIn(search, "BtnSearch");
    // An empty result brings no rows to wait for. The second recorded call marks that this search
    // was sent, and IsSearching() that it has ended.
    ASSERT_TRUE(
        Drive([&] { return web.Calls("clan", "src").size() == 2 && !search->IsSearching(); }));
    EXPECT_TRUE(ShowsTerm("Gui/txtClanSearchingResultIsEmpty"));
    EXPECT_TRUE(Rows(search).empty());
}

TEST_F(ClientClanListTest, TheInfoWindowsEnterButtonStaysOffForTheClanAskedUntilAnotherIsShown) {
    ASSERT_NO_FATAL_FAILURE(StartWithClans(10));
    auto* list = OpenTopList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(Rows(list).size(), 3u);
    // The shared pointer keeps the model of Bears usable after the info window has taken the
    // list's place; it is the other clan needed at the end.
    const std::shared_ptr<Clan> bears = Rows(list)[1].view->ClanModel();
    // The tap goes to the row itself and not to its enter button, which opens the info window
    // instead of sending a request.
    ASSERT_NE(player.Tap(Rows(list)[0].view->gameObject()), nullptr);  // Wolves, by request
    auto* info = Opened<GameUI::Clans::ClanInfoWindow>(WindowType::ClanInfoWindow);
    ASSERT_NE(info, nullptr);
    // The window opens first and loads its clan afterwards, so its labels are read only when both
    // conditions hold.
    ASSERT_TRUE(Drive([&] { return !info->IsLoading() && info->LoadedClan(); }));
    // A player's text is drawn as written: the tag's brackets are no markup.
    EXPECT_EQ(engine::ui::UITestDriver::ShownText(*info->_infoTab->_nameLabel), "[WLF] Wolves");
    EXPECT_EQ(player.Text(info->_clanTropiesCountLabel->gameObject()), "700");
    EXPECT_EQ(info->_membersTab->Rows().size(), 1u);
    ASSERT_TRUE(info->_applyBtn->isEnabled());

    TapIn(info, "BtnApply");
    ASSERT_TRUE(Drive([&] { return info->AlreadySentRequest(); }));
    EXPECT_TRUE(ShowsTerm("Popups/txtClanEntranceRequestHasBeenSentTitle"));
    EXPECT_FALSE(info->_applyBtn->isEnabled());
    // The backend is asked too: one request, from this player, so the flag stands for a request
    // that was really stored.
    const auto wolves = Clans().Find(ids[1]);
    ASSERT_EQ(wolves->requests.size(), 1u);
    EXPECT_EQ(wolves->requests[0].userId, Me());

    // Shown again for the same clan: still off; for another clan: on.
    info->Init(info->HeldClan());
    EXPECT_FALSE(info->_applyBtn->isEnabled());
    // Bears are not the clan held so far, so Init() drops the sent flag; with the held clan it
    // kept it.
    info->Init(bears);
    EXPECT_FALSE(info->AlreadySentRequest());
}

// The checks run in stages: the level first, then the fields, then the payment. The list of create
// calls stays empty through the first two stages, so refusals are made in the client.
TEST_F(ClientClanListTest, CreationChecksLevelAndFieldsFirstThenPaysAndOpensTheClanOnce) {
    ASSERT_NO_FATAL_FAILURE(StartWithClans(9));
    ASSERT_NE(OpenTopList(), nullptr);
    TapIn(Window(), "BtnCreateClan");
    auto* create = Opened<GameUI::Clans::ClanCreateWindow>(WindowType::ClanCreateWindow);
    ASSERT_NE(create, nullptr);
    // Below the level the front configuration asks (10): the level's popup,
    // also over invalid fields, and nothing sent.
    TypeIn(create, "NameInput", "B");
    // The name "B" is invalid as well, yet the level's popup comes alone: the level is checked
    // before the fields, and the name's marker stays hidden.
    TapIn(create, "BtnCreate");
    ASSERT_TRUE(Drive([&] { return ShowsTerm("Clan/ClanRequestState_NotEnoughUserLevel"); }));
    EXPECT_FALSE(create->_nameErrorPanel->gameObject()->activeSelf());
    EXPECT_TRUE(web.Calls("clan", "create").empty());

    backend::ProfileRecord profile = Api().State().Profile(Me());
    profile.level = 10;
    Api().State().SetProfile(Me(), profile);
    // The new level is stored first and the client is started again after it, so the creation
    // window must be opened and fetched anew.
    NextStart();
    ASSERT_TRUE(ToIdleMenu());
    ASSERT_NE(OpenTopList(), nullptr);
    TapIn(Window(), "BtnCreateClan");
    create = Opened<GameUI::Clans::ClanCreateWindow>(WindowType::ClanCreateWindow);
    ASSERT_NE(create, nullptr);
    EXPECT_TRUE(create->_buyBtnView->gameObject()->activeSelf()) << "the price shows";
    EXPECT_EQ(player.Text(create->_buyBtnView->_priceLabel->gameObject()).empty(), false);

    struct Case {
        const char* name;
        const char* tag;
        const char* desc;
        ClanRequestState state;
        GameUI::Additional::ClanActionErrorHoverCtrl* marker;
    };
    // Each case has one bad field and two good ones, so the marker that lights up names the cause.
    // The table holds pointers into the open window and is therefore built after it opens.
    const Case cases[] = {
        {"Be", "BRV", "the bravest of all", ClanRequestState::InvalidNameLength,
         create->_nameErrorPanel.Get()},
        {"Brave!", "BRV", "the bravest of all", ClanRequestState::InvalidName,
         create->_nameErrorPanel.Get()},
        {"\xd0\x91\xd1\x91\xd1\x80", "BRV", "the bravest of all", ClanRequestState::InvalidName,
         create->_nameErrorPanel.Get()},  // the Cyrillic yo is not in the set
        {"Brave", "B V", "the bravest of all", ClanRequestState::InvalidTag,
         create->_tagErrorPanel.Get()},
        {"Brave", "BRV", "too short", ClanRequestState::InvalidDescLength,
         create->_descErrorPanel.Get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(" ") + c.tag + " " + c.desc);
        TypeIn(create, "NameInput", c.name);
        TypeIn(create, "TagInput", c.tag);
        TypeIn(create, "DescInput", c.desc);
        TapIn(create, "BtnCreate");
        // The marker must show this very state: a short name and a name with a wrong character
        // share one marker and differ only in the state.
        EXPECT_TRUE(c.marker->IsShownWith(c.state));
        // The other two markers must be hidden, including one lit by an earlier case. When the tag
        // case follows the name cases, the name's marker has to go out.
        for (auto* other : {create->_nameErrorPanel.Get(), create->_tagErrorPanel.Get(),
                            create->_descErrorPanel.Get()})
            if (other != c.marker) {
                EXPECT_FALSE(other->gameObject()->activeSelf());
            }
    }
    EXPECT_TRUE(web.Calls("clan", "create").empty());

    TypeIn(create, "NameInput", "Brave Ones");
    TypeIn(create, "TagInput", "BRV");
    TypeIn(create, "DescInput", "the bravest of all");
    TapIn(create, "BtnCreate");
    ASSERT_TRUE(Drive([&] { return !create->IsCreationInProgress() && ClanMembership::Clan(); }));
    ASSERT_TRUE(Drive([&] { return Window()->Type() == WindowType::ClanWindow; }));
    // More time passes after the clan window has come up, so a second opening or a late change of
    // window would be noticed.
    web.Advance(0.5);
    EXPECT_EQ(Window()->Type(), WindowType::ClanWindow);
    EXPECT_EQ(NoClanWindowLines(), 0u);
    const auto mine = Clans().ClanOf(Me());
    ASSERT_TRUE(mine);
    EXPECT_EQ(Clans().Find(*mine)->name, "Brave Ones");
    // The seeded 100000 less the price of 50000 leaves 50000, so the clan was paid for exactly
    // once.
    EXPECT_EQ(Api().State().GetWallet(Me()).money, 100000 - 50000);
    EXPECT_TRUE(ClanMembership::HaveUserCreatedClan());
}

}  // namespace
