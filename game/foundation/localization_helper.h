/*
 * Holds the string pieces from which term keys are joined, so that callers share one spelling. The
 * pieces carry their own separators: folders end in a slash, and most prefixes and suffixes bring
 * an underscore, so they are joined with nothing in between.
 */
#pragma once
// The shared vocabulary of term keys: folder, prefix, the item's id and a
// suffix, as in WeaponsTerm + WeaponsPrefix + id + Name ("Weapons/w_12_name").

#include <string_view>

// The views point at string literals, so they stay valid for the whole run and need no instance.
// To join them, start from a std::string and append the rest.
class LocalizationHelper {
public:
    // [SECTION] Term folders.
    static constexpr std::string_view WeaponTerm = "Weapon/";
    // Differs from WeaponTerm by one letter but names a different folder, so the two cannot be
    // swapped; WearsTerm and WearTerm are a similar pair.
    static constexpr std::string_view WeaponsTerm = "Weapons/";
    static constexpr std::string_view AssemblagesTerm = "Assemblages/";
    static constexpr std::string_view AbilitiesTerm = "Abilities/";
    static constexpr std::string_view EnhancersTerm = "Enhancers/";
    // The spelling is part of the key text, so correcting it would change the keys built from it.
    static constexpr std::string_view AchivementsTerm = "Achivements/";
    static constexpr std::string_view TauntsTerm = "Taunts/";
    static constexpr std::string_view WearsTerm = "Wears/";
    static constexpr std::string_view WearTerm = "Wear/";
    static constexpr std::string_view ShopMoneyTerm = "ShopMoney/";
    static constexpr std::string_view ShopGemsTerm = "ShopGems/";
    static constexpr std::string_view TipsTerm = "Tips/";
    static constexpr std::string_view GUITerm = "Gui/";
    static constexpr std::string_view TimeTerm = "Timers/";
    static constexpr std::string_view MapsTerm = "Maps/";
    static constexpr std::string_view LocalNotifTerm = "LocalNotifications/";
    static constexpr std::string_view PopupsTerm = "Popups/";
    static constexpr std::string_view GrenadesTerm = "Grenades/";
    static constexpr std::string_view BoosterTerm = "Booster/";

    // [SECTION] Key prefixes.
    static constexpr std::string_view AssemblagesPrefix = "assemblage_";
    static constexpr std::string_view EnhancersPrefix = "enhancer_";
    static constexpr std::string_view AbilityNamePrefix = "ability_name_";
    static constexpr std::string_view AbilityDescPrefix = "ability_desc_";
    // Has no underscore, so the id follows directly: AchivementsTerm + AchivementsPrefix + "5" +
    // Name gives "Achivements/ach5_name".
    static constexpr std::string_view AchivementsPrefix = "ach";
    static constexpr std::string_view TauntsPrefix = "taunt_";
    static constexpr std::string_view WeaponsPrefix = "w_";
    static constexpr std::string_view GrenadePrefix = "g_";
    static constexpr std::string_view BoosterPrefix = "b_";
    static constexpr std::string_view WearsPrefix = "wear_";
    // Ends in an underscore rather than a slash, so it acts as a prefix despite its name.
    static constexpr std::string_view ShopSetTerm = "ShopSets_";

    // [SECTION] Key suffixes.
    static constexpr std::string_view Name = "_name";
    static constexpr std::string_view Descr = "_desc";
    static constexpr std::string_view Value = "_value";
    static constexpr std::string_view DescrUpgrade = "_descupgrade";
    static constexpr std::string_view AdditionDescr = "_desca";
    static constexpr std::string_view NegativeDescr = "_ndesc";
    // Brings no leading underscore, unlike the suffixes above.
    static constexpr std::string_view Discount = "txtDiscount";
};
