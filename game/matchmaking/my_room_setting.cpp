/*
 * Builds and reads the settings of one room: a new room starts on a catalogue map with a generated
 * name, the setters keep linked options in step, and ToHashtable writes the properties that create
 * the room. FromHashtable works in two stages. ReadRoomSettings checks the whole table through
 * FormReader into plain structs, throwing on the first bad key, and then the values go into this
 * object, NetworkDev and Configuration. Those two are shared by the whole process, so reading a
 * joined room's table changes the battle's settings as well as this object.
 */
#include "game/matchmaking/my_room_setting.h"

#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "engine/localization/localization.h"
#include "game/foundation/available_languages_helper.h"
#include "game/foundation/composite_format.h"
#include "game/foundation/configuration.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/wiring.h"
#include "game/matchmaking/local_user_access.h"
#include "game/matchmaking/map_list.h"
#include "game/matchmaking/map_mode_helper.h"
#include "game/matchmaking/network_dev.h"
#include "game/matchmaking/text_fields.h"

// Sections: key tables, reading a settings table, construction, options,
// tables.

namespace rt = engine::realtime;
using MODE = MapMode::MODE;

namespace {

// [SECTION] Key tables.

// One entry of a settings table: its byte key, its key in the text form
// (empty where the text form has none) and what it holds, for errors.
struct Slot {
    uint8_t byteKey;
    std::string_view textKey;
    std::string_view what;
};

namespace room {
constexpr Slot Name{1, "name", "name"};
constexpr Slot TimeLimit{3, "time_limit", "time limit"};
constexpr Slot FragLimit{4, "frag_limit", "frag limit"};
constexpr Slot FriendlyFire{5, "friendly_fire", "friendly fire"};
constexpr Slot LvlMin{6, "lvl_min", "lowest level"};
constexpr Slot LvlMax{7, "lvl_max", "highest level"};
constexpr Slot GameMode{8, "game_mode", "game mode"};
constexpr Slot Map{9, "map", "map"};
constexpr Slot MaxUsers{10, "max_users", "capacity"};
constexpr Slot GuestMode{11, "guest_mode", "guest mode"};
// An empty text key marks a value that the text form cannot carry. FormReader finds nothing for
// such a slot in a text-keyed table, so it may be read as optional but not through Required, which
// would refuse every table of that form.
constexpr Slot Password{12, "", "password"};
constexpr Slot CreatorLevel{13, "", "creator's level"};
// The value here is a nested table. The slots of the param namespace are looked up inside it and
// not in the outer table.
constexpr Slot GameParam{50, "game_param", "game parameters"};
}  // namespace room

namespace param {
constexpr Slot AnimationSend{51, "remote_animation_send", "remote animation send"};
constexpr Slot AnimationReceive{52, "remote_animation_receive", "remote animation receive"};
constexpr Slot Tps{53, "transform_per_second", "transform send interval"};
constexpr Slot TcpTps{54, "tcp_transform_per_second", "reliable transform send interval"};
constexpr Slot Interpolation{55, "interpolation_mode", "interpolation mode"};
constexpr Slot CanJump{56, "canJump", "jumping"};
constexpr Slot CanCrouch{57, "canCrouch", "crouching"};
constexpr Slot CanRadar{58, "canRadar", "radar"};
constexpr Slot Gates{59, "gates", "gates"};
constexpr Slot DestroyGeometry{60, "destroy_geometry", "destructible geometry"};
constexpr Slot RespawnNormal{61, "", "respawn time"};
constexpr Slot RespawnPremium{62, "", "premium respawn time"};
constexpr Slot PremiumExp{63, "", "premium experience factor"};
constexpr Slot PremiumPoint{64, "", "premium point factor"};
constexpr Slot RewardCosts{65, "", "reward costs"};
constexpr Slot PremiumVCur{66, "", "premium currency factor"};
constexpr Slot Zombie{69, "zombie_health", "zombie settings"};
constexpr Slot GrenadeAngle{94, "", "grenade angle"};
constexpr Slot RespawnDelay{95, "", "respawn delay"};
constexpr Slot RespawnDelayDeathmatch{96, "", "deathmatch respawn delay"};
}  // namespace param

// The reader lives in a function-local static, so it is constructed on first use and does not
// depend on the order in which other files' globals are initialised.
MyRoomSetting::ZombieModeConfigReader& ZombieReader() {
    static MyRoomSetting::ZombieModeConfigReader reader;
    return reader;
}

// Assigning nullptr empties the std::function, after which the slot check below reports it as
// unset and ReadGameParameters skips the zombie configuration.
const engine::StaticReset kReset{"MyRoomSetting", [] { ZombieReader() = nullptr; }};

// The zombie mode's configuration comes with the battle modes.
[[maybe_unused]] const bool kDeclared =
    Wiring::DeclareSlot("MyRoomSetting::SetZombieModeConfigReader", "battle",
                        [] { return static_cast<bool>(ZombieReader()); });

// [SECTION] Reading a settings table.

// Typed access to one form of a settings table. Every failure names the key.
class FormReader {
public:
    FormReader(const rt::Table& table, bool byteForm) : table_(table), byteForm_(byteForm) {}

    bool ByteForm() const { return byteForm_; }

    // Looks the slot up by the one key that belongs to the table's form. A byte key in a text-form
    // table is not seen, and the other way round.
    const rt::Value* Find(const Slot& slot) const {
        if (!byteForm_ && slot.textKey.empty())
            return nullptr;
        return byteForm_ ? table_.Find(rt::Key(slot.byteKey)) : table_.Find(rt::Key(slot.textKey));
    }

    // Null when absent; an error when present with another type.
    template <class T>
    const T* Optional(const Slot& slot) const {
        const rt::Value* value = Find(slot);
        if (!value)
            return nullptr;
        if (const T* typed = value->If<T>())
            return typed;
        // Fail does not return, so the function needs no return value after it. A value of the
        // wrong type is refused even for an optional key and is not treated as absent.
        Fail(slot, "must be " + std::string(rt::TypeName(TypeOf<T>())) + ", not " +
                       std::string(rt::TypeName(value->Type())));
    }

    // Builds on Optional, so a wrong type is reported as such and "is missing" is left for a key
    // that is really absent. The reference points into the table.
    template <class T>
    const T& Required(const Slot& slot) const {
        if (const T* typed = Optional<T>(slot))
            return *typed;
        Fail(slot, "is missing");
    }

    // Copies the value out, so the result stays usable after the table is gone, unlike the pointer
    // from Optional.
    template <class T>
    std::optional<T> OptionalValue(const Slot& slot) const {
        const T* typed = Optional<T>(slot);
        return typed ? std::optional<T>(*typed) : std::nullopt;
    }

    // Hands the value back so that it can wrap Required in one expression. Zero passes; -1 fails
    // with "is out of range: -1".
    template <class T>
    T NonNegative(const Slot& slot, T value) const {
        if (value < 0)
            Fail(slot, "is out of range: " + std::to_string(value));
        return value;
    }

    // NaN and both infinities are refused here, before they can reach the factors and the angle in
    // Configuration. Absence is not an error.
    std::optional<float> Finite(const Slot& slot) const {
        const std::optional<float> value = OptionalValue<float>(slot);
        if (value && !std::isfinite(*value))
            Fail(slot, "is not a finite number");
        return value;
    }

    // For the time limit the message names key 3 (time limit) in the byte form and key
    // "time_limit" (time limit) in the text form, so it also tells which form was being read.
    [[noreturn]] void Fail(const Slot& slot, const std::string& problem) const {
        const std::string key =
            byteForm_ ? std::to_string(slot.byteKey) : "\"" + std::string(slot.textKey) + "\"";
        throw RoomSettingsError("[MyRoomSetting.FromHashtable] key " + key + " (" +
                                std::string(slot.what) + ") " + problem);
    }

private:
    // Finds the table's type tag for T by wrapping a default T in a Value, which keeps the tags in
    // step with Value's own conversions.
    template <class T>
    static rt::ValueType TypeOf() {
        return rt::Value(T{}).Type();
    }

    // Held by reference, so the table must outlive the reader.
    const rt::Table& table_;
    bool byteForm_;
};

// Checked game parameters, waiting to be applied. An empty optional means the room did not send
// the value and the current setting stays; the plain fields are applied whether or not their key
// was there.
struct GameParameters {
    bool animationSend = false;
    bool animationReceive = false;
    int32_t tps = 0;
    std::optional<int32_t> tcpTps;
    std::optional<InterpolationMode> interpolation;
    bool canJump = false;
    bool canCrouch = false;
    bool canRadar = false;
    bool gates = false;
    std::optional<float> grenadeAngle;
    std::optional<float> premiumExp;
    std::optional<float> premiumPoint;
    std::optional<float> premiumVCur;
    std::optional<int16_t> respawnPremium;
    std::optional<int16_t> respawnNormal;
    std::optional<int16_t> respawnDelay;
    std::optional<int16_t> respawnDelayDeathmatch;
    std::vector<std::pair<uint8_t, int32_t>> rewardCosts;
    // Kept apart from the pointer below: the room can have zombie settings while no reader is set
    // to turn them into a configuration. ApplyGameParameters warns in that case.
    bool hasZombie = false;
    std::shared_ptr<const ZombieModeConfig> zombie;
    bool destroyGeometry = false;
};

// Staging area for a whole settings table. FromHashtable fills it completely before touching any
// live setting, which is what makes a refused table leave no trace.
struct RoomSettings {
    int16_t timeLimit = 0;
    bool friendlyFire = false;
    int16_t lvlMin = 0;
    int16_t lvlMax = 0;
    MODE mode = MODE::NONE;
    int16_t frags = 0;
    // Can be null after reading the byte form; the text form fails before it gets that far.
    std::shared_ptr<Map> map;
    int16_t maxUsers = 0;
    std::string name;
    std::optional<GameParameters> parameters;
    std::optional<int16_t> guestMode;
};

// Reads the nested parameter table in the form already chosen for the outer one; the nested table
// is not tested for its own form. Nothing global is written here, so a failure on the last key is
// as harmless as one on the first.
GameParameters ReadGameParameters(const rt::Table& table, bool byteForm) {
    const FormReader r(table, byteForm);
    GameParameters p;
    p.animationSend = r.Required<bool>(param::AnimationSend);
    p.animationReceive = r.Required<bool>(param::AnimationReceive);
    p.tps = r.NonNegative(param::Tps, r.Required<int32_t>(param::Tps));
    p.tcpTps = r.OptionalValue<int32_t>(param::TcpTps);
    if (p.tcpTps)
        r.NonNegative(param::TcpTps, *p.tcpTps);
    if (const auto mode = r.OptionalValue<uint8_t>(param::Interpolation)) {
        // The bounds are the first and last InterpolationMode values, BEZIER_LINEAR_IN = 1 and
        // BEZIER_CUBIC_IN_EX = 6, so the cast below yields a declared mode. A mode added to the
        // enum needs this range widened too.
        if (*mode < 1 || *mode > 6)
            r.Fail(param::Interpolation, "is out of range: " + std::to_string(*mode));
        p.interpolation = static_cast<InterpolationMode>(*mode);
    }
    // The switches for jumping, crouching, radar and gates count as off when absent, unlike the
    // factors below, whose absence keeps the current value.
    p.canJump = r.OptionalValue<bool>(param::CanJump).value_or(false);
    p.canCrouch = r.OptionalValue<bool>(param::CanCrouch).value_or(false);
    p.canRadar = r.OptionalValue<bool>(param::CanRadar).value_or(false);
    p.gates = r.OptionalValue<bool>(param::Gates).value_or(false);
    p.grenadeAngle = r.Finite(param::GrenadeAngle);
    p.premiumExp = r.Finite(param::PremiumExp);
    p.premiumPoint = r.Finite(param::PremiumPoint);
    p.premiumVCur = r.Finite(param::PremiumVCur);
    // Each pair ties a slot to the field it fills, so the four respawn times share one read and
    // one range check.
    for (auto [slot, out] :
         {std::pair{&param::RespawnPremium, &p.respawnPremium},
          std::pair{&param::RespawnNormal, &p.respawnNormal},
          std::pair{&param::RespawnDelay, &p.respawnDelay},
          std::pair{&param::RespawnDelayDeathmatch, &p.respawnDelayDeathmatch}}) {
        *out = r.OptionalValue<int16_t>(*slot);
        if (*out)
            r.NonNegative(*slot, **out);
    }
    // A single entry with a non-byte key or a value that is not an int32 refuses the whole
    // settings table; entries are not skipped one by one.
    if (const rt::Table* costs = r.Optional<rt::Table>(param::RewardCosts)) {
        for (const rt::TableEntry& entry : *costs) {
            const int32_t* value = entry.value.If<int32_t>();
            if (!entry.key.IsByte() || !value)
                r.Fail(param::RewardCosts, "must map byte kinds to int32 values, not " +
                                               entry.key.ToString() + "=" + entry.value.ToString());
            p.rewardCosts.emplace_back(entry.key.AsByte(), *value);
        }
    }
    // Only the key's presence is tested here, not its type. The reader gets the whole parameter
    // table and picks out and judges the zombie value itself.
    if (r.Find(param::Zombie)) {
        p.hasZombie = true;
        if (const auto& reader = ZombieReader()) {
            // Turns the reader's own exception into a RoomSettingsError that names the key, so
            // callers have one error type to handle for standard exceptions.
            try {
                p.zombie = reader(table);
            } catch (const std::exception& e) {
                r.Fail(param::Zombie, std::string("cannot be read: ") + e.what());
            }
        }
    }
    p.destroyGeometry = r.Required<bool>(param::DestroyGeometry);
    return p;
}

// The time limit's byte key decides the form for every later lookup. A table with neither key 3
// nor "time_limit" is therefore taken as text-keyed and fails with the text key in its message.
RoomSettings ReadRoomSettings(const rt::Table& table) {
    const FormReader r(table, table.Contains(rt::Key(room::TimeLimit.byteKey)));
    RoomSettings s;
    s.timeLimit = r.NonNegative(room::TimeLimit, r.Required<int16_t>(room::TimeLimit));
    s.friendlyFire = r.Required<bool>(room::FriendlyFire);
    s.lvlMin = r.NonNegative(room::LvlMin, r.Required<int16_t>(room::LvlMin));
    s.lvlMax = r.NonNegative(room::LvlMax, r.Required<int16_t>(room::LvlMax));
    s.mode = MapModeHelper::FromByte(r.Required<uint8_t>(room::GameMode));
    s.frags = r.NonNegative(room::FragLimit, r.Required<int16_t>(room::FragLimit));
    // The byte form tolerates a map the catalogue does not know; the text
    // form sets the map with its player counts and so needs it.
    if (r.ByteForm()) {
        // The map name may be absent or unknown here, but a value that is not a string still
        // fails.
        if (const std::string* map = r.Optional<std::string>(room::Map))
            s.map = MapList::Instance()->GetMap(*map);
    } else {
        const std::string& map = r.Required<std::string>(room::Map);
        s.map = MapList::Instance()->GetMap(map);
        if (!s.map)
            r.Fail(room::Map, "names a map the catalogue does not know: \"" + map + "\"");
    }
    s.maxUsers = r.NonNegative(room::MaxUsers, r.Required<int16_t>(room::MaxUsers));
    if (const std::string* name = r.Optional<std::string>(room::Name))
        s.name = *name;
    if (const rt::Table* parameters = r.Optional<rt::Table>(room::GameParam))
        s.parameters = ReadGameParameters(*parameters, r.ByteForm());
    s.guestMode = r.OptionalValue<int16_t>(room::GuestMode);
    if (s.guestMode)
        r.NonNegative(room::GuestMode, *s.guestMode);
    return s;
}

// Writes checked parameters to the class-wide settings. It expects values that ReadGameParameters
// has passed and does no range checks of its own. The mode and the form are needed because jumping
// and the respawn delays depend on them.
void ApplyGameParameters(const GameParameters& p, MODE mode, bool byteForm) {
    NetworkDev::Remote_Animation_Send = p.animationSend;
    NetworkDev::Remote_Animation = p.animationReceive;
    NetworkDev::TPS = p.tps;
    // When the optional value is absent, whatever an earlier room or reset left in TCP_TPS stays
    // in force. The same holds for the other optional values below.
    if (p.tcpTps)
        NetworkDev::TCP_TPS = *p.tcpTps;
    if (p.interpolation)
        NetworkDev::InterpolationMode = *p.interpolation;
    // Zombies always jump; only the byte form knows that rule.
    Configuration::SetIsJumpingAllowed(byteForm && mode == MODE::ZOMBIE ? true : p.canJump);
    Configuration::SetIsCrouchingAllowed(p.canCrouch);
    Configuration::SetEnableRadar(p.canRadar);
    Configuration::SetEnableGates(p.gates);
    if (p.grenadeAngle)
        Configuration::SetGrenadeAngle(*p.grenadeAngle);
    if (p.premiumExp)
        Configuration::SetPremiumExpKoef(*p.premiumExp);
    if (p.premiumPoint)
        Configuration::SetPremiumPointKoef(*p.premiumPoint);
    if (p.premiumVCur)
        Configuration::SetPremiumVCurKoef(*p.premiumVCur);
    if (p.respawnPremium)
        Configuration::SetRespawnPremim(*p.respawnPremium);
    if (p.respawnNormal)
        Configuration::SetRespawnNormal(*p.respawnNormal);
    // Called for the byte form even when both delays are empty, so Configuration learns the mode
    // and the absence of the delays. The text form has no keys for them.
    if (byteForm) {
        Configuration::SetRespawnDelayFromRoom(static_cast<int32_t>(mode), p.respawnDelay,
                                               p.respawnDelayDeathmatch);
    }
    for (const auto& [kind, value] : p.rewardCosts)
        Configuration::AddRewardCostData(static_cast<ZarvoRewardType>(kind), value);
    if (p.hasZombie) {
        if (p.zombie)
            Configuration::SetZombieModeConfig(p.zombie);
        else
            engine::Log::Warning(
                "[MyRoomSetting.FromHashtable] the room has zombie settings but nothing reads "
                "them; the zombie-mode settings stay as they were");
    }
    NetworkDev::Destroy_Geometry = p.destroyGeometry;
}

}  // namespace

// [SECTION] Construction.

MyRoomSetting::MyRoomSetting(int32_t mapIndex, std::string serverId) {
    int32_t index1 = 0;
    int32_t index2 = 0;
    int32_t index3 = 0;
    SetName(MapModeHelper::GenerateMapName(index1, index2, index3));
    SetRoomID(index1, index2, index3,
              AvailableLanguagesHelper::GetIndex(engine::Localization::CurrentLanguage()));
    MapList* catalogue = MapList::Instance();
    // Captures by reference, so it reports mapIndex as it is at the time of the call: the
    // requested index at first, 0 after the fallback below.
    const auto report = [&] {
        ExceptionAnalytic::Instance()->AddException(
            "562 MapList.Instance MapList index " + std::to_string(mapIndex) +
            "  map List count is " + std::to_string(catalogue->GetMaps().size()));
    };
    if (!catalogue->ContainMap(mapIndex)) {
        report();
        mapIndex = 0;
    }
    // The lookup can still give null after the fallback. SetMap would throw on that, so it is
    // reported instead and the room is left without a map.
    if (auto map = (*catalogue)[mapIndex])
        SetMap(std::move(map));
    else
        report();
    ServerIP = std::move(serverId);
}

// Starts from the members' defaults, so anything the table does not carry, such as the start time
// and the password, keeps its initial value.
MyRoomSetting::MyRoomSetting(const rt::Table& table) {
    FromHashtable(table);
}

// One reader serves all room settings and is asked while a table is being read, so it has to be
// set before the first room with zombie settings is read. A later call replaces it.
void MyRoomSetting::SetZombieModeConfigReader(ZombieModeConfigReader reader) {
    ZombieReader() = std::move(reader);
}

// [SECTION] Options.

void MyRoomSetting::SetTimeLimitIndex(int16_t value) {
    if (value < 0 || static_cast<size_t>(value) >= _roundDurations.size())
        return;
    // The index and the limit change together: index 1 gives 7 minutes from {5, 7, 10}.
    // SetTimeLimit called directly leaves the index alone.
    _timeLimitIndex = value;
    SetTimeLimit(_roundDurations[static_cast<size_t>(value)]);
}

// The span views static arrays, so it stays valid after this object is gone. Both lists have five
// entries, which lets an index chosen for one mode also fit the other.
std::span<const std::string_view> MyRoomSetting::AvailFragLimit() const {
    if (GameMode() == MODE::CAPTURE_THE_FLAG)
        return _availFragFlag;
    return _availFragControl;
}

void MyRoomSetting::SetSelectedFragIndex(int32_t value) {
    const auto limits = AvailFragLimit();
    if (value < 0 || static_cast<size_t>(value) >= limits.size())
        return;
    _selectedFragIndex = value;
    // The limits are kept as text for display and parsed here. Should an entry not parse, the
    // index has moved but the frag limit keeps its old value.
    if (const auto frags = matchmaking::ParseDecimal<int16_t>(limits[static_cast<size_t>(value)]))
        _current_frags = *frags;
}

// The base must take the mode first, because AvailFragLimit picks its list by GameMode. With index
// 1, switching to flag capture turns a limit of 100 into 5, and any limit set through SetFrags is
// overwritten.
void MyRoomSetting::SetGameMode(MapMode::MODE value) {
    ResponseRoom::SetGameMode(value);
    SetSelectedFragIndex(_selectedFragIndex);
}

std::string MyRoomSetting::GameModeLocaliaztionTerm() const {
    switch (GameMode()) {
        case MODE::DEATHMATCH:
            return "Battlescreens/titleDM";
        case MODE::TEAM_DEATHMATCH:
            return "Battlescreens/titleTDM";
        case MODE::ZOMBIE:
            return "Battlescreens/titleZM";
        // Any mode other than the three above yields a sentence instead of a term, so the result
        // is not always a localization key.
        default:
            return "does not contain term for " + MapMode::Name(GameMode()) + " mode";
    }
}

void MyRoomSetting::SetMaxPlayers(int16_t value) {
    _maxPlayers = value;
    // Integer division drops the remainder: 16 gives teams of 8, 15 gives teams of 7.
    _maxPlayersTeam = static_cast<int16_t>(value / 2);
}

void MyRoomSetting::SetSelectPlayerIndex(int32_t value) {
    // Without a map there is no list of player counts to choose from, so the call does nothing.
    if (!_map || value < 0 || static_cast<size_t>(value) >= _map->AvailPlayers.size())
        return;
    _selectPlayerIndex = value;
    if (const auto players =
            matchmaking::ParseDecimal<int16_t>(_map->AvailPlayers[static_cast<size_t>(value)]))
        SetMaxPlayers(*players);
}

void MyRoomSetting::SetMap(std::shared_ptr<::Map> value) {
    if (!value)
        throw std::invalid_argument("[MyRoomSetting] a room needs a map");
    // The map has to be in place before the index is set, because SetSelectPlayerIndex reads the
    // player counts from _map. Null was refused above, so a failed call leaves the old map.
    _map = std::move(value);
    SetSelectPlayerIndex(_map->DefaultPlayerIndex);
    SetMapSystemName(_map->SystemName);
}

// [SECTION] Tables.

rt::Table MyRoomSetting::ToHashtable() const {
    rt::Table t;
    t.Add(room::TimeLimit.byteKey, TimeLimit());
    t.Add(room::FragLimit.byteKey, Frags());
    t.Add(room::FriendlyFire.byteKey, FriendlyFire);
    t.Add(room::LvlMin.byteKey, UserLvlMin);
    t.Add(room::LvlMax.byteKey, UserLvlMax);
    t.Add(room::CreatorLevel.byteKey, LocalUserAccess::Level());
    t.Add(room::GameMode.byteKey, GameMode());
    t.Add(room::Map.byteKey, MapSystemName());
    t.Add(room::MaxUsers.byteKey, MaxPlayers());
    t.Add(room::Name.byteKey, Name());
    if (!_password.empty())
        t.Add(room::Password.byteKey, _password);
    if (GuestMode > 0)
        t.Add(room::GuestMode.byteKey, static_cast<int16_t>(GuestMode));
    engine::Log::Info(game::FormatComposite(
        "[MyRoomSetting.ToHashtable()] Name={0}, Map={1}, GameMode={2}, TimeLimit={3}, "
        "FragLimit={4}, FriendlyFire={5}, MaxPlayers={6}",
        Name(), MapSystemName(), MapMode::Name(GameMode()), TimeLimit(), Frags(), FriendlyFire,
        MaxPlayers()));
    return t;
}

void MyRoomSetting::FromHashtable(const rt::Table& table) {
    // Must be the same test as in ReadRoomSettings, since the form decides below how the map is
    // set and which rules apply.
    const bool byteForm = table.Contains(rt::Key(room::TimeLimit.byteKey));
    // Everything that can refuse the table runs here. Keep new checks on this side of the line, or
    // a bad table would leave the settings half changed.
    const RoomSettings s = ReadRoomSettings(table);

    SetTimeLimit(s.timeLimit);
    FriendlyFire = s.friendlyFire;
    UserLvlMin = s.lvlMin;
    UserLvlMax = s.lvlMax;
    SetGameMode(s.mode);
    // After the mode, whose setter derives a frag limit of its own.
    SetFrags(s.frags);
    // The byte form assigns the pointer directly because it may be null, which SetMap refuses with
    // an exception.
    if (byteForm)
        _map = s.map;
    else
        SetMap(s.map);
    // Has to follow SetMap, which sets the capacity to the map's default player count; the room's
    // own capacity must win.
    SetMaxPlayers(s.maxUsers);
    // A table without a name leaves the name empty and does not keep the previous one.
    SetName(s.name);
    // Without parameters only NetworkDev goes back to room defaults; the Configuration values are
    // not touched here.
    if (s.parameters)
        ApplyGameParameters(*s.parameters, s.mode, byteForm);
    else
        NetworkDev::SetRoomDefaults();
    if (s.guestMode)
        GuestMode = *s.guestMode;
}

rt::Table MyRoomSetting::JoinRoomNameToHashtable(std::string_view gameName,
                                                 const std::optional<std::string>& password,
                                                 bool guest) {
    rt::Table t;
    // Key 11 carries a bool in this table, while ToHashtable puts an int16 under the same key.
    if (guest)
        t.Add(room::GuestMode.byteKey, true);
    t.Add(room::Name.byteKey, gameName);
    // The password has three states: no value sends an explicit null, an empty text sends no key
    // at all, and other text is sent as it is.
    if (!password)
        t.Add(room::Password.byteKey, nullptr);
    else if (!password->empty())
        t.Add(room::Password.byteKey, *password);
    return t;
}

// Copes with a missing map, which both constructors can leave behind.
std::string MyRoomSetting::ToString() const {
    return game::FormatComposite(
        "Map={0}, GameMode={1}, TimeLimit={2}, MaxPlayers={3}, FriendlyFire={4}, Name={5}",
        _map ? _map->ToString() : std::string("null"), MapMode::Name(GameMode()), TimeLimit(),
        MaxPlayers(), FriendlyFire, Name());
}
