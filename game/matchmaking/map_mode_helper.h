#pragma once
// Names of modes and rooms. A room's name is three words, one from each of
// three localised word lists (the terms "Maps/map_words1" to "3", words
// separated by ";"), optionally followed by " (n)" when the name was taken.
// Word positions travel in room ids, so every client must split the lists
// the same way: empty entries keep their place. Main thread only.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/matchmaking/map_mode.h"

class MapModeHelper {
public:
    static constexpr std::array<std::string_view, 3> NAME_TERMS = {
        "Maps/map_words1", "Maps/map_words2", "Maps/map_words3"};

    // [SECTION] Modes.
    // The byte when it is one single flag; otherwise (NONE too) DEATHMATCH.
    static MapMode::MODE FromByte(uint8_t value);
    // Short term keys ("Maps/DM"); empty for NONE and combinations.
    static std::string_view ToString(MapMode::MODE mode);
    // Full-name term keys ("Maps/DEATHMATCH", "Maps/NONE"); empty for
    // combinations.
    static std::string_view GetFullName(MapMode::MODE mode);

    // [SECTION] Word lists of the current language.
    // Read on first use, and again while the cached list is empty.
    static const std::vector<std::string>& NameList1();
    static const std::vector<std::string>& NameList2();
    static const std::vector<std::string>& NameList3();
    // A list's text split at ";", empty entries kept; nothing for "".
    static std::vector<std::string> SplitWords(std::string_view text);

    // [SECTION] Room names.
    // Draws one index per list (1, 2, 3 in turn) and names them.
    static std::string GenerateMapName(int32_t& index1, int32_t& index2, int32_t& index3);
    // The words in the current language; empty text (and a problem report)
    // when an index is outside its list.
    static std::string GetMapName(int32_t index1, int32_t index2, int32_t index3,
                                  int32_t duplicateIndex);
    // The words in the language at languageIndex of the interface languages;
    // empty text (and a problem report) when that language lacks a list or
    // a list lacks the index.
    static std::string GetMapName(int32_t index1, int32_t index2, int32_t index3,
                                  int32_t duplicateIndex, int32_t languageIndex);
    // "w1 w2 w3", then "w1 w2 w3 (n)" when the duplicate index is not 0.
    static std::string FormMapName(std::string_view word1, std::string_view word2,
                                   std::string_view word3, int32_t duplicateIndex);
    // The word's position in list 1, 2 or 3 of the current language; -1 when
    // absent or for another part number.
    static int32_t GetNamePart(int32_t part, std::string_view word);
};
