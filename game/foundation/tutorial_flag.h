#pragma once
// Whether the battle tutorial runs: its director raises the flag while its
// scene lives, and the battle code reads it to talk to the tutorial's
// counterparts instead of the battle's.

class TutorialFlag {
public:
    static bool Active();
    static void Set(bool active);
};
