#pragma once
// Fills what the profile takes from the platform services: the profile
// answer's ad counts and the analytics event of an ability purchase. The
// program's set-up calls it once.

class PlatformServices {
public:
    static void Install();
};
