/*
 * Reads JSON text from the resources and turns it into clip sets, controllers and trees of game
 * objects. BuildModel fetches the text, BuildModelFromText parses it, and Builder walks the nodes,
 * calling back into LoadClipSet and LoadController for the assets they name. Both loaders answer
 * from one shared cache and add to it only after a successful read, so a failed path is tried
 * again on the next call. Faults travel as js::Error: the functions that take a path log it and
 * return null, while BuildModelFromText destroys its partial tree and throws on.
 */
#include "engine/animation/animation_assets.h"

#include <map>

#include <nlohmann/json.hpp>

#include "engine/animation/animation.h"
#include "engine/animation/animator.h"
#include "engine/animation/clip_reader.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "engine/json/json_read.h"
#include "engine/render/renderer.h"
#include "engine/resources/resources.h"

namespace engine {
namespace {

namespace js = engine::json;
using Json = nlohmann::json;

// Deeper trees than this are not a model (a skeleton is a dozen deep).
constexpr int kMaxDepth = 64;
// Counted over the whole tree with the root included: the 4096th object still passes and the
// 4097th fails.
constexpr size_t kMaxNodes = 4096;

// Holds what was read successfully, under the keys made by Key. LoadClipSet hands out raw pointers
// into these sets, so an entry must not be replaced or erased while a caller still uses one.
struct Cache {
    std::map<std::string, std::shared_ptr<const std::vector<AnimationClipPtr>>, std::less<>> clips;
    std::map<std::string, AnimatorControllerPtr, std::less<>> controllers;
};

// The reset hook is registered on first use, together with the cache it empties. Running it ends
// the life of the sets behind pointers returned by LoadClipSet; clips and controllers held
// elsewhere by shared pointer live on.
Cache& C() {
    static Cache c;
    static StaticReset reset("engine.AnimationAssets", [] { c = Cache{}; });
    return c;
}

// Spellings that normalize to the same path share one cache entry. A path that cannot be
// normalized serves as its own key.
std::string Key(std::string_view path) {
    return Resources::NormalizePath(path).value_or(std::string(path));
}

// Matches the names exactly, case included. Nothing is returned after the last test, so this
// relies on Fail throwing.
WrapMode WrapByName(const std::string& text, const js::Context& ctx) {
    if (text == "Default")
        return WrapMode::Default;
    if (text == "Once")
        return WrapMode::Once;
    if (text == "Loop")
        return WrapMode::Loop;
    if (text == "PingPong")
        return WrapMode::PingPong;
    if (text == "ClampForever")
        return WrapMode::ClampForever;
    ctx.Fail("is not Default, Once, Loop, PingPong or ClampForever");
}

// Use a fresh Builder for each model, because the node count runs on across the whole recursion.
struct Builder {
    size_t nodes = 0;

    // Fills an object the caller has already created. A fault may throw halfway through, leaving
    // earlier components and children in place; the caller of the outermost Node has to destroy
    // them.
    void Node(const Json& n, const js::Context& ctx, GameObject* object, int depth) {
        // The root has depth 0, so a node at depth 64 is accepted and its children are refused.
        if (depth > kMaxDepth)
            ctx.Fail("lies deeper than 64 levels");
        if (++nodes > kMaxNodes)
            ctx.Fail("makes the model larger than 4096 objects");
        js::AsObject(n, ctx);
        object->SetName(js::Read<std::string>(n, "name", ctx));
        const int32_t layer = js::ReadOr<int32_t>(n, "layer", 0, ctx);
        if (layer < 0 || layer > 31)
            ctx.Member("layer").Fail("is not a layer from 0 to 31");
        object->SetLayer(layer);
        if (js::ReadOr<bool>(n, "audioSource", false, ctx))
            object->AddComponent<AudioSource>();
        if (const Json* r = js::ObjectOr(n, "renderer", ctx))
            Renderer(*r, ctx.Member("renderer"), object);
        if (const Json* a = js::ObjectOr(n, "animation", ctx))
            ClipPlayer(*a, ctx.Member("animation"), object);
        if (const Json* a = js::ObjectOr(n, "animator", ctx)) {
            const js::Context ac = ctx.Member("animator");
            const auto path = js::Read<std::string>(*a, "controller", ac);
            // The loader logs why the controller could not be read; the failure raised here adds
            // which member of the model named it.
            AnimatorControllerPtr controller = AnimationAssets::LoadController(path);
            if (!controller)
                ac.Member("controller").Fail("names no readable controller");
            object->AddComponent<Animator>()->SetRuntimeAnimatorController(controller);
        }
        if (const Json* children = js::ArrayOr(n, "children", ctx)) {
            for (size_t i = 0; i < children->size(); ++i) {
                // The child is attached before it is filled, so destroying the root also removes a
                // child whose node turns out faulty. Its placeholder name is replaced by the
                // required "name" member.
                GameObject* child = GameObject::Create("GameObject", object->transform());
                Node((*children)[i], ctx.Member("children").Element(i), child, depth + 1);
            }
        }
    }

    static void Renderer(const Json& r, const js::Context& ctx, GameObject* object) {
        auto* renderer = object->AddComponent<MeshRenderer>();
        renderer->SetMesh(js::ReadOr(r, "mesh", "", ctx));
        // Each list entry becomes a new Material, so equal entries are not shared between
        // renderers. Without a list the renderer gets an empty set.
        std::vector<MaterialPtr> materials;
        if (const Json* list = js::ArrayOr(r, "materials", ctx)) {
            for (size_t i = 0; i < list->size(); ++i) {
                const js::Context mc = ctx.Member("materials").Element(i);
                js::AsObject((*list)[i], mc);
                materials.push_back(std::make_shared<Material>(
                    js::ReadOr((*list)[i], "name", "Default-Material", mc),
                    js::ReadOr((*list)[i], "shader", "Standard", mc)));
            }
        }
        renderer->SetMaterials(std::move(materials));
    }

    static void ClipPlayer(const Json& a, const js::Context& ctx, GameObject* object) {
        auto* animation = object->AddComponent<Animation>();
        if (const Json* sets = js::ArrayOr(a, "clips", ctx)) {
            for (size_t i = 0; i < sets->size(); ++i) {
                const js::Context sc = ctx.Member("clips").Element(i);
                const auto path = js::As<std::string>((*sets)[i], sc);
                const auto* clips = AnimationAssets::LoadClipSet(path);
                if (!clips)
                    sc.Fail("names no readable clip set");
                // Only the pointers are added: the clip objects stay the cached ones, shared with
                // the other models that name this set.
                for (const auto& clip : *clips)
                    animation->AddClip(clip);
            }
        }
        animation->SetWrapMode(
            WrapByName(js::ReadOr(a, "wrapMode", "Default", ctx), ctx.Member("wrapMode")));
        // Must follow the loading of the clips, since the default is looked up by name among those
        // already added. Without the member no clip is selected here.
        if (const auto name = js::ReadOptional<std::string>(a, "default", ctx)) {
            if (!animation->SetClip(*name))
                ctx.Member("default").Fail("names no clip of the model");
        }
        animation->SetPlayAutomatically(js::ReadOr<bool>(a, "playAutomatically", true, ctx));
    }
};

}  // namespace

// The result belongs to the cache, so callers must not delete it. Repeated calls for one path give
// the same pointer until the cache is reset.
const std::vector<AnimationClipPtr>* AnimationAssets::LoadClipSet(std::string_view path) {
    Cache& c = C();
    const std::string key = Key(path);
    if (auto it = c.clips.find(key); it != c.clips.end())
        return it->second.get();
    const auto text = Resources::LoadText(path);
    if (!text) {
        Log::Error("[Animation] no clip set \"{}\"", path);
        return nullptr;
    }
    try {
        // If reading throws, nothing has been put in the cache yet, so no half-read set can be
        // found later.
        auto set = std::make_shared<const std::vector<AnimationClipPtr>>(
            ReadClipSet(text->text(), std::string(path)));
        return c.clips.emplace(key, std::move(set)).first->second.get();
    } catch (const js::Error& e) {
        Log::Error("[Animation] {}", e.what());
        return nullptr;
    }
}

// Works like LoadClipSet but returns shared ownership, so a controller outlives a reset of the
// cache while an animator holds it.
AnimatorControllerPtr AnimationAssets::LoadController(std::string_view path) {
    Cache& c = C();
    const std::string key = Key(path);
    if (auto it = c.controllers.find(key); it != c.controllers.end())
        return it->second;
    const auto text = Resources::LoadText(path);
    if (!text) {
        Log::Error("[Animation] no controller \"{}\"", path);
        return nullptr;
    }
    try {
        auto controller = AnimatorController::FromJsonText(text->text(), std::string(path));
        c.controllers.emplace(key, controller);
        return controller;
    } catch (const js::Error& e) {
        Log::Error("[Animation] {}", e.what());
        return nullptr;
    }
}

// Parsing and the check for a root come before the first object is created, so those faults leave
// the scene untouched.
GameObject* AnimationAssets::BuildModelFromText(std::string_view text, const std::string& source) {
    const js::Context ctx(source);
    const Json doc = js::ParseObject(text, ctx);
    const Json* root = js::ObjectOr(doc, "root", ctx);
    if (!root)
        ctx.Member("root").Fail("is missing");
    GameObject* object = GameObject::Create();
    try {
        Builder().Node(*root, ctx.Member("root"), object, 0);
    } catch (...) {
        // Catches every exception type, not just js::Error, so the half-built tree never stays in
        // the scene. The rethrow passes the original exception on unchanged.
        DestroyImmediate(object);
        throw;
    }
    return object;
}

GameObject* AnimationAssets::BuildModel(std::string_view path) {
    const auto text = Resources::LoadText(path);
    if (!text) {
        Log::Error("[Animation] no model \"{}\"", path);
        return nullptr;
    }
    try {
        // Only js::Error becomes a log line and null; other exceptions reach the caller.
        return BuildModelFromText(text->text(), std::string(path));
    } catch (const js::Error& e) {
        Log::Error("[Animation] {}", e.what());
        return nullptr;
    }
}

size_t AnimationAssets::RegisterModelPrefabs() {
    size_t n = 0;
    for (const std::string& path : Resources::ListPaths("Animation/Models", AssetType::Text)) {
        // Each maker keeps its own copy of the path and reads the file when it runs. The count is
        // therefore of listed paths, not of models that proved readable.
        Resources::RegisterPrefab(path, [path] { return BuildModel(path); });
        ++n;
    }
    return n;
}

}  // namespace engine
