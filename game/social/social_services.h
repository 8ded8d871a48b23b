#pragma once
// Fills what the lower layers take from the clan and friends services: the
// profile's clan behaviour, the clan session's place on the connection hub,
// and the storing of the last battle's players and sent friend requests at
// pause and quit. The program's set-up calls it once.

class SocialServices {
public:
    static void Install();
};
