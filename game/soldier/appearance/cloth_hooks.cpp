/*
 * Connects the battle and the effects to the cloth system through function slots, so that neither
 * has to call it directly. Each hook finds the soldier's PlayerCustomisator and passes the request
 * on. Without one, dressing logs an error, while the material hooks do nothing.
 */
#include "game/soldier/appearance/cloth_hooks.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "game/battle/combat_player.h"
#include "game/fx/fx_hooks.h"
#include "game/soldier/appearance/player_customisator.h"

namespace {

// The object itself is tried before its parents, so a call may pass a child of the soldier, such
// as a part that was hit.
PlayerCustomisator* ClothOf(engine::GameObject* soldier) {
    if (!soldier)
        return nullptr;
    if (auto* cloth = soldier->GetComponent<PlayerCustomisator>())
        return cloth;
    return soldier->GetComponentInParent<PlayerCustomisator>();
}

}  // namespace

void ClothHooks::Install() {
    CombatPlayer::DressSlot() = &ClothHooks::Dress;
    FxHooks::setClothingMaterial = &ClothHooks::SetClothingMaterial;
    FxHooks::revertClothing = &ClothHooks::RevertClothing;
}

void ClothHooks::Dress(CombatPlayer& player, const Outfit& outfit) {
    PlayerCustomisator* cloth = ClothOf(player.gameObject());
    if (!cloth) {
        engine::Log::Error("[PlayerCustomisator] {0} has no cloth system",
                           player.gameObject()->name());
        return;
    }
    // The order matters: the default cloth goes on first so that the worn items are set over it,
    // and hiding comes last so that it covers everything just put on.
    if (outfit.defaultCloth)
        cloth->SetDefaultCloth();
    for (const WearOrder& order : outfit.orders)
        cloth->SetCloth(order.kind, order.systemName, order.zombie);
    if (outfit.hidden)
        cloth->HideCloth();
}

void ClothHooks::SetClothingMaterial(engine::GameObject* soldier, engine::MaterialPtr material) {
    if (PlayerCustomisator* cloth = ClothOf(soldier))
        cloth->SetMaterial(material);
}

void ClothHooks::RevertClothing(engine::GameObject* soldier) {
    if (PlayerCustomisator* cloth = ClothOf(soldier))
        cloth->RevertMaterials();
}
