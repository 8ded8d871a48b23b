#pragma once
// KXItemUIUtils: what every equipment list entry and info panel shares of
// an item's look: rarity colours and name backgrounds, and the number
// formatting of characteristic labels in the label markup.

#include <cstdint>
#include <string>

#include <glm/vec4.hpp>

class KXItem;

namespace engine::ui {
class UILabel;
class UISprite;
}  // namespace engine::ui

namespace GameUI {

class KXItemUIUtils {
public:
    static const glm::vec4 COMMON_NAME_COLOR;
    static const glm::vec4 RARE_NAME_COLOR;
    static const glm::vec4 LEGENDARY_NAME_COLOR;
    static const glm::vec4 COMMON_BORDER_COLOR;
    static const glm::vec4 RARE_BORDER_COLOR;
    static const glm::vec4 LEGENDARY_BORDER_COLOR;
    static constexpr const char* RARE_NAME_BG_SPRITE_IN_MENU_ATLAS = "WeaponRareNameBg";
    static constexpr const char* LEGENDARY_NAME_BG_SPRITE_IN_MENU_ATLAS = "WeaponLegendaryNameBg";
    static constexpr const char* RARE_NAME_BG_SPRITE_IN_GAME_ATLAS = "BgRedActive";
    static constexpr const char* LEGENDARY_NAME_BG_SPRITE_IN_GAME_ATLAS = "BgBlueInactive";

    static constexpr const char* TEXT_BB_COLOR = "79FBFFFF";
    static constexpr const char* POSITIVE_BB_COLOR = "13EA6EFF";
    static constexpr const char* NEGATIVE_BB_COLOR = "FF0000FF";

    // [SECTION] Rarity. Each does nothing when its widget is absent.
    static void SetNameLabelBackgrounds(const KXItem* item, engine::ui::UISprite* nameBg,
                                        bool menuAtlas);
    static void SetNameLabelColor(engine::ui::UILabel* label, const KXItem* item);
    static void SetSelectedBorderColor(engine::ui::UISprite* frame, const KXItem& item);
    static void SetSpriteName(engine::ui::UISprite* sprite, const char* name);
    static void SetSpriteState(engine::ui::UISprite* sprite, bool enabled);
    // RRGGBBAA, each channel divided by 255.
    static glm::vec4 ParseFromHEX(uint32_t rgba);

    // [SECTION] Numbers.
    static std::string GetNumBBColor(float change);
    // "" for 0, "+5" above 0, "-5" below.
    static std::string AddNumSign(int32_t change);
    static std::string AddNumSign(float change);
    // A float in general format: the shortest text that reads back the same.
    static std::string General(float value);
    // One decimal when the value has a fraction ("{0:0.0}"), else general.
    static std::string OneDecimalOrGeneral(float value);
    // A power difference with its sign, to one decimal (never cut to a whole
    // number, so +0.4 shows and -2.5 stays -2.5); empty for no difference.
    static std::string PowerDifferenceText(float difference);
};

}  // namespace GameUI
