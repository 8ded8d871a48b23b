/*
 * Turns an item's rarity into sprites and colours, and numbers into label text. The rarity methods
 * single out legendary and rare and treat any other value as common, so a reused widget loses the
 * look of its previous item. The number methods build on each other: PowerDifferenceText rounds,
 * AddNumSign adds the plus, and General writes the digits.
 */
#include "game/equipment_ui/kx_item_ui_utils.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"
#include "game/profile/kx_item.h"

namespace GameUI {

namespace {

// Takes channels from 0 to 255 and gives an opaque colour: 255, 154, 66 becomes about 1.0, 0.604,
// 0.259, 1.0.
constexpr glm::vec4 Rgb(float r, float g, float b) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f};
}

// A null item counts as common, so the name methods can also reset a widget that has no item.
ItemRarityType RarityOf(const KXItem* item) {
    return item ? item->RarityType() : ItemRarityType::Common;
}

}  // namespace

const glm::vec4 KXItemUIUtils::COMMON_NAME_COLOR = Rgb(248, 243, 228);
const glm::vec4 KXItemUIUtils::RARE_NAME_COLOR = Rgb(255, 229, 255);
const glm::vec4 KXItemUIUtils::LEGENDARY_NAME_COLOR = Rgb(255, 241, 178);
const glm::vec4 KXItemUIUtils::COMMON_BORDER_COLOR = Rgb(255, 255, 255);
const glm::vec4 KXItemUIUtils::RARE_BORDER_COLOR = Rgb(222, 99, 255);
const glm::vec4 KXItemUIUtils::LEGENDARY_BORDER_COLOR = Rgb(255, 154, 66);

void KXItemUIUtils::SetNameLabelBackgrounds(const KXItem* item, engine::ui::UISprite* nameBg,
                                            bool menuAtlas) {
    switch (RarityOf(item)) {
        case ItemRarityType::Legendary:
            SetSpriteName(nameBg, menuAtlas ? LEGENDARY_NAME_BG_SPRITE_IN_MENU_ATLAS
                                            : LEGENDARY_NAME_BG_SPRITE_IN_GAME_ATLAS);
            SetSpriteState(nameBg, true);
            break;
        case ItemRarityType::Rare:
            SetSpriteName(nameBg, menuAtlas ? RARE_NAME_BG_SPRITE_IN_MENU_ATLAS
                                            : RARE_NAME_BG_SPRITE_IN_GAME_ATLAS);
            SetSpriteState(nameBg, true);
            break;
        // The sprite is only disabled and keeps its last name, which the next rare or legendary
        // item replaces.
        default:
            SetSpriteState(nameBg, false);
            break;
    }
}

void KXItemUIUtils::SetNameLabelColor(engine::ui::UILabel* label, const KXItem* item) {
    if (!label)
        return;
    switch (RarityOf(item)) {
        case ItemRarityType::Legendary:
            label->SetColor(LEGENDARY_NAME_COLOR);
            break;
        case ItemRarityType::Rare:
            label->SetColor(RARE_NAME_COLOR);
            break;
        default:
            label->SetColor(COMMON_NAME_COLOR);
            break;
    }
}

void KXItemUIUtils::SetSelectedBorderColor(engine::ui::UISprite* frame, const KXItem& item) {
    if (!frame)
        return;
    switch (item.RarityType()) {
        case ItemRarityType::Legendary:
            frame->SetColor(LEGENDARY_BORDER_COLOR);
            break;
        case ItemRarityType::Rare:
            frame->SetColor(RARE_BORDER_COLOR);
            break;
        default:
            frame->SetColor(COMMON_BORDER_COLOR);
            break;
    }
}

void KXItemUIUtils::SetSpriteName(engine::ui::UISprite* sprite, const char* name) {
    if (sprite)
        sprite->SetSpriteName(name);
}

void KXItemUIUtils::SetSpriteState(engine::ui::UISprite* sprite, bool enabled) {
    if (sprite)
        sprite->SetEnabled(enabled);
}

glm::vec4 KXItemUIUtils::ParseFromHEX(uint32_t rgba) {
    // Red sits in the top byte: 0xFF9A42FF splits into 255, 154, 66 and 255 before the division.
    auto channel = [rgba](int shift) {
        return static_cast<float>((rgba >> shift) & 0xFFu) / 255.0f;
    };
    return {channel(24), channel(16), channel(8), channel(0)};
}

std::string KXItemUIUtils::GetNumBBColor(float change) {
    // Zero takes the positive colour. The result is the bare hex digits, without the brackets of
    // the label markup.
    return change < 0 ? NEGATIVE_BB_COLOR : POSITIVE_BB_COLOR;
}

std::string KXItemUIUtils::AddNumSign(int32_t change) {
    if (change == 0)
        return {};
    // A negative number brings its own minus, so only the plus is added.
    return change > 0 ? fmt::format("+{}", change) : fmt::format("{}", change);
}

std::string KXItemUIUtils::AddNumSign(float change) {
    // Also true for -0, so a small loss that PowerDifferenceText rounds away, such as -0.04, gives
    // no text.
    if (change == 0)
        return {};
    return change > 0 ? "+" + General(change) : General(change);
}

std::string KXItemUIUtils::General(float value) {
    if (value == 0)
        return "0";  // also for -0
    // The value has to stay a float: widened to double, 0.1 would print with its long binary tail.
    return fmt::format("{}", value);
}

std::string KXItemUIUtils::OneDecimalOrGeneral(float value) {
    // The test is on the unrounded value, so 2.04 gives "2.0" while 2 gives "2".
    if (std::trunc(value) != value)
        return fmt::format("{:.1f}", value);
    return General(value);
}

std::string KXItemUIUtils::PowerDifferenceText(float difference) {
    // Scales to tenths and back: 0.44 becomes 4.4, rounds to 4 and ends as "+0.4". Halves round
    // away from zero, so -0.25 gives "-0.3".
    return AddNumSign(std::round(difference * 10.0f) / 10.0f);
}

}  // namespace GameUI
