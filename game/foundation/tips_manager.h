#pragma once
// Random loading tips by screen category. Tip texts are the terms
// "Tips/<Category>_<n>", numbered from 1 without gaps in each category; a
// tip is addressed by its number, so only the count of a category's terms
// matters. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>

class TipsManager {
public:
    enum class Category : int32_t {
        Any = 0,
        LoadingScreen = 1,
        HomeScreen = 2,
        WeaponScreen = 3,
        EquipmentsScreen = 4,
        BoostersScreen = 5,
        ComradesScreen = 6,
        ContractsScreen = 7,
        ModesScreen = 8,
        BankScreen_GoldTab = 9,
        BankScreen_GemsTab = 10,
        BankScreen_CasesTab = 11,
        BankScreen_PacksTab = 12,
        BankScreen_PremiumsTab = 13,
        end = 14,  // end marker, no category
    };

    // The full term key of a random tip of the category ("Tips/HomeScreen_3");
    // Any picks one of the real categories first. A category without tips in
    // the tables still gives its "_1".
    static std::string GetTip(Category category);
    static std::string TipByKey(std::string_view key);
};
