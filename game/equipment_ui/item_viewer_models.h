#pragma once
// The item viewer's model of a catalogue weapon or worn accessory: the data
// holds none, so each gets a plain model made in code (nothing is drawn),
// as the battle's weapons do, the first time a window shows it.

class KXItem;

namespace GameUI {

void EnsureItemViewerModel(const KXItem& item);

}  // namespace GameUI
