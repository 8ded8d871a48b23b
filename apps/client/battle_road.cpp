/*
 * Plays battles on a running client by tapping its UI, as a state machine that a PollIO frame hook
 * advances through Poll. A poll looks at the active scene, the shown popups and the current phase,
 * makes at most a small step, and leaves it to a later poll to see what the tap changed. A battle
 * goes from Menu, through Modes when a mode or map is asked for, to Starting, Battle and Leaving,
 * and CountBattle then returns to Menu, where Done is entered once enough battles are played.
 * BattleTapped clears the per-battle state, so it must run before a battle's phases begin. Failure
 * is final: once a reason is stored, Poll does nothing more.
 */
#include "apps/client/battle_road.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "apps/client/client_console.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/scenes.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "game/battle/battle_server_connection_controller.h"
#include "game/battle/game_score.h"
#include "game/battle/player_manager.h"
#include "game/battle_ui/battle_flow_popups.h"
#include "game/matchmaking/acces_limiter_ui_hover.h"
#include "game/matchmaking/battle_servers_manager.h"
#include "game/matchmaking/map.h"
#include "game/matchmaking/modes_window.h"
#include "game/matchmaking/response_room.h"
#include "game/menu/home_window.h"
#include "game/profile/local_user.h"
#include "game/progression/game_events.h"
#include "game/tutorial/menu_tutorial_controller.h"
#include "game/tutorial/menu_tutorial_view.h"
#include "game/ui/game_error_popup.h"
#include "game/ui/popup_manager.h"
#include "game/ui/windows_manager.h"

namespace client {
namespace {

using Tab = GameUI::ModesTabs::CreateRoomTab;

// The engine's clock spaces the taps, the score lines and the wait for the save. The phase limits
// use steady_clock instead, through InPhase.
double Now() {
    return engine::Time::realtimeSinceStartup();
}

// The first object of that name at or below `t`, inactive ones too.
engine::GameObject* Below(engine::Transform* t, std::string_view name) {
    // Null is accepted, so a missing transform simply finds nothing.
    if (!t)
        return nullptr;
    if (t->gameObject()->name() == name)
        return t->gameObject();
    // Depth first: a child's whole subtree is searched before its next sibling, so a deep match
    // under the first child wins over a direct second child.
    for (engine::Transform* child : t->children())
        if (engine::GameObject* found = Below(child, name))
            return found;
    return nullptr;
}

// The first object of that name decides alone. If it is inactive the result is null, and no
// further object of the same name is tried.
engine::GameObject* ShownBelow(engine::Transform* t, std::string_view name) {
    engine::GameObject* go = Below(t, name);
    return go && go->activeInHierarchy() ? go : nullptr;
}

// Null means either no manager or no popup of that type. A popup returned here may still be
// hidden, so callers check activeInHierarchy themselves.
GameUI::PopupInfo* Popup(PopupType type) {
    auto* popups = GameUI::PopupManager::InstanceIfExists();
    return popups ? popups->GetPopupIfItContained(type) : nullptr;
}

// Keeps the manager's order, which DismissMenuPopup relies on when it takes the last entry as the
// top one.
std::vector<GameUI::PopupInfo*> ShownPopups() {
    std::vector<GameUI::PopupInfo*> shown;
    if (auto* popups = GameUI::PopupManager::InstanceIfExists())
        for (GameUI::PopupInfo* p : popups->Popups())
            if (p && p->gameObject()->activeInHierarchy())
                shown.push_back(p);
    return shown;
}

// Gathers the decimal digits of the shown text and skips everything else, so "Players: 12" gives
// 12. A null label or a text without digits gives 0.
int32_t LabelNumber(engine::ui::UILabel* label) {
    if (!label)
        return 0;
    const std::string text = engine::ui::UITestDriver::ShownText(*label);
    int32_t n = 0;
    for (char c : text)
        if (c >= '0' && c <= '9')
            n = n * 10 + (c - '0');
    return n;
}

// A team number other than 1 or 2 is printed as "all", so a score not split into red and blue
// still gets a name.
const char* TeamName(int32_t team) {
    return team == 1 ? "red" : team == 2 ? "blue" : "all";
}

}  // namespace

// The text is taken by value because it is normalised in place: "team-deathmatch" becomes
// "TEAM_DEATHMATCH" and is found by its full name, while "tdm" becomes "TDM" and is found among
// the short ones.
std::optional<MapMode::MODE> ParseMode(std::string text) {
    // The cast to unsigned char is needed because toupper is undefined for negative char values
    // other than EOF.
    for (char& c : text)
        c = c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static const std::pair<const char*, MapMode::MODE> kShort[] = {
        {"DM", MapMode::MODE::DEATHMATCH},        {"TDM", MapMode::MODE::TEAM_DEATHMATCH},
        {"CTF", MapMode::MODE::CAPTURE_THE_FLAG}, {"CP", MapMode::MODE::CONTROL_POINTS},
        {"TD", MapMode::MODE::TOWER_DEFENSE},     {"ZM", MapMode::MODE::ZOMBIE},
    };
    for (const auto& [name, mode] : kShort)
        if (text == name)
            return mode;
    // Modes are single-bit flags, so shifting 1 by 0 to 6 tries the values 1, 2, 4 and so on up to
    // 64. A mode on a higher bit would need this bound raised.
    for (int bit = 0; bit < 7; ++bit) {
        const auto mode = static_cast<MapMode::MODE>(1 << bit);
        if (MapMode::Name(mode) == text)
            return mode;
    }
    return std::nullopt;
}

BattleRoad::BattleRoad(ClientConsole& console, BattleRoadOptions options)
    : console_(console), options_(std::move(options)) {
    // The hook captures this, so the object must stay at its address while registered; the copy
    // operations are deleted for the same class, and the destructor removes the hook.
    hook_ = engine::FrameHooks::Add(engine::FramePhase::PollIO, [this] { Poll(); });
}

BattleRoad::~BattleRoad() {
    engine::FrameHooks::Remove(hook_);
}

// The first reason stays and later ones are dropped, so the report names the original cause. A
// non-empty failure_ is also what stops Poll.
void BattleRoad::Fail(const std::string& why) {
    if (!failure_.empty())
        return;
    failure_ = why;
    console_.Summary("road: " + why);
}

// Polls come far more often than the UI reacts, so the same object is refused for one second after
// a tap; a different object can be tapped at once. Null gives false, which lets callers pass a
// lookup's result directly.
bool BattleRoad::TapOnce(engine::GameObject* go) {
    if (!go || (go == lastTapped_ && Now() - lastTapAt_ < 1.0))
        return false;
    // Noted before the tap is known to land, so a covered button is also retried at one-second
    // intervals and not on every poll.
    lastTapped_ = go;
    lastTapAt_ = Now();
    engine::GameObject* reached = player_.Tap(go);
    if (reached == go)
        return true;
    // Something covers the button: said once per button.
    if (go != missed_) {
        missed_ = go;
        console_.Road("road: a tap on \"" + go->name() + "\" reached " +
                      (reached ? "\"" + reached->name() + "\"" : std::string("nothing")));
    }
    return false;
}

// Works over two polls: the first call for an item taps it and returns, and the next call for the
// same item reads the hover and fails the road. The callers reach it again because the selection
// has not changed in between.
void BattleRoad::ExplainLocked(engine::GameObject* item, const std::string& what) {
    // The player taps the locked choice, and the hover it opens says why.
    if (lockedTapped_ != item) {
        lockedTapped_ = item;
        TapOnce(item);
        return;
    }
    auto* hover = engine::FindObjectOfType<GameUI::AccesLimiterUIHover>();
    if (!hover)
        return Fail(what + " is locked for this player, and no hover says why");
    std::string said;
    // The hover's texts are joined with single spaces, so the failure quotes them on one line.
    for (auto* label : hover->gameObject()->GetComponentsInChildren<engine::ui::UILabel>())
        said += (said.empty() ? "" : " ") + label->text();
    // A negative level marks a choice that opens at no level; otherwise the level needed is given.
    Fail(what + " is locked for this player" +
         (hover->Level() < 0 ? std::string(" (coming soon)")
                             : " (level " + std::to_string(hover->Level()) + ")") +
         ": \"" + said + "\"");
}

// Snapshots are compared as a whole: a change in any of the four numbers tells Poll that the save
// has arrived.
BattleRoad::Wallet BattleRoad::Current() {
    return {LocalUser::Level(), LocalUser::Exp(), LocalUser::Money(), LocalUser::Gems()};
}

std::string BattleRoad::WalletText(const Wallet& w) const {
    char line[160];
    std::snprintf(line, sizeof line, "level %d, experience %d, money %d, gems %d", w.level, w.exp,
                  w.money, w.gems);
    return line;
}

// Phases are changed through here so that the clock behind InPhase restarts with them. Entering
// the same phase again would also restart its limit.
void BattleRoad::Enter(Phase phase) {
    phase_ = phase;
    phaseSince_ = std::chrono::steady_clock::now();
}

double BattleRoad::InPhase() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - phaseSince_).count();
}

// Runs once per battle, from Leaving, when the menu is idle and the wait for the save is over.
// Whether the results were shown decides if the battle counts as completed; it adds to played_ in
// both cases.
void BattleRoad::CountBattle() {
    ++played_;
    const std::string battle = "battle " + std::to_string(played_);
    if (resultsTold_) {
        console_.Road("road: " + battle + " completed");
    } else {
        // An error noted by AnswerError is the better reason; without one the battle was left with
        // no message to quote.
        incomplete_.push_back(ending_.empty() ? "left before its results" : ending_);
        console_.Summary("road: " + battle + " did not complete: " + incomplete_.back());
    }
    console_.Road("profile after " + battle + ": " + WalletText(Current()));
    // Back to Menu even after the last battle: InMenu makes the step to Done, once the tutorial
    // and any popup let it.
    Enter(Phase::Menu);
    if (played_ < options_.battles)
        return;
    if (incomplete_.empty())
        console_.Summary("road: " + std::to_string(played_) + " battle(s) played");
    else
        console_.Summary("road: " + std::to_string(played_) + " battle(s) played, " +
                         std::to_string(incomplete_.size()) + " did not complete");
}

void BattleRoad::Poll() {
    if (phase_ == Phase::Done || !failure_.empty())
        return;
    const std::string scene = engine::Scenes::ActiveSceneName();
    // A room that never comes, or a menu that never comes back, would hold
    // the run for good.
    if ((phase_ == Phase::Modes || phase_ == Phase::Starting) && InPhase() > kJoinLimitSeconds)
        return Fail("battle " + std::to_string(played_ + 1) + ": no room joined within " +
                    std::to_string(static_cast<int>(kJoinLimitSeconds)) + " s (scene " + scene +
                    (ending_.empty() ? std::string() : "; " + ending_) + ")");
    // This limit covers the whole phase, so it includes the exit scene, the menu's popups and the
    // wait for the save below.
    if (phase_ == Phase::Leaving && InPhase() > kMenuLimitSeconds)
        return Fail(
            "battle " + std::to_string(played_ + 1) + ": the menu did not come back within " +
            std::to_string(static_cast<int>(kMenuLimitSeconds)) + " s (scene " + scene + ")");
    switch (phase_) {
        // In another scene the Menu phase just waits; it has no time limit of its own.
        case Phase::Menu:
            if (scene == "Menu")
                InMenu();
            break;
        case Phase::Modes:
            InModesWindow();
            break;
        // Starting and Battle share a handler because the room may be joined, fail or be left at
        // any poll; InBattle itself moves from one to the other.
        case Phase::Starting:
        case Phase::Battle:
            InBattle();
            break;
        case Phase::Leaving:
            if (scene != "Menu") {
                // Forgets an earlier start, so the wait for the save is measured from the menu
                // that is now showing.
                menuSince_ = -1;
                break;
            }
            if (!MenuIdle())
                break;
            // A level reached shows its popup in the menu's chain; its reward
            // is credited once the confirmation is answered.
            if (GameEventsManager::Instance()->GetCount(GameEventType::NewLevel) > 0)
                break;
            // The clock starts only when the menu is idle with no level event pending, so popups
            // answered before that do not use up the wait.
            if (menuSince_ < 0)
                menuSince_ = Now();
            // The save reaches the profile with the menu's next answers; a
            // battle that earned nothing changes nothing, so the wait ends.
            // Gains are waited for however slow the answers are, up to a
            // bound that only a lost save reaches.
            if (Current() == before_ && Now() - menuSince_ < (gained_ ? 300.0 : 15.0))
                break;
            if (Current() == before_ && gained_)
                console_.Summary("road: the battle's gains did not reach the profile");
            // Reached when the wallet differs from before_ or the wait has run out: 15 seconds
            // with no gains shown, 300 with gains.
            CountBattle();
            break;
        case Phase::Done:
            break;
    }
}

// True as long as a popup shows, even if the tap was refused or nothing could be pressed, so
// callers hold back until the menu is clear.
bool BattleRoad::DismissMenuPopup() {
    const std::vector<GameUI::PopupInfo*> shown = ShownPopups();
    if (shown.empty())
        return false;
    // The top one: the last shown.
    GameUI::PopupInfo* popup = shown.back();
    // The natural choice: accept, take or collect what is offered; else close.
    static const char* kChoices[] = {"BtnOk",   "BtnCollect",  "BtnClaim", "BtnTake",
                                     "BtnGet",  "BtnContinue", "BtnYes",   "BtnClose",
                                     "BtnBack", "BtnCancel",   "BtnNo"};
    // The order of the names is the preference: a popup showing both BtnOk and BtnClose is
    // answered with BtnOk.
    for (const char* name : kChoices)
        if (engine::GameObject* button = ShownBelow(popup->transform(), name)) {
            // A popup may take several taps before it closes; comparing its instance id keeps the
            // console to one line for it.
            if (TapOnce(button) && popup->InstanceId() != answered_) {
                answered_ = popup->InstanceId();
                console_.Road("road: popup \"" + popup->gameObject()->name() + "\" answered with " +
                              name);
            }
            return true;
        }
    const std::string name = popup->gameObject()->name();
    // Compared by name so that a popup staying up for many polls is told once.
    if (name != lastUnknownPopup_) {
        lastUnknownPopup_ = name;
        console_.Road("road: waiting on popup \"" + name + "\" (no button to press)");
    }
    return true;
}

// More than a question: it taps away a showing popup and then answers false, so idleness is seen
// on a later poll at the earliest.
bool BattleRoad::MenuIdle() {
    if (DismissMenuPopup())
        return false;
    auto* windows = engine::FindObjectOfType<GameUI::WindowsManager>();
    return windows && windows->ActiveWindow() &&
           windows->ActiveWindow()->Type() == GameUI::WindowType::Home;
}

void BattleRoad::TellMenuTutorial(const MenuTutorial::MenuTutorialController& tutorial) {
    const auto& finished = tutorial.FinishedSteps();
    // tutorialFinishedTold_ is a cursor into the list of finished steps. If 2 were told and 4 are
    // finished now, steps 2 and 3 are told, so steps finished between two polls are not lost.
    for (; tutorialFinishedTold_ < finished.size(); ++tutorialFinishedTold_)
        console_.Road("menu tutorial: step " + std::to_string(tutorialFinishedTold_) + " " +
                      finished[tutorialFinishedTold_] + " finished");
    if (!tutorial.IsRunning()) {
        // The end is told once, and only if a step was seen running; a controller that never
        // started one stays silent.
        if (tutorialStep_ >= 0 && !tutorialEndTold_) {
            tutorialEndTold_ = true;
            if (tutorial.Failure().empty())
                console_.Road("menu tutorial: done");
            else
                console_.Summary("menu tutorial: ended at step " + std::to_string(tutorialStep_) +
                                 ": " + tutorial.Failure());
        }
        return;
    }
    // A step counts as started when the number differs from the last one seen; a negative number
    // is remembered but not told.
    if (tutorial.CurrentStep() != tutorialStep_) {
        tutorialStep_ = tutorial.CurrentStep();
        if (tutorialStep_ >= 0)
            console_.Road("menu tutorial: step " + std::to_string(tutorialStep_) + " started");
    }
}

bool BattleRoad::FollowMenuTutorial() {
    MenuTutorial::MenuTutorialController* tutorial =
        MenuTutorial::MenuTutorialController::Instance();
    if (!tutorial)
        return false;
    // Another controller means a new menu, so the cursor and flags of the previous one must not
    // carry over.
    if (tutorial != tutorial_) {
        tutorial_ = tutorial;
        tutorialStep_ = -1;
        tutorialFinishedTold_ = 0;
        tutorialEndTold_ = false;
    }
    TellMenuTutorial(*tutorial);
    if (!tutorial->IsRunning())
        return false;
    constexpr int32_t kBattleStep = MenuTutorial::MenuTutorialController::kStepsCount - 1;
    // The last step's button starts the battle: the road's battles decide.
    if (tutorialStep_ == kBattleStep && played_ >= options_.battles)
        return false;
    if (DismissMenuPopup())
        return true;
    MenuTutorial::MenuTutorialView* view = tutorial->View();
    const auto copies = view ? view->ButtonCopies() : std::vector<engine::ui::UIButton*>();
    // With no copy to press yet, or a refused tap, the tutorial still holds the menu and the next
    // poll tries again.
    if (copies.empty() || !TapOnce(copies.front()->gameObject()))
        return true;
    console_.Road("menu tutorial: pressed \"" + copies.front()->gameObject()->name() + "\"");
    if (tutorialStep_ == kBattleStep) {
        // Told again right after the press, since the controller is forgotten below and steps
        // finished by this tap would otherwise go untold.
        TellMenuTutorial(*tutorial);
        // The next menu is another scene's, with a controller of its own.
        tutorial_ = nullptr;
        // The tutorial's battle is counted like one started from the home window, so it goes
        // straight to Starting.
        BattleTapped(false);
    }
    return true;
}

// The order matters: the tutorial comes first because it may cover the home window, then popups,
// and only an idle menu may finish the road or start a battle.
void BattleRoad::InMenu() {
    if (FollowMenuTutorial())
        return;
    if (!MenuIdle())
        return;
    if (!profileTold_) {
        profileTold_ = true;
        console_.Road("profile: user " + std::to_string(LocalUser::UserID()) + ", " +
                      WalletText(Current()));
    }
    // Checked before a button is sought, so with battles set to 0 the profile is told and the road
    // ends without a battle.
    if (played_ >= options_.battles) {
        Enter(Phase::Done);
        return;
    }
    auto* home = engine::FindObjectOfType<GameUI::HomeWindow>();
    if (!home)
        return;
    // A map alone is enough to need the modes window; the mode selected there is then kept.
    const bool viaModes = options_.mode != MapMode::MODE::NONE || !options_.map.empty();
    engine::GameObject* button = ShownBelow(home->transform(), viaModes ? "BtnModes" : "BtnBattle");
    if (!button || !TapOnce(button))
        return;
    BattleTapped(viaModes);
}

// Called just after a start button took the tap. The wallet has to be read here, before the battle
// can change it, because Leaving compares against it.
void BattleRoad::BattleTapped(bool viaModes) {
    before_ = Current();
    gained_ = false;
    console_.Road("profile before battle " + std::to_string(played_ + 1) + ": " +
                  WalletText(before_));
    joinedTold_ = resultsTold_ = seenLoading_ = false;
    ending_.clear();
    // Zero means not yet armed: WatchScore then sets the first interval without printing a line.
    nextScoreAt_ = 0;
    menuSince_ = -1;
    // Cleared together with the subscription so that WatchScore subscribes afresh to the new
    // battle's score.
    watched_ = nullptr;
    frags_.Reset();
    if (viaModes) {
        Enter(Phase::Modes);
        return;
    }
    console_.Road("road: quick battle from the home window");
    Enter(Phase::Starting);
}

void BattleRoad::InModesWindow() {
    // The scene has already changed, so there is nothing left to choose and the battle is on its
    // way.
    if (engine::Scenes::ActiveSceneName() != "Menu") {
        Enter(Phase::Starting);
        return;
    }
    auto* windows = engine::FindObjectOfType<GameUI::WindowsManager>();
    auto* modes = windows ? dynamic_cast<GameUI::ModesWindow*>(windows->ActiveWindow()) : nullptr;
    auto* tab =
        modes ? dynamic_cast<GameUI::ModesTabs::FastConnectTab*>(modes->ActiveTab()) : nullptr;
    // The window, its tab or its selection may not be there yet. Waiting is bounded by the join
    // limit in Poll.
    if (!tab || !tab->SelectedMode())
        return;
    // The mode is settled before the map because the maps offered are read from the tab
    // afterwards. A tap ends this poll, and the next one checks that the selection really changed.
    if (options_.mode != MapMode::MODE::NONE && tab->SelectedMode()->_mapMode != options_.mode) {
        for (const auto& item : tab->_modesItems)
            if (item && item->_mapMode == options_.mode) {
                // A mode still to come opens at no level, and its rooms are
                // closed to every join road as well.
                if (item->IsLocked)
                    return ExplainLocked(item->gameObject(),
                                         "the mode " + MapMode::Name(options_.mode));
                TapOnce(item->gameObject());
                return;
            }
        return Fail("the quick battle does not offer the mode " + MapMode::Name(options_.mode));
    }
    if (!options_.map.empty()) {
        GameUI::ModesTabs::CreateRoomTabItemBase* selected = tab->SelectedMap();
        if (!selected || !selected->Map || selected->Map->SystemName != options_.map) {
            // Collects the names passed over while searching, so a failure can list what could
            // have been chosen. Default entries are left out of both the search and the list.
            std::string offered;
            for (auto* item : tab->MapItems())
                if (item && item->Map && !item->Map->IsDefault()) {
                    if (item->Map->SystemName == options_.map) {
                        // A locked map refuses the tap: the player sees its lock.
                        if (auto* map = dynamic_cast<GameUI::ModesTabs::CreateRoomTabItem*>(item);
                            map && map->Locked())
                            return ExplainLocked(item->gameObject(), "the map " + options_.map);
                        TapOnce(item->gameObject());
                        return;
                    }
                    offered += (offered.empty() ? "" : ", ") + item->Map->SystemName;
                }
            return Fail("the quick battle in " + MapMode::Name(tab->SelectedMode()->_mapMode) +
                        " does not offer the map " + options_.map + " (offered: " + offered + ")");
        }
    }
    // Reached only when the selected mode and map match the options, so the tap starts the battle
    // that was asked for.
    if (tab->_createBattleBtn && TapOnce(tab->_createBattleBtn->gameObject())) {
        console_.Road("road: quick battle from the modes window: " +
                      MapMode::Name(tab->SelectedMode()->_mapMode) +
                      (options_.map.empty() ? "" : " on " + options_.map));
        Enter(Phase::Starting);
    }
}

void BattleRoad::InBattle() {
    const std::string scene = engine::Scenes::ActiveSceneName();
    // Held as one subscription at a time; without the test on probes_, each poll in the loading
    // scene would add another.
    if (scene == "LoadingBattle" && !probes_) {
        if (BattleServersManager* discovery = BattleServersManager::Instance())
            probes_ = discovery->OnRefreshServers.Subscribe([this, discovery](bool ok) {
                // A failed pass returns with the subscription kept, so a later pass can still list
                // the servers.
                if (!ok) {
                    console_.Road("servers: the probe pass failed");
                    return;
                }
                for (const auto& probe : discovery->Probes()) {
                    if (!probe || !probe->ServerConfig())
                        continue;
                    const auto& server = *probe->ServerConfig();
                    char line[200];
                    std::snprintf(line, sizeof line, "servers: %s:%d ping %d ms, %zu room(s), %s",
                                  server.Host().c_str(), server.UdpPort, probe->Ping(),
                                  probe->RoomsCount(), probe->IsActive() ? "open" : "closed");
                    console_.Road(line);
                }
                probes_.Reset();
            });
    }
    BattleServerConnectionController* battle = BattleServerConnectionController::Instance();
    // joinedTold_ makes this a single step per battle; entering Battle also takes the road out of
    // the join limit.
    if (!joinedTold_ && battle && battle->ListenerState() == ServerListenerState::JoinedToGame &&
        battle->CurrentRoom()) {
        joinedTold_ = true;
        const ResponseRoom& room = *battle->CurrentRoom();
        console_.Road("room: joined \"" + room.Name() + "\", " + MapMode::Name(room.GameMode()) +
                      " on " + room.MapSystemName());
        Enter(Phase::Battle);
    }
    // Right after the start button the Menu scene is still active. Only after the loading scene
    // was seen, or a room joined, does Menu mean the battle is over.
    if (scene == "LoadingBattle")
        seenLoading_ = true;
    // Out of the battle, or back in the menu from the loading scene.
    if (scene == "UnloadBattleScene" ||
        (scene == "Menu" && (phase_ == Phase::Battle || seenLoading_))) {
        // Also the way out when no room was joined: the battle is then counted as not completed,
        // with the error noted or a plain early leave.
        Enter(Phase::Leaving);
        probes_.Reset();
        frags_.Reset();
        watched_ = nullptr;
        return;
    }
    WatchScore();
    // An error while the battle loads or plays: its OK leaves the room (or
    // the loading) where the error means so.
    if (AnswerError())
        return;
    // While Starting, errors are answered but the battle's popups are left alone until the room is
    // joined.
    if (phase_ != Phase::Battle)
        return;
    // Once the results were told, every later poll only looks for the way out, even if a new round
    // opens its team choice.
    if (resultsTold_)
        return LeaveAfterResults();
    // The popups of the battle, in their natural choice.
    if (GameUI::PopupInfo* teams = Popup(PopupType::SwitchTeamPopup);
        teams && teams->gameObject()->activeInHierarchy()) {
        auto* popup = dynamic_cast<GameUI::SwitchTeamPopup*>(teams);
        if (!popup || !popup->blueTeamButton || !popup->redTeamButton)
            return;
        engine::GameObject* red = popup->redTeamButton->gameObject();
        engine::GameObject* blue = popup->blueTeamButton->gameObject();
        // The smaller side, as a player evening the teams would.
        const int32_t redCount = LabelNumber(popup->redTeamCountLabel.Get());
        const int32_t blueCount = LabelNumber(popup->blueTeamCountLabel.Get());
        // A tie goes to blue: 3 against 3 chooses blue, while 4 blue against 3 red chooses red.
        engine::GameObject* choice = blueCount <= redCount ? blue : red;
        if (choice && choice->activeInHierarchy() && TapOnce(choice))
            console_.Road(std::string("team: chose ") + (choice == blue ? "blue" : "red"));
        return;
    }
    if (GameUI::PopupInfo* results = Popup(PopupType::BattleResultsPopup);
        results && results->gameObject()->activeInHierarchy()) {
        // Set so that the results are reported once and CountBattle sees a completed battle.
        resultsTold_ = true;
        ReportResults();
        return LeaveAfterResults();
    }
    if (TapShown(PopupType::LeaveBattlePopup, "BtnLeave"))
        return;
    if (GameUI::PopupInfo* respawn = Popup(PopupType::RespawnPopup);
        respawn && respawn->gameObject()->activeInHierarchy()) {
        if (engine::Transform* button = respawn->transform()->Find("BattleButton/BtnBattle");
            button && button->gameObject()->activeInHierarchy())
            TapOnce(button->gameObject());
        // Returns while the popup shows, whether or not its button is active yet; the next polls
        // try again.
        return;
    }
}

// The result tells whether the popup shows, not whether the tap landed, so a caller that gets true
// stops there and waits.
bool BattleRoad::TapShown(PopupType type, std::string_view button) {
    GameUI::PopupInfo* popup = Popup(type);
    if (!popup || !popup->gameObject()->activeInHierarchy())
        return false;
    TapOnce(ShownBelow(popup->transform(), button));
    return true;
}

// True while the error shows, which keeps InBattle from touching anything else until the popup is
// gone.
bool BattleRoad::AnswerError() {
    GameUI::PopupInfo* error = Popup(PopupType::GameErrorPopup);
    if (!error || !error->gameObject()->activeInHierarchy())
        return false;
    engine::GameObject* ok = ShownBelow(error->transform(), "BtnOk");
    // A repeated tap on the same popup may succeed again, but the text is told and ending_ set
    // only for a new instance id.
    if (ok && TapOnce(ok) && error->InstanceId() != answered_) {
        answered_ = error->InstanceId();
        auto* popup = dynamic_cast<GameUI::GameErrorPopup*>(error);
        engine::ui::UILocalize* text = popup ? popup->_descLocLabel.Get() : nullptr;
        auto* label = text ? text->gameObject()->GetComponent<engine::ui::UILabel>() : nullptr;
        const std::string shown = label ? engine::ui::UITestDriver::ShownText(*label) : "";
        console_.Road("road: the battle's error \"" + shown + "\" acknowledged");
        // The first error before the results is what ended the battle.
        if (!resultsTold_ && ending_.empty())
            ending_ =
                std::string(joinedTold_ ? "" : "before the room: ") + "the error \"" + shown + "\"";
    }
    return true;
}

// Tries one screen per poll, from the most specific to the general, and relies on later polls to
// follow what the tap opened. The Leaving phase begins only when InBattle sees the scene change.
void BattleRoad::LeaveAfterResults() {
    // The results' own menu button, else whatever shows now: the leave
    // popup, the in-battle menu, or the next round's team choice, respawn
    // popup, waiting message or HUD, each of which has a menu button.
    if (TapShown(PopupType::BattleResultsPopup, "MenuBtn") ||
        TapShown(PopupType::LeaveBattlePopup, "BtnLeave"))
        return;
    if (auto* windows = engine::FindObjectOfType<GameUI::WindowsManager>())
        if (GameUI::WindowBase* active = windows->ActiveWindow();
            active && active->Type() == GameUI::WindowType::Game_GameMenu) {
            // Returns even when the button is not found or was just tapped, so no MenuBtn behind
            // the open menu is pressed.
            TapOnce(ShownBelow(active->transform(), "BtnLeave"));
            return;
        }
    for (PopupType type : {PopupType::SwitchTeamPopup, PopupType::RespawnPopup})
        if (TapShown(type, "MenuBtn"))
            return;
    // The HUD's or the waiting message's, whichever shows.
    for (engine::ui::UIButton* button : engine::FindObjectsOfType<engine::ui::UIButton>())
        if (button->gameObject()->name() == "MenuBtn" &&
            button->gameObject()->activeInHierarchy()) {
            // Stops at the first visible match, so a single tap is tried in this poll.
            TapOnce(button->gameObject());
            return;
        }
}

void BattleRoad::WatchScore() {
    KXPlayerManager* roster = PlayerManager::Instance();
    GameScore* score = roster ? roster->GameScore() : nullptr;
    // The score object is compared by address: when it appears, changes or goes away, the old
    // subscription is dropped before a new one is taken.
    if (score != watched_) {
        watched_ = score;
        frags_.Reset();
        if (score)
            frags_ = score->OnAddFrag.Subscribe([this](const std::vector<FragPtr>& frags) {
                // An assisted kill comes as the killer's line and the shared
                // one: the shared one tells both.
                auto shared = [&frags](const FragKill& f) {
                    // Looks for another entry with the same killer and victim that names an
                    // assistant. If 5 kills 9 with help from 7, the entry without an assistant is
                    // skipped and the one naming 7 is told.
                    for (const FragPtr& other : frags)
                        if (other && other.get() != &f && other->AssistantID() >= 0 &&
                            other->KillerID() == f.KillerID() && other->KilledID() == f.KilledID())
                            return true;
                    return false;
                };
                for (const FragPtr& f : frags) {
                    if (!f || (f->AssistantID() < 0 && shared(*f)))
                        continue;
                    std::string line = "kill: " + f->KillerShowedName();
                    if (f->AssistantID() >= 0 && !f->AssistantShowedName().empty())
                        line += " + " + f->AssistantShowedName();
                    line += f->IsSuicide() ? " (suicide)" : " -> " + f->KilledShowedName();
                    if (f->HasWeapon() && !f->WeaponSystemName().empty())
                        line += " [" + f->WeaponSystemName() + "]";
                    console_.Road(line);
                }
            });
    }
    if (score && phase_ == Phase::Battle && Now() >= nextScoreAt_) {
        // The first pass in a battle only arms the timer, so the first score line comes about 10
        // seconds later and the next ones at least 10 seconds apart.
        if (nextScoreAt_ > 0)
            ReportScore();
        nextScoreAt_ = Now() + 10.0;
    }
}

void BattleRoad::ReportScore() {
    if (!watched_)
        return;
    std::string line = "score:";
    for (const auto& team : watched_->Teams()) {
        if (!team)
            continue;
        line += std::string(" ") + TeamName(team->Team()) + " " + std::to_string(team->Point()) +
                " (" + std::to_string(team->Kill()) + " kills)";
    }
    // The own part is added only if the score has a row for the local user.
    if (ScorePlayer* me = watched_->GetScore(LocalUser::UserID())) {
        line += "; you " + std::to_string(me->Kill()) + "/" + std::to_string(me->Death()) +
                " kills/deaths, " + std::to_string(me->Point()) + " points";
    }
    console_.Road(line);
}

void BattleRoad::ReportResults() {
    console_.Road("results:");
    // Without a score object gained_ stays false from BattleTapped, so Leaving waits the short
    // time for the save.
    if (!watched_)
        return;
    for (const auto& team : watched_->Teams()) {
        if (!team)
            continue;
        console_.Road(std::string("  ") + TeamName(team->Team()) + ": " +
                      std::to_string(team->Point()) + " points");
        for (const auto& row : team->SortedUserList()) {
            if (!row)
                continue;
            char line[200];
            // snprintf cuts a line that would not fit, so a long user name cannot overrun the
            // buffer; shorter names are padded to 20 to keep the columns aligned.
            std::snprintf(line, sizeof line, "    %-20s kills %3d  deaths %3d  points %5d%s",
                          row->UserName().c_str(), row->Kill(), row->Death(), row->Point(),
                          row->UserID() == LocalUser::UserID() ? "  (you)" : "");
            console_.Road(line);
        }
    }
    const CompleteUserGameEndData gains = watched_->localUserEndData();
    // Decides how long Leaving waits for the profile. A chest alone does not count, because Wallet
    // has no field in which it would show.
    gained_ = gains.experience > 0 || gains.bank > 0;
    char line[200];
    std::snprintf(line, sizeof line, "gains: experience %.0f, money %.0f%s", gains.experience,
                  gains.bank, gains.isGetChest ? ", a chest" : "");
    console_.Road(line);
}

}  // namespace client
