#include "game/foundation/language_manager.h"

LanguageManager* LanguageManager::Instance() {
    // Holds no state, so one instance serves the whole process.
    static LanguageManager instance;
    return &instance;
}

std::string LanguageManager::GetText(std::string_view key) const {
    std::string text(kUntranslatedPrefix);
    text += key;
    return text;
}
