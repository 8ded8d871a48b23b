/*
 * Maps mode bytes to modes and text terms, and composes room names from three localized word
 * lists. A name is described by three word indexes and a duplicate number, from which GetMapName
 * can form it again, also in another language; GetNamePart goes back from a word to its index. The
 * lists and the random generator share one state, filled on first use and dropped by the static
 * reset. GetMapName reports an index it cannot resolve to ExceptionAnalytic and returns an empty
 * name.
 */
#include "game/matchmaking/map_mode_helper.h"

#include <chrono>
#include <optional>
#include <random>

#include "engine/core/statics.h"
#include "engine/localization/localization.h"
#include "game/foundation/available_languages_helper.h"
#include "game/foundation/composite_format.h"
#include "game/foundation/exception_analytic.h"
#include "game/matchmaking/text_fields.h"

namespace {

using MODE = MapMode::MODE;

struct State {
    std::array<std::vector<std::string>, 3> lists;
    std::optional<std::mt19937> nameRnd;  // made on first use
};

// A function-local static is made on the first call, so it is ready whatever the order in which
// globals are initialized.
State& S() {
    static State s;
    return s;
}

// Replaces the whole state at once. Word lists handed out by reference are emptied by this, so
// callers should not hold on to their elements.
const engine::StaticReset kReset{"MapModeHelper", [] { S() = State{}; }};

const std::vector<std::string>& List(size_t i) {
    std::vector<std::string>& list = S().lists[i];
    // Emptiness doubles as the "not loaded" mark: a list that comes out empty is fetched again at
    // the next call.
    if (list.empty())
        list =
            MapModeHelper::SplitWords(engine::Localization::GetText(MapModeHelper::NAME_TERMS[i]));
    return list;
}

int32_t Next(int32_t count) {
    State& s = S();
    if (!s.nameRnd) {
        // Seeded from the clock, so that runs do not repeat the same sequence of names.
        s.nameRnd.emplace(
            static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    }
    // The distribution below requires its upper bound not to be under the lower one, which a count
    // of 0 would break. The 0 returned instead fails the Covers check in GetMapName, so an empty
    // list ends in a report and not in a read past its end.
    if (count <= 0)
        return 0;
    // Both bounds are inclusive, hence the minus one: a count of 5 draws 0 to 4.
    return std::uniform_int_distribution<int32_t>(0, count - 1)(*s.nameRnd);
}

bool Covers(const std::vector<std::string>& list, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < list.size();
}

int32_t Length(const std::vector<std::string>& list) {
    return static_cast<int32_t>(list.size());
}

}  // namespace

// [SECTION] Modes.

MapMode::MODE MapModeHelper::FromByte(uint8_t value) {
    const auto mode = static_cast<MODE>(value);
    // Accepts exactly one known flag: 4 gives CAPTURE_THE_FLAG, while 0, the combination 3 and the
    // unknown 128 all give DEATHMATCH.
    if (mode != MODE::NONE && MapMode::Terms(mode))
        return mode;
    return MODE::DEATHMATCH;
}

std::string_view MapModeHelper::ToString(MapMode::MODE mode) {
    const MapMode::ModeTerms* row = MapMode::Terms(mode);
    // The view points into the literals of the mode table, so it stays valid for the whole run.
    return row ? row->shortTerm : std::string_view();
}

std::string_view MapModeHelper::GetFullName(MapMode::MODE mode) {
    const MapMode::ModeTerms* row = MapMode::Terms(mode);
    return row ? row->fullTerm : std::string_view();
}

// [SECTION] Word lists.

const std::vector<std::string>& MapModeHelper::NameList1() {
    return List(0);
}
const std::vector<std::string>& MapModeHelper::NameList2() {
    return List(1);
}
const std::vector<std::string>& MapModeHelper::NameList3() {
    return List(2);
}

std::vector<std::string> MapModeHelper::SplitWords(std::string_view text) {
    return matchmaking::Split(text, ';');
}

// [SECTION] Room names.

std::string MapModeHelper::GenerateMapName(int32_t& index1, int32_t& index2, int32_t& index3) {
    // The indexes are handed back to the caller even if the name comes out empty. The final 0
    // below means no duplicate number.
    index1 = Next(Length(NameList1()));
    index2 = Next(Length(NameList2()));
    index3 = Next(Length(NameList3()));
    return GetMapName(index1, index2, index3, 0);
}

std::string MapModeHelper::GetMapName(int32_t index1, int32_t index2, int32_t index3,
                                      int32_t duplicateIndex) {
    const auto& l1 = NameList1();
    const auto& l2 = NameList2();
    const auto& l3 = NameList3();
    // All three indexes are checked before any list is read, as operator[] on a vector does no
    // check itself.
    if (Covers(l1, index1) && Covers(l2, index2) && Covers(l3, index3))
        return FormMapName(l1[index1], l2[index2], l3[index3], duplicateIndex);
    ExceptionAnalytic::Instance()->AddException(
        "[MapMode.GetMapName(...)] Exception. index_1={0}, index_2={1}, index_3={2}, "
        "_NameList1.Length={3}, _NameList2.Length={4}, _NameList3={5}. Message={6}, "
        "StackTrace={7}",
        index1, index2, index3, Length(l1), Length(l2), Length(l3),
        "a word index is outside its list", "");
    return {};
}

std::string MapModeHelper::GetMapName(int32_t index1, int32_t index2, int32_t index3,
                                      int32_t duplicateIndex, int32_t languageIndex) {
    const std::optional<std::string_view> language =
        AvailableLanguagesHelper::GetLanguage(languageIndex);
    // Stays the reported reason if the language lookup gives nothing; otherwise it is cleared, and
    // an empty failure then means success so far.
    std::string failure = "no interface language has that index";
    if (language) {
        const int32_t indexes[3] = {index1, index2, index3};
        std::array<std::string, 3> words;
        failure.clear();
        // Stops at the first list that lacks its index, so the report names that list and the
        // later ones are not looked at.
        for (size_t i = 0; i < 3 && failure.empty(); ++i) {
            // Splits the text of the requested language afresh, because the stored lists are not
            // kept per language.
            const auto text = engine::Localization::GetTextInLanguage(NAME_TERMS[i], *language);
            const std::vector<std::string> list = SplitWords(text.value_or(""));
            if (!Covers(list, indexes[i]))
                failure = "the word list " + std::string(NAME_TERMS[i]) + " has no index " +
                          std::to_string(indexes[i]);
            else
                words[i] = list[indexes[i]];
        }
        if (failure.empty())
            return FormMapName(words[0], words[1], words[2], duplicateIndex);
    }
    ExceptionAnalytic::Instance()->AddException(
        "[MapMode.GetMapName(...)] Exception. langStr={0}, index_1={1}, index_2={2}, "
        "index_3={3}, duplicateIndex={4}. Message={5}, StackTrace={6}",
        language.value_or(""), index1, index2, index3, duplicateIndex, failure, "");
    return {};
}

std::string MapModeHelper::FormMapName(std::string_view word1, std::string_view word2,
                                       std::string_view word3, int32_t duplicateIndex) {
    std::string name = game::FormatComposite("{0} {1} {2}", word1, word2, word3);
    // "Red", "Old" and "Fort" with duplicate number 2 give "Red Old Fort (2)"; with 0 the name
    // stays "Red Old Fort".
    if (duplicateIndex != 0)
        name = game::FormatComposite("{0} ({1})", name, duplicateIndex);
    return name;
}

int32_t MapModeHelper::GetNamePart(int32_t part, std::string_view word) {
    // Parts count from 1 but lists from 0, so part 3 searches list 2. The check must precede the
    // subtraction, since part 0 would turn into a huge unsigned index.
    if (part < 1 || part > 3)
        return -1;
    const auto& list = List(static_cast<size_t>(part - 1));
    // Matches the whole word exactly, and the first of equal words wins. A word that is not found
    // gives -1, the same answer as for a bad part.
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == word)
            return static_cast<int32_t>(i);
    }
    return -1;
}
