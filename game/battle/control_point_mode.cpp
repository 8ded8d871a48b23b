/*
 * Turns the server's control point tables into coloured, lettered markers and HUD calls. The
 * initial data spawns one pooled marker per entry and then applies that entry's state; later
 * updates carry a single point and take the same route through SetControlPoint, which decodes the
 * table, and SetPointState, which applies it. The server's index counts from 1 and picks the
 * marker by its place in _points, so the order of spawning must match the server's numbering.
 */
#include "game/battle/control_point_mode.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/render/renderer.h"
#include "game/battle/network_transform.h"
#include "game/battle/player_manager.h"
#include "game/foundation/pool_wrapper.h"

namespace rt = engine::realtime;

namespace {

constexpr uint8_t kControlPointData = 82;
constexpr uint8_t kIndex = 61;
constexpr uint8_t kState = 59;
constexpr uint8_t kProgress = 58;
constexpr uint8_t kTeam = 60;
constexpr uint8_t kPosition = 238;

}  // namespace

// [SECTION] markers

std::string ControlPointPill::GetLetter(int32_t index) {
    // Indexes count from 1, so 0 and anything above 3 give the fallback text, which the HUD calls
    // then receive as the point's letter.
    switch (index) {
        case 1:
            return "A";
        case 2:
            return "B";
        case 3:
            return "C";
        default:
            return "UNKNOWN";
    }
}

void ControlPointPill::SetLetter(int32_t index) {
    const engine::MaterialPtr* source = index == 1   ? &Aletter
                                        : index == 2 ? &Bletter
                                        : index == 3 ? &Cletter
                                                     : nullptr;
    // The pill gets its own copy of the letter material, so colouring this marker later leaves the
    // template material untouched. Without a template or a renderer the look stays as it was, but
    // the letter text below is still set.
    if (source && *source)
        if (auto* renderer = gameObject()->GetComponent<engine::Renderer>())
            renderer->SetMaterial(std::make_shared<engine::Material>(**source));
    letter = GetLetter(index);
}

ControlPointPill* ControlPoint::Pill() {
    // Looked up on first use and again on later calls for as long as no pill is held, so callers
    // must allow for null.
    if (!_pill)
        _pill = gameObject()->GetComponentInChildren<ControlPointPill>(true);
    return _pill.Get();
}

std::string ControlPoint::letter() {
    ControlPointPill* pill = Pill();
    return pill ? pill->letter : std::string();
}

void ControlPoint::SetLeterOnPill(int32_t index) {
    if (ControlPointPill* pill = Pill())
        pill->SetLetter(index);
}

glm::vec4 ControlPoint::TeamColor(int32_t team) {
    const auto c = [](int r, int g, int b) { return glm::vec4(r, g, b, 255) / 255.0f; };
    // Channels are given in 0..255 and scaled to 0..1, so 160 becomes about 0.63. Any team other
    // than 1 and 2, including the unowned -1, gets the grey.
    return team == 1 ? c(210, 50, 0) : team == 2 ? c(0, 80, 210) : c(160, 160, 160);
}

void ControlPoint::UpdateTeamColor() {
    // The renderer list is gathered once and kept; renderers added to the marker afterwards are
    // not coloured. An empty result is not kept, so the next call searches again.
    if (_grphx.empty())
        for (engine::Renderer* r : gameObject()->GetComponentsInChildren<engine::Renderer>(true))
            _grphx.emplace_back(r);
    const glm::vec4 colour = TeamColor(_team);
    for (auto& ref : _grphx)
        if (engine::Renderer* r = ref.Get())
            if (engine::Material* m = r->material())
                m->SetColor("_Color", colour);
}

// [SECTION] the mode

ControllPointGameMode::ControllPointGameMode(KXPlayerManager& roster, engine::Transform* parent)
    : BaseGameMode(roster), _parent(parent) {}

// Fallback places for entries that bring no position of their own; an index other than 1 or 2 gets
// the origin.
glm::vec3 ControllPointGameMode::GetPosition(int32_t index) {
    if (index == 1)
        return {115.31f, 9.92f, 187.99f};
    if (index == 2)
        return {115.31f, 9.92f, -24.05f};
    return glm::vec3(0);
}

ControlPoint* ControllPointGameMode::SpawnControllPoint(const glm::vec3& position) {
    PoolWrapper* pool = PoolWrapper::Instance();
    engine::GameObject* marker =
        pool ? pool->GetObjectInstance(GroupKey::MapItems, "ControllPoint") : nullptr;
    if (!marker) {
        engine::Log::Error("[ControllPointGameMode] no control point template");
        return nullptr;
    }
    marker->transform()->SetParent(_parent.Get());
    marker->transform()->SetPosition(position);
    marker->transform()->SetLocalScale(glm::vec3(6));
    marker->SetName("ControllPoint");
    auto* point = marker->AddComponent<ControlPoint>();
    _points.emplace_back(point);
    // The marker is appended before it is lettered, so the new size is its index counting from 1:
    // the second marker spawned gets 2 and shows B.
    const auto count = static_cast<int32_t>(_points.size());
    point->SetLeterOnPill(count);
    // Must follow the lettering above, because the letter is read back from the pill.
    CallHud(ModeHud::Hooks().changePointState, "HUDManager.ChangePointState", point->letter(),
            true);
    return point;
}

void ControllPointGameMode::InitializationData(const rt::Table& data) {
    for (const rt::TableEntry& e : data) {
        const rt::Table* table = e.value.If<rt::Table>();
        // Entries whose value is not a table do not describe a point and are skipped.
        if (!table)
            continue;
        const auto index = table->At(kIndex).ToNumber<int32_t>();
        std::optional<glm::vec3> at;
        if (const rt::Table* p = table->GetIf<rt::Table>(kPosition))
            at = NetworkTransform::HashtableToVector3(*p);
        SpawnControllPoint(at.value_or(GetPosition(index)));
        // The marker has to exist before its state is applied, since SetPointState finds it in
        // _points. An entry with index 2 therefore needs two markers spawned by now.
        SetControlPoint(*table);
    }
}

void ControllPointGameMode::UpdateModeData(const rt::Table& data) {
    SetControlPoint(data.At(kControlPointData).As<rt::Table>());
}

void ControllPointGameMode::SetControlPoint(const rt::Table& point) {
    const auto index = point.At(kIndex).ToNumber<int32_t>();
    // A table without a state means an unowned point with no progress; a progress value is read
    // only when a state comes with it.
    ControlPointState state = ControlPointState::None;
    uint8_t progress = 0;
    if (const rt::Value* s = point.Find(kState)) {
        const auto code = s->ToNumber<int32_t>();
        // Codes outside 0..2 count as Capture, so an unknown state moves the progress display but
        // never changes the marker's owner. Code 7, for example, is handled like 1.
        state = code >= 0 && code <= 2 ? static_cast<ControlPointState>(code)
                                       : ControlPointState::Capture;
        if (const rt::Value* p = point.Find(kProgress))
            progress = p->ToNumber<uint8_t>();
    }
    const rt::Value* team = point.Find(kTeam);
    // A missing team is passed on as -1, the value a marker also starts with.
    SetPointState(index, state, team ? team->ToNumber<int32_t>() : -1, progress);
}

void ControllPointGameMode::SetPointState(int32_t index, ControlPointState state, int32_t team,
                                          uint8_t progress) {
    const std::string letter = ControlPointPill::GetLetter(index);
    ModeHud& hud = ModeHud::Hooks();
    // Progress arrives in percent and the HUD takes a fraction: 45 becomes 0.45. This call comes
    // before the checks below, so the HUD hears of progress in every state, even for an index that
    // has no marker.
    CallHud(hud.setPointProgress, "HUDManager.SetPointProgress", team, letter,
            static_cast<float>(progress) / 100.0f);
    // While a capture is under way the marker and the HUD keep the previous owner; only None and
    // Captured settle ownership.
    if (state != ControlPointState::None && state != ControlPointState::Captured)
        return;
    if (index < 1 || index > static_cast<int32_t>(_points.size())) {
        engine::Log::Info("KXM-582 OutOfRange: point index is {0}", index - 1);
        return;
    }
    // The reference can be empty even for an index in range, hence the test. A point in state None
    // is painted as unowned whatever team came with it.
    if (ControlPoint* point = _points[static_cast<size_t>(index - 1)].Get())
        point->SetTeam(state == ControlPointState::None ? -1 : team);
    CallHud(hud.setPointTeam, "HUDManager.SetPointTeam", letter, team);
}

void ControllPointGameMode::OnUpdatePlayersCount(CombatPlayer&, UpdatePlayersType type) {
    // The initPlayer notice leaves the waiting message alone; every other kind of change refreshes
    // it.
    if (type == UpdatePlayersType::initPlayer)
        return;
    UpdateWaitingMessage(ModeHud::Hooks().changePointPanelObjectState,
                         "HUDManager.ChangePointPanelObjectState");
}
