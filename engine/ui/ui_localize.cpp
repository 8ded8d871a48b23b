/*
 * Puts the translation of a term into the label on the same object, and refreshes it on enable, on
 * a language change and when the term or an applied parameter changes. UILocalizeParams holds
 * named values that LocalizedText passes along with the term; its Apply calls back into
 * OnLocalize.
 */
#include "engine/ui/ui_localize.h"

#include "engine/core/game_object.h"
#include "engine/localization/localization.h"
#include "engine/ui/ui_label.h"

namespace engine::ui {

// [SECTION] UILocalize.

UILocalize::UILocalize(const UILocalize& other) : Component(other), term_(other.term_) {}

void UILocalize::SetTerm(std::string term) {
    term_ = std::move(term);
    OnLocalize();
}

std::string UILocalize::LocalizedText() const {
    const UILocalizeParams* params = GetComponent<UILocalizeParams>();
    if (!params || params->count() == 0)
        return Localization::GetText(term_);
    TextParameters values;
    values.reserve(params->parameters().size());
    // A parameter marked as a term is translated at each refresh, so it follows the language too.
    for (const UILocalizeParams::Parameter& p : params->parameters())
        values.emplace_back(p.name, p.isTerm ? Localization::GetText(p.value) : p.value);
    return Localization::GetText(term_, values);
}

void UILocalize::OnLocalize() {
    // A term set while disabled is stored but not shown; OnEnable calls this again and catches up.
    if (!isActiveAndEnabled() || term_.empty())
        return;
    if (UILabel* label = GetComponent<UILabel>())
        label->SetText(LocalizedText());
}

void UILocalize::OnEnable() {
    // Held as a member, so a label destroyed without OnDisable (a world
    // cleared at once) leaves no handler behind.
    if (!language_)
        language_ = Localization::languageChanged.Subscribe(Bind(this, &UILocalize::OnLocalize));
    OnLocalize();
}

void UILocalize::OnDisable() {
    language_.Reset();
}

// [SECTION] UILocalizeParams.

UILocalizeParams::Parameter& UILocalizeParams::Find(std::string_view name) {
    for (Parameter& p : parameters_)
        if (p.name == name)
            return p;
    parameters_.push_back({std::string(name), {}, false});
    return parameters_.back();
}

void UILocalizeParams::SetParameterValue(std::string_view name, std::string value, bool apply) {
    Parameter& p = Find(name);
    p.value = std::move(value);
    p.isTerm = false;
    if (apply)
        Apply();
}

bool UILocalizeParams::SetParameterValue(size_t index, std::string value, bool apply) {
    // Unlike the overload by name, an index past the end adds nothing and returns false.
    if (index >= parameters_.size())
        return false;
    parameters_[index].value = std::move(value);
    parameters_[index].isTerm = false;
    if (apply)
        Apply();
    return true;
}

void UILocalizeParams::SetParameterTerm(std::string_view name, std::string term, bool apply) {
    Parameter& p = Find(name);
    // Holds the term's name, not its translation, and GetParameterValue returns it as it is.
    p.value = std::move(term);
    p.isTerm = true;
    if (apply)
        Apply();
}

std::optional<std::string> UILocalizeParams::GetParameterValue(std::string_view name) const {
    for (const Parameter& p : parameters_)
        if (p.name == name)
            return p.value;
    return std::nullopt;
}

// Callers setting several parameters can pass apply as false for all but the last, so the label is
// updated once.
void UILocalizeParams::Apply() {
    if (UILocalize* loc = GetComponent<UILocalize>())
        loc->OnLocalize();
}

}  // namespace engine::ui
