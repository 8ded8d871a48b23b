#pragma once
// What the equipment windows do alike with their filled entries: find the
// entry of a catalogue object, fill one again, spring the list to one.

#include <vector>

#include "engine/core/object.h"
#include "game/ui/gui_helper.h"

namespace engine::ui {
class UIScrollView;
}  // namespace engine::ui

namespace GameUI {

// The entry holding that very catalogue object; null for none.
template <class Entry, class Item>
Entry* FindEntry(const std::vector<engine::Ref<Entry>>& entries, const Item* item) {
    if (!item)
        return nullptr;
    for (const auto& ref : entries)
        if (Entry* entry = ref.Get(); entry && entry->ItemData().get() == item)
            return entry;
    return nullptr;
}

// Filled again with its own item and click handler.
template <class Entry>
void RefillEntry(Entry* entry, bool selected) {
    entry->Fill(entry->ItemData(), selected, entry->_onClickHandler);
}

// The spring-to of the list filling, strength 5.
template <class Entry>
void SpringToEntry(const std::vector<engine::Ref<Entry>>& entries, const Entry* entry,
                   engine::ui::UIScrollView* scrollView) {
    std::vector<Entry*> views;
    for (const auto& ref : entries)
        if (Entry* view = ref.Get())
            views.push_back(view);
    GUIHelper::SpringTo(views, entry, scrollView, 5);
}

}  // namespace GameUI
