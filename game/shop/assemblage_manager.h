#pragma once
// The item-set catalogue: read through the catalogue cache during start-up,
// and linked to the shop's objects each time the shop catalogue completes.
//
//   AssemblageManager::Instance()->OnLoadData += [] { ... };
//   AssemblageManager::Instance()->Init();

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"
#include "game/foundation/initial_load_manager.h"
#include "game/profile/assemblage.h"

class AssemblageManager final : public InitialLoadManager {
public:
    static constexpr std::string_view _weekKey = "week";
    static constexpr std::string_view _assemKey = "assemblage";

    // Made on first use; subscribes to the shop catalogue's completion for
    // its whole life.
    static AssemblageManager* Instance();
    AssemblageManager();

    // Clears the sets and asks the catalogue cache for them.
    void Init();
    // The start-up error handler's retry: the same as Init.
    void StartFromBeginning() { Init(); }
    // The cache's handler: true when the text was accepted.
    bool OnInit(const std::string& text);

    const std::vector<std::shared_ptr<Assemblage>>& Assemblages() const { return _assemblages; }
    std::shared_ptr<Assemblage> GetAssemblageByID(uint16_t id) const;

private:
    std::string_view LoaderName() const override { return "AssemblageManager"; }
    void ShopManager_OnLoad();
    void Refuse(const std::string& message);

    std::vector<std::shared_ptr<Assemblage>> _assemblages;
    engine::Subscription _onShopLoad;
};
