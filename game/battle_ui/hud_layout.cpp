/*
 * Saves where a HUD's draggable items sit and how large they are, as JSON text in the settings,
 * and puts them back from that text. Building a HUDLayout walks the HUD's tree for the items,
 * records the default layout if this VERSION has none, then deletes the keys of lower versions.
 * Storing reads the items' transforms into records. Restoring parses the whole text first, drops
 * records with unusable values and moves the rest by object name. The items keep cached bounds
 * that follow each move made here, and pass presses and drags on to a listener.
 */
#include "game/battle_ui/hud_layout.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/localization/localization.h"
#include "engine/settings/settings.h"
#include "engine/ui/ui_math.h"
#include "engine/ui/ui_tools.h"
#include "game/ui/ref_remap.h"

namespace GameHUDConstructor {
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// VERSION is appended to both prefixes, so raising it makes texts stored under the old number
// invisible to the getters. Changing a prefix would strand the stored layouts, as
// RemovePrevStoredData builds its keys from the same two.
constexpr std::string_view kDefaultPrefix = "GameHUDConstructorDefaultJsonDataKey_";
constexpr std::string_view kCurrentPrefix = "GameHUDConstructorJsonDataKey_";

// Languages whose numbers take a comma before the fraction.
constexpr std::array<std::string_view, 24> kCommaLanguages{
    "ru", "de", "fr", "es", "pt", "it", "tr", "pl", "uk", "nl", "id", "cs",
    "sv", "fi", "da", "nb", "vi", "ro", "hu", "el", "bg", "sk", "hr", "be"};

// Compares only the part before the hyphen, so "pt-BR" is looked up as "pt". A code without a
// hyphen is taken whole, because substr with npos runs to the end.
bool CommaLanguage() {
    const std::string code = engine::Localization::CurrentLanguageCode();
    const std::string_view base = std::string_view(code).substr(0, code.find('-'));
    for (std::string_view c : kCommaLanguages)
        if (c == base)
            return true;
    return false;
}

bool Digit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view Trim(std::string_view text) {
    auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

// The text of a JSON value as the reader sees it: a string's content, any
// other value's JSON form.
std::string ValueText(const Json& value) {
    // Lets a coordinate be a JSON number as well as a string: 1.5 dumps as "1.5", which
    // ParseInvariant reads. A null becomes "null", which does not read as a number and costs only
    // that record.
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// None when a coordinate does not read (that record alone is refused);
// throws when the vector is not one.
std::optional<glm::vec3> ParseVector3(const Json& data) {
    if (!data.is_object())
        throw LayoutError("a vector is not an object");
    glm::vec3 v{0.0f};
    // A flag instead of an early return: the loop still has to reach the later axes, so that a
    // missing one throws even after an unreadable one.
    bool reads = true;
    const char* axes[] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        auto it = data.find(axes[i]);
        if (it == data.end())
            throw LayoutError(std::string("a vector has no ") + axes[i]);
        const std::optional<float> value = HUDLayout::ParseCoordinate(ValueText(*it));
        if (!value)
            reads = false;
        else
            v[i] = *value;
    }
    if (!reads)
        return std::nullopt;
    return v;
}

// Coordinates are written as strings in the invariant form, so the text does not depend on the
// language. The ordered JSON type keeps x, y, z in this order.
OrderedJson WriteVector3(const glm::vec3& v) {
    OrderedJson out = OrderedJson::object();
    out["x"] = HUDLayout::FormatCoordinate(v.x);
    out["y"] = HUDLayout::FormatCoordinate(v.y);
    out["z"] = HUDLayout::FormatCoordinate(v.z);
    return out;
}

// Depth first, a parent before its children. SetViewData takes the first item with a matching
// name, so this order decides which of two namesakes is moved.
void CollectItems(engine::Transform* t,
                  std::vector<engine::Ref<BaseDraggableItemWithBounds>>& out) {
    for (BaseDraggableItemWithBounds* item :
         t->gameObject()->GetComponents<BaseDraggableItemWithBounds>())
        out.emplace_back(item);
    for (engine::Transform* child : t->children())
        CollectItems(child, out);
}

engine::Bounds Join(engine::Bounds running, const engine::Bounds& next) {
    // An empty start must not pull the union towards the origin.
    if (running.size() == glm::vec3(0.0f))
        return next;
    running.Encapsulate(next);
    return running;
}

}  // namespace

// [SECTION] Draggable items

void BaseDraggableItemWithBounds::Init(IDraggableItemWithBoundsEventsListener* listener) {
    // The item is activated before its scale and bounds are read, so the first cached bounds are
    // measured on the active object. _initScale stays the base for every later
    // SetScaleMultiplayer.
    _listener = listener;
    if (_forceChangeStateToActive && !gameObject()->activeSelf())
        gameObject()->SetActive(true);
    _initScale = transform()->localScale();
    UpdateBoundsCache();
}

void BaseDraggableItemWithBounds::UpdateBoundsCache() {
    _cachedBounds = CalculateBounds();
}

// A non-interactable item keeps no start values, and the two restore methods skip it under the
// same condition, so it is never moved to a place that was not recorded.
void BaseDraggableItemWithBounds::StoreStartPositionAndScale() {
    if (!interactable)
        return;
    _startPosition = transform()->localPosition();
    _startScale = transform()->localScale();
}

void BaseDraggableItemWithBounds::RestoreStartPosition() {
    if (interactable)
        transform()->SetLocalPosition(_startPosition);
}

void BaseDraggableItemWithBounds::RestoreStartScale() {
    if (interactable)
        transform()->SetLocalScale(_startScale);
}

void BaseDraggableItemWithBounds::SetPositionAndScale(const glm::vec3& pos,
                                                      const glm::vec3& scale) {
    if (!interactable)
        return;
    transform()->SetLocalPosition(pos);
    transform()->SetLocalScale(scale);
    UpdateBoundsCache();
}

void BaseDraggableItemWithBounds::SetScaleMultiplayer(float multiplier) {
    if (!interactable)
        return;
    // Multiplies the scale taken in Init, not the current one, so calls do not add up: 1.5
    // followed by 2 gives twice the initial scale, not three times.
    transform()->SetLocalScale(_initScale * multiplier);
    UpdateBoundsCache();
}

void BaseDraggableItemWithBounds::OnPress(bool isPressed) {
    engine::ui::UIDragDropItem::OnPress(isPressed);
    // The start is stored before the listener hears of the press, so whatever the listener does to
    // the item can still be undone with the restore methods.
    if (isPressed)
        StoreStartPositionAndScale();
    if (_listener) {
        _listener->OnPress(this, isPressed);
        UpdateBoundsCache();
    }
}

void BaseDraggableItemWithBounds::OnDragDropMove(glm::vec2 delta) {
    engine::ui::UIDragDropItem::OnDragDropMove(delta);
    // Refreshed twice: first so the listener sees bounds that match the drag step just made, then
    // again because the listener may itself move the item, for instance to keep it inside an area.
    UpdateBoundsCache();
    if (_listener) {
        _listener->OnDrag(this, delta);
        UpdateBoundsCache();
    }
}

void BaseDraggableItemWithBounds::OnDragDropEnd(engine::GameObject* surface) {
    engine::ui::UIDragDropItem::OnDragDropEnd(surface);
    if (_listener)
        _listener->OnDragEnd(this);
}

void BaseDraggableItemWithBounds::OnCloned(const engine::CloneMap& map) {
    GameUI::RemapRef(_followedItem, map);
    // A copy's listener is set by whoever initialises it.
    _listener = nullptr;
}

// The union of the item's own widget bounds, if asked for, and those of each panel that still
// exists. With neither, the result is a default-constructed box.
engine::Bounds DraggableItemWithWidgetBounds::CalculateBounds() const {
    engine::Bounds box;
    if (_calculateSelfAndChildrenBounds)
        box = engine::ui::UIMath::CalculateAbsoluteWidgetBounds(transform());
    for (const auto& panel : _panels)
        if (const engine::Transform* t = panel.Get())
            box = Join(box, engine::ui::UIMath::CalculateAbsoluteWidgetBounds(t));
    return box;
}

void DraggableItemWithWidgetBounds::AddCollider() {
    engine::ui::UITools::AddWidgetCollider(gameObject(), false);
}

void DraggableItemWithWidgetBounds::OnCloned(const engine::CloneMap& map) {
    // The base call has to stay: it remaps the followed item and clears the listener, which this
    // override does not do itself.
    BaseDraggableItemWithBounds::OnCloned(map);
    for (auto& panel : _panels)
        GameUI::RemapRef(panel, map);
}

// [SECTION] The store

const std::string HUDLayout::DEFAULT_LAYOUT_PREFS_KEY =
    std::string(kDefaultPrefix) + std::to_string(VERSION);
const std::string HUDLayout::CURRENT_LAYOUT_PREFS_KEY =
    std::string(kCurrentPrefix) + std::to_string(VERSION);

HUDLayout::HUDLayout(engine::GameObject* hud) : _hud(hud) {
    // The items must be collected first, since the default layout is formed from them. The default
    // also has to be taken before any Restore moves them, which is why it happens in the
    // constructor.
    if (hud)
        CollectItems(hud->transform(), _items);
    StoreDefaultLayoutIfNeed();
    RemovePrevStoredData();
}

void HUDLayout::StoreDefaultLayoutIfNeed() {
    // Written once per VERSION: an existing default is kept, so later constructions, when the
    // items may already have been moved, do not overwrite it.
    if (!engine::Settings::HasKey(DEFAULT_LAYOUT_PREFS_KEY))
        engine::Settings::SetString(DEFAULT_LAYOUT_PREFS_KEY, FormCurrentLayoutJSON());
}

void HUDLayout::RemovePrevStoredData() {
    // Stops short of VERSION, so the keys in use survive. With VERSION at 2, the keys ending in 0
    // and 1 go.
    for (int32_t n = 0; n < VERSION; ++n) {
        engine::Settings::DeleteKey(std::string(kDefaultPrefix) + std::to_string(n));
        engine::Settings::DeleteKey(std::string(kCurrentPrefix) + std::to_string(n));
    }
}

std::string HUDLayout::FormCurrentLayoutJSON() const {
    std::vector<ObjectData> records;
    for (const auto& ref : _items) {
        const BaseDraggableItemWithBounds* item = ref.Get();
        if (!item)
            continue;
        // An item that follows another is recorded under its own name but with the followed item's
        // position and scale, even when it is not interactable itself. Without a followed item,
        // only interactable ones are recorded.
        const BaseDraggableItemWithBounds* source = item->FollowedItem();
        if (!source && !item->interactable)
            continue;
        if (!source)
            source = item;
        records.push_back({item->gameObject()->name(), source->transform()->localPosition(),
                           source->transform()->localScale()});
    }
    return WriteRecords(records);
}

void HUDLayout::Store() const {
    engine::Settings::SetString(CURRENT_LAYOUT_PREFS_KEY, FormCurrentLayoutJSON());
}

void HUDLayout::Restore() {
    // An empty stored text counts as no layout. Passed on, it would fail to parse and throw
    // LayoutError.
    if (std::optional<std::string> text = GetUserLayoutJSON(); text && !text->empty())
        Restore(*text);
}

void HUDLayout::RestoreDefault() {
    if (std::optional<std::string> text = GetDefaultLayoutJSON(); text && !text->empty())
        Restore(*text);
}

void HUDLayout::Restore(std::string_view layoutJSON) {
    // All records are parsed before the first is applied, so a text that throws LayoutError leaves
    // the HUD as it was. If a name occurs twice, the later acceptable record wins.
    for (const ObjectData& record : ParseRecords(layoutJSON))
        if (Acceptable(record))
            SetViewData(record.name, record.position, record.scale);
}

// Moves only the first item of that name; a name no item carries is ignored. The item itself
// refuses the change when it is not interactable.
void HUDLayout::SetViewData(const std::string& name, const glm::vec3& pos, const glm::vec3& scale) {
    for (const auto& ref : _items)
        if (BaseDraggableItemWithBounds* item = ref.Get();
            item && item->gameObject()->name() == name) {
            item->SetPositionAndScale(pos, scale);
            return;
        }
}

void HUDLayout::DisableDragAbility() {
    for (const auto& ref : _items)
        if (BaseDraggableItemWithBounds* item = ref.Get()) {
            // Clearing interactable also makes SetPositionAndScale do nothing, so a layout has to
            // be restored before this call, not after it.
            item->interactable = false;
            item->SetEnabled(false);
        }
}

std::optional<std::string> HUDLayout::GetDefaultLayoutJSON() {
    if (!engine::Settings::HasKey(DEFAULT_LAYOUT_PREFS_KEY))
        return std::nullopt;
    return engine::Settings::GetString(DEFAULT_LAYOUT_PREFS_KEY);
}

std::optional<std::string> HUDLayout::GetUserLayoutJSON() {
    if (!engine::Settings::HasKey(CURRENT_LAYOUT_PREFS_KEY))
        return std::nullopt;
    return engine::Settings::GetString(CURRENT_LAYOUT_PREFS_KEY);
}

// [SECTION] The text form

std::string HUDLayout::WriteRecords(const std::vector<ObjectData>& records) {
    OrderedJson out = OrderedJson::array();
    for (const ObjectData& record : records) {
        OrderedJson item = OrderedJson::object();
        item["name"] = record.name;
        item["position"] = WriteVector3(record.position);
        item["scale"] = WriteVector3(record.scale);
        out.push_back(std::move(item));
    }
    // Dumps on one line. The replace handler turns invalid UTF-8 in an object's name into a
    // replacement character, where the default handler would throw.
    return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::vector<HUDLayout::ObjectData> HUDLayout::ParseRecords(std::string_view text) {
    // Parsing with exceptions off yields a discarded value for bad text, which becomes a
    // LayoutError here, so callers need to handle one exception type for a malformed layout.
    const Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded())
        throw LayoutError("the layout is not JSON");
    if (!doc.is_array())
        throw LayoutError("the layout is not a list");
    std::vector<ObjectData> records;
    for (const Json& element : doc) {
        if (!element.is_object())
            throw LayoutError("a layout record is not an object");
        auto name = element.find("name");
        auto position = element.find("position");
        auto scale = element.find("scale");
        if (name == element.end() || position == element.end() || scale == element.end())
            throw LayoutError("a layout record misses a member");
        const std::optional<glm::vec3> at = ParseVector3(*position);
        const std::optional<glm::vec3> size = ParseVector3(*scale);
        // Two grades of failure: a wrong structure throws and refuses the whole layout, while a
        // coordinate that does not read drops just this record and the item stays where it is.
        if (!at || !size) {
            engine::Log::Warning(
                "[HUDLayout] the stored place of {0} does not read; it keeps its own",
                ValueText(*name));
            continue;
        }
        records.push_back({ValueText(*name), *at, *size});
    }
    return records;
}

bool HUDLayout::Acceptable(const ObjectData& record) {
    for (int i = 0; i < 3; ++i) {
        const float p = record.position[i];
        const float s = record.scale[i];
        // The finite test is needed beside the range test, since comparisons with NaN are false
        // and would let it through. The limits themselves are accepted; a zero or negative scale
        // is not.
        if (!std::isfinite(p) || std::fabs(p) > kMaxCoordinate)
            return false;
        if (!std::isfinite(s) || s <= 0.0f || s > kMaxScale)
            return false;
    }
    return true;
}

std::optional<float> HUDLayout::ParseCoordinate(std::string_view text) {
    // The invariant form goes first, so "1.234" is 1.234 in every language. Only text it refuses
    // is read by the language's habit: "1,234" gives 1.234 under a comma language and 1234
    // otherwise, and "1.234,5" gives 1234.5 under a comma language.
    if (std::optional<float> v = ParseInvariant(text))
        return v;
    if (CommaLanguage())
        return ParseWithSeparators(text, ',', ". \xC2\xA0");
    return ParseWithSeparators(text, '.', ",");
}

std::optional<float> HUDLayout::ParseInvariant(std::string_view text) {
    return ParseWithSeparators(text, '.', "");
}

// Copies the number into a plain form without groups and with a point, then converts that. With a
// comma as decimal and a space among the groups, "-1 234,5" becomes "-1234.5". Anything that does
// not fit the pattern to its last character gives none.
std::optional<float> HUDLayout::ParseWithSeparators(std::string_view text, char decimal,
                                                    std::string_view groups) {
    text = Trim(text);
    std::string plain;
    size_t i = 0;
    // A plus sign is skipped and not copied, because std::from_chars does not accept a leading
    // one.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        if (text[i] == '-')
            plain.push_back('-');
        ++i;
    }
    // Whole part: digits, grouped by three after the first group when a
    // group separator appears at all.
    size_t run = 0, groupsSeen = 0;
    size_t wholeDigits = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (Digit(c)) {
            plain.push_back(c);
            ++run;
            ++wholeDigits;
            ++i;
            continue;
        }
        // A separator of several bytes (a no-break space) counts as one.
        size_t width = 0;
        if (c != decimal) {
            // The groups are searched byte by byte below, so the two bytes of the no-break space
            // are matched as a pair here and excluded there; a lone half of it is no separator.
            if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0' &&
                groups.find("\xC2\xA0") != std::string_view::npos)
                width = 2;
            else if (groups.find(c) != std::string_view::npos && c != '\xC2' && c != '\xA0')
                width = 1;
        }
        if (width == 0)
            break;
        // Refuses a leading or doubled separator (run 0), a first group of more than three digits,
        // and a later one that is not exactly three: "12,34,567" fails at its second comma, with
        // run at 2.
        if (run == 0 || run > 3 || (groupsSeen > 0 && run != 3))
            return std::nullopt;
        ++groupsSeen;
        run = 0;
        i += width;
    }
    // The last group has no separator after it, so it is checked here. This refuses "1,5" where
    // the comma groups, instead of reading it as 15.
    if (groupsSeen > 0 && run != 3)
        return std::nullopt;
    size_t fractionDigits = 0;
    if (i < text.size() && text[i] == decimal) {
        plain.push_back('.');
        ++i;
        while (i < text.size() && Digit(text[i])) {
            plain.push_back(text[i++]);
            ++fractionDigits;
        }
    }
    // One digit on either side of the decimal is enough: ".5" and "5." read, while a lone sign or
    // point does not.
    if (wholeDigits + fractionDigits == 0)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        plain.push_back('e');
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            plain.push_back(text[i++]);
        size_t exponentDigits = 0;
        while (i < text.size() && Digit(text[i])) {
            plain.push_back(text[i++]);
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return std::nullopt;
    }
    // Leftover text refuses the number, so "12px" is not read as 12.
    if (i != text.size())
        return std::nullopt;
    float value = 0;
    // std::from_chars ignores the C locale, so the point written above is always understood. A
    // value too large for a float, such as "1e99", reports an error and gives none.
    const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (ec != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// std::to_chars without a precision writes the shortest text that reads back as the same float, so
// 0.1f becomes "0.1" and storing and restoring do not drift. It uses a point in every locale,
// which ParseInvariant expects.
std::string HUDLayout::FormatCoordinate(float value) {
    std::array<char, 64> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    if (ec != std::errc())
        return "0";
    return std::string(buffer.data(), end);
}

}  // namespace GameHUDConstructor
