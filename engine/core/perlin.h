#pragma once
// Smooth 3D gradient noise (improved Perlin noise): values in about -1..1,
// 0 at every whole-number point, the same for the same input on every run.

namespace engine {

class Perlin {
public:
    static float Noise(float x, float y, float z);
};

}  // namespace engine
