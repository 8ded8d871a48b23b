/*
 * Turns a room's name into a 32-bit id and back, and keeps the name, id, address, level range and
 * map of a room together. NameToRoomID finds each word's position in the localized word lists and
 * FormRoomID packs the positions; RoomIDToName unpacks them and hands them to MapModeHelper. The
 * stored name and the stored id do not follow each other, so a duplicate index has to be added to
 * both. The value 0 stands for no id in both directions.
 */
#include "game/matchmaking/room_info.h"

#include <array>
#include <stdexcept>
#include <vector>

#include "engine/core/log.h"
#include "engine/localization/localization.h"
#include "game/foundation/composite_format.h"
#include "game/foundation/exception_analytic.h"
#include "game/matchmaking/map_list.h"
#include "game/matchmaking/map_mode_helper.h"
#include "game/matchmaking/text_fields.h"

namespace {

// [SECTION] Id layout.
struct Field {
    int shift;
    uint32_t mask;
};
// The five fields fill all 32 bits without overlap (6+6+6+6+8). Widening one means moving others,
// which changes what existing ids mean.
constexpr Field kWord1{26, 0x3F};
constexpr Field kWord2{20, 0x3F};
constexpr Field kWord3{14, 0x3F};
constexpr Field kDuplicate{8, 0x3F};
constexpr Field kLanguage{0, 0xFF};

// Masking comes before the shift, so in a six-bit field 64 becomes 0 and -1 becomes 63.
uint32_t Pack(Field field, int32_t value) {
    return (static_cast<uint32_t>(value) & field.mask) << field.shift;
}

int32_t Unpack(Field field, uint32_t id) {
    return static_cast<int32_t>((id >> field.shift) & field.mask);
}

// Tells beforehand whether Pack would keep the value whole: 63 fits a six-bit field, 64 and -1 do
// not.
bool Fits(Field field, int32_t value) {
    return value >= 0 && static_cast<uint32_t>(value) <= field.mask;
}

// "w1 w2 w3 (n)" without its " (n)"; other names unchanged.
std::string WithoutDuplicateSuffix(std::string_view name) {
    // The shortest suffix, a blank and one digit in brackets, takes four characters.
    if (name.size() < 4 || name.back() != ')')
        return std::string(name);
    const size_t open = name.rfind(" (");
    if (open == std::string_view::npos)
        return std::string(name);
    // The 3 counts the blank and both brackets. For "a b c (12)" the size is 10 and open is 5, so
    // two characters, "12", are taken from position 7.
    const std::string_view digits = name.substr(open + 2, name.size() - open - 3);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::string(name);
    return std::string(name.substr(0, open));
}

// The duplicate index of a fourth word "(n)": the text from its second
// character up to its last ")"; 0 when that is no number.
int32_t DuplicateIndexOf(std::string_view word) {
    const size_t close = word.rfind(')');
    if (word.find('(') == std::string_view::npos || close == std::string_view::npos || close < 1)
        return 0;
    // For "(12)" close is 3 and the two characters from position 1 are read. Parsing as unsigned
    // turns down a minus sign, and the check below keeps the cast to int32_t in range.
    const auto n = matchmaking::ParseDecimal<uint32_t>(word.substr(1, close - 1));
    if (!n || *n > static_cast<uint32_t>(INT32_MAX))
        return 0;
    return static_cast<int32_t>(*n);
}

}  // namespace

RoomInfo::RoomInfo(std::string name, std::string serverIP, int16_t lvlMin, int16_t lvlMax,
                   std::string mapSystemName)
    : ServerIP(std::move(serverIP)), UserLvlMin(lvlMin), UserLvlMax(lvlMax) {
    // The setters are used instead of the initialiser list because they also fill
    // _originalRoomName and MapName. The id stays 0 until SetRoomID is called.
    SetName(std::move(name));
    SetMapSystemName(std::move(mapSystemName));
}

// [SECTION] Name and id.

void RoomInfo::SetName(std::string value) {
    // Has to be read before the next line moves the value away.
    _originalRoomName = WithoutDuplicateSuffix(value);
    _name = std::move(value);
}

void RoomInfo::SetRoomID(int32_t index_1, int32_t index_2, int32_t index_3, int32_t langIndex) {
    _roomID = FormRoomID(index_1, index_2, index_3, langIndex, 0);
    engine::Log::Info(game::FormatComposite(
        "[SetRoomID(...)] index_1={0}, index_2={1}, index_3={2}, langIndex={3}", index_1, index_2,
        index_3, langIndex));
}

uint32_t RoomInfo::FormRoomID(int32_t index_1, int32_t index_2, int32_t index_3, int32_t langIndex,
                              int32_t duplicateIndex) {
    // Example: words 1, 2 and 3, language 4 and duplicate 5 give 67108864 + 2097152 + 49152 + 1280
    // + 4 = 69256452.
    return Pack(kWord1, index_1) | Pack(kWord2, index_2) | Pack(kWord3, index_3) |
           Pack(kDuplicate, duplicateIndex) | Pack(kLanguage, langIndex);
}

// The field holds the last index, as the name's suffix does: ORing a second index
// in would name a different room.
void RoomInfo::AddDuplicateIndexToRoomID(int32_t n) {
    // Packing the full mask gives the field's own bits, which are cleared first. With 5 stored and
    // n = 2, a plain OR would leave 7.
    _roomID =
        (_roomID & ~Pack(kDuplicate, static_cast<int32_t>(kDuplicate.mask))) | Pack(kDuplicate, n);
}

void RoomInfo::AddDuplicateIndexToName(int32_t n) {
    if (_originalRoomName.empty())
        _originalRoomName = WithoutDuplicateSuffix(_name);
    // Built from the suffix-free name, so calls with 1 and then 2 end in "(2)" alone.
    _name = game::FormatComposite("{0} ({1})", _originalRoomName, n);
}

std::optional<std::string> RoomInfo::RoomIDToName(uint32_t roomID) {
    if (roomID == 0)
        return std::nullopt;
    return MapModeHelper::GetMapName(Unpack(kWord1, roomID), Unpack(kWord2, roomID),
                                     Unpack(kWord3, roomID), Unpack(kDuplicate, roomID),
                                     Unpack(kLanguage, roomID));
}

uint32_t RoomInfo::NameToRoomID(std::string_view name) {
    if (name.empty())
        return 0;
    try {
        const std::vector<std::string> words = matchmaking::Split(name, ' ');
        std::array<int32_t, 3> indexes{0, 0, 0};
        int32_t language = 0;
        const auto languages = engine::Localization::Languages();
        for (size_t i = 0; i < indexes.size(); ++i) {
            bool found = false;
            // Languages are tried in order for each word, and the first match ends both inner
            // loops through found.
            for (size_t l = 0; l < languages.size() && !found; ++l) {
                const auto text = engine::Localization::GetTextInLanguage(
                    MapModeHelper::NAME_TERMS[i], languages[l].name);
                const std::vector<std::string> list = MapModeHelper::SplitWords(text.value_or(""));
                // Must come before words[i] is read below, which would otherwise run past the end
                // for a short name.
                if (!list.empty() && i >= words.size())
                    throw std::out_of_range("the name has fewer than three words");
                for (size_t w = 0; w < list.size() && !found; ++w) {
                    if (list[w] == words[i]) {
                        indexes[i] = static_cast<int32_t>(w);
                        language = static_cast<int32_t>(l);
                        found = true;
                    }
                }
            }
        }
        int32_t duplicate = 0;
        // Splitting at blanks leaves the suffix, if there is one, as the fourth word.
        if (words.size() > 3)
            duplicate = DuplicateIndexOf(words[3]);
        // A value too wide for its field would change its neighbours and so
        // name another room: no room is better than a wrong one.
        if (!Fits(kWord1, indexes[0]) || !Fits(kWord2, indexes[1]) || !Fits(kWord3, indexes[2]) ||
            !Fits(kDuplicate, duplicate))
            throw std::out_of_range("an index does not fit the room id");
        return FormRoomID(indexes[0], indexes[1], indexes[2], language, duplicate);
    } catch (const std::exception& e) {
        ExceptionAnalytic::Instance()->AddException(
            "[RoomInfo.NameToRoomID(name={0})] Exception! Message={1}, StackTrace={2}", name,
            e.what(), "");
        return 0;
    }
}

// [SECTION] Map.

void RoomInfo::SetMapSystemName(std::string value) {
    // The lookup needs the value before it is moved into the member.
    MapName = MapList::Instance()->GetMapName(value);
    _mapSystemName = std::move(value);
}

std::string RoomInfo::ToString() const {
    return game::FormatComposite(
        "[RoomInfo] Name={0}, ServerID={1}, UserLvlMin={2}, UserLvlMax={3}, MapSystemName={4}, "
        "MapName={5}",
        _name, ServerIP, UserLvlMin, UserLvlMax, _mapSystemName, MapName);
}
