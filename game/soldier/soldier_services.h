#pragma once
// What the soldier gives the layers below it: the assembly of a soldier's
// movement and look around the battle's character template. The program's
// set-up calls Install once.

namespace engine {
class GameObject;
}

class SoldierServices {
public:
    static void Install();
    // The local soldier's controller, motor, touch tracker and look; a remote
    // soldier is placed by the network and gets none of them.
    static void AssembleSoldier(engine::GameObject& root, bool local);
};
