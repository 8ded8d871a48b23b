#pragma once
// What the room connectors show on the battle loading screen: the room's
// map and how the room is entered. The screen itself is a menu window of
// the loading scene; the connectors find it there by this interface.

#include <string>

#include "game/matchmaking/map_mode.h"
#include "game/matchmaking/response_room.h"

class LoadingBattleView {
public:
    virtual ~LoadingBattleView() = default;
    // Before the window starts.
    virtual void Init(const std::string& mapSystemName, const std::string& mapName,
                      RoomMode roomMode, MapMode::MODE gameMode) = 0;
    // Another map: the room to try changed.
    virtual void FillMapInfo(const std::string& mapSystemName, const std::string& mapName) = 0;
};
