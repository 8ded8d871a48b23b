#include "game/foundation/available_languages_helper.h"

#include <array>

#include "engine/core/log.h"

namespace {

constexpr std::array<std::string_view, 9> _languages = {
    "English",
    "Russian",
    "German",
    "French",
    "Spanish",
    "Portuguese (Brazil)",
    "Chinese (Simplified)",
    "Japanese",
    "Korean",
};

}  // namespace

std::span<const std::string_view> AvailableLanguagesHelper::Languages() {
    return _languages;
}

std::optional<std::string_view> AvailableLanguagesHelper::GetLanguage(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= _languages.size()) {
        engine::Log::Error(
            "[AvailableLanguagesHelper.GetLanguage(int)] _indexToLangDict does not contain key {0}",
            index);
        return std::nullopt;
    }
    return _languages[static_cast<size_t>(index)];
}

int32_t AvailableLanguagesHelper::GetIndex(std::string_view lang) {
    engine::Log::Info("[AvailableLanguagesHelper.GetIndex(string)] lang={0}", lang);
    for (size_t i = 0; i < _languages.size(); ++i) {
        if (_languages[i] == lang) {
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
