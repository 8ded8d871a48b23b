/*
 * Marks a key as untranslated by joining the fixed prefix and the key: "menu" becomes "LM-menu".
 */
#include "game/foundation/language_manager.h"

#include "engine/core/singleton.h"

LanguageManager* LanguageManager::Instance() {
    return engine::LazyInstance<LanguageManager>();
}

std::string LanguageManager::GetText(std::string_view key) const {
    std::string text(kUntranslatedPrefix);
    text += key;
    return text;
}
