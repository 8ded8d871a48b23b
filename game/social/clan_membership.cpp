#include "game/social/clan_membership.h"

#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "engine/settings/settings.h"
#include "game/foundation/unix_time.h"
#include "game/profile/duration_manager.h"
#include "game/social/clan_hooks.h"
#include "game/social/clans_ajax_manager.h"

namespace {

struct State {
    std::shared_ptr<ClanExtended> clan;
    int64_t changeTime = 0;
    engine::Event<> set;
    engine::Event<> removed;
};

State& Current() {
    static State state;
    return state;
}

const engine::StaticReset kReset{"ClanMembership", [] {
                                     Current().set.Clear();
                                     Current().removed.Clear();
                                     Current().clan.reset();
                                     Current().changeTime = 0;
                                 }};

std::string CreatedClanKey() {
    return "HAVE_USER_CREATED_CLAN_KEY_" + std::to_string(ClanHooks::UserID());
}

}  // namespace

std::shared_ptr<ClanExtended> ClanMembership::Clan() {
    return Current().clan;
}

ClanExtended::MemberPtr ClanMembership::ClanMember() {
    const auto& clan = Current().clan;
    return clan ? clan->GetMember(ClanHooks::UserID()) : nullptr;
}

void ClanMembership::SetClan(std::shared_ptr<ClanExtended> clan, bool informGameLogic) {
    if (!clan) {
        engine::Log::Error("[LocalUser.SetClan(...)] Argument is null");
        return;
    }
    State& s = Current();
    s.changeTime = UnixTime::CurrentTime();
    if (s.clan && s.clan->ClanID == clan->ClanID) {
        if (s.clan != clan)
            s.clan->UpdateInfo(*clan);
        DurationManager::Add(s.clan);
        return;
    }
    if (s.clan)
        DurationManager::Remove(s.clan.get());
    s.clan = std::move(clan);
    DurationManager::Add(s.clan);
    if (informGameLogic)
        ClansAjaxManager::Instance()->SendSetClanToGM(s.clan.get(), nullptr);
    s.set();
}

void ClanMembership::RemoveClan(bool informGameLogic) {
    State& s = Current();
    if (!s.clan)
        return;
    DurationManager::Remove(s.clan.get());
    s.clan.reset();
    s.changeTime = UnixTime::CurrentTime();
    if (informGameLogic)
        ClansAjaxManager::Instance()->SendSetClanToGM(nullptr, nullptr);
    s.removed();
}

int64_t ClanMembership::ClanChangeTime() {
    return Current().changeTime;
}

engine::Event<>& ClanMembership::OnClanHasBeenSetEvent() {
    return Current().set;
}

engine::Event<>& ClanMembership::OnClanHasBeenRemovedEvent() {
    return Current().removed;
}

bool ClanMembership::HaveUserCreatedClan() {
    return engine::Settings::GetInt(CreatedClanKey(), 0) == 1;
}

void ClanMembership::SetHaveUserCreatedClan(bool value) {
    engine::Settings::SetInt(CreatedClanKey(), value ? 1 : 0);
}
