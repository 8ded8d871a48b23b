#pragma once
// What the battle session gives the layers below it and the program's
// set-up: its slot of the connection hub, the character templates, the
// zombie settings' reader, and the hooks that ask about the battle now
// running.

class BattleServices {
public:
    static void Install();
};
