/*
 * Mirrors the score's frags as lines in a one-column table. Once the panel has subscribed to the
 * score, added frags become lines: each line chooses between the kill icon and the help text,
 * fills and colours the two names, then places its parts from left to right by their widths. The
 * panel's list of lines, kept in the order they were spawned, is shared by spawning, deletion and
 * clearing. Subscribing needs a score to exist, so both the start and the enable step try it,
 * while disabling drops the subscriptions and the lines.
 */
#include "game/battle_ui/kill_feed.h"

#include <algorithm>

#include <glm/vec3.hpp>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/resources/resources.h"
#include "engine/ui/ui_atlas.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_table.h"
#include "game/battle/player_manager.h"
#include "game/foundation/utils.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/ui/gui_helper.h"
#include "game/ui/ref_remap.h"
#include "game/ui/template_widgets.h"

namespace GameUI {
namespace {

// Does nothing for a null object or one already in the wanted state, so callers can repeat a call
// without a second SetActive.
void SetActive(engine::GameObject* go, bool active) {
    if (go && go->activeSelf() != active)
        go->SetActive(active);
}

::GameScore* Score() {
    // Null while there is no player manager, so the result has to be tested before use.
    KXPlayerManager* roster = PlayerManager::Instance();
    return roster ? roster->GameScore() : nullptr;
}

// False as well when the manager or its room settings are missing; names then fall back to team
// colours.
bool DeathMatchRoom() {
    KXPlayerManager* roster = PlayerManager::Instance();
    return roster && roster->RoomSettings() &&
           roster->RoomSettings()->GameMode() == MapMode::MODE::DEATHMATCH;
}

// Changes x alone, so the height and depth set in the template survive the layout.
void SetLocalX(engine::Transform* t, float x) {
    if (!t)
        return;
    glm::vec3 p = t->localPosition();
    p.x = x;
    t->SetLocalPosition(p);
}

}  // namespace

// [SECTION] Name label

void FragListItemNameLabel::Fill(const std::string& text, bool isLocalPlayer, bool isDeathMatch,
                                 int32_t team, const Colors& colors) {
    // The text has to be in place before InitializeParams asks for Width, which sizes the line's
    // layout.
    if (engine::ui::UILabel* label = _label.Get())
        label->SetText(text);
    // The order of the tests is the priority: the local player's own colour wins even in a death
    // match, and the team counts only outside one. Team 1 is red; any other number, 0 included,
    // comes out blue.
    if (isLocalPlayer)
        SetColor(colors.self);
    else if (isDeathMatch)
        SetColor(colors.dm);
    else
        SetColor(team == 1 ? colors.red : colors.blue);
}

void FragListItemNameLabel::SetColor(const glm::vec4& color) {
    if (engine::ui::UILabel* label = _label.Get())
        label->SetColor(color);
}

// Without a label the width counts as 0, so the middle part then starts at _offset alone.
float FragListItemNameLabel::Width() const {
    const engine::ui::UILabel* label = _label.Get();
    return label ? label->localSize().x : 0.0f;
}

void FragListItemNameLabel::OnCloned(const engine::CloneMap& map) {
    Component::OnCloned(map);
    RemapRef(_label, map);
}

// [SECTION] Line

void FragListItem::Inintialize(const FragPtr& frag, const glm::vec4& red, const glm::vec4& blue,
                               const glm::vec4& self, const glm::vec4& dm) {
    // The frag is kept because OnDeleteFrag later finds the line by it. The colours are copied, so
    // changing the panel's colours affects only lines filled afterwards.
    _frag = frag;
    // Filled by position: the order must match the fields of Colors, which are red, blue, self,
    // dm.
    _colors = {red, blue, self, dm};
    InitializeParams();
}

// Runs in a fixed order: visibility, then names, then icon, and the positions last, because the
// positions are computed from the sizes the earlier steps produce. Without a frag it returns early
// and the line stays uninitialised.
void FragListItem::InitializeParams() {
    if (!_frag)
        return;
    SetObjectsStates(_frag->FType());
    engine::ui::UIWidget* middle = nullptr;
    const bool assist = _frag->FType() == FragKill::FragType::Assist && !_frag->IsSuicide();
    SetNames(assist);
    if (assist) {
        middle = _helpLabel.Get();
    } else {
        SetSprite();
        middle = _sprite.Get();
    }
    FragListItemNameLabel* killer = _killerLabel.Get();
    const float killerWidth = killer ? killer->Width() : 0.0f;
    if (middle) {
        // With a killer name 100 wide, an offset of 20 and an icon 64 wide, the icon goes to x =
        // 120 and the victim to 120 + 64 + 20 = 204. Without a middle part both keep their old
        // positions.
        SetLocalX(middle->transform(), killerWidth + _offset);
        if (FragListItemNameLabel* victim = _victimLabel.Get())
            SetLocalX(victim->transform(),
                      middle->transform()->localPosition().x + middle->localSize().x + _offset);
    }
    _isInitialized = true;
}

void FragListItem::SetObjectsStates(FragKill::FragType type) {
    if (FragListItemNameLabel* killer = _killerLabel.Get())
        SetActive(killer->gameObject(), true);
    // A suicide has no second name to show. The label is switched back on for other frags, since a
    // line may have been hidden that way by an earlier one.
    if (FragListItemNameLabel* victim = _victimLabel.Get())
        SetActive(victim->gameObject(), !_frag->IsSuicide());
    const bool assist = type == FragKill::FragType::Assist;
    if (engine::ui::UISprite* sprite = _sprite.Get())
        SetActive(sprite->gameObject(), !assist);
    if (engine::ui::UILabel* help = _helpLabel.Get())
        SetActive(help->gameObject(), assist);
}

void FragListItem::SetNames(bool assist) {
    // Read once so that both names of the line are coloured by the same rule.
    const bool dm = DeathMatchRoom();
    FragListItemNameLabel* killer = _killerLabel.Get();
    FragListItemNameLabel* victim = _victimLabel.Get();
    // For an assist the labels shift roles: the assistant stands in the killer's place and the
    // killer in the victim's.
    if (assist) {
        if (killer)
            killer->Fill(_frag->AssistantShowedName(), _frag->IsAssistantALocalPlayer(), dm,
                         _frag->AssistantTeam(), _colors);
        if (victim)
            victim->Fill(_frag->KillerShowedName(), _frag->IsKillerALocalPlayer(), dm,
                         _frag->KillerTeam(), _colors);
        return;
    }
    if (killer)
        killer->Fill(_frag->KillerShowedName(), _frag->IsKillerALocalPlayer(), dm,
                     _frag->KillerTeam(), _colors);
    if (victim)
        victim->Fill(_frag->KilledShowedName(), _frag->IsKilledALocalPlayer(), dm,
                     _frag->KilledTeam(), _colors);
}

// Uses the file name of each icon path as its sprite name, so "Gui/Killicons/abc" gives "abc". A
// path without a slash is kept whole, because npos + 1 wraps to 0.
std::vector<std::string> FragListItem::AtlasSprites() {
    std::vector<std::string> sprites{SUICIDE_SPRITE, "Killicons_headshot", "Killicons_nuts"};
    for (const std::string& path :
         engine::Resources::ListPaths(WEAPON_ICONS_FOLDER, engine::AssetType::Texture))
        sprites.push_back(path.substr(path.rfind('/') + 1));
    return sprites;
}

// The first match wins: suicide, then the hit zone, then the weapon. A cabin hit therefore shows
// the headshot icon whatever weapon was used, and a frag with neither a special zone nor a weapon
// falls back to the suicide icon.
std::string FragListItem::GetSpriteName(const FragKill& frag) {
    if (frag.IsSuicide())
        return SUICIDE_SPRITE;
    if (frag.HitZone() == PlayerHitZone::CABIN)
        return "Killicons_headshot";
    if (frag.HitZone() == PlayerHitZone::ENGINE)
        return "Killicons_nuts";
    if (frag.HasWeapon())
        return Utils::GetSpriteNameBySystemName(frag.WeaponSystemName());
    return SUICIDE_SPRITE;
}

void FragListItem::SetSprite() {
    engine::ui::UISprite* sprite = _sprite.Get();
    if (!sprite)
        return;
    // The name is only a wish until the atlas confirms it, as a weapon may have no packaged icon.
    std::string name = GetSpriteName(*_frag);
    const auto& atlas = sprite->atlas();
    const engine::ui::UISpriteData* data = atlas ? atlas->GetSprite(name) : nullptr;
    if (!data) {
        engine::Log::Error("Kill table frag item UISpriteData is null for sprite with name {0}",
                           name);
        // Falls back to the suicide sprite, which AtlasSprites lists first. Without an atlas this
        // second lookup gives null too, and the widget then keeps its old size.
        name = SUICIDE_SPRITE;
        data = atlas ? atlas->GetSprite(name) : nullptr;
    }
    sprite->SetSpriteName(name);
    // Takes on the sprite's own size; InitializeParams reads it straight afterwards to place the
    // victim's name.
    if (data)
        sprite->SetDimensions(data->width, data->height);
}

void FragListItem::SetState(bool active) {
    SetActive(gameObject(), active);
}

// Lets go of the frag, so OnDeleteFrag can no longer match this line, and stops its timer. It does
// not hide the line; callers pair it with SetState(false).
void FragListItem::Reset() {
    _time = 0;
    _frag.reset();
    _isInitialized = false;
    _canDelete = false;
}

void FragListItem::Update() {
    // An idle line gathers no time, so the count begins with its frag.
    if (!_isInitialized)
        return;
    _time += engine::Time::deltaTime();
    if (_time > _duration)
        _canDelete = true;
}

void FragListItem::OnCloned(const engine::CloneMap& map) {
    Component::OnCloned(map);
    RemapRef(_killerLabel, map);
    RemapRef(_victimLabel, map);
    RemapRef(_helpLabel, map);
    RemapRef(_sprite, map);
    // A copy starts out empty instead of sharing the source's frag and elapsed time.
    Reset();
}

// [SECTION] Panel

void FragListPanel::Subscribe() {
    ::GameScore* score = Score();
    // Start and OnEnable can both get here, and a second subscription would spawn two lines for
    // one frag. When there is no score yet the flag stays false, so a later call can still
    // succeed.
    if (_isSubscribed || !score)
        return;
    *_subs += score->OnAddFrag.Subscribe([this](const std::vector<FragPtr>& f) { OnFrag(f); });
    *_subs += score->OnDeleteFrag.Subscribe([this](const FragPtr& f) { OnDeleteFrag(f); });
    _isSubscribed = true;
}

void FragListPanel::Unsubscribe() {
    // The handlers capture this panel, so they must not outlive its active time. Lowering the flag
    // lets the next OnEnable subscribe again.
    _subs->Clear();
    _isSubscribed = false;
}

void FragListPanel::OnDisable() {
    Unsubscribe();
    Clear();
}

void FragListPanel::Clear() {
    for (const auto& ref : _listItems)
        if (FragListItem* line = ref.Get()) {
            // Lines are emptied and hidden, not destroyed; their objects stay in the table.
            line->Reset();
            line->SetState(false);
        }
    _listItems.clear();
}

void FragListPanel::OnFrag(const std::vector<FragPtr>& frags) {
    // All lines of the batch are spawned first, so the table is laid out once instead of once per
    // frag.
    for (const FragPtr& frag : frags)
        SpawnFragItem(frag);
    if (engine::ui::UITable* t = table.Get())
        t->Reposition();
}

void FragListPanel::SpawnFragItem(const FragPtr& frag) {
    engine::ui::UITable* t = table.Get();
    if (!t || !frag)
        return;
    GUIHelper::FillComplicatedGUIList<FragListItem>(
        t->transform(), 1, false, [this, &frag](int32_t, FragListItem* line) {
            // A child without the line component arrives as null and is left out of the list.
            if (!line)
                return;
            line->SetState(true);
            line->Inintialize(frag, RedTeamColor, BlueTeamColor, SelfKillCollor, DeathMatchColor);
            // Moves the new line behind its siblings, so the table's child order agrees with
            // _listItems, oldest first.
            line->transform()->SetAsLastSibling();
            _listItems.emplace_back(line);
        });
}

void FragListPanel::OnDeleteFrag(const FragPtr& frag) {
    // Tests the reference before reading the frag, as a line's object may be gone. A frag without
    // a line is ignored.
    auto it = std::find_if(_listItems.begin(), _listItems.end(),
                           [&frag](const auto& ref) { return ref.Get() && ref->Frag() == frag; });
    if (it == _listItems.end())
        return;
    FragListItem* line = it->Get();
    line->Reset();
    line->SetState(false);
    // Erasing keeps the order of the remaining lines, which Lines relies on; the table then closes
    // the gap.
    _listItems.erase(it);
    if (engine::ui::UITable* t = table.Get())
        t->Reposition();
}

std::vector<FragListItem*> FragListPanel::Lines() const {
    std::vector<FragListItem*> out;
    for (const auto& ref : _listItems)
        if (FragListItem* line = ref.Get())
            out.push_back(line);
    return out;
}

void FragListPanel::OnCloned(const engine::CloneMap& map) {
    Component::OnCloned(map);
    RemapRef(table, map);
    // The copied references belong to the source panel's lines, so they are dropped without
    // resetting or hiding those lines. With the flag lowered the copy makes its own subscriptions.
    _listItems.clear();
    _isSubscribed = false;
}

// [SECTION] Template

void BuildKillFeed(engine::GameObject* killTable) {
    using namespace TemplateWidgets;
    // Adds the components to an existing object, which must not be null. The line built here is
    // the pattern for the spawned ones.
    auto* panel = killTable->AddComponent<FragListPanel>();
    engine::GameObject* tableGo = Child(killTable, "Table", {560.0f, 480.0f, 0.0f});
    auto* table = tableGo->AddComponent<engine::ui::UITable>();
    table->columns = 1;
    panel->table = table;
    engine::GameObject* lineGo = Child(tableGo, "Line", glm::vec3{0.0f});
    auto* line = lineGo->AddComponent<FragListItem>();
    // Both name labels are made alike: a text widget with the colouring component on the same
    // object, linked to it. All parts start at x = 0, since InitializeParams places them for each
    // frag.
    const auto name = [lineGo](const char* n) {
        engine::ui::UILabel* label = Label(lineGo, n, glm::vec3{0.0f}, 180, 24);
        auto* nameLabel = label->gameObject()->AddComponent<FragListItemNameLabel>();
        nameLabel->_label = label;
        return nameLabel;
    };
    line->_killerLabel = name("Killer");
    line->_victimLabel = name("Victim");
    line->_helpLabel = Label(lineGo, "Help", glm::vec3{0.0f}, 60, 24);
    line->_helpLabel->SetText("+");
    line->_sprite = Sprite(lineGo, "Icon", glm::vec3{0.0f}, 64, 32, FragListItem::SUICIDE_SPRITE);
    // The atlas must hold every name GetSpriteName can return, or SetSprite logs an error and
    // shows the fallback.
    line->_sprite->SetAtlas(Atlas("Killicons", FragListItem::AtlasSprites(), 64, 32));
    // Switched off last, so the template is not seen as an empty line.
    lineGo->SetActive(false);
}

}  // namespace GameUI
