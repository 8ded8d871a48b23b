#pragma once
// Fills what the profile takes from the platform services (the profile
// answer's ad counts, the analytics event of an ability purchase) and has
// the platform's achievements follow the achievement model. The program's
// set-up calls it once.

class PlatformServices {
public:
    static void Install();
};
