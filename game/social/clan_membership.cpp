/*
 * Gives the clan service one static front over LocalUser, which keeps the clan, its change time,
 * the set and removed events and the created flag. The methods pass straight through, except
 * ClanMember, which searches the clan for the player.
 */
#include "game/social/clan_membership.h"

#include "game/profile/local_user.h"
#include "game/social/clan_profile.h"

// The profile holds the player's clan; this is the clan service's typed view
// of it.

std::shared_ptr<ClanExtended> ClanMembership::Clan() {
    return LocalUser::Clan();
}

ClanExtended::MemberPtr ClanMembership::ClanMember() {
    const auto& clan = LocalUser::Clan();
    // Searched by user id at each call, so the record comes from the clan held now, not from one
    // since replaced.
    return clan ? clan->GetMember(ClanProfile::UserID()) : nullptr;
}

void ClanMembership::SetClan(std::shared_ptr<ClanExtended> clan, bool informGameLogic) {
    LocalUser::SetClan(clan, informGameLogic);
}

void ClanMembership::RemoveClan(bool informGameLogic) {
    LocalUser::RemoveClan(informGameLogic);
}

int64_t ClanMembership::ClanChangeTime() {
    return LocalUser::LastClanChangingTime();
}

engine::Event<>& ClanMembership::OnClanHasBeenSetEvent() {
    return LocalUser::OnClanHasBeenSetEvent();
}

engine::Event<>& ClanMembership::OnClanHasBeenRemovedEvent() {
    return LocalUser::OnClanHasBeenRemovedEvent();
}

bool ClanMembership::HaveUserCreatedClan() {
    return LocalUser::HaveUserCreatedClan();
}

void ClanMembership::SetHaveUserCreatedClan(bool value) {
    LocalUser::SetHaveUserCreatedClan(value);
}
