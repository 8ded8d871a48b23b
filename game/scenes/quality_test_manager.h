#pragma once
// The one-time device quality calibration of the first scene. A memory test
// caps weak devices outright; otherwise a frame-rate test renders a growing
// load of moving objects at rising quality levels until a frame-rate sample
// drops or the level named "Beautiful" (or the last level) is reached. The
// result, the highest quality level the settings may offer, is stored under
// "MAX_ALLOW_LEVEL2"; its presence means the device is calibrated.

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/render/material.h"
#include "engine/render/screen.h"

class AnimatedObject;

// A cube of the frame-rate load: turned 60° about the vertical when made,
// then about its own z axis by a random 0.5° to 8.6° each frame.
class RotatingCube final : public engine::Component {
public:
    void Awake() override;
    void Update() override;
};

class BaseQualityTestObject final : public engine::Component {
public:
    static constexpr float _secondsToTest = 0.9f;
    static constexpr float _secondsToRefresh = 0.3f;
    static constexpr int32_t maxRotatingCubesCount = 85;
    static constexpr int32_t maxAnimatedObjectsCount = 85;
    static constexpr float _updateInterval = 0.1f;

    // Raised when the frame-rate test has decided.
    engine::Event<BaseQualityTestObject*> QualityTestEnded;

    engine::Ref<engine::GameObject> _testObjectsParent;
    engine::MaterialPtr _testMaterial;

    void StartTest();
    void NoNeedMoreTests(int32_t currLevel);
    void Update() override;

    // [SECTION] State, for the scene's readers and tests.
    bool isTesting = false;
    bool needMoreTests = true;
    float fpsAverage() const { return _fpsAverage; }
    const std::vector<float>& samples() const { return fpsData; }
    size_t cubeCount() const { return rotatingCubes.size(); }
    size_t capsuleCount() const { return animatedObjects.size(); }
    int32_t fpsCounted() const { return _fpsCounted; }

private:
    void StartNewTest();
    engine::Task AddCubes();
    engine::Task EndLapLater();
    engine::Task NextLapLater();
    void MakeDesision(int32_t currLevel);
    void RefreshBeforeNewLap();
    engine::Task CheckLesserResolution(int32_t currLevel);
    void SetEndQuality(int32_t currQualitylevel);

    int32_t _currRotatingCube = 0;
    float _timeleft = 0;
    float _accum = 0;
    int32_t _frames = 0;
    int32_t _fpsCounted = 0;
    float _fpsAverage = 0;
    engine::Resolution _maxAllowedResolution;
    std::vector<float> fpsData;
    std::vector<engine::Ref<engine::GameObject>> rotatingCubes;
    std::vector<engine::Ref<AnimatedObject>> animatedObjects;
};

class QualityTestManager final : public engine::Component {
public:
    static constexpr int32_t _riskRAMBarier = 768;
    static constexpr int32_t _lowestRAMBarier = 1024;

    // Raised once when the calibration is over, also when it is skipped.
    engine::Event<> QualityTestEnded;

    static int32_t MaxAllowedQuality;
    static bool IsRAMTestSuccess;

    engine::Ref<BaseQualityTestObject> _baseQualityTestObject;

    void StartTest();
    static void SetMaxAllowedQualityAfterTest(int32_t level);
    static void SetQualityLevels(int32_t maxAllowedLevel, int32_t optimalLevel);
    void SetupFailedRAMTest(int32_t maxAllowedLevel, int32_t optimalLevel);

private:
    void OnFrameRateTestEnded(BaseQualityTestObject* test);
    engine::EventToken testToken_;
};
