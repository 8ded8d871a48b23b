/*
 * Turns a controller's JSON text into a finished AnimatorController and looks up its parameters by
 * name or by hash. FromJsonText reads clips first, then parameters, then layers, because each
 * later part refers to earlier ones by name. The Reader helper replaces names with indices, so
 * what comes out holds positions in the parameter and state lists. A fault ends the read through
 * Fail on a context that knows the member's path, and no partly built controller is returned. The
 * constructor then fills in the hashes and full paths, for JSON and hand-built controllers alike.
 */
#include "engine/animation/animator_controller.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/animation/clip_reader.h"
#include "engine/json/json_read.h"

namespace engine {
namespace {

namespace js = engine::json;
using Json = nlohmann::json;

// Lists longer than this are not a controller anyone wrote by hand.
constexpr size_t kMaxItems = 1024;

// The result refers either into `object` or to the caller's `empty`, so both must outlive its use.
// Passing a temporary as `empty` would leave the reference dangling.
const Json& List(const Json& object, std::string_view key, const js::Context& ctx,
                 const Json& empty) {
    const Json* list = js::ArrayOr(object, key, ctx);
    if (!list)
        return empty;
    if (list->size() > kMaxItems)
        ctx.Member(key).Fail("has more than 1024 entries");
    return *list;
}

// Unlike List, this refuses a missing or empty list. Later code relies on that: a layer's default
// falls back to the first state name, which must exist.
const Json& RequiredList(const Json& object, std::string_view key, const js::Context& ctx) {
    const Json* list = js::ArrayOr(object, key, ctx);
    if (!list)
        ctx.Member(key).Fail("is missing");
    if (list->empty())
        ctx.Member(key).Fail("is empty");
    if (list->size() > kMaxItems)
        ctx.Member(key).Fail("has more than 1024 entries");
    return *list;
}

// Hands the value back so that it can wrap a read in place. Range checks elsewhere come after it,
// since a NaN would pass a test such as `< 0`.
float Finite(float v, const js::Context& ctx) {
    if (!std::isfinite(v))
        ctx.Fail("is not a finite number");
    return v;
}

// The match is exact, case included. Fail throws, which is why nothing is returned after it.
AnimatorControllerParameterType ParameterType(const std::string& text, const js::Context& ctx) {
    if (text == "Float")
        return AnimatorControllerParameterType::Float;
    if (text == "Int")
        return AnimatorControllerParameterType::Int;
    if (text == "Bool")
        return AnimatorControllerParameterType::Bool;
    if (text == "Trigger")
        return AnimatorControllerParameterType::Trigger;
    ctx.Fail("is not Float, Int, Bool or Trigger");
}

// Keeps a reference to the parameter list, not a copy, so the list must be complete before the
// first lookup and stay in place until the last.
struct Reader {
    const std::vector<AnimatorControllerParameter>& parameters;

    // Resolves the name stored under `key` to an index. The key differs by use: "if" or "greater"
    // in a condition, "speedParameter" in a state.
    int32_t Parameter(const Json& condition, std::string_view key, const js::Context& ctx) const {
        const auto name = js::Read<std::string>(condition, key, ctx);
        for (size_t i = 0; i < parameters.size(); ++i)
            if (parameters[i].name == name)
                return static_cast<int32_t>(i);
        ctx.Member(key).Fail("names no parameter of the controller");
    }

    // The key present in the object picks the mode, and its value names the parameter. For
    // {"greater": "Speed", "than": 2} the mode is Greater, the parameter is the index of "Speed"
    // and the threshold is 2. If several keys are present, the first in the table's order counts.
    AnimatorCondition Condition(const Json& c, const js::Context& ctx) const {
        js::AsObject(c, ctx);
        using Mode = AnimatorConditionMode;
        using Type = AnimatorControllerParameterType;
        struct Form {
            const char* key;
            Mode mode;
            const char* operand;
        };
        static const Form forms[] = {
            {"if", Mode::If, nullptr},          {"ifNot", Mode::IfNot, nullptr},
            {"greater", Mode::Greater, "than"}, {"less", Mode::Less, "than"},
            {"equals", Mode::Equals, "to"},     {"notEqual", Mode::NotEqual, "to"}};
        for (const Form& f : forms) {
            if (!c.contains(f.key))
                continue;
            AnimatorCondition out;
            out.mode = f.mode;
            out.parameter = Parameter(c, f.key, ctx);
            const Type type = parameters[static_cast<size_t>(out.parameter)].type;
            const bool flag = type == Type::Bool || type == Type::Trigger;
            // If and IfNot must go with Bool or Trigger, and the comparing modes with Float or
            // Int. "greater" on a Bool gives false != true and is refused, as is "if" on a Float
            // with true != false.
            if ((f.mode == Mode::If || f.mode == Mode::IfNot) != flag)
                ctx.Member(f.key).Fail("does not suit the parameter's type");
            // Exact comparison is for Int only; a Float may only be tested with "greater" or
            // "less".
            if ((f.mode == Mode::Equals || f.mode == Mode::NotEqual) && type != Type::Int)
                ctx.Member(f.key).Fail("does not suit the parameter's type");
            // A Trigger can be tested only for being set.
            if (f.mode == Mode::IfNot && type == Type::Trigger)
                ctx.Member(f.key).Fail("does not suit the parameter's type");
            // "if" and "ifNot" have no operand, so their threshold keeps its default of 0.
            if (f.operand)
                out.threshold = Finite(js::Read<float>(c, f.operand, ctx), ctx.Member(f.operand));
            return out;
        }
        ctx.Fail("holds no condition");
    }

    // `stateNames` must already list every state of the layer, in order, because the destination
    // is an index into it. A transition therefore cannot lead to another layer.
    AnimatorStateTransition Transition(const Json& t, const js::Context& ctx,
                                       const std::vector<std::string>& stateNames) const {
        js::AsObject(t, ctx);
        AnimatorStateTransition out;
        const auto to = js::Read<std::string>(t, "to", ctx);
        out.destination = -1;
        // Runs on past a match without harm, since the layer's state names were checked to be
        // unique.
        for (size_t i = 0; i < stateNames.size(); ++i)
            if (stateNames[i] == to)
                out.destination = static_cast<int32_t>(i);
        if (out.destination < 0)
            ctx.Member("to").Fail("names no state of the layer");
        const Json empty = Json::array();
        const Json& conditions = List(t, "conditions", ctx, empty);
        for (size_t i = 0; i < conditions.size(); ++i)
            out.conditions.push_back(Condition(conditions[i], ctx.Member("conditions").Element(i)));
        // Presence is kept apart from the value: an "exitTime" of 0 still sets hasExitTime, while
        // a missing one leaves it false.
        if (const auto exit = js::ReadOptional<float>(t, "exitTime", ctx)) {
            out.hasExitTime = true;
            out.exitTime = Finite(*exit, ctx.Member("exitTime"));
            if (out.exitTime < 0)
                ctx.Member("exitTime").Fail("is below 0");
        }
        out.duration = Finite(js::ReadOr<float>(t, "duration", 0.0f, ctx), ctx.Member("duration"));
        if (out.duration < 0)
            ctx.Member("duration").Fail("is below 0");
        out.canTransitionToSelf = js::ReadOr<bool>(t, "canTransitionToSelf", false, ctx);
        // At least one of the two must decide when the transition is taken.
        if (!out.hasExitTime && out.conditions.empty())
            ctx.Fail("has neither conditions nor an exit time");
        return out;
    }
};

}  // namespace

// The bytes are taken as unsigned char so that those above 127 are not sign-extended before the
// xor. The product wraps modulo 2^32, which unsigned arithmetic defines. "a" ends as 0xE40C292C
// and is returned as -468965076, so negative hashes are normal.
int32_t AnimatorStringToHash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    return static_cast<int32_t>(h);
}

AnimatorController::AnimatorController(std::string name, std::vector<AnimationClipPtr> clips,
                                       std::vector<AnimatorControllerParameter> parameters,
                                       std::vector<AnimatorLayerData> layers)
    : name_(std::move(name)),
      clips_(std::move(clips)),
      parameters_(std::move(parameters)),
      layers_(std::move(layers)) {
    // Hashes and full paths are always computed here, overwriting whatever the caller set, so they
    // agree with the names.
    for (auto& p : parameters_)
        p.nameHash = AnimatorStringToHash(p.name);
    for (auto& layer : layers_) {
        for (auto& s : layer.states) {
            // The path must be built before it is hashed below. State "Idle" in layer "Base Layer"
            // becomes "Base Layer.Idle".
            s.fullPath = layer.name + "." + s.name;
            s.nameHash = AnimatorStringToHash(s.name);
            s.fullPathHash = AnimatorStringToHash(s.fullPath);
            s.tagHash = AnimatorStringToHash(s.tag);
        }
    }
}

int32_t AnimatorController::FindParameter(std::string_view name) const {
    for (size_t i = 0; i < parameters_.size(); ++i)
        if (parameters_[i].name == name)
            return static_cast<int32_t>(i);
    return -1;
}

// Should two names share a hash, the earlier parameter is found.
int32_t AnimatorController::FindParameter(int32_t hash) const {
    for (size_t i = 0; i < parameters_.size(); ++i)
        if (parameters_[i].nameHash == hash)
            return static_cast<int32_t>(i);
    return -1;
}

std::shared_ptr<const AnimatorController> AnimatorController::FromJsonText(
    std::string_view text, const std::string& source) {
    const js::Context ctx(source);
    const Json doc = js::ParseObject(text, ctx);
    const Json empty = Json::array();

    const std::vector<AnimationClipPtr> clips =
        ReadClipList(List(doc, "clips", ctx, empty), ctx.Member("clips"));

    std::vector<AnimatorControllerParameter> parameters;
    const Json& params = List(doc, "parameters", ctx, empty);
    for (size_t i = 0; i < params.size(); ++i) {
        const js::Context pc = ctx.Member("parameters").Element(i);
        js::AsObject(params[i], pc);
        AnimatorControllerParameter p;
        p.name = js::Read<std::string>(params[i], "name", pc);
        // Conditions refer to parameters by name, so a repeated name would be ambiguous.
        for (const auto& other : parameters)
            if (other.name == p.name)
                pc.Member("name").Fail("repeats a parameter's name");
        p.type = ParameterType(js::Read<std::string>(params[i], "type", pc), pc.Member("type"));
        // "default" is read as the parameter's own type, and the other default fields stay at zero
        // or false. A Trigger has no default to read.
        switch (p.type) {
            case AnimatorControllerParameterType::Float:
                p.defaultFloat =
                    Finite(js::ReadOr<float>(params[i], "default", 0.0f, pc), pc.Member("default"));
                break;
            case AnimatorControllerParameterType::Int:
                p.defaultInt = js::ReadOr<int32_t>(params[i], "default", 0, pc);
                break;
            case AnimatorControllerParameterType::Bool:
                p.defaultBool = js::ReadOr<bool>(params[i], "default", false, pc);
                break;
            case AnimatorControllerParameterType::Trigger:
                break;
        }
        parameters.push_back(std::move(p));
    }

    // Made only after the loop above has filled the list it refers to.
    const Reader reader{parameters};
    std::vector<AnimatorLayerData> layers;
    const Json& layerList = RequiredList(doc, "layers", ctx);
    for (size_t li = 0; li < layerList.size(); ++li) {
        const js::Context lc = ctx.Member("layers").Element(li);
        const Json& l = layerList[li];
        js::AsObject(l, lc);
        AnimatorLayerData layer;
        layer.name = js::Read<std::string>(l, "name", lc);
        // Without a "weight", the first layer gets 1 and later ones get 0, so an added layer has
        // no weight until it is given one.
        layer.defaultWeight =
            Finite(js::ReadOr<float>(l, "weight", li == 0 ? 1.0f : 0.0f, lc), lc.Member("weight"));
        const std::string blending = js::ReadOr(l, "blending", "Override", lc);
        if (blending == "Additive")
            layer.blending = AnimatorLayerBlendingMode::Additive;
        else if (blending != "Override")
            lc.Member("blending").Fail("is not Override or Additive");

        const Json& states = RequiredList(l, "states", lc);
        std::vector<std::string> names;
        // A first pass collects just the names, so that a transition in the second pass may lead
        // to a state further down the list or back to its own.
        for (size_t si = 0; si < states.size(); ++si) {
            const js::Context sc = lc.Member("states").Element(si);
            js::AsObject(states[si], sc);
            names.push_back(js::Read<std::string>(states[si], "name", sc));
            // Compares the name just added with those before it; for the first state, 0 + 1 < 1 is
            // false and nothing is compared.
            for (size_t k = 0; k + 1 < names.size(); ++k)
                if (names[k] == names.back())
                    sc.Member("name").Fail("repeats a state's name");
        }
        for (size_t si = 0; si < states.size(); ++si) {
            const js::Context sc = lc.Member("states").Element(si);
            const Json& s = states[si];
            AnimatorStateData state;
            state.name = names[si];
            state.tag = js::ReadOr(s, "tag", "", sc);
            // A state without "clip" keeps a null clip and is an empty state, but a name that
            // matches no clip is an error.
            if (const auto clip = js::ReadOptional<std::string>(s, "clip", sc)) {
                for (const auto& c : clips)
                    if (c->name() == *clip)
                        state.clip = c;
                if (!state.clip)
                    sc.Member("clip").Fail("names no clip of the controller");
            }
            state.speed = Finite(js::ReadOr<float>(s, "speed", 1.0f, sc), sc.Member("speed"));
            // Only the presence of the member matters here; Parameter reads the name again and
            // resolves it.
            if (const auto sp = js::ReadOptional<std::string>(s, "speedParameter", sc)) {
                state.speedParameter = reader.Parameter(s, "speedParameter", sc);
                if (parameters[static_cast<size_t>(state.speedParameter)].type !=
                    AnimatorControllerParameterType::Float)
                    sc.Member("speedParameter").Fail("is not a Float parameter");
            }
            const Json& behaviours = List(s, "behaviours", sc, empty);
            for (size_t bi = 0; bi < behaviours.size(); ++bi)
                state.behaviours.push_back(
                    js::As<std::string>(behaviours[bi], sc.Member("behaviours").Element(bi)));
            const Json& transitions = List(s, "transitions", sc, empty);
            for (size_t ti = 0; ti < transitions.size(); ++ti)
                state.transitions.push_back(reader.Transition(
                    transitions[ti], sc.Member("transitions").Element(ti), names));
            layer.states.push_back(std::move(state));
        }
        // The first state in the file is the default when none is named.
        const std::string defaultState = js::ReadOr(l, "default", names.front().c_str(), lc);
        layer.defaultState = -1;
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == defaultState)
                layer.defaultState = static_cast<int32_t>(i);
        if (layer.defaultState < 0)
            lc.Member("default").Fail("names no state of the layer");
        // Any-state transitions are resolved against the same names as the states' own, so their
        // destinations are indices into this layer too.
        const Json& any = List(l, "anyState", lc, empty);
        for (size_t ti = 0; ti < any.size(); ++ti)
            layer.anyState.push_back(
                reader.Transition(any[ti], lc.Member("anyState").Element(ti), names));
        layers.push_back(std::move(layer));
    }
    // The parameters are moved out only now that `reader`, which refers to them, has done its last
    // lookup. Their order is kept, so the stored indices stay valid.
    return std::make_shared<const AnimatorController>(
        js::Read<std::string>(doc, "name", ctx), clips, std::move(parameters), std::move(layers));
}

}  // namespace engine
