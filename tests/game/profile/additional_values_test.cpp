/*
 * Feeds "val" texts to AdditionalValues and compares the resulting modifiers with tables of plain
 * integers, covering both the current form and an older one whose entries carry a "type" key. Read
 * joins the two sides: it builds the object, flattens each modifier into a Mod and turns a thrown
 * exception into an empty optional, so that readable and unreadable texts fit the same table. The
 * other tests build objects directly to check the failure message, equality with hashing, and the
 * ranges of value types. The tests share no state.
 */
#include "game/profile/additional_values.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using KXItemData::AdditionalValue;
using KXItemData::AdditionalValues;
using KXItemData::EstimateType;
using KXItemData::ValueType;

// Enums are kept as plain integers so that a row can state any number; the braces in the table
// follow this field order.
struct Mod {
    int32_t vt, t, v, wt, wid, it;
    bool operator==(const Mod&) const = default;
};
// gtest finds this operator through argument-dependent lookup, because it sits in the same
// namespace as Mod; without it a mismatch would print raw bytes.
std::ostream& operator<<(std::ostream& os, const Mod& m) {
    return os << "{vt " << m.vt << ", t " << m.t << ", v " << m.v << ", wt " << m.wt << ", wid "
              << m.wid << ", it " << m.it << "}";
}

// The modifiers a "val" text reads as, or nothing when it is unreadable.
std::optional<std::vector<Mod>> Read(const std::string& text) {
    try {
        std::vector<Mod> out;
        // A named object, so that it outlives the loop over its list.
        const AdditionalValues values(text);
        for (const AdditionalValue& a : values.List())
            out.push_back({static_cast<int32_t>(a.EstimateType()),
                           static_cast<int32_t>(a.ValueType()), a.Value(),
                           static_cast<int32_t>(a.WeaponType()), a.WeaponId(),
                           static_cast<int32_t>(a.ImpactType())});
        return out;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

TEST(AdditionalValuesTest, ValTexts) {
    struct Case {
        const char* name;
        std::string text;
        // nullopt expects a refusal, while an empty vector expects a readable text without
        // modifiers, as for the empty text.
        std::optional<std::vector<Mod>> want;
    };
    // In the old form "t" holds the estimate type, and the family in "type" together with the
    // value key selects the value type: type 2, t 1 and sdam 15 become vt 1, t 21, v 15. An
    // unknown family keeps only the estimate and leaves value type and value at 0. Value type 256
    // ends as 0 because only its low 8 bits remain.
    const std::vector<Case> cases = {
        {"empty text", "", std::vector<Mod>{}},
        {"current form", R"([{"vt":2,"t":21,"v":10},{"vt":1,"t":1,"v":25}])",
         std::vector<Mod>{{2, 21, 10, 0, 0, 0}, {1, 1, 25, 0, 0, 0}}},
        {"bound to weapon type, weapon and impact",
         R"([{"vt":1,"t":50,"v":3,"wt":4,"wid":17,"it":2}])",
         std::vector<Mod>{{1, 50, 3, 4, 17, 2}}},
        {"old form, damage family with copied keys",
         R"([{"type":"2","t":"1","sdam":"15","wt":"4"}])", std::vector<Mod>{{1, 21, 15, 4, 0, 0}}},
        {"old form, impact family copies it", R"([{"type":"4","t":"2","time":"30","it":"5"}])",
         std::vector<Mod>{{2, 50, 30, 0, 0, 5}}},
        {"old form, two value keys collide", R"([{"type":"1","t":"1","health":"5","armor":"3"}])",
         std::nullopt},
        {"old form, unknown family", R"([{"type":"9","t":"1","health":"5"}])",
         std::vector<Mod>{{1, 0, 0, 0, 0, 0}}},
        {"old form, -1 passes untouched", R"([{"type":"-1","vt":"1","t":"3","v":"8"}])",
         std::vector<Mod>{{1, 3, 8, 0, 0, 0}}},
        {"old form, type not a number counts as 0", R"([{"type":"x","t":"2"}])",
         std::vector<Mod>{{2, 0, 0, 0, 0, 0}}},
        {"old form without t", R"([{"type":"1","health":"5"}])", std::nullopt},
        {"old form with a number value", R"([{"type":"1","t":"1","health":5}])", std::nullopt},
        {"old and plain entries mixed",
         R"([{"vt":"1","t":"2","v":"4"},{"type":"3","t":"2","def":"6","wid":"11"}])",
         std::vector<Mod>{{1, 2, 4, 0, 0, 0}, {2, 5, 6, 0, 11, 0}}},
        {"malformed without type is never converted", R"([{"vt":1,"t":1,)", std::nullopt},
        {"not a list", R"({"vt":1})", std::nullopt},
        {"value type wraps to 8 bits", R"([{"vt":1,"t":256,"v":1}])",
         std::vector<Mod>{{1, 0, 1, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(c.text), c.want);
    }
}

TEST(AdditionalValuesTest, AFailureNamesTheTextAsProcessed) {
    try {
        // The two value keys make the constructor throw, so control reaches the catch block and
        // the object is never used.
        AdditionalValues bad(R"([{"type":"1","t":"1","health":"5","armor":"3"}])");
        FAIL() << "read an unreadable text";
    } catch (const std::exception& e) {
        const std::string message = e.what();
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // check.
        EXPECT_EQ(
            message.rfind("Serialize Exception Inventory AdditionalValues deserialize jsonStr=", 0),
            0u);
        EXPECT_NE(message.find("exception msg="), std::string::npos);
    }
}

TEST(AdditionalValuesTest, EqualityByTypesIgnoresEstimateAndValue) {
    const AdditionalValue points(EstimateType::Point, ValueType::WeaponDamageAll, 5,
                                 WeaponType::SNIPER_RIFLE);
    const AdditionalValue percent(EstimateType::Percent, ValueType::WeaponDamageAll, 5,
                                  WeaponType::SNIPER_RIFLE);
    const AdditionalValue more(EstimateType::Point, ValueType::WeaponDamageAll, 6,
                               WeaponType::SNIPER_RIFLE);
    EXPECT_TRUE(points.EqualsByTypes(&percent));
    // Objects that are equal by types must hash alike, or hashed lookups would miss them.
    EXPECT_EQ(points.GetHashCode(), percent.GetHashCode());
    // Equals also ignores the estimate type but does compare the value: point 5 equals percent 5,
    // and point 5 differs from point 6.
    EXPECT_TRUE(points.Equals(&percent));
    EXPECT_FALSE(points.Equals(&more));
    EXPECT_FALSE(points.EqualsByTypes(nullptr));
    EXPECT_EQ(points.ToString(),
              "EstimateType=Point, ValueType=WeaponDamageAll, WeaponType=SNIPER_RIFLE, WeaponID=0, "
              "ImpactType=None, "
              "Value=5");
}

TEST(AdditionalValuesTest, ValueTypeRanges) {
    using H = KXItemData::ValueTypeHelper;
    for (int t : {1, 5, 6, 9})
        EXPECT_TRUE(H::IsCharacterValueType(static_cast<ValueType>(t))) << t;
    EXPECT_FALSE(H::IsCharacterValueType(ValueType::None));
    EXPECT_TRUE(H::IsWeaponDamageValueType(ValueType::WeaponDamageLong));
    EXPECT_FALSE(H::IsWeaponDamageValueType(ValueType::WeaponSpreadAll));
    EXPECT_TRUE(H::IsImpactValueType(ValueType::ImpactDamage));
    EXPECT_TRUE(H::IsAntiImpactValueType(ValueType::AntiImpactTime));
    EXPECT_TRUE(H::IsEffectValueType(ValueType::EffectFlashlight));
    EXPECT_FALSE(H::IsEffectValueType(ValueType::WeaponNoOptic));
}

}  // namespace
