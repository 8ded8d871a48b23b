/*
 * Picks a random tip key for a screen by counting, on first use, the localization terms that carry
 * the category's name. GetTip fills that table, turns Any into a real category, draws a number and
 * lets TipByKey add the prefix. Every call shares one State; a static reset replaces it, so the
 * next GetTip counts the terms again.
 */
#include "game/foundation/tips_manager.h"

#include <array>
#include <map>
#include <random>
#include <vector>

#include <fmt/format.h>

#include "engine/core/statics.h"
#include "engine/localization/localization.h"

namespace {

using Category = TipsManager::Category;

// Indexed by the enum's value, so entries must keep the order of Category.
constexpr std::array<std::string_view, 15> kCategoryNames = {
    "Any",
    "LoadingScreen",
    "HomeScreen",
    "WeaponScreen",
    "EquipmentsScreen",
    "BoostersScreen",
    "ComradesScreen",
    "ContractsScreen",
    "ModesScreen",
    "BankScreen_GoldTab",
    "BankScreen_GemsTab",
    "BankScreen_CasesTab",
    "BankScreen_PacksTab",
    "BankScreen_PremiumsTab",
    "end",
};
// These bounds leave out Any and the end marker, so a random category is a real one.
constexpr int32_t kFirst = static_cast<int32_t>(Category::LoadingScreen);
constexpr int32_t kLast = static_cast<int32_t>(Category::BankScreen_PremiumsTab);

std::string_view NameOf(Category category) {
    const auto index = static_cast<size_t>(category);
    return index < kCategoryNames.size() ? kCategoryNames[index] : std::string_view();
}

struct State {
    std::string _currentTipKey;
    std::map<Category, std::vector<std::string>> _tips;
    bool built = false;
    std::mt19937 random{std::random_device{}()};
};

State& S() {
    static State s;
    return s;
}

const engine::StaticReset kReset{"TipsManager", [] { S() = State{}; }};

// Built once, on first use, from every term key of the tables.
void BuildTable(State& s) {
    if (s.built)
        return;
    s.built = true;
    std::vector<std::string> tipKeys;
    for (std::string& key : engine::Localization::TermKeys())
        if (key.find("Tips/") != std::string::npos)
            tipKeys.push_back(std::move(key));
    for (int32_t c = kFirst; c <= kLast; ++c) {
        const auto category = static_cast<Category>(c);
        auto& keys = s._tips[category];
        // The match is by substring, so a key containing two category names counts for both.
        for (const std::string& key : tipKeys)
            if (key.find(NameOf(category)) != std::string::npos)
                keys.push_back(key);
    }
}

int32_t RandomRange(State& s, int32_t from, int32_t to) {
    return std::uniform_int_distribution<int32_t>(from, to)(s.random);
}

}  // namespace

std::string TipsManager::GetTip(Category category) {
    State& s = S();
    BuildTable(s);
    if (category == Category::Any)
        category = static_cast<Category>(RandomRange(s, kFirst, kLast));
    const auto it = s._tips.find(category);
    const int32_t count = it == s._tips.end() ? 0 : static_cast<int32_t>(it->second.size());
    // With three keys the draw is 0 to 2 and n + 1 gives 1 to 3; with none, n stays 0 and no empty
    // range reaches RandomRange.
    const int32_t n = count > 0 ? RandomRange(s, 0, count - 1) : 0;
    s._currentTipKey = fmt::format("{0}_{1}", NameOf(category), n + 1);
    return TipByKey(s._currentTipKey);
}

std::string TipsManager::TipByKey(std::string_view key) {
    return "Tips/" + std::string(key);
}
