#pragma once
// Sets up the effects for the program: every battle scene (a battle map,
// or the training camp) gets its effect manager on an object of its own as
// it loads, so the manager lives and dies with the scene; the effects'
// templates are registered for the application pool to load.

#include <string_view>

namespace engine {
class GameObject;
}

class FxServices {
public:
    static void Install();
    // True for the scene of a battle map or the training camp.
    static bool IsBattleScene(std::string_view sceneName);
    // The scene's manager object, made when missing.
    static engine::GameObject* CreateEffectManager();
};
