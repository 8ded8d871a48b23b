#pragma once
// Fills what the lower layers take from the equipment windows: the home
// chest panel's way to the shop's chest tab, and the character summary's
// following of the menu soldier's try-on. The program's set-up calls it
// once.

class EquipmentUiServices {
public:
    static void Install();
};
