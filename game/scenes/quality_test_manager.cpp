// Sections: [cubes]; [frame-rate test] laps, counting, decisions; [manager]
// the memory test and the stored result.

#include "game/scenes/quality_test_manager.h"

#include <numeric>
#include <random>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "engine/device/device.h"
#include "engine/render/quality_settings.h"
#include "engine/render/renderer.h"
#include "engine/settings/settings.h"
#include "game/foundation/configuration.h"
#include "game/foundation/custom_scene_manager.h"
#include "game/foundation/options_manager.h"
#include "game/foundation/scenes_names.h"
#include "game/foundation/static_and_const_items.h"
#include "game/fx/animated_object.h"

int32_t QualityTestManager::MaxAllowedQuality = 10;
bool QualityTestManager::IsRAMTestSuccess = true;

namespace {

// The lambda repeats the initial values above, and StartTest sets them once more. A changed
// default has to be changed in all three places.
const engine::StaticReset kReset{"QualityTestManager.statics", [] {
                                     QualityTestManager::MaxAllowedQuality = 10;
                                     QualityTestManager::IsRAMTestSuccess = true;
                                 }};

constexpr const char* kTag = "<color=#ff9900>Performance Test:</color>";
// The climb stops at the level of this name even when the list goes on after it.
constexpr const char* kEndLevelName = "Beautiful";

float RandomRange(float min, float max) {
    // Static, so the generator is seeded once, on the first call, and later calls continue the
    // same sequence.
    static std::mt19937 generator{std::random_device{}()};
    return std::uniform_real_distribution<float>(min, max)(generator);
}

}  // namespace

// [SECTION] cubes

void RotatingCube::Awake() {
    transform()->Rotate({0.0f, 60.0f, 0.0f});
}

void RotatingCube::Update() {
    transform()->Rotate({0.0f, 0.0f, RandomRange(0.5f, 8.6f)});
}

// [SECTION] frame-rate test

void BaseQualityTestObject::StartTest() {
    OptionsManager::SetFrameRate(0);
    // The climb starts from level 0 whatever was set before, and RefreshBeforeNewLap raises it
    // between laps.
    engine::QualitySettings::SetQualityLevel(0, true);
    _maxAllowedResolution = engine::Screen::currentResolution();
    engine::Transform* parent = _testObjectsParent ? _testObjectsParent->transform() : transform();
    // The capsules are made once and stay for the following laps, which only switch their
    // IsTesting flag. The cubes are destroyed after each lap and added afresh.
    for (int32_t i = 0; i < maxAnimatedObjectsCount; ++i) {
        engine::GameObject* capsule = engine::CreatePrimitive(engine::PrimitiveType::Capsule);
        capsule->transform()->SetParent(parent, false);
        capsule->transform()->SetLocalPosition(
            {RandomRange(0.0f, 1.0f), RandomRange(0.0f, 1.0f), RandomRange(0.0f, 1.0f)});
        capsule->transform()->SetLocalScale(glm::vec3(1.0f));
        if (_testMaterial)
            capsule->GetComponent<engine::Renderer>()->SetMaterial(_testMaterial);
        animatedObjects.emplace_back(capsule->AddComponent<AnimatedObject>());
    }
    StartNewTest();
}

void BaseQualityTestObject::StartNewTest() {
    isTesting = true;
    for (auto& capsule : animatedObjects)
        if (capsule)
            capsule->IsTesting = true;
    // Cube tasks of earlier laps go on too, so later laps add cubes faster.
    StartTask(AddCubes());
    // The lap's end is a timer of its own, so it comes after 0.9 + 0.3 = 1.2 seconds however many
    // cubes have been added by then.
    StartTask(EndLapLater());
}

engine::Task BaseQualityTestObject::AddCubes() {
    while (true) {
        co_await engine::Seconds(0.06);
        // The count is shared by the cube tasks alive at the moment, so together they stop at 85.
        // In the first lap one task adds a cube per 0.06 s, at most about 20 in 1.2 s, so it is
        // still running when the lap ends.
        if (_currRotatingCube > maxRotatingCubesCount - 1)
            co_return;
        ++_currRotatingCube;
        engine::GameObject* cube = engine::CreatePrimitive(engine::PrimitiveType::Cube);
        engine::Transform* parent =
            _testObjectsParent ? _testObjectsParent->transform() : transform();
        cube->transform()->SetParent(parent, false);
        cube->transform()->SetLocalPosition(
            {RandomRange(0.1f, 0.5f), RandomRange(0.1f, 0.5f), 0.0f});
        cube->AddComponent<RotatingCube>();
        rotatingCubes.emplace_back(cube);
    }
}

engine::Task BaseQualityTestObject::EndLapLater() {
    co_await engine::Seconds(_secondsToTest + _secondsToRefresh);
    RefreshBeforeNewLap();
}

engine::Task BaseQualityTestObject::NextLapLater() {
    co_await engine::Seconds(_secondsToRefresh);
    StartNewTest();
}

void BaseQualityTestObject::Update() {
    if (!isTesting)
        return;
    const float delta = engine::Time::deltaTime();
    // A zero delta would be divided by below.
    if (delta <= 0.0f)
        return;
    _timeleft -= delta;
    // Sums the rate of each frame, then averages over the window. With a time scale of 1 and
    // frames of 0.02 s, each adds 50; after about five frames the 0.1 s window closes and 250 / 5
    // gives a sample of 50. _timeleft starts at 0, so the very first counted frame makes a sample
    // by itself.
    _accum += engine::Time::timeScale() / delta;
    ++_frames;
    if (_timeleft <= 0.0f) {
        fpsData.push_back(_accum / static_cast<float>(_frames));
        _accum = 0;
        _frames = 0;
        _timeleft = _updateInterval;
        ++_fpsCounted;
    }
}

// Judges single samples, not the average, which is kept for the log and the reader. At level 0 it
// returns with needMoreTests untouched, so the climb goes on from there. Above it, the first
// sample under 35 decides and ends the loop. At level 3, samples 50, 33 and 20 stop at 33: the
// level drops to 2, and as 33 is not under 30 nothing is stored yet. A first low sample of 28
// would also store 3 as the maximum.
void BaseQualityTestObject::MakeDesision(int32_t currLevel) {
    _fpsAverage = fpsData.empty() ? 0.0f
                                  : std::accumulate(fpsData.begin(), fpsData.end(), 0.0f) /
                                        static_cast<float>(fpsData.size());
    engine::Log::Info("FPS AVERAGE IS   {}", _fpsAverage);
    if (currLevel == 0)
        return;
    for (float sample : fpsData) {
        if (sample >= 35.0f)
            continue;
        needMoreTests = false;
        engine::QualitySettings::SetQualityLevel(currLevel - 1);
        if (sample < 30.0f)
            QualityTestManager::SetMaxAllowedQualityAfterTest(currLevel);
        break;
    }
}

void BaseQualityTestObject::RefreshBeforeNewLap() {
    // Level and name are read before MakeDesision, which may lower the current level; the log and
    // the choices below concern the level just tested.
    const int32_t currLevel = engine::QualitySettings::GetQualityLevel();
    const auto& names = engine::QualitySettings::names();
    const std::string name = names[static_cast<size_t>(currLevel)];
    MakeDesision(currLevel);

    fpsData.clear();
    for (auto& cube : rotatingCubes)
        if (cube)
            engine::Destroy(cube.Get());
    rotatingCubes.clear();
    // The cube count starts again from zero, so the next lap may add up to 85 of its own.
    _currRotatingCube = 0;
    for (auto& capsule : animatedObjects)
        if (capsule)
            capsule->IsTesting = false;
    engine::Log::Info("{} Ended tests with quality level: {} avg: {} needMoreTests: {}", kTag, name,
                      _fpsAverage, needMoreTests);

    const bool lastLevel = currLevel == static_cast<int32_t>(names.size()) - 1;
    // Climbs only while no sample was low and a higher level is left. Sampling is off during the
    // pause, until NextLapLater starts the next lap.
    if (name != kEndLevelName && needMoreTests && !lastLevel) {
        engine::QualitySettings::IncreaseLevel(true);
        isTesting = false;
        StartTask(NextLapLater());
        return;
    }
    if (name == kEndLevelName || needMoreTests) {
        // "Beautiful" reached, or a list without it whose last level was.
        SetEndQuality(currLevel);
        return;
    }
    // Read again because MakeDesision has set a lower level by now.
    const int32_t lower = engine::QualitySettings::GetQualityLevel();
    // The zero test also keeps the division from a zero divisor. With six level names, a lower
    // level of 2 gives 6 / 2 = 3.0 and becomes final at once, while 3 gives 2.0, under 2.5, and
    // goes through CheckLesserResolution.
    if (lower == 0 || static_cast<float>(names.size()) / static_cast<float>(lower) < 2.5f)
        StartTask(CheckLesserResolution(lower));
    else
        SetEndQuality(lower);
}

// Lets a few frames pass at the given level in full screen, then ends one level higher. Given 3,
// it finishes with 4 as the maximum, and SetMaxAllowedQualityAfterTest hands 3 to the options.
engine::Task BaseQualityTestObject::CheckLesserResolution(int32_t currLevel) {
    engine::QualitySettings::SetQualityLevel(currLevel);
    engine::Screen::SetFullScreen(true);
    co_await engine::EndOfFrame();
    co_await engine::NextFrame();
    co_await engine::EndOfFrame();
    engine::QualitySettings::SetQualityLevel(currLevel + 1);
    SetEndQuality(currLevel + 1);
}

void BaseQualityTestObject::SetEndQuality(int32_t currQualitylevel) {
    // Stored before the event is raised, so listeners find the final result in place.
    QualityTestManager::SetMaxAllowedQualityAfterTest(currQualitylevel);
    QualityTestEnded(this);
}

void BaseQualityTestObject::NoNeedMoreTests(int32_t currLevel) {
    needMoreTests = false;
    engine::QualitySettings::SetQualityLevel(currLevel - 1);
}

// [SECTION] manager

void QualityTestManager::StartTest() {
    // A stored result ends the run before the statics or the frame rate are touched.
    if (engine::Settings::HasKey(StaticAndConstItems::MaxAllowQuality)) {
        QualityTestEnded();
        return;
    }
    if (CustomSceneManager* scenes = CustomSceneManager::Instance())
        scenes->SetTargetFramerate(ScenesNames::FirstLoadingPerfomance);
    IsRAMTestSuccess = true;
    MaxAllowedQuality = 10;

    const int32_t memory = engine::Device::SystemMemorySize();
    bool passed = false;
    // The lower barrier has to be asked first, since memory under 768 is also under 1024. 512 MB
    // gives maximum 1, level 0 and no runtime textures; 900 MB gives 1 and 1; exactly 1024 MB
    // passes.
    if (memory < _riskRAMBarier) {
        engine::Log::Info("{} memory {} MB is below {} MB", kTag, memory, _riskRAMBarier);
        SetupFailedRAMTest(1, 0);
        Configuration::SetEnableRuntimeTextures(false);
    } else if (memory < _lowestRAMBarier) {
        engine::Log::Info("{} memory {} MB is below {} MB", kTag, memory, _lowestRAMBarier);
        SetupFailedRAMTest(1, 1);
    } else {
        engine::Log::Info("{} memory {} MB passes; testing the frame rate", kTag, memory);
        passed = true;
    }
    BaseQualityTestObject* test = _baseQualityTestObject.Get();
    if (!passed || !test) {
        QualityTestEnded();
        return;
    }
    // Subscribed before the test starts, so its end cannot be missed. The token lets
    // OnFrameRateTestEnded take this handler off again, and a further run does not add a second
    // one.
    testToken_ = test->QualityTestEnded +=
        engine::Bind(this, &QualityTestManager::OnFrameRateTestEnded);
    test->StartTest();
}

void QualityTestManager::OnFrameRateTestEnded(BaseQualityTestObject* test) {
    test->QualityTestEnded -= testToken_;
    QualityTestEnded();
}

// The level in use is kept one below the maximum: for 4, the options get 3 while 4 is stored as
// the highest to offer.
void QualityTestManager::SetMaxAllowedQualityAfterTest(int32_t level) {
    SetQualityLevels(level, level - 1);
    engine::Settings::SetInt(StaticAndConstItems::MaxAllowQuality, level);
}

void QualityTestManager::SetQualityLevels(int32_t maxAllowedLevel, int32_t optimalLevel) {
    MaxAllowedQuality = maxAllowedLevel;
    OptionsManager::SetQualityLevelIndex(optimalLevel);
}

// Applies the levels and marks the failure; the setting that SetMaxAllowedQualityAfterTest writes
// is left alone here.
void QualityTestManager::SetupFailedRAMTest(int32_t maxAllowedLevel, int32_t optimalLevel) {
    SetQualityLevels(maxAllowedLevel, optimalLevel);
    IsRAMTestSuccess = false;
}
