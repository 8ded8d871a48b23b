#pragma once
// The localisation service: texts by term key from one table per language in
// "<data>/localization/<code>.json" (a JSON object of term key to text), the
// current language, the fixed ordered list of interface languages, and named
// parameters "{[NAME]}" in texts.
//
// The order of the languages is part of the realtime protocol (room ids
// carry a language index), so it is fixed here and not read from the data.
// A term missing in the current language falls back to English; a term with
// an empty text counts as missing. Main thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/event.h"

namespace engine {

struct Language {
    std::string_view name;  // "Portuguese (Brazil)"
    std::string_view code;  // "pt-BR": also the table's file name
};

// Named parameters in the order they are applied.
using TextParameters = std::vector<std::pair<std::string, std::string>>;

class Localization {
public:
    // [SECTION] languages
    // The interface languages in their fixed order.
    static std::span<const Language> Languages();
    // The index of a language name (exact match), or -1.
    static int32_t LanguageIndex(std::string_view name);
    // The languages that have a table, in the fixed order.
    static std::vector<std::string> EnabledLanguages();
    static std::vector<std::string> EnabledLanguageCodes();

    // [SECTION] the current language
    // The system language when it has a table, else English.
    static std::string CurrentLanguage();
    static std::string CurrentLanguageCode();
    // False (and no change) for a language without a table.
    static bool SetCurrentLanguage(std::string_view name);
    static bool SetCurrentLanguageCode(std::string_view code);
    // Raised after the current language changed; localised labels refresh.
    static Event<> languageChanged;

    // [SECTION] texts
    // The text in the current language (English when it has none); empty
    // when neither has a text.
    static std::string GetText(std::string_view term);
    static std::string GetText(std::string_view term, const TextParameters& parameters);
    static bool HasTranslation(std::string_view term);
    // The text in one language, without fallback; nothing when it has none.
    static std::optional<std::string> GetTextInLanguage(std::string_view term,
                                                        std::string_view language);
    // Every term key of the tables: English's in its file order, then the
    // keys only other tables have.
    static std::vector<std::string> TermKeys();
    // Replaces every "{[NAME]}" whose name is given; others stay as they are.
    static std::string ApplyParameters(std::string_view text, const TextParameters& parameters);

    // [SECTION] tables
    // Reads the tables again (after Resources::Refresh, for instance).
    static void Reload();
    // Adds or replaces one text of a language in memory.
    static void SetText(std::string_view language, std::string_view term, std::string text);
};

}  // namespace engine
