#pragma once
// Pays out the rewarded videos the backend grants: after a finished video
// the client reports it to the web API, which grants on its side; free gold
// and chest time are then mirrored locally from the answer. Nothing is
// shown on a failure; the problem reporter hears of it.
//
//   AdsReward::AdsRewardManager::GetInstance()->OpenFreeGoldChest(place);

#include <cstdint>
#include <string>

class AjaxRequest;
class AjaxResult;

namespace AdsReward {

class AdsRewardManager {
public:
    static AdsRewardManager* GetInstance();

    // Each starts its call and returns true; the answer comes later.
    bool OpenFreeGoldChest(const std::string& place);
    bool OpenChestTime(int32_t chestId, int32_t slot);
    bool LeaveBattle();

private:
    AdsRewardManager() = default;
};

}  // namespace AdsReward
