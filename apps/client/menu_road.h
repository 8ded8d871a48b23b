#pragma once
// The menu's roads as a player at a headless client walks them, once the
// battles are played and the menu is idle: one purchase with in-game money
// (the weapons window's buy button, its confirmation, the web API, the
// wallet and the slot after) and one equipment change (an owned weapon put
// in its slot: the web API, the slot's event, the window's marker). Only
// taps move it; each step and its outcome is told on the console with the
// wallet and the equipment before and after.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/frame_hooks.h"
#include "engine/ui/ui_test_driver.h"

class Weapon;
namespace engine {
class GameObject;
}
namespace GameUI {
class WeaponInfo;
class WeaponItem;
class WeaponsWindow;
}  // namespace GameUI

namespace client {

class ClientConsole;

struct MenuRoadOptions {
    bool purchase = true;
    bool equip = true;
};

class MenuRoad {
public:
    MenuRoad(ClientConsole& console, MenuRoadOptions options);
    ~MenuRoad();
    MenuRoad(const MenuRoad&) = delete;
    MenuRoad& operator=(const MenuRoad&) = delete;

    // Starts walking at the next idle menu; the battles come first.
    void Begin() { begun_ = true; }
    bool Finished() const { return step_ == Step::Done; }
    const std::string& Failure() const { return failure_; }
    // Bound of each step's wall time: a window or an answer that never comes.
    static constexpr double kStepLimitSeconds = 120.0;

private:
    enum class Step {
        Idle,
        OpenWeapons,
        ChooseToBuy,
        Buying,
        Bought,
        ChooseToEquip,
        Equipping,
        Closing,
        Done
    };
    struct Chosen {
        std::shared_ptr<Weapon> weapon;
        int32_t slot = 0;
    };

    void Poll();
    void Enter(Step step);
    void Fail(const std::string& why);
    bool TapOnce(engine::GameObject* go);
    bool MenuIdle();
    // The weapons window shown and filled for `slot` with an entry selected.
    GameUI::WeaponsWindow* WindowFilled(int32_t slot) const;
    bool ShowSlot(int32_t slot);
    GameUI::WeaponInfo* ChosenSelected(const char* road);
    // The next slot, in the window's tab order, with an entry that `fits`;
    // false when every slot was looked at.
    template <class Fits>
    bool LookThroughSlots(Fits fits);
    void ChooseToBuy();
    void Buy();
    void ChooseToEquip();
    void Equip();
    void Close();
    std::string WalletText() const;
    static std::string SlotText(int32_t slot);

    ClientConsole& console_;
    MenuRoadOptions options_;
    engine::ui::UITestDriver player_;
    engine::FrameHookId hook_ = 0;
    bool begun_ = false;
    Step step_ = Step::Idle;
    std::string failure_;
    std::chrono::steady_clock::time_point since_ = std::chrono::steady_clock::now();
    const engine::GameObject* lastTapped_ = nullptr;
    double lastTapAt_ = -1e9;
    int32_t lookedAt_ = 0;  // the slot tab shown last while choosing
    Chosen chosen_;
    std::shared_ptr<Weapon> slotBefore_;
    int32_t moneyBefore_ = 0, gemsBefore_ = 0;
    bool confirmed_ = false;
};

}  // namespace client
