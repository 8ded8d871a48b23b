#pragma once
// Weapon models swapped by system name inside the soldier's weapon
// containers: the first-person form waits for the arms to lower the old
// model and raise the new one; the third-person form swaps at once.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

namespace engine {
class Transform;
}
class WeaponAnimator;
class WeaponViewController;

class BaseWeaponView {
public:
    explicit BaseWeaponView(engine::Transform* parentTransform);
    BaseWeaponView(const BaseWeaponView&) = delete;
    BaseWeaponView& operator=(const BaseWeaponView&) = delete;
    virtual ~BaseWeaponView() = default;

    engine::Event<> OnViewUpdate;

    engine::Transform* currentView() const { return _currentView.Get(); }
    void SetCurrentView(engine::Transform* view);
    std::map<std::string, engine::Ref<WeaponViewController>>& WeaponViewControllers() {
        return _weaponViewControllers;
    }
    WeaponViewController* CurrentWeaponViewController() const {
        return _currentWeaponViewController.Get();
    }
    void SetCurrentWeaponViewController(WeaponViewController* c) {
        _currentWeaponViewController = c;
    }

    // Every direct child of the container is shown exactly when `visible`
    // and its name is the system name.
    static void setWeaponVisibleInContainer(std::string_view weaponSystemName,
                                            engine::Transform* container, bool visible);
    void SetWeaponsVisbleForCurreantContainer(bool state);
    // Every view controller under the root, inactive ones too, by object
    // name; the first found of a name stays.
    void SetupWeaponViewController(engine::Transform* parentTransform);
    // Rebuilds the map when it lacks the name; null (logged) when absent.
    WeaponViewController* GetCurrentViewController(std::string_view weaponSystemName);
    void LogViewController(std::string_view weaponSystemName);

    virtual void ChangeView(std::string_view weaponSystemName, engine::Transform* view,
                            std::function<void()> OnRise, float changeTime) = 0;

protected:
    // Callbacks handed to the animator hold this weakly: a view gone before
    // the arms' event does nothing.
    std::shared_ptr<BaseWeaponView*> _self = std::make_shared<BaseWeaponView*>(this);
    engine::Ref<engine::Transform> _currentView;
    engine::Ref<engine::Transform> parentTransform;
    std::map<std::string, engine::Ref<WeaponViewController>> _weaponViewControllers;
    engine::Ref<WeaponViewController> _currentWeaponViewController;
};

class FPSWeaponView final : public BaseWeaponView {
public:
    // Throws std::out_of_range when the default weapon has no view
    // controller under the root.
    FPSWeaponView(const std::string& defaultWeaponName, engine::Transform* defaultWeaponView,
                  WeaponAnimator* animatorController, engine::Transform* parentTransform);

    bool IsViewReady() const { return _isViewReady; }
    void ChangeView(std::string_view weaponSystemName, engine::Transform* view,
                    std::function<void()> OnRise, float changeTime) override;

private:
    engine::Ref<WeaponAnimator> _animatorController;
    bool _isViewReady = false;
};

class TPSWeaponView final : public BaseWeaponView {
public:
    // Throws std::out_of_range when the default weapon has no view
    // controller under the root.
    TPSWeaponView(engine::Transform* defaultWeaponView, const std::string& defaultWeaponName,
                  engine::Transform* parentTransform);

    void ChangeView(std::string_view weaponSystemName, engine::Transform* view,
                    std::function<void()> OnRise, float changeTime) override;
};
