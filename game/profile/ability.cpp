/*
 * Turns one catalogue record into a level of an ability. The Ability constructor passes the
 * record's "v" text to AbilityValues, which parses it and maps each element's value key through
 * ValueTypeFromKey; name, description and icon strings are then built from the id and level. A
 * fault inside an element throws out of the constructor, while a broken array text is only logged.
 * The icon is loaded on demand.
 */
#include "game/profile/ability.h"

#include <charconv>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/resources/resources.h"
#include "game/foundation/composite_format.h"

namespace GameLogic::Ability {

ValueType ValueTypeFromKey(std::string_view key) {
// The None row has an empty text and the emptiness test skips it, so "cheal" returns
// CharacterHealth and an empty key falls through to None.
#define ABILITY_VALUE_TYPE_KEY(name, value, text)       \
    if (!std::string_view(text).empty() && key == text) \
        return ValueType::name;
    ABILITY_VALUE_TYPES(ABILITY_VALUE_TYPE_KEY)
#undef ABILITY_VALUE_TYPE_KEY
    return ValueType::None;
}

namespace {

// A member's text as a 32-bit integer: a member that is no text reads 0;
// an empty or malformed text is an error.
int32_t IntOfText(const nlohmann::ordered_json& member, std::string_view key) {
    if (!member.is_string())
        return 0;
    const std::string& text = member.get_ref<const std::string&>();
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so "12a" ends early and is refused,
    // as are "+5" and a number beyond 32 bits.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        throw std::runtime_error("[AbilityValues] the member \"" + std::string(key) +
                                 "\" holds no whole number");
    return value;
}

}  // namespace

AbilityValues::AbilityValues(std::string_view text) {
    if (text.empty())
        return;
    // Whole elements of the top-level array, collected as they complete, so
    // the ones before a syntax error are kept.
    using Event = nlohmann::ordered_json::parse_event_t;
    std::vector<nlohmann::ordered_json> elements;
    bool inArray = false;
    // Depth 0 is the top-level value and depth 1 its direct elements, so nested objects and bare
    // numbers are not collected. For [{"t":"1","cdef":"5"},{"t": the first object is stored before
    // the parse fails.
    const auto collect = [&](int depth, Event event, nlohmann::ordered_json& parsed) {
        if (depth == 0 && event == Event::array_start)
            inArray = true;
        else if (inArray && depth == 1 && event == Event::object_end)
            elements.push_back(parsed);
        return true;
    };
    try {
        const auto doc = nlohmann::ordered_json::parse(text, collect);
        if (!doc.is_array())
            throw std::runtime_error("the values are not a JSON array");
    } catch (const std::exception& e) {
        engine::Log::Error(game::FormatComposite(
            "[AbilityValues] Serialize Exception AbilityValues Deserialize value:{0}, Exception "
            "msg:{1}",
            std::string(text), std::string(e.what())));
    }
    for (const auto& element : elements) {
        const auto t = element.find("t");
        if (t == element.end())
            throw std::runtime_error("[AbilityValues] a value without \"t\"");
        const nlohmann::ordered_json* value = nullptr;
        std::string key;
        // ordered_json keeps the members in text order, so the last value member is used:
        // {"t":"1","cdef":"5","cspd":"7"} yields CharacterSpeed 7.
        for (auto it = element.begin(); it != element.end(); ++it) {
            if (it.key() == "t")
                continue;
            key = it.key();
            value = &it.value();
        }
        if (!value)
            throw std::runtime_error("[AbilityValues] a value without its value member");
        // An unknown key does not drop the element; it is kept with the type None.
        _values.emplace_back(static_cast<KXItemData::EstimateType>(IntOfText(*t, "t")),
                             IntOfText(*value, key), ValueTypeFromKey(key));
    }
}

Ability::Ability(const GameLogic::JSON::JSON_AbilityBase& record)
    : _abilityID(record.i),
      _enabled(record.ena == 1),
      _level(record.l),
      _cost(record.sc),
      _values(record.v),
      _order(record.ord),
      _needLvl(record.nlvl) {
    // Id 7 at level 2 gives ability_name_7, ability_desc_7_2 and ability_7: levels share the name
    // and icon but not the description.
    const std::string id = std::to_string(_abilityID);
    _name = "Abilities/ability_name_" + id;
    _desc = "Abilities/ability_desc_" + id + "_" + std::to_string(_level);
    _icoFileName = "GUI/Icons/Ability/ability_" + id;
}

std::shared_ptr<const engine::Texture> Ability::Ico() {
    if (!_ico)
        _ico = engine::Resources::LoadTexture(_icoFileName);
    return _ico;
}

void Ability::UnloadIco() {
    if (_ico)
        engine::Resources::UnloadAsset(_ico);
    _ico.reset();
}

}  // namespace GameLogic::Ability
