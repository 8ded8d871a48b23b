/*
 * Looks up texts by term in one table per language, all held in a single State that is filled on
 * first use. Lookups go through Loaded, which reads the tables once, and through CurrentIndex,
 * which picks the language when none is set yet. Languages are handled as indices into kLanguages,
 * and the same index selects the table. A change of language is stored first and announced through
 * languageChanged afterwards; a static reset drops both the state and the handlers.
 */
#include "engine/localization/localization.h"

#include <array>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "engine/device/device.h"
#include "engine/resources/resources.h"

namespace engine {
namespace {

// The position is the language's identity: kSystemLanguages and State::tables use the same
// indices, and index 0 is the fallback in CurrentIndex and FindWithFallback. Moving an entry means
// changing those too.
constexpr std::array<Language, 9> kLanguages = {{
    {"English", "en"},
    {"Russian", "ru"},
    {"German", "de"},
    {"French", "fr"},
    {"Spanish", "es"},
    {"Portuguese (Brazil)", "pt-BR"},
    {"Chinese (Simplified)", "zh-CN"},
    {"Japanese", "ja"},
    {"Korean", "ko"},
}};

struct SystemToInterface {
    SystemLanguage system;
    size_t index;
};
// Both Chinese and ChineseSimplified lead to index 6. A system language not listed here leaves
// CurrentIndex at 0.
constexpr SystemToInterface kSystemLanguages[] = {
    {SystemLanguage::English, 0},  {SystemLanguage::Russian, 1},
    {SystemLanguage::German, 2},   {SystemLanguage::French, 3},
    {SystemLanguage::Spanish, 4},  {SystemLanguage::Portuguese, 5},
    {SystemLanguage::Chinese, 6},  {SystemLanguage::ChineseSimplified, 6},
    {SystemLanguage::Japanese, 7}, {SystemLanguage::Korean, 8},
};

// Put keeps the two containers in step: each key of texts stands exactly once in order. The
// transparent std::less<> lets Find search by string_view without building a string.
struct Table {
    bool present = false;
    std::map<std::string, std::string, std::less<>> texts;
    std::vector<std::string> order;  // keys in file order
};

struct State {
    bool loaded = false;
    std::array<Table, kLanguages.size()> tables;
    // Empty until CurrentIndex or SetCurrent fills it, and again after a Reload that lost the
    // language's table.
    std::optional<size_t> current;
};

// A function-local static is built on first call, so it does not depend on the initialisation
// order of other files.
State& S() {
    static State s;
    return s;
}

// At load time, so that handlers added before any lookup are cleared too.
const StaticReset kReset{"engine.Localization", [] {
                             S() = State{};
                             Localization::languageChanged.Clear();
                         }};

void Put(Table& table, std::string term, std::string text) {
    auto [it, inserted] = table.texts.insert_or_assign(std::move(term), std::move(text));
    // A replaced text keeps its key's old place in the order. The key is taken from the map
    // because term has been moved from.
    if (inserted)
        table.order.push_back(it->first);
}

void LoadTable(Table& table, const Language& language) {
    const std::string path = "localization/" + std::string(language.code);
    auto asset = Resources::LoadText(path);
    // A language without a file is no error; its table just stays not present.
    if (!asset)
        return;
    // ordered_json keeps the members in file order, which TermKeys passes on. The false turns
    // exceptions off, so bad text comes back as a discarded value.
    const auto json = nlohmann::ordered_json::parse(asset->text(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        Log::Error("[Localization] the table {} cannot be read", asset->path());
        return;
    }
    // Set before the entries are read, so an empty object still counts as a table.
    table.present = true;
    for (const auto& [term, text] : json.items()) {
        if (!text.is_string()) {
            Log::Warning("[Localization] {}: \"{}\" is not a text", asset->path(), term);
            continue;
        }
        Put(table, term, text.get<std::string>());
    }
}

State& Loaded() {
    State& s = S();
    if (!s.loaded) {
        // A table that is missing or unreadable is therefore not tried again on each lookup, only
        // after Reload or a static reset.
        s.loaded = true;
        for (size_t i = 0; i < kLanguages.size(); ++i)
            LoadTable(s.tables[i], kLanguages[i]);
    }
    return s;
}

size_t CurrentIndex() {
    State& s = Loaded();
    if (!s.current) {
        // Index 0 stands unless the loop finds the system language with a table, so the result is
        // a valid index even when no table was loaded.
        s.current = 0;
        const SystemLanguage system = Device::GetSystemLanguage();
        for (const auto& entry : kSystemLanguages) {
            if (entry.system == system && s.tables[entry.index].present)
                s.current = entry.index;
        }
    }
    return *s.current;
}

// The pointer leads into the table and does not outlive a Reload or a static reset; the public
// methods copy the text before returning it.
const std::string* Find(size_t language, std::string_view term) {
    const Table& table = Loaded().tables[language];
    auto it = table.texts.find(term);
    return it == table.texts.end() || it->second.empty() ? nullptr : &it->second;
}

const std::string* FindWithFallback(std::string_view term) {
    const std::string* text = Find(CurrentIndex(), term);
    return text ? text : Find(0, term);
}

std::optional<size_t> IndexWhere(auto matches) {
    for (size_t i = 0; i < kLanguages.size(); ++i) {
        if (matches(kLanguages[i]))
            return i;
    }
    return std::nullopt;
}

bool SetCurrent(std::optional<size_t> index, std::string_view asked) {
    State& s = Loaded();
    // The empty index of an unknown name is tested first, since the table lookup dereferences it.
    if (!index || !s.tables[*index].present) {
        Log::Warning("[Localization] no table for the language \"{}\"", asked);
        return false;
    }
    // Asks CurrentIndex rather than s.current, so a language chosen automatically is compared too.
    // Choosing the same language again succeeds without raising the event.
    if (CurrentIndex() == *index)
        return true;
    // Stored before the event is raised, so that handlers already read texts in the new language.
    s.current = *index;
    Localization::languageChanged();
    return true;
}

}  // namespace

Event<> Localization::languageChanged;

std::span<const Language> Localization::Languages() {
    return kLanguages;
}

int32_t Localization::LanguageIndex(std::string_view name) {
    auto i = IndexWhere([&](const Language& l) { return l.name == name; });
    return i ? static_cast<int32_t>(*i) : -1;
}

namespace {
// The member pointer chooses between name and code, so both public lists share one loop and one
// order.
std::vector<std::string> Enabled(std::string_view Language::*part) {
    std::vector<std::string> out;
    for (size_t i = 0; i < kLanguages.size(); ++i) {
        if (Loaded().tables[i].present)
            out.emplace_back(kLanguages[i].*part);
    }
    return out;
}
}  // namespace

std::vector<std::string> Localization::EnabledLanguages() {
    return Enabled(&Language::name);
}

std::vector<std::string> Localization::EnabledLanguageCodes() {
    return Enabled(&Language::code);
}

std::string Localization::CurrentLanguage() {
    return std::string(kLanguages[CurrentIndex()].name);
}

std::string Localization::CurrentLanguageCode() {
    return std::string(kLanguages[CurrentIndex()].code);
}

bool Localization::SetCurrentLanguage(std::string_view name) {
    return SetCurrent(IndexWhere([&](const Language& l) { return l.name == name; }), name);
}

bool Localization::SetCurrentLanguageCode(std::string_view code) {
    return SetCurrent(IndexWhere([&](const Language& l) { return l.code == code; }), code);
}

std::string Localization::GetText(std::string_view term) {
    const std::string* text = FindWithFallback(term);
    return text ? *text : std::string();
}

std::string Localization::GetText(std::string_view term, const TextParameters& parameters) {
    return ApplyParameters(GetText(term), parameters);
}

bool Localization::HasTranslation(std::string_view term) {
    return FindWithFallback(term) != nullptr;
}

std::optional<std::string> Localization::GetTextInLanguage(std::string_view term,
                                                           std::string_view language) {
    auto index = IndexWhere([&](const Language& l) { return l.name == language; });
    if (!index)
        return std::nullopt;
    const std::string* text = Find(*index, term);
    if (!text)
        return std::nullopt;
    return *text;
}

std::vector<std::string> Localization::TermKeys() {
    State& s = Loaded();
    std::vector<std::string> out;
    // The keys are views of the strings in the tables, which do not change during the loop. With
    // English a, b and Russian b, c the result is a, b, c.
    std::map<std::string_view, bool> seen;
    for (const Table& table : s.tables) {
        for (const std::string& key : table.order) {
            if (seen.emplace(key, true).second)
                out.push_back(key);
        }
    }
    return out;
}

std::string Localization::ApplyParameters(std::string_view text, const TextParameters& parameters) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t open = text.find("{[", pos);
        if (open == std::string_view::npos)
            break;
        const size_t close = text.find("]}", open + 2);
        if (close == std::string_view::npos)
            break;
        // In "Hi {[NAME]}!" open is 3 and close is 9, so the name is the 4 characters from 5 and
        // the search goes on at 11, the "!".
        const std::string_view name = text.substr(open + 2, close - open - 2);
        const std::string* value = nullptr;
        for (const auto& [key, v] : parameters) {
            if (key == name)
                value = &v;  // a later value of the same name wins
        }
        out.append(text.substr(pos, open - pos));
        if (value) {
            out.append(*value);  // values are not searched again for placeholders
            pos = close + 2;
        } else {
            // Only the opening mark is copied, so a placeholder inside the unknown one is still
            // found: "{[X{[NAME]}" with NAME set to Bo becomes "{[XBo".
            out.append("{[");
            pos = open + 2;
        }
    }
    // Copies what follows the last placeholder, including an opening mark that is never closed.
    out.append(text.substr(pos));
    return out;
}

// Texts added by SetText are dropped here, as the tables are emptied before the files are read
// again.
void Localization::Reload() {
    State& s = S();
    const std::optional<size_t> current = s.current;
    s.loaded = false;
    for (Table& table : s.tables)
        table = Table{};
    Loaded();
    // Keeps the language in use if it still has a table; otherwise the next CurrentIndex chooses
    // afresh from the system language.
    if (current && s.tables[*current].present)
        s.current = current;
    else
        s.current.reset();
}

void Localization::SetText(std::string_view language, std::string_view term, std::string text) {
    auto index = IndexWhere([&](const Language& l) { return l.name == language; });
    if (!index) {
        Log::Warning("[Localization] no language \"{}\"", language);
        return;
    }
    Table& table = Loaded().tables[*index];
    // A language without a file becomes selectable once it is given a text this way.
    table.present = true;
    Put(table, std::string(term), std::move(text));
}

}  // namespace engine
