#pragma once
// An older lookup that no longer translates: it marks a key as untranslated
// text and returns it. Battle chat and info lines, vote-kick texts, input
// names, enumeration names and rating entries still go through it.

#include <string>
#include <string_view>

#include "game/foundation/composite_format.h"

class LanguageManager {
public:
    // Put before every key; nothing reads it back.
    static constexpr std::string_view kUntranslatedPrefix = "LM-";

    static LanguageManager* Instance();
    static LanguageManager* GetInstance() { return Instance(); }

    std::string GetText(std::string_view key) const;
    // GetText of the key, filled with numbered placeholders ("{0}"); a text
    // that cannot be filled is returned as it stands.
    template <class... A>
    std::string GetTextFormat(std::string_view key, const A&... args) const {
        std::string text = GetText(key);
        try {
            return game::FormatComposite(text, args...);
        } catch (const game::FormatError&) {
            return text;
        }
    }
    void ChangeLang(std::string_view /*lang*/, bool /*changeExternal*/) {}
};
