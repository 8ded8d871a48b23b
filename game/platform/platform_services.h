#pragma once
// Fills what the profile takes from the platform services (the profile
// answer's ad counts, the analytics events of an ability purchase and of the shop's purchases) and
// has the platform's achievements follow the achievement model. The program's set-up calls it once.

class PlatformServices {
public:
    static void Install();
};
