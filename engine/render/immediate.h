#pragma once
// Immediate drawing after the cameras have drawn: matrices pushed and
// popped, an orthographic viewport projection, and quads of coloured,
// textured corners with a material's pass. Headless, nothing reaches a
// screen: each frame's quads are kept until the next frame starts, so that
// tools and tests can see what was drawn.
//
// PostRender runs callbacks once a frame, after LateUpdate, for owners that
// are active and enabled. Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace engine {

class Component;
class Material;

namespace GL {

enum class Mode : uint8_t { Quads };

struct Corner {
    glm::vec4 color{1};
    glm::vec3 uv{0};
    glm::vec3 vertex{0};
};
struct Quad {
    std::string material;  // the material whose pass drew it
    bool ortho = false;    // drawn in the 0..1 viewport projection
    std::array<Corner, 4> corners{};
};

void PushMatrix();
// False, and nothing changes, without a matching push.
bool PopMatrix();
// The projection becomes the viewport's: 0 to 1 on both axes.
void LoadOrtho();
// The material of the corners that follow; false for a pass it lacks (a
// material has one pass here).
bool SetPass(const Material& material, int32_t pass);
void Begin(Mode mode);
void End();
void Color(const glm::vec4& color);
void TexCoord(const glm::vec3& uv);
// Every fourth vertex between Begin and End closes a quad; a vertex outside
// them is dropped.
void Vertex(const glm::vec3& vertex);

// The quads drawn in the current frame, in order.
const std::vector<Quad>& Drawn();
// Depth of pushed matrices (0 between frames when every push was popped).
size_t MatrixDepth();

}  // namespace GL

class PostRender {
public:
    using Id = uint64_t;
    // `draw` runs after each frame's cameras while `owner` is active and
    // enabled, until removed; a destroyed owner's draw is dropped.
    static Id Add(const Component* owner, std::function<void()> draw);
    static void Remove(Id id);
    static size_t Count();
};

}  // namespace engine
