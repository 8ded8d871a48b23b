#include "game/tutorial/battle_tutorial_manager.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "engine/core/transform.h"
#include "game/foundation/options_manager.h"
#include "game/foundation/pool_wrapper.h"
#include "game/foundation/tutorial_flag.h"
#include "game/progression/quests_manager.h"
#include "game/tutorial/tutorial_player.h"
#include "game/tutorial/tutorial_soldier_assembly.h"
#include "game/tutorial/tutorial_targets.h"

namespace {

constexpr GroupKey kChain[] = {GroupKey::Tutorials, GroupKey::MapItems, GroupKey::WeaponEffects};

engine::Ref<TutorialManager>& TheDirector() {
    static engine::Ref<TutorialManager> director;
    static const engine::StaticReset reset{"TutorialManager.Instance", [] { director = nullptr; }};
    return director;
}

}  // namespace

TutorialManager* TutorialManager::Instance() {
    return TheDirector().Get();
}

bool& TutorialManager::showMenuTutorAfter() {
    static bool show = true;
    static const engine::StaticReset reset{"TutorialManager.showMenuTutorAfter",
                                           [] { show = true; }};
    return show;
}

std::function<void()>& TutorialManager::StartMenuTutorialSlot() {
    static std::function<void()> slot;
    static const engine::StaticReset reset{"TutorialManager.StartMenuTutorialSlot",
                                           [] { slot = nullptr; }};
    return slot;
}

void TutorialManager::HandOver() {
    if (!showMenuTutorAfter())
        return;
    if (Quests::QuestsManager* quests = Quests::QuestsManager::Instance())
        quests->OnBattleTutorialDone();
    if (auto& start = StartMenuTutorialSlot())
        start();
    else
        engine::Log::Info("[Tutorial] no menu tutorial to hand over to");
}

bool TutorialManager::isTutorialActive() {
    return TutorialFlag::Active();
}

void TutorialManager::Awake() {
    TheDirector() = this;
    TutorialFlag::Set(true);
}

void TutorialManager::OnDestroy() {
    groupLoaded_ = {};
    if (TheDirector().Get() == this) {
        TheDirector() = nullptr;
        TutorialFlag::Set(false);
    }
}

void TutorialManager::Start() {
    LoadGroup(0);
}

// The groups load strictly one after the other; a loaded group answers at
// once, inside the call that asks.
void TutorialManager::LoadGroup(int32_t index) {
    if (index >= static_cast<int32_t>(std::size(kChain))) {
        Assemble();
        return;
    }
    PoolWrapper* pool = PoolWrapper::Instance();
    pool->Init();
    ResourceGroup* group = pool->Item(kChain[index]);
    if (!group) {
        engine::Log::Error("[Tutorial] no pool group {0}", GroupKeyName(kChain[index]));
        return;
    }
    groupLoaded_ = group->OnLoadAll.Subscribe([this, index] {
        groupLoaded_ = {};
        LoadGroup(index + 1);
    });
    group->InitializeContent();
}

void TutorialManager::Assemble() {
    OptionsManager::SetEnableAutoaim(false);
    std::vector<engine::Ref<TargetView>>& targets = TutorialTargets::targets();
    targets.clear();
    if (engine::Transform* root = Targets.Get())
        for (TargetView* t : root->gameObject()->GetComponentsInChildren<TargetView>(false)) {
            targets.push_back(t);
            t->Init();
        }
    const glm::vec3 spawn = _spawnPoint ? _spawnPoint->position() : glm::vec3(0);
    if (!TutorialSoldierAssembly::Assemble(spawn))
        return;
    if (engine::Transform* point = _spawnPoint.Get())
        point->gameObject()->SetActive(false);
    OptionsManager::SetWeaponSwitchScheme(WeaponSwitchScheme::Buttons);
    OptionsManager::SetEnableAutoshot(true);
    assembled_ = true;
    OnAssembled();
}
