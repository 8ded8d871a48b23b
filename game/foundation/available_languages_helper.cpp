/*
 * Maps a language index to its name and back by reading the localisation service's list on every
 * call, so both directions agree as long as that list keeps its order.
 */
#include "game/foundation/available_languages_helper.h"

#include "engine/core/log.h"
#include "engine/localization/localization.h"

// The localisation service keeps the interface languages in protocol order.
std::optional<std::string_view> AvailableLanguagesHelper::GetLanguage(int32_t index) {
    const auto languages = engine::Localization::Languages();
    // The last valid index is size() - 1: with nine languages 8 passes and 9 is refused.
    if (index < 0 || static_cast<size_t>(index) >= languages.size()) {
        engine::Log::Error(
            "[AvailableLanguagesHelper.GetLanguage(int)] _indexToLangDict does not contain key {0}",
            index);
        return std::nullopt;
    }
    return languages[static_cast<size_t>(index)].name;
}

int32_t AvailableLanguagesHelper::GetIndex(std::string_view lang) {
    engine::Log::Info("[AvailableLanguagesHelper.GetIndex(string)] lang={0}", lang);
    const auto languages = engine::Localization::Languages();
    // The scan stops at the first match, so a name listed twice would give its lower index.
    for (size_t i = 0; i < languages.size(); ++i) {
        if (languages[i].name == lang) {
            engine::Log::Info(
                "[AvailableLanguagesHelper.GetIndex(string)] Contains. lang={0}, index={1}", lang,
                i);
            return static_cast<int32_t>(i);
        }
    }
    engine::Log::Error(
        "[AvailableLanguagesHelper.GetIndex(int)] _langToIndexDict does not contain key {0}", lang);
    return -1;
}
