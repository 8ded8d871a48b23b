#pragma once
// The popup in which the player picks the blueprint to ask the clan for:
// one category of weapons and one of wears, each listing every catalogue
// blueprint of its kind from the largest own count to the smallest. A
// blueprint the player has none of is dimmed and does not react.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/profile/blueprint.h"
#include "game/ui/popup_info.h"

namespace engine::ui {
class UIButton;
class UILabel;
class UILocalize;
class UIScrollView;
class UITable;
class UITexture;
class UIWidget;
}  // namespace engine::ui

namespace GameUI::Clans {

class ClanAskBlueprintsPopupScrollItem final : public engine::Component {
public:
    using ClickHandler = std::function<void(ClanAskBlueprintsPopupScrollItem*)>;

    ClanAskBlueprintsPopupScrollItem() = default;
    ClanAskBlueprintsPopupScrollItem(const ClanAskBlueprintsPopupScrollItem&) = default;

    engine::Ref<engine::ui::UIButton> _mainBtn;
    engine::Ref<engine::ui::UIWidget> _mainWidget;
    engine::Ref<engine::ui::UILocalize> _nameLoc;
    engine::Ref<engine::ui::UITexture> _icon;
    // The own count against the count the next upgrade needs.
    engine::Ref<engine::ui::UILabel> _bpProgress;
    float _zeroCountAlpha = 0.4f;
    float _notZeroCountAlpha = 1.0f;

    void Fill(const std::shared_ptr<Blueprint>& bp, ClickHandler onClickHandler);
    void OnItemClicked();
    const std::shared_ptr<Blueprint>& BlueprintModel() const { return _bp; }

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    std::shared_ptr<Blueprint> _bp;
    ClickHandler _onClick;
};

class ClanAskBlueprintsPopupScrollContainer final : public engine::Component {
public:
    ClanAskBlueprintsPopupScrollContainer() = default;
    ClanAskBlueprintsPopupScrollContainer(const ClanAskBlueprintsPopupScrollContainer&) = default;

    engine::Ref<engine::ui::UILocalize> _containerLocName;
    engine::Ref<engine::ui::UITable> _table;

    void Fill(const std::vector<std::shared_ptr<Blueprint>>& bpItems,
              const std::string& containerNameTerm);
    void InitCallbacks(ClanAskBlueprintsPopupScrollItem::ClickHandler onBPItemClicked) {
        _onBPItemClicked = std::move(onBPItemClicked);
    }

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    ClanAskBlueprintsPopupScrollItem::ClickHandler _onBPItemClicked;
};

class ClanAskBlueprintsPopup final : public PopupInfo {
public:
    using ChoiceHandler = std::function<void(const std::shared_ptr<Blueprint>&)>;

    ClanAskBlueprintsPopup() = default;
    ClanAskBlueprintsPopup(const ClanAskBlueprintsPopup&) = default;

    engine::Ref<engine::ui::UITable> _mainTable;
    engine::Ref<engine::ui::UIScrollView> _scrollView;

    void Fill();
    void InitCallback(ChoiceHandler bpChoiceHandler) {
        _bpChoiceHandler = std::move(bpChoiceHandler);
    }
    // Largest own count first.
    static void Sort(std::vector<std::shared_ptr<Blueprint>>& list);
    void OnBPItemClicked(ClanAskBlueprintsPopupScrollItem* clickedBPItem);
    void OnCloseBtnClicked();

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    ChoiceHandler _bpChoiceHandler;
};

}  // namespace GameUI::Clans
