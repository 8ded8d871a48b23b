#pragma once
// Fills what the lower layers take from progression: the profile's contract
// and event records, the leagues' restart step and their name in restart
// reports, and the post-battle save's league rating. The program's set-up
// calls it once.

class ProgressionServices {
public:
    static void Install();
};
