#pragma once
// Localised labels. UILocalize writes the text of its term, in the current
// language, into the label on its object: when it is enabled, when its term
// or parameters change, and whenever the language changes. Disabled, it
// leaves the label alone, so code can write plain text there.
//
// UILocalizeParams holds the named parameters of the term ("{[NAME]}" in
// the text), in declared order. A parameter may itself be a term, translated
// each time the text is written.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"

namespace engine::ui {

class UILabel;

class UILocalize : public Component {
public:
    UILocalize() = default;
    // A copy starts unsubscribed; it subscribes when enabled.
    UILocalize(const UILocalize& other);

    const std::string& term() const { return term_; }
    // Sets the term and writes its text at once (when enabled).
    void SetTerm(std::string term);
    // Writes the text now (when enabled).
    void OnLocalize();
    // The text the label gets for the current term, parameters and language.
    std::string LocalizedText() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    std::string term_;
    Subscription language_;
};

class UILocalizeParams : public Component {
public:
    struct Parameter {
        std::string name;
        std::string value;
        bool isTerm = false;  // the value is a term, translated when applied
    };

    UILocalizeParams() = default;
    UILocalizeParams(const UILocalizeParams&) = default;

    const std::vector<Parameter>& parameters() const { return parameters_; }
    int32_t count() const { return static_cast<int32_t>(parameters_.size()); }

    // Sets a parameter by name (adding it at the end when missing) and, with
    // `apply`, rewrites the label at once.
    void SetParameterValue(std::string_view name, std::string value, bool apply = true);
    // The same by position; false (and no change) outside the list.
    bool SetParameterValue(size_t index, std::string value, bool apply = true);
    // A parameter whose value is the text of `term`.
    void SetParameterTerm(std::string_view name, std::string term, bool apply = true);
    std::optional<std::string> GetParameterValue(std::string_view name) const;
    void Clear() { parameters_.clear(); }

    // Rewrites the label on this object with the current values.
    void Apply();

private:
    Parameter& Find(std::string_view name);
    std::vector<Parameter> parameters_;
};

}  // namespace engine::ui
