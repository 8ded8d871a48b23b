#pragma once
// Reads a vector from a text such as "(1.5, 2, -3)".

#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/component.h"

class StringToVector3 : public engine::Component {
public:
    // Drops the first and last characters (the brackets), splits the rest at
    // commas and reads the first three parts as invariant floats x, y, z. A
    // missing or unreadable part reads as 0.
    static glm::vec3 GetVector3(std::string_view rString);
};
