#pragma once
// Gives the profile its clan behaviour: the clan of the profile answer is
// built here, compared and merged by clan id, ticks with the timed things,
// and is told to the game-logic server through the clan service. Installed
// once at start, before the profile loads.

class LocalUserClan {
public:
    static void Install();
};
