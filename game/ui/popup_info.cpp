/*
 * Gives popups their show, hide and close steps and lets a layer take them in. Closing goes
 * through the manager, which owns the queues; a popup does not destroy its object itself.
 */
#include "game/ui/popup_info.h"

#include "engine/core/game_object.h"
#include "engine/ui/ui_panel.h"
#include "game/ui/popup_manager.h"

namespace GameUI {

// [SECTION] PopupInfo

engine::ui::UIPanel* PopupInfo::ParentPanel() const { return _parentPanel.Get(); }

void PopupInfo::SetParentPanel(engine::ui::UIPanel* panel) {
    // Stored before the hook runs, so an override can already read ParentPanel.
    _parentPanel = panel;
    OnParentPanelSet();
}

void PopupInfo::Enable() {
    gameObject()->SetActive(true);
    OnEnabled();
}

void PopupInfo::Disable() {
    gameObject()->SetActive(false);
    OnDisabled();
}

void PopupInfo::Destroy() {
    // Instance would build a new manager here during shutdown; with none left, nothing happens.
    if (PopupManager* manager = PopupManager::InstanceIfExists()) manager->DestroyPopup(this);
}

engine::EventToken PopupInfo::AddDestroyEventListener(PopupClosed handler) {
    return _onPopupClosed += std::move(handler);
}

std::string PopupInfo::ToString() const {
    return "[PopupInfo] Type=" + PopupTypeName(_currentType) + ", ClosingResult=" + _closingResult +
           ", Priority=" + PopupPriorityName(_priority);
}

void PopupInfo::OnDestroy() {
    // After a normal close the popup has left its queue and this call finds nothing to do.
    if (PopupManager* manager = PopupManager::InstanceIfExists()) manager->OnQueuedPopupDestroyed(this);
}

// [SECTION] PopupLayer

engine::ui::UIPanel* PopupLayer::Panel() const { return _panel.Get(); }

void PopupLayer::SetPanel(engine::ui::UIPanel* panel) { _panel = panel; }

void PopupLayer::AddPopup(PopupInfo* info) {
    info->SetParentPanel(_panel.Get());
    // The manager later picks the popup's queue by this priority.
    info->SetPriority(layertype);
    engine::Transform* t = info->transform();
    t->SetParent(transform());
    t->SetPosition(glm::vec3(0.0f));
    t->SetLocalScale(glm::vec3(1.0f));
    _lastPopup = info;
}

void PopupLayer::SetState(bool active) {
    if (gameObject()->activeSelf() != active) gameObject()->SetActive(active);
}

}  // namespace GameUI
