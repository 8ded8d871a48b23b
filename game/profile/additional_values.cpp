/*
 * Reads characteristic modifiers from their JSON text and attaches them to catalogue items.
 * AdditionalValues converts a text in the old form first, reads the result into plain entries and
 * builds one AdditionalValue from each. BaseItemWithAdditionalValues wraps this for items and
 * sets: its reading helpers catch a failure, report it and leave the modifiers absent, while
 * ParseValuesFromJsonStr lets the exception through.
 */
#include "game/profile/additional_values.h"

#include <charconv>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "game/foundation/catalogue_reader.h"
#include "game/foundation/composite_format.h"
#include "game/foundation/exception_analytic.h"

// The enum's number is the index into the table. A number outside 0 to 7 gives an empty view,
// which NumberOr turns into the number itself, so 9 is printed as "9".
std::string_view ImpactTypeName(ImpactType type) {
    static constexpr std::string_view kNames[] = {"None",    "Fire",  "Blood",     "Poison",
                                                  "Electro", "Frost", "Biohazard", "Stunning"};
    const auto i = static_cast<int32_t>(type);
    return i >= 0 && i < 8 ? kNames[i] : std::string_view{};
}

namespace KXItemData {
namespace {

std::string NumberOr(std::string_view name, int64_t value) {
    return name.empty() ? std::to_string(value) : std::string(name);
}

// The old form's families: which key gives which value type, and which keys
// are copied along.
struct OldKey {
    std::string_view key;
    ValueType type;
};
// One row of the conversion table: the number held by "type", the value keys it allows and the
// keys carried over unchanged. The family is needed because a key alone is ambiguous: "dam" means
// WeaponDamageAll in family 2 but ImpactDamage in family 4.
struct OldFamily {
    int32_t type;
    std::vector<OldKey> values;
    std::vector<std::string_view> copied;
};
const std::vector<OldFamily>& OldFamilies() {
    // Built once, on the first call. The keys are views of string literals, so they stay valid for
    // the whole run.
    static const std::vector<OldFamily> families = {
        {1,
         {{"health", ValueType::CharacterHealth},
          {"armor", ValueType::CharacterArmor},
          {"speed", ValueType::CharacterSpeed},
          {"jump", ValueType::CharacterJump}},
         {}},
        {2,
         {{"dam", ValueType::WeaponDamageAll},
          {"sdam", ValueType::WeaponDamageShort},
          {"mdam", ValueType::WeaponDamageMedium},
          {"ldam", ValueType::WeaponDamageLong}},
         {"wt", "wid"}},
        {3, {{"def", ValueType::CharacterDefense}}, {"wt", "wid"}},
        {4, {{"time", ValueType::ImpactTime}, {"dam", ValueType::ImpactDamage}}, {"it"}},
        {5,
         {{"eopt", ValueType::WeaponOptic},
          {"elau", ValueType::WeaponAutoShotDelay},
          {"esha", ValueType::WeaponShake}},
         {}},
        {6, {{"time", ValueType::AntiImpactTime}, {"dam", ValueType::AntiImpactDamage}}, {"it"}},
    };
    return families;
}

// A whole decimal int32 text; nothing otherwise.
std::optional<int32_t> ParseInt(std::string_view text) {
    int32_t v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text has to be used up: "-3" is read, while "12 ", "+5", an empty text and
    // 2147483648, which is out of range, give nothing.
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty())
        return std::nullopt;
    return v;
}

// An entry member: a number, or a text holding one (the converted old form
// carries its numbers as texts).
void ReadEntryNumber(catalogue::Value value, int32_t& out, const catalogue::KeyPath& at) {
    simdjson::ondemand::json_type type;
    // Asking for the type does not consume the value, so it can still be read as a text or a
    // number below. Both 25 and "25" end up as 25.
    if (value.type().get(type))
        catalogue::Fail(at, "is not readable JSON");
    if (type == simdjson::ondemand::json_type::string) {
        std::string_view text;
        if (value.get_string().get(text))
            catalogue::Fail(at, "is not a text");
        auto parsed = ParseInt(text);
        if (!parsed)
            catalogue::Fail(at, "is not a whole number");
        out = *parsed;
        return;
    }
    catalogue::Read(value, out, at);
}

JSON_AdditionalValues ReadCurrentForm(std::string_view text) {
    JSON_AdditionalValues record;
    const catalogue::KeyPath document;
    // The text is a bare array; "items" exists only in the path used for messages.
    const catalogue::KeyPath root = document.Member("items");
    catalogue::ReadInnerText(text, root, [&](catalogue::Value list, const catalogue::KeyPath& at) {
        catalogue::ForEachElement(
            list, at, [&](catalogue::Value element, const catalogue::KeyPath& e) {
                // The reference points into the vector and would dangle after a reallocation. It
                // is used only while this element's members are read, before the next
                // emplace_back. Members that do not occur stay 0.
                JSON_AdditionalValue& entry = record.items.emplace_back();
                catalogue::ForEachMember(
                    element, e,
                    [&](std::string_view key, catalogue::Value v, const catalogue::KeyPath& p) {
                        // "vt" is the estimate type and "t" the value type here. In the old form
                        // "t" holds the estimate type, which is why ConvertOldForm moves it. Keys
                        // outside this chain are ignored.
                        if (key == "vt")
                            ReadEntryNumber(v, entry.vt, p);
                        else if (key == "v")
                            ReadEntryNumber(v, entry.v, p);
                        else if (key == "t")
                            ReadEntryNumber(v, entry.t, p);
                        else if (key == "wt")
                            ReadEntryNumber(v, entry.wt, p);
                        else if (key == "wid")
                            ReadEntryNumber(v, entry.wid, p);
                        else if (key == "it")
                            ReadEntryNumber(v, entry.it, p);
                    });
            });
    });
    return record;
}

}  // namespace

std::string ValueTypeName(ValueType type) {
    switch (type) {
// Each row becomes a case that returns its own identifier as text. The entry constructor casts any
// byte to ValueType, so a number without a row, such as 40, can occur; it falls past the switch
// and gives "40".
#define KX_VALUE_TYPE_CASE(name, value) \
    case ValueType::name:               \
        return #name;
        KX_VALUE_TYPES(KX_VALUE_TYPE_CASE)
#undef KX_VALUE_TYPE_CASE
    }
    return std::to_string(static_cast<int32_t>(type));
}

std::string EstimateTypeName(EstimateType type) {
    switch (type) {
        case EstimateType::Point:
            return "Point";
        case EstimateType::Percent:
            return "Percent";
    }
    // Reached for a default-constructed value too, whose estimate type is 0 and prints as "0".
    return std::to_string(static_cast<int32_t>(type));
}

// [SECTION] AdditionalValue

AdditionalValue::AdditionalValue(const JSON_AdditionalValue& e)
    : _estimateType(static_cast<KXItemData::EstimateType>(e.vt)),
      _valueType(static_cast<KXItemData::ValueType>(static_cast<uint8_t>(e.t))),
      _weaponType(static_cast<::WeaponType>(static_cast<uint8_t>(e.wt))),
      _weaponId(e.wid),
      _impactType(static_cast<::ImpactType>(e.it)),
      _val(e.v) {}

// The result is a plain AdditionalValue holding what the other object's overrides return at this
// moment. Weapon type, weapon id and impact type have no virtual getters, so those are the stored
// fields. Assignment is defaulted and copies the stored fields without calling the overrides.
AdditionalValue::AdditionalValue(const AdditionalValue& other)
    : _estimateType(other.EstimateType()),
      _valueType(other.ValueType()),
      _weaponType(other.WeaponType()),
      _weaponId(other.WeaponId()),
      _impactType(other.ImpactType()),
      _val(other.Value()) {}

// Leaves the value unbound: weapon type NONE, weapon id 0 and impact type None from the member
// initialisers.
AdditionalValue::AdditionalValue(KXItemData::EstimateType estimate, KXItemData::ValueType type,
                                 int32_t val)
    : _estimateType(estimate), _valueType(type), _val(val) {}

AdditionalValue::AdditionalValue(KXItemData::EstimateType estimate, KXItemData::ValueType type,
                                 int32_t val, ::WeaponType weaponType)
    : _estimateType(estimate), _valueType(type), _weaponType(weaponType), _val(val) {}

// The type of the fourth argument selects the binding, so an int32_t is taken as a weapon id, and
// a weapon type or impact type has to be passed as its enum.
AdditionalValue::AdditionalValue(KXItemData::EstimateType estimate, KXItemData::ValueType type,
                                 int32_t val, int32_t weaponId)
    : _estimateType(estimate), _valueType(type), _weaponId(weaponId), _val(val) {}

AdditionalValue::AdditionalValue(KXItemData::EstimateType estimate, KXItemData::ValueType type,
                                 int32_t val, ::ImpactType impactType)
    : _estimateType(estimate), _valueType(type), _impactType(impactType), _val(val) {}

// A null pointer compares unequal. Neither the estimate type nor the amount takes part, so this
// finds modifiers that act on the same target whatever their size.
bool AdditionalValue::EqualsByTypes(const AdditionalValue* other) const {
    return other && other->ValueType() == ValueType() && other->WeaponType() == WeaponType() &&
           other->ImpactType() == ImpactType() && other->WeaponId() == WeaponId();
}

bool AdditionalValue::Equals(const AdditionalValue* other) const {
    return EqualsByTypes(other) && other->Value() == Value();
}

// Combines exactly the four members that EqualsByTypes compares, so objects equal by types share a
// hash; the amount is left out. Value type 20 with weapon id 7 and zeros elsewhere gives 20 ^ 7 =
// 19.
int32_t AdditionalValue::GetHashCode() const {
    return static_cast<int32_t>(ValueType()) ^ static_cast<int32_t>(WeaponType()) ^ WeaponId() ^
           static_cast<int32_t>(ImpactType());
}

std::string AdditionalValue::ToString() const {
    return game::FormatComposite(
        "EstimateType={0}, ValueType={1}, WeaponType={2}, WeaponID={3}, ImpactType={4}, Value={5}",
        EstimateTypeName(EstimateType()), ValueTypeName(ValueType()),
        NumberOr(WeaponTypeName(WeaponType()), static_cast<int32_t>(WeaponType())), WeaponId(),
        NumberOr(ImpactTypeName(ImpactType()), static_cast<int32_t>(ImpactType())), Value());
}

// [SECTION] AdditionalValues

std::string AdditionalValues::ConvertOldForm(std::string_view jsonStr) {
    // Malformed JSON throws here, and the AdditionalValues constructor wraps the message.
    nlohmann::ordered_json list = nlohmann::ordered_json::parse(jsonStr);
    if (!list.is_array())
        throw std::runtime_error("the old form is not a list");
    bool replaced = false;
    for (auto& old : list) {
        if (!old.is_object())
            throw std::runtime_error("an entry of the old form is not an object");
        // Checked before "type" is looked for, so a member that is not a text is an error even in
        // an entry that needs no conversion.
        for (const auto& [key, value] : old.items())
            if (!value.is_string())
                throw std::runtime_error("the old form's member \"" + key + "\" is not a text");
        auto typeIt = old.find("type");
        // An entry without "type" is left as it stands and does not by itself cause the list to be
        // written anew.
        if (typeIt == old.end())
            continue;
        auto tIt = old.find("t");
        if (tIt == old.end())
            throw std::runtime_error("an old-form entry has no \"t\"");
        // A "type" that is no whole number becomes 0, which matches no family, so the new entry
        // holds only "vt". Family -1 leaves the entry unconverted.
        const int32_t family = ParseInt(typeIt->get<std::string>()).value_or(0);
        if (family == -1)
            continue;
        nlohmann::ordered_json fresh = nlohmann::ordered_json::object();
        // {"type":"2","t":"1","dam":"15","wt":"3"} becomes {"vt":"1","v":"15","t":"20","wt":"3"}:
        // the old "t" moves to "vt", and the new "t" comes from the table.
        fresh["vt"] = *tIt;
        for (const OldFamily& f : OldFamilies()) {
            if (f.type != family)
                continue;
            // Keys of the family that the entry lacks are skipped, and finding none is no error:
            // the entry then has neither "v" nor "t", and both read as 0.
            for (const OldKey& k : f.values) {
                auto v = old.find(k.key);
                if (v == old.end())
                    continue;
                // A plain assignment would overwrite: two value keys are an error.
                if (fresh.contains("v"))
                    throw std::runtime_error("an old-form entry carries two values (\"" +
                                             std::string(k.key) + "\")");
                fresh["v"] = *v;
                // Written as a text like the other members; ReadEntryNumber accepts numbers in
                // that form.
                fresh["t"] = std::to_string(static_cast<int32_t>(k.type));
            }
            for (std::string_view copied : f.copied) {
                auto c = old.find(copied);
                if (c != old.end())
                    fresh[std::string(copied)] = *c;
            }
        }
        // Replaces the object that typeIt and tIt point into, so everything needed from it has to
        // be copied by now.
        old = std::move(fresh);
        replaced = true;
    }
    // Without a conversion the caller gets its own text back character for character, not a
    // reformatted dump.
    return replaced ? list.dump() : std::string(jsonStr);
}

AdditionalValues::AdditionalValues(std::string_view jsonStr) {
    // An empty text is no error: it gives an empty list, so an item read from it has modifiers
    // present but none in the list.
    if (jsonStr.empty())
        return;
    // Holds the text in its latest state for the error message: the converted one if the
    // conversion succeeded, otherwise the original.
    std::string processed(jsonStr);
    try {
        // A plain search of the raw text. The word anywhere in it sends the text through the
        // conversion, which then decides entry by entry.
        if (jsonStr.find("type") != std::string_view::npos)
            processed = ConvertOldForm(jsonStr);
        // All entries are read before the first is added to _list, so a fault in a later entry
        // leaves no partial list.
        const JSON_AdditionalValues record = ReadCurrentForm(processed);
        _list.reserve(record.items.size());
        for (const JSON_AdditionalValue& entry : record.items)
            _list.emplace_back(entry);
    } catch (const std::exception& e) {
        _list.clear();
        throw std::runtime_error(game::FormatComposite(
            "Serialize Exception Inventory AdditionalValues deserialize jsonStr={0}, exception "
            "msg={1}",
            processed, e.what()));
    }
}

}  // namespace KXItemData

// [SECTION] BaseItemWithAdditionalValues

void BaseItemWithAdditionalValues::ParseValuesFromJsonStr(std::string_view jsonStr) {
    // The new object is complete before emplace destroys the old one, so a text that throws leaves
    // the current modifiers untouched.
    _values.emplace(KXItemData::AdditionalValues(jsonStr));
}

void BaseItemWithAdditionalValues::ReadValues(std::string_view jsonStr,
                                              std::string_view constructorTag,
                                              std::string_view systemName) {
    try {
        // A virtual call: when a constructor runs this, the version of the class under
        // construction is used, not an override further down.
        ParseValuesFromJsonStr(jsonStr);
    } catch (const std::exception& e) {
        // ParseValuesFromJsonStr keeps earlier modifiers when it fails, so they are dropped here
        // and Values() returns null. The exception goes no further, so the caller carries on
        // without modifiers.
        _values.reset();
        // No managed stack trace here: the report's trace is empty.
        ExceptionAnalytic::Instance()->AddException(
            "[BaseItemWithAdditionalValues.{0}] SystemName={1}. {2}\nStackTrace={3}",
            constructorTag, systemName, e.what(), std::string());
    }
}

void BaseItemWithAdditionalValues::ReadValuesFromNode(const nlohmann::json& node) {
    // find also returns end() for a node that is not an object, so such a node counts as having no
    // "val".
    auto it = node.find("val");
    if (it == node.end())
        return;
    // "val" may be the array written as a text or the array itself. dump() turns the second into
    // the first, so both go through the same parser.
    const std::string text = it->is_string() ? it->get<std::string>() : it->dump();
    try {
        ParseValuesFromJsonStr(text);
    } catch (const std::exception& e) {
        _values.reset();
        ExceptionAnalytic::Instance()->AddException(
            "[BaseItemWithAdditionalValues(JSONObject)] {0}\nStackTrace={1}", e.what(),
            std::string());
    }
}
