/*
 * Switches the weapon model on show by activating a container's children by name, and tracks the
 * container and view controller in use. The base class maps controllers by object name, filled
 * from the parent's hierarchy and rebuilt on a miss. The first-person class changes the controller
 * at once but leaves hiding, showing and the update event to callbacks handed to the animator; the
 * third-person class does all of it inside the call. Both hide through the current container, so
 * hiding has to come before SetCurrentView replaces it.
 */
#include "game/soldier/weapon_views/weapon_view.h"

#include <stdexcept>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "game/foundation/optional_action.h"
#include "game/soldier/animation/weapon_animator.h"
#include "game/soldier/weapon_views/weapon_view_controller.h"

// [SECTION] base

BaseWeaponView::BaseWeaponView(engine::Transform* parent) : parentTransform(parent) {}

void BaseWeaponView::SetCurrentView(engine::Transform* view) {
    _currentView = view;
    OnViewUpdate();
}

// With children A and B, asking for B with visible true turns A off and B on; with visible false
// both go off. A name that no child has also leaves them all off.
void BaseWeaponView::setWeaponVisibleInContainer(std::string_view weaponSystemName,
                                                 engine::Transform* container, bool visible) {
    if (!container)
        return;
    for (size_t i = 0; i < container->childCount(); ++i) {
        engine::GameObject* child = container->GetChild(i)->gameObject();
        child->SetActive(visible && child->name() == weaponSystemName);
    }
}

void BaseWeaponView::SetWeaponsVisbleForCurreantContainer(bool state) {
    engine::Transform* container = _currentView.Get();
    if (!container)
        return;
    for (size_t i = 0; i < container->childCount(); ++i)
        container->GetChild(i)->gameObject()->SetActive(state);
}

void BaseWeaponView::SetupWeaponViewController(engine::Transform* parent) {
    // Clearing before the null check means a missing parent empties the map instead of keeping old
    // entries.
    _weaponViewControllers.clear();
    if (!parent)
        return;
    for (WeaponViewController* c :
         parent->gameObject()->GetComponentsInChildren<WeaponViewController>(true))
        _weaponViewControllers.emplace(c->gameObject()->name(), c);
}

WeaponViewController* BaseWeaponView::GetCurrentViewController(std::string_view weaponSystemName) {
    auto it = _weaponViewControllers.find(std::string(weaponSystemName));
    // An entry whose object is gone counts as a miss too. The rebuild clears the map and
    // invalidates the iterator, so the name has to be looked up again.
    if (it == _weaponViewControllers.end() || !it->second) {
        SetupWeaponViewController(parentTransform.Get());
        it = _weaponViewControllers.find(std::string(weaponSystemName));
    }
    if (it == _weaponViewControllers.end() || !it->second) {
        engine::Log::Error(
            "[BaseWeaponView] GetCUrrentViewController WEAPON_VIEW_CONTROLLER NOT FOUND! "
            "systemName: {0}",
            weaponSystemName);
        return nullptr;
    }
    return it->second.Get();
}

void BaseWeaponView::LogViewController(std::string_view) {
    // The map stays empty after this call; the next GetCurrentViewController finds nothing in it
    // and fills it again.
    _weaponViewControllers.clear();
    if (!parentTransform)
        return;
    for (WeaponViewController* c :
         parentTransform->gameObject()->GetComponentsInChildren<WeaponViewController>(true))
        engine::Log::Error("WeaponViewController: {0}", c->WeaponName());
}

// [SECTION] first person

FPSWeaponView::FPSWeaponView(const std::string& defaultWeaponName,
                             engine::Transform* defaultWeaponView,
                             WeaponAnimator* animatorController, engine::Transform* parent)
    : BaseWeaponView(parent), _animatorController(animatorController) {
    SetupWeaponViewController(parent);
    _currentWeaponViewController = _weaponViewControllers.at(defaultWeaponName);
    // Without an animator the view keeps its controller but has no current container, and
    // IsViewReady stays false.
    if (!animatorController)
        return;
    std::weak_ptr<BaseWeaponView*> self = _self;
    engine::Ref<engine::Transform> container(defaultWeaponView);
    animatorController->GetWeaponAnimationHandle(OptionalAction(
        [self, container, defaultWeaponName] {
            auto view = self.lock();
            if (!view)
                return;
            auto* me = static_cast<FPSWeaponView*>(*view);
            setWeaponVisibleInContainer(defaultWeaponName, container.Get(), true);
            me->SetCurrentView(container.Get());
            me->_isViewReady = true;
        },
        true));
}

void FPSWeaponView::ChangeView(std::string_view weaponSystemName, engine::Transform* view,
                               std::function<void()> OnRise, float changeTime) {
    // The controller switches now, though the old model may stay on screen until the callbacks
    // run, and it becomes null when the name has none. Without an animator the method stops after
    // this: no model changes and OnRise is not called.
    _currentWeaponViewController = GetCurrentViewController(weaponSystemName);
    _isViewReady = false;
    WeaponAnimator* animator = _animatorController.Get();
    if (!animator)
        return;
    std::weak_ptr<BaseWeaponView*> self = _self;
    engine::Ref<engine::Transform> container(view);
    // The container to hide is read when the callback runs, not here, so it has to run before
    // raise, which makes the new container current.
    OptionalAction hide(
        [self] {
            if (auto v = self.lock())
                (*v)->SetWeaponsVisbleForCurreantContainer(false);
        },
        true);
    OptionalAction raise(
        [self, container, name = std::string(weaponSystemName), OnRise = std::move(OnRise)] {
            auto v = self.lock();
            if (!v)
                return;
            auto* me = static_cast<FPSWeaponView*>(*v);
            setWeaponVisibleInContainer(name, container.Get(), true);
            me->SetCurrentView(container.Get());
            // OnRise runs before the flag is set, so IsViewReady still reads false inside it. It
            // must not destroy this view: the lock keeps only the stored pointer alive, and the
            // view is written to right after.
            if (OnRise)
                OnRise();
            me->_isViewReady = true;
        },
        true);
    animator->ChangeWeaponAnimationHandle(std::move(hide), std::move(raise), changeTime);
}

// [SECTION] third person

TPSWeaponView::TPSWeaponView(engine::Transform* defaultWeaponView,
                             const std::string& defaultWeaponName, engine::Transform* parent)
    : BaseWeaponView(parent) {
    SetupWeaponViewController(parent);
    // The model is shown before the controller is looked up, so when the constructor throws, the
    // default model stays active.
    setWeaponVisibleInContainer(defaultWeaponName, defaultWeaponView, true);
    SetCurrentView(defaultWeaponView);
    auto it = _weaponViewControllers.find(defaultWeaponName);
    if (it == _weaponViewControllers.end())
        throw std::out_of_range("You try to get weapon view controller with name " +
                                defaultWeaponName + ", butt it is does not exist ind dictionary");
    _currentWeaponViewController = it->second;
}

void TPSWeaponView::ChangeView(std::string_view weaponSystemName, engine::Transform* view,
                               std::function<void()> OnRise, float) {
    // Hiding comes first because the old and new weapon may share a container; the reverse order
    // would switch the new model off again.
    SetWeaponsVisbleForCurreantContainer(false);
    setWeaponVisibleInContainer(weaponSystemName, view, true);
    // Set before SetCurrentView, so listeners of OnViewUpdate already see the new controller.
    _currentWeaponViewController = GetCurrentViewController(weaponSystemName);
    SetCurrentView(view);
    if (OnRise)
        OnRise();
}
