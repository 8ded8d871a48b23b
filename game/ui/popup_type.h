#pragma once
// The kinds of popup and the two popup queues. Every popup template carries
// its kind; a template missing from the manager's list is looked up at
// "Gui/Prefabs/Popups/" followed by the member's name, so the names keep
// their exact spelling. 3, 20 and 31 have no member.

#include <cstdint>
#include <string>

#define POPUP_TYPES(X)                      \
    X(InformationPopup, 1)                  \
    X(DailyBonusPopup, 2)                   \
    X(SwitchTeamPopup, 4)                   \
    X(ChangeNamePopup, 5)                   \
    X(TabScoreDMPopup, 6)                   \
    X(TabScoreTDMPopup, 7)                  \
    X(GameErrorPopup, 8)                    \
    X(RespawnPopup, 9)                      \
    X(BattleResultsPopup, 10)               \
    X(NoMoneyPopup, 11)                     \
    X(NoMoneyClanPopup, 12)                 \
    X(EnterBattlePopup, 13)                 \
    X(AssemblagePopup, 14)                  \
    X(WaitingPopup, 15)                     \
    X(WaitingPopupUnlocked, 16)             \
    X(LeaveBattlePopup, 17)                 \
    X(UpdateGamePopup, 18)                  \
    X(NewLevelPopup, 19)                    \
    X(RewardAchievmentPopup, 21)            \
    X(NoConnectionPopup, 22)                \
    X(WaitingPlayerPopup, 23)               \
    X(ConnectGoogleSwitchAccountPopup, 24)  \
    X(DisconnectGoogleAccountPopup, 25)     \
    X(ChestOpeningPopup, 26)                \
    X(ChestInfoPopup, 27)                   \
    X(BuyGrenadePopup, 28)                  \
    X(PromptPopup, 29)                      \
    X(BankSetsPopup, 30)                    \
    X(FriendRequestPopup, 32)               \
    X(FindUserPopup, 33)                    \
    X(SendRequestPopup, 34)                 \
    X(FriendActionPopup, 35)                \
    X(LeagueUserActionPopup, 36)            \
    X(BattleEndUserActionPopup, 37)         \
    X(GameMiniShopPopup, 38)                \
    X(TabScoreZMPopup, 39)                  \
    X(BuyBoosterPopup, 40)                  \
    X(ClanChangeNameTagDescPopup, 41)       \
    X(ClanMemberOptionsPopup, 42)           \
    X(ClanEnterRequestPopup, 43)            \
    X(ClanAskBlueprintsPopup, 44)           \
    X(ClanInfoMemberOptionsPopup, 45)       \
    X(TermsAndPoliciesPopup, 46)            \
    X(BannerVarnPopup, 47)                  \
    X(SignUpForGooglePlayPopup, 48)         \
    X(FreeGemsPopup, 49)                    \
    X(ContractReplacementPopup, 50)

enum class PopupType : int32_t {
#define POPUP_TYPE_MEMBER(name, number) name = number,
    POPUP_TYPES(POPUP_TYPE_MEMBER)
#undef POPUP_TYPE_MEMBER
};

enum class PopupPriority : int32_t { Normal = 0, Critical = 1 };

// Member names, or the number for a value without a member.
std::string PopupTypeName(PopupType type);
std::string PopupPriorityName(PopupPriority priority);
