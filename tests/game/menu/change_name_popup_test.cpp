// The name change popup against the local backend: what each verdict shows,
// the first (free) name, and what the field takes.

#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/http/transfer.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_test_driver.h"
#include "engine/ui/ui_tools.h"
#include "game/foundation/configuration.h"
#include "game/menu/change_name_popup.h"
#include "game/net/ajax_request.h"
#include "game/net/auth.h"
#include "game/profile/change_name_manager.h"
#include "game/profile/local_user.h"
#include "game/ui/popup_manager.h"
#include "game/ui/ui_sounds.h"
#include "tests/support/event_recorder.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/local_backend_fixture.h"
#include "tests/support/small_menu.h"
#include "tests/support/web_client_driver.h"

namespace {

using engine::GameObject;
using GameUI::ChangeNamePopup;

constexpr uint32_t kPlayer = 4100;
// A second account whose only use is to own the name "Hawk", so that the server finds it taken
// when kPlayer asks for it.
constexpr uint32_t kOther = 4200;
constexpr glm::vec4 kRed{1.0f, 0.0f, 0.0f, 1.0f};
constexpr glm::vec4 kBlack{0.0f, 0.0f, 0.0f, 1.0f};

// Runs the real popup and manager against a server inside the test. The order of the members
// matters: each helper takes references to ones declared above it, such as the runtime to the
// clock and the web driver to the runtime and the server, and destruction runs in reverse.
class ChangeNamePopupTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::LocalBackendFixture server;
    test::WebClientDriver web{runtime, server};
    test::SmallMenu menu{runtime};
    engine::ui::UITestDriver driver{&runtime};
    int verdicts = 0;
    engine::Subscription counting;

    void SetUp() override {
        ASSERT_TRUE(server.started);
        ASSERT_TRUE(SignInAs(kPlayer));
        menu.Build({GameUI::WindowType::Home});
        menu.root->AddComponent<engine::AudioSource>();  // where UI sounds play
        menu.RunFade();
        // Propose waits on this counter, so it has to be subscribed before a test offers a name.
        // The subscription is kept in a member, as the handler uses the fixture itself.
        counting = ChangeNameManager::Instance()->OnCheckCallback().Subscribe(
            [this](ChangeNameManager::NameState, const std::string&,
                   const std::optional<std::vector<std::string>>&) { ++verdicts; });
    }

    // Fixes the id that the local server hands out next, then runs the normal sign-in check. The
    // local "valid" is 0 while waiting, 1 after one success and -1 after an error, so the wait
    // ends either way.
    bool SignInAs(uint32_t userId) {
        server.local.Api().Account().SetNextUserId(userId);
        int valid = 0;
        auto token = Auth::OnValid() += [&](const std::any&) { ++valid; };
        auto errorToken = Auth::OnError() += [&](const std::any&) { valid = -1; };
        Auth::Check();
        const bool done = web.Drive([&] { return valid != 0; });
        // Both handlers hold references to locals of this method, so they must be removed before
        // it returns; a later sign-in event would otherwise write to a dead variable.
        Auth::OnValid() -= token;
        Auth::OnError() -= errorToken;
        return done && valid == 1 && Auth::UserID() == userId;
    }

    ChangeNamePopup* Open(const std::string& currentName) {
        // The name has to be set before the popup is shown, because it decides the panel: no name
        // gives FreeName, any other use here gives BuyNewName.
        LocalUser::SetName(currentName);
        popup = ChangeNamePopup::Show();
        runtime.Step();
        return popup;
    }
    // Needs Open first, as it starts from the popup. It returns null for an unknown path, while
    // Input and Apply use the result directly and so rely on the node being there.
    GameObject* Find(const std::string& path) const {
        engine::Transform* t = popup->transform()->Find(path);
        return t ? t->gameObject() : nullptr;
    }
    engine::ui::UIInput* Input() const {
        return Find("NameInput")->GetComponent<engine::ui::UIInput>();
    }
    engine::ui::UIButton* Apply(const char* panel) const {
        return Find(std::string(panel) + "/BtnApply")->GetComponent<engine::ui::UIButton>();
    }
    // Asks the popup manager by type and never follows the popup pointer, so it can be called
    // after the popup has closed.
    bool Shown() const { return menu.Popups()->IsContained(PopupType::ChangeNamePopup); }
    // Types the name, taps the panel's apply button and waits for the verdict.
    bool Propose(const std::string& name, const char* panel = "BuyNewName") {
        // Taken before the tap, so an answer that arrives quickly still counts as new. Comparing
        // with the earlier count also lets a test propose more than once.
        const int before = verdicts;
        driver.Type(Find("NameInput"), name);
        driver.Tap(Find(std::string(panel) + "/BtnApply"));
        return web.Drive([&] { return verdicts > before; });
    }

    ChangeNamePopup* popup = nullptr;
};

// [SECTION] Verdicts

struct RefusalCase {
    // Also becomes the last part of the test's name, where GoogleTest accepts letters and digits
    // but no spaces.
    const char* name;
    const char* proposed;
    // An answer handed to the manager in place of the server's; null: the server answers.
    const char* answer;
    const char* shown;
    // Without this, GoogleTest would print the struct as raw bytes when a case fails.
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class RefusalTest : public ChangeNamePopupTest,
                    public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, ShowsTheCodesNameInRedForASecondThenTheFieldIsFree) {
    server.local.Api().State().SetPlayerName(kOther, "Hawk");
    Open("Old");
    const int32_t money = LocalUser::Money();
    // With a prepared answer the name is typed but the button is not tapped. The answer goes
    // straight to the manager's callback, and the request object is there just to fill the
    // parameter. An answer without a code must show NONE.
    if (GetParam().answer) {
        driver.Type(Find("NameInput"), GetParam().proposed);
        AjaxRequest request("");
        ChangeNameManager::Instance()->OnChangeNameCallback(AjaxResult::Text(GetParam().answer),
                                                            request);
    } else {
        ASSERT_TRUE(Propose(GetParam().proposed));
    }
    runtime.Step();
    EXPECT_TRUE(Shown());
    // The refusal is shown in the name field itself, in place of the typed name, which is why the
    // field and the button are locked meanwhile.
    EXPECT_EQ(Input()->value(), GetParam().shown);
    EXPECT_EQ(Input()->label->color(), kRed);
    EXPECT_FALSE(Input()->enabled());
    EXPECT_FALSE(Apply("BuyNewName")->isEnabled());

    // The two runs bracket the one second: at about 0.9 the code is still there, and at about 1.1
    // it has gone.
    runtime.RunFor(0.9);
    EXPECT_EQ(Input()->value(), GetParam().shown);
    runtime.RunFor(0.2);
    // The field comes back empty; the refused name is not restored.
    EXPECT_EQ(Input()->value(), "");
    EXPECT_TRUE(Input()->enabled());
    EXPECT_TRUE(Apply("BuyNewName")->isEnabled());
    EXPECT_TRUE(Shown());
    EXPECT_EQ(LocalUser::Name(), std::optional<std::string>("Old"));
    EXPECT_EQ(LocalUser::Money(), money);

    // Typing again shows the text in the field's own colour.
    driver.Type(Find("NameInput"), "Falcon", false);
    EXPECT_EQ(Input()->label->color(), kBlack);
}

INSTANTIATE_TEST_SUITE_P(
    Server, RefusalTest,
    ::testing::Values(RefusalCase{"Taken", "Hawk", nullptr, "USER_NAME_EXISTS"},
                      RefusalCase{"TooShort", "Al", nullptr, "USER_NAME_LEN"},
                      RefusalCase{"WithoutCode", "Viper", R"({"result":false})", "NONE"}),
    [](const auto& info) { return std::string(info.param.name); });

// Covering the popup switches its object off in the middle of the one-second display. Only single
// frames pass after that, so the reset comes from the popup being covered and shown again, not
// from the second running out.
TEST_F(ChangeNamePopupTest, CoveredWhileARefusalShowsTheFieldIsFreeAgainWhenUncovered) {
    server.local.Api().State().SetPlayerName(kOther, "Hawk");
    Open("Old");
    ASSERT_TRUE(Propose("Hawk"));
    ASSERT_TRUE(popup->IsErrorShown());
    GameUI::PopupInfo* cover = menu.Popups()->ShowPopup(PopupType::InformationPopup);
    runtime.Step();
    ASSERT_FALSE(popup->gameObject()->activeSelf());
    menu.Popups()->DestroyPopup(cover);
    runtime.Step();
    ASSERT_TRUE(popup->gameObject()->activeSelf());
    EXPECT_FALSE(popup->IsErrorShown());
    EXPECT_EQ(Input()->value(), "");
    EXPECT_TRUE(Input()->enabled());
    EXPECT_TRUE(Apply("BuyNewName")->isEnabled());
}

TEST_F(ChangeNamePopupTest, AcceptedPaidNameClosesThePopupWithTheNameAndPriceTaken) {
    Open("Old");
    LocalUser::SetMoney(5000);
    ASSERT_TRUE(Propose("Viper"));
    runtime.Step();
    EXPECT_FALSE(Shown());
    EXPECT_EQ(LocalUser::Name(), std::optional<std::string>("Viper"));
    // The price is read from the configuration, so the test holds for another price as long as the
    // player can pay it.
    EXPECT_EQ(LocalUser::Money(), 5000 - Configuration::CHANGE_NAME_COST());
}

TEST_F(ChangeNamePopupTest, ASecondPressWhileTheNameIsCheckedSendsNothing) {
    Open("Old");
    LocalUser::SetMoney(5000);
    driver.Type(Find("NameInput"), "Viper");
    driver.Tap(Find("BuyNewName/BtnApply"));
    // The first request is still unanswered here, which the two following presses need to prove
    // anything.
    ASSERT_EQ(ChangeNameManager::Instance()->CurrentNameState(),
              ChangeNameManager::NameState::Checking);
    EXPECT_FALSE(Apply("BuyNewName")->isEnabled());
    driver.Tap(Find("BuyNewName/BtnApply"));
    // The call goes past the disabled button, so the check must also exist behind it.
    popup->OnChangeButtonClicked(true);  // even a press that reaches the popup
    // Every request sent has been answered.
    ASSERT_TRUE(web.Drive([&] { return verdicts > 0 && engine::http::RunningCount() == 0; }));
    runtime.Step();
    // The wait above also required that no request was running, so a second one would have been
    // recorded by now. One call and one verdict mean the price is taken once.
    EXPECT_EQ(web.Calls("account", "cpname").size(), 1u);
    EXPECT_EQ(verdicts, 1);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(LocalUser::Money(), 5000 - Configuration::CHANGE_NAME_COST());
}

TEST_F(ChangeNamePopupTest, PlayerWithoutANameGetsTheFreePanel) {
    Open("");
    EXPECT_FALSE(Find("BuyNewName")->activeSelf());
    EXPECT_TRUE(Find("FreeName")->activeSelf());
    LocalUser::SetMoney(5000);
    ASSERT_TRUE(Propose("Viper", "FreeName"));
    runtime.Step();
    EXPECT_FALSE(Shown());
    EXPECT_EQ(LocalUser::Name(), std::optional<std::string>("Viper"));
    // The first name costs nothing: the money stays at 5000 although the name was accepted.
    EXPECT_EQ(LocalUser::Money(), 5000);
}

TEST_F(ChangeNamePopupTest, BlankNameSendsNothingAndShowsNothing) {
    Open("Old");
    driver.Type(Find("NameInput"), "   ");
    driver.Tap(Find("BuyNewName/BtnApply"));
    EXPECT_NE(ChangeNameManager::Instance()->CurrentNameState(),
              ChangeNameManager::NameState::Checking);
    // Longer than the second a refusal stays visible, so a late one would have come and gone.
    runtime.RunFor(1.5);
    EXPECT_EQ(verdicts, 0);
    EXPECT_TRUE(Shown());
    EXPECT_FALSE(popup->IsErrorShown());
    // A refusal would have left the field empty, so the three spaces still being there show that
    // none appeared at any time during the wait.
    EXPECT_EQ(Input()->value(), "   ");
}

TEST_F(ChangeNamePopupTest, CloseButtonClosesWithTheCancelSound) {
    Open("Old");
    test::EventRecorder played(UISounds::SoundPlayer);
    driver.Tap(Find("BtnClose"));
    runtime.Step();
    EXPECT_FALSE(Shown());
    EXPECT_EQ(played.Last<1>(), "UI Sounds/ui_btn_cancel");
}

TEST_F(ChangeNamePopupTest, MenuButtonOpensThePopupWithItsSound) {
    GameObject* go = engine::ui::UITools::AddChild(menu.root, "BtnChangeName");
    auto* button = go->AddComponent<GameUI::ChangeNameButton>();
    test::EventRecorder played(UISounds::SoundPlayer);
    button->OnChangeNameBtnClicked();
    runtime.Step();
    // Open was not called in this test, so the popup pointer is null and only Shown may be used.
    EXPECT_TRUE(Shown());
    EXPECT_EQ(played.Last<1>(), "UI Sounds/ui_btn_secondary");
}

TEST_F(ChangeNamePopupTest, FieldTakesPlainTextCutAtACharacterBoundary) {
    Open("Old");
    // 23 units, then a character of two units that would pass the limit.
    const std::string name = std::string(23, 'a') + "\xF0\x9F\x98\x80";
    driver.Type(Find("NameInput"), name);
    // The last character takes four bytes in UTF-8. It is dropped whole, as a cut inside it would
    // leave broken text in the field.
    EXPECT_EQ(Input()->value(), std::string(23, 'a'));

    // These 14 characters fit the limit. The label must not read the brackets as colour markup, so
    // the player sees exactly what will be sent as the name.
    driver.Type(Find("NameInput"), "[ff0000]Red[-]");
    EXPECT_EQ(driver.Text(Find("NameInput")), "[ff0000]Red[-]");
    EXPECT_FALSE(Input()->label->supportEncoding());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Debug, "New Name is   [ff0000]Red[-]"));
}

}  // namespace
