#pragma once
// PopupInfo: the base of every popup, a component on the popup's root
// object. A popup lives from the manager's ShowPopup to its DestroyPopup; in
// between it is hidden and shown again as popups above it come and go. Its
// outcome reaches the caller as one closing-result string through the
// closed callback, which runs once, when the manager closes the popup.
//
// PopupLayer: the layer (one per queue) whose panel holds the popups.

#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/ui/popup_type.h"

namespace engine::ui {
class UIPanel;
}

namespace GameUI {

class PopupInfo : public engine::Component {
public:
    static constexpr const char* DEFAULT_CLOSING_RESULT = "None";
    // Set by code other than the player before it closes a popup.
    static constexpr const char* INTERRUPTION_CLOSING_RESULT = "Imterruption";

    using PopupClosed = std::function<void(const std::string& result)>;

    PopupInfo() = default;
    PopupInfo(const PopupInfo&) = default;

    // [SECTION] Kind, queue and blur.
    PopupType CurrentType() const { return _currentType; }
    // Set where the template is built.
    void SetCurrentType(PopupType type) { _currentType = type; }
    PopupPriority Priority() const { return _priority; }
    void SetPriority(PopupPriority priority) { _priority = priority; }
    bool HaveBlur() const { return _haveBlur; }
    void SetHaveBlur(bool haveBlur) { _haveBlur = haveBlur; }
    void InitBlur(bool haveBlur) { _haveBlur = haveBlur; }
    engine::ui::UIPanel* ParentPanel() const;
    void SetParentPanel(engine::ui::UIPanel* panel);

    // [SECTION] Showing and closing.
    // Activates the object, then OnEnabled.
    void Enable();
    // Deactivates the object, then OnDisabled.
    void Disable();
    // Closes the popup through the manager.
    void Destroy();

    const std::string& ClosingResult() const { return _closingResult; }
    void SetClosingResult(std::string result) { _closingResult = std::move(result); }
    engine::EventToken AddDestroyEventListener(PopupClosed handler);
    void RemoveDestroyEventListener(engine::EventToken token) { _onPopupClosed -= token; }
    engine::Event<const std::string&>& OnPopupClosed() { return _onPopupClosed; }

    // [SECTION] Hooks.
    // "[PopupInfo] Type=..., ClosingResult=..., Priority=...".
    virtual std::string ToString() const;
    // Whether the popup blocks the battle controls while it is open.
    virtual bool IsBlockControll() const { return true; }
    virtual void OnEnabled() {}
    virtual void OnDisabled() {}
    virtual void OnParentPanelSet() {}

protected:
    void OnDestroy() override;

private:
    friend class PopupManager;

    PopupType _currentType = PopupType::InformationPopup;
    engine::Event<const std::string&> _onPopupClosed;
    PopupPriority _priority = PopupPriority::Normal;
    bool _haveBlur = false;
    engine::Ref<engine::ui::UIPanel> _parentPanel;
    std::string _closingResult = DEFAULT_CLOSING_RESULT;
};

class PopupLayer : public engine::Component {
public:
    PopupLayer() = default;
    PopupLayer(const PopupLayer&) = default;

    PopupPriority LayerType() const { return layertype; }
    void SetLayerType(PopupPriority type) { layertype = type; }
    engine::ui::UIPanel* Panel() const;
    void SetPanel(engine::ui::UIPanel* panel);
    PopupInfo* LastPopup() const { return _lastPopup.Get(); }

    // Places a popup on the layer: its panel, its priority, under the
    // layer's transform at world position zero and local scale one.
    void AddPopup(PopupInfo* info);
    // Activates or deactivates the layer's object when its state differs.
    void SetState(bool active);

private:
    PopupPriority layertype = PopupPriority::Normal;
    engine::Ref<engine::ui::UIPanel> _panel;
    engine::Ref<PopupInfo> _lastPopup;
};

}  // namespace GameUI
