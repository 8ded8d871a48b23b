#pragma once
// The plain popups of their kinds: the terms popup (its controls act
// through its template) is a PopupInfo with nothing of its own.

#include "game/ui/popup_info.h"

namespace GameUI {

class TermsAndPoliciesPopup : public PopupInfo {
public:
    TermsAndPoliciesPopup() = default;
    TermsAndPoliciesPopup(const TermsAndPoliciesPopup&) = default;
};

}  // namespace GameUI
