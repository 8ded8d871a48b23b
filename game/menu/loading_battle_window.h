#pragma once
// The screen of the battle loading scene, shown from the moment a room
// connector loads the scene until the map replaces it: the map's icon and
// name, a tip, the version, and a progress figure whose steps follow the
// discovery and the battle session. It also frees menu resources and sends
// the battle-start analytics events.
//
// Progress per road (join, quick, create, friend; anything else last):
//   window start         0.04 0.02 0.01 0.03 | 0
//   after filling        0.14 0.12 0.11 0.13 | 0.1
//   servers refreshed    0.34 0.32 0.31 0.33 | 0.3
//   in the lobby         0.54 0.52 0.51 0.53 | 0.5
//   in the room          0.94 0.92 0.91 0.93 | 0.9
// Each step sets its value; a later event of an earlier step sets it again.

#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/matchmaking/loading_battle_view.h"

namespace engine::ui {
class UILabel;
class UITexture;
class UILocalize;
class UILocalizeParams;
}  // namespace engine::ui

class LoadingBattleWindow : public engine::Component, public LoadingBattleView {
public:
    enum class Step : int { Start, Filled, Refreshed, Lobby, Room };
    static float StepValue(RoomMode mode, Step step);

    LoadingBattleWindow() = default;
    // A copy starts unsubscribed.
    LoadingBattleWindow(const LoadingBattleWindow& other)
        : engine::Component(other),
          LoadingBattleView(other),
          precLoading(other.precLoading),
          _mapIcon(other._mapIcon),
          _tipLoc(other._tipLoc),
          _mapName(other._mapName),
          _versionTextParamManager(other._versionTextParamManager),
          _serverTextParamManager(other._serverTextParamManager),
          _progress(other._progress),
          _mapSystemNameStr(other._mapSystemNameStr),
          _mapNameStr(other._mapNameStr),
          _roomMode(other._roomMode),
          _gameMode(other._gameMode) {}

    float Progress() const { return _progress; }
    void SetProgress(float progress);  // the first start value plus the amount
    void SetProgressValue(float value);
    void SetServerText(const std::string& text);

    void Init(const std::string& mapSystemName, const std::string& mapName, RoomMode roomMode,
              MapMode::MODE gameMode) override;
    void FillMapInfo(const std::string& mapSystemName, const std::string& mapName) override;

    RoomMode GetRoomMode() const { return _roomMode; }
    const std::string& MapSystemName() const { return _mapSystemNameStr; }

    engine::Ref<engine::ui::UILabel> precLoading;
    engine::Ref<engine::ui::UITexture> _mapIcon;
    engine::Ref<engine::ui::UILocalize> _tipLoc;
    engine::Ref<engine::ui::UILocalize> _mapName;  // optional
    engine::Ref<engine::ui::UILocalizeParams> _versionTextParamManager;
    engine::Ref<engine::ui::UILocalizeParams> _serverTextParamManager;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;

private:
    void FillView();

    float _progress = 0;
    std::string _mapSystemNameStr = "Default";
    std::string _mapNameStr = "map_Default_name";
    RoomMode _roomMode = RoomMode::Fast;
    MapMode::MODE _gameMode = MapMode::MODE::TEAM_DEATHMATCH;
    engine::Subscriptions _subscriptions;
};
