#pragma once
// What matchmaking puts into the layers below when the program sets up: the
// master session and battle-server discovery as clients of the connection
// hub.

class MatchmakingServices {
public:
    static void Install();
};
