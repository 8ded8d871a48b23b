/*
 * Checks the general helpers in Utils, from version, money and other text functions to logging,
 * scene objects and geometry. The pure functions are tested without an engine, partly through
 * parameter tables. Helpers that log, draw or touch scene objects run in fixtures holding a fresh
 * engine, and the logging one adds a log capture, a manual clock and a runtime. Several helpers
 * change what they are given, such as the list of vectors that is sorted in place, and the tests
 * pin that too.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/clock.h"
#include "engine/core/debug_draw.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/device/device.h"
#include "game/foundation/utils.h"
#include "tests/support/fresh_engine.h"

namespace {

struct VersionCase {
    const char* a;
    const char* b;
    int32_t expected;
};

// GoogleTest finds this overload through the argument's type and uses it to print the parameter,
// where it would otherwise print raw bytes.
void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << c.a << " vs " << c.b;
}

class CompareVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(CompareVersionTest, ComparesNumbersNotTexts) {
    EXPECT_EQ(Utils::CompareVersion(GetParam().a, GetParam().b), GetParam().expected);
}

// Numbers are taken out of the text and compared in pairs as far as both sides have them. So "1.2"
// equals "1.2.1", letters after a number don't count, and "v3 build 7" compares as 3, 7 against 3,
// 8. Without any number, as in "beta", the result is 0. The last row goes past 32 bits and must
// still count as the larger.
INSTANTIATE_TEST_SUITE_P(
    Versions, CompareVersionTest,
    ::testing::Values(VersionCase{"1.2.10", "1.2.9", 1}, VersionCase{"1.2.9", "1.2.10", -1},
                      VersionCase{"1.2", "1.2.1", 0}, VersionCase{"2", "10", -1},
                      VersionCase{"1.02", "1.2", 0}, VersionCase{"1.0.3b", "1.0.3a", 0},
                      VersionCase{"v3 build 7", "3.8", -1}, VersionCase{"beta", "1.0", 0},
                      VersionCase{"99999999999", "2147483647", 1}));

struct MoneyCase {
    int32_t money;
    const char* text;
};

void PrintTo(const MoneyCase& c, std::ostream* os) {
    *os << c.money;
}

class MoneyTextTest : public ::testing::TestWithParam<MoneyCase> {};

TEST_P(MoneyTextTest, GroupsThousandsWithBlanks) {
    EXPECT_EQ(Utils::GetMoneyFormattedStr(GetParam().money), GetParam().text);
}

// At most two blanks are put in, so the billions stay joined to the millions: 2147483647 gives
// "2147 483 647". Negative amounts aren't grouped at all.
INSTANTIATE_TEST_SUITE_P(
    Amounts, MoneyTextTest,
    ::testing::Values(MoneyCase{999, "999"}, MoneyCase{0, "0"}, MoneyCase{1000, "1 000"},
                      MoneyCase{5000, "5 000"}, MoneyCase{12034, "12 034"},
                      MoneyCase{999999, "999 999"}, MoneyCase{1000000, "1 000 000"},
                      MoneyCase{1234567, "1 234 567"}, MoneyCase{1000001, "1 000 001"},
                      MoneyCase{2147483647, "2147 483 647"}, MoneyCase{-5000, "-5000"}));

TEST(UtilsTextTest, TruncateCountsCharacters) {
    EXPECT_EQ(Utils::Truncate("hello", 5), "hello");
    EXPECT_EQ(Utils::Truncate("hello", 3), "hel");
    EXPECT_EQ(Utils::Truncate("", 3), "");
    // The second character takes two bytes in UTF-8, so two characters are three bytes here.
    // Cutting by bytes would leave half of it behind.
    EXPECT_EQ(Utils::Truncate("h\xC3\xA9llo", 2), "h\xC3\xA9");  // never cuts inside a character
    EXPECT_EQ(Utils::Truncate("hello", -1), "");
}

TEST(UtilsTextTest, OnlyBlanksCountAsEmpty) {
    EXPECT_FALSE(Utils::DoesStringContainAnyCharacterExceptOfSpaces(""));
    EXPECT_FALSE(Utils::DoesStringContainAnyCharacterExceptOfSpaces("   "));
    // Only the space character counts as blank; a tab or a line break is already content.
    EXPECT_TRUE(Utils::DoesStringContainAnyCharacterExceptOfSpaces("\t"));
    EXPECT_TRUE(Utils::DoesStringContainAnyCharacterExceptOfSpaces("\n"));
    EXPECT_TRUE(Utils::DoesStringContainAnyCharacterExceptOfSpaces("  a "));
}

TEST(UtilsTextTest, CollectionsAndJsonTexts) {
    // An empty list gives an empty text, not "[]".
    EXPECT_EQ(Utils::ArrayToString(std::vector<int>{}), "");
    EXPECT_EQ(Utils::ArrayToString(std::vector<int>{5}), "[5]");
    EXPECT_EQ(Utils::ArrayToString(std::vector<std::string>{"a", "b"}), "[a, b]");
    // std::map walks its keys in order, so the values come out as a, b although 2 was listed
    // first.
    EXPECT_EQ(Utils::ConvertDictValuesToArray(std::map<int, std::string>{{2, "b"}, {1, "a"}}),
              (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Utils::ReplacePathSlashes("a\\b\\c/d"), "a/b/c/d");
    // The array becomes the "items" member of an object, for readers that need an object at the
    // top. Its own text is kept as it was.
    const std::string wrapped = Utils::WrapJsonArray(R"([1,{"x":2}])");
    EXPECT_EQ(wrapped, R"({"items":[1,{"x":2}]})");
    EXPECT_EQ(nlohmann::json::parse(wrapped)["items"].size(), 2u);
}

TEST(UtilsTextTest, RelatedLanguage) {
    using engine::SystemLanguage;
    // With an empty second argument Ukrainian and Belarusian map to Russian. With "English" given,
    // Ukrainian keeps its own name, and German does so even with the empty one.
    EXPECT_EQ(Utils::GetRelatedLanguage(SystemLanguage::Ukrainian, ""), "Russian");
    EXPECT_EQ(Utils::GetRelatedLanguage(SystemLanguage::Belarusian, ""), "Russian");
    EXPECT_EQ(Utils::GetRelatedLanguage(SystemLanguage::Ukrainian, "English"), "Ukrainian");
    EXPECT_EQ(Utils::GetRelatedLanguage(SystemLanguage::German, ""), "German");
}

TEST(UtilsItemTest, KillFeedIconsMatchExactly) {
    // Names without an entry come back unchanged, the empty one included. The comparison is on the
    // whole name, so a partial match must not change the sprite.
    const std::pair<const char*, const char*> cases[] = {
        {"M26", "Grenade"},
        {"MG_AUG3_O", "MG_AUG1_O"},
        {"MG_UMP45D_O", "MG_UMP45D2_O"},
        {"OHCA_Candy2", "OHCA_Candy"},
        {"mk2", "mk2"},
        {"MG_AK47", "MG_AK47"},
        {"", ""},
    };
    for (const auto& [name, sprite] : cases)
        EXPECT_EQ(Utils::GetSpriteNameBySystemName(name), sprite) << name;
}

TEST(UtilsItemTest, TeamsToArrayIndexes) {
    // The teams start at 1 and arrays at 0, so the index is the value minus one.
    enum class Team : uint8_t { Red = 1, Blue = 2 };
    EXPECT_EQ(Utils::ToArrayIndex(Team::Red), 0);
    EXPECT_EQ(Utils::ToArrayIndex(Team::Blue), 1);
}

class UtilsLogTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};

    // Keeps only the texts, in the order they were logged, so a whole run can be compared in one
    // step.
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& line : log.Lines())
            out.push_back(line.text);
        return out;
    }
};

TEST_F(UtilsLogTest, CutAndLogCutsLongTextsIntoNumberedPieces) {
    // 25 characters in pieces of 10 give two full pieces and a rest of 5. Pieces count from 0 and
    // the number after the slash is the last index, 25 / 10 = 2.
    Utils::CutAndLog("0123456789abcdefghijKLMNO", 10);
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{"[CutAndLog] START! Lenght=25", "chunk 0/2:\n0123456789",
                                        "chunk 1/2:\nabcdefghij", "chunk 2/2:\nKLMNO",
                                        "[CutAndLog] END! Lenght=25"}));
}

// A text that fits is labelled 1/1, unlike the numbering from 0 for cut texts. An empty text logs
// a notice between the start and end lines, and a piece size of 0 logs the whole text at once, so
// there is no division by zero or endless loop.
TEST_F(UtilsLogTest, CutAndLogShortEmptyAndSizelessTexts) {
    Utils::CutAndLog("short", 10);
    Utils::CutAndLog("", 10);
    Utils::CutAndLog("whole", 0);
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{"[CutAndLog] START! Lenght=5", "chunk 1/1:\nshort",
                                        "[CutAndLog] END! Lenght=5", "[CutAndLog] START! Lenght=0",
                                        "[CutAndLog] 'str' is null or empty",
                                        "[CutAndLog] END! Lenght=0", "[CutAndLog] START! Lenght=5",
                                        "chunk 1/1:\nwhole", "[CutAndLog] END! Lenght=5"}));
}

TEST_F(UtilsLogTest, AddLogWritesNothing) {
    Utils::AddLog("LoadManager", "step {0}", 3);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(UtilsLogTest, DeviceRoutines) {
    engine::Device::SetUniqueIdentifier("0123abcd");
    Utils::PrintDeviceIDsInfo();
    ASSERT_EQ(log.Lines().size(), 2u);
    for (const auto& line : log.Lines()) {
        EXPECT_TRUE(line.text.starts_with("[DeviceInfo]"));
        EXPECT_NE(line.text.find("0123abcd"), std::string::npos);
    }
    // Of the two addresses the second one, IPv6, is returned. Without addresses the result is an
    // empty text.
    engine::Device::SetHostAddresses({"10.0.0.7", "fe80::1"});
    EXPECT_EQ(Utils::GetUserIP(), "fe80::1");
    engine::Device::SetHostAddresses({});
    EXPECT_EQ(Utils::GetUserIP(), "");
    Utils::CloseApplication();
    // Closing the application shows up here as a flag on the runtime, so the test process keeps
    // running.
    EXPECT_TRUE(runtime.quitting());
}

TEST_F(UtilsLogTest, SceneObjectPathsAndLayers) {
    auto* root = engine::GameObject::Create("Root");
    auto* child = engine::GameObject::Create("Child", root->transform());
    auto* leaf = engine::GameObject::Create("Leaf", child->transform());
    EXPECT_EQ(Utils::GetFullPath(leaf->transform()), "Root/Child/Leaf");
    EXPECT_EQ(Utils::GetFullPath(nullptr), "");
    // The layer goes to the given object and everything below it, while the parent keeps its own.
    Utils::SetLayerRecursively(child->transform(), 8);
    EXPECT_EQ(root->layer(), 0);
    EXPECT_EQ(child->layer(), 8);
    EXPECT_EQ(leaf->layer(), 8);
}

TEST(UtilsGeometryTest, ProjectionsOntoASegment) {
    const glm::vec3 from(0, 0, 0), to(0, 10, 0);
    // The point is projected onto the line and then held between the two ends. At height 4 it
    // lands inside; at -4 and 14 it would fall outside and gives the nearer end.
    EXPECT_EQ(Utils::HeightCalpmedProject({3, 4, 0}, from, to), glm::vec3(0, 4, 0));
    EXPECT_EQ(Utils::HeightCalpmedProject({3, -4, 0}, from, to), from);
    EXPECT_EQ(Utils::HeightCalpmedProject({3, 14, 0}, from, to), to);
    // Both ends are the same, so the segment has no length to divide by, and its start is
    // returned.
    EXPECT_EQ(Utils::HeightCalpmedProject({3, 14, 0}, from, from), from);

    const glm::vec3 a(0, 0, 0), b(4, 8, 2);
    EXPECT_EQ(Utils::HorizontalProject({9, -1, 9}, a, b), a);
    EXPECT_EQ(Utils::HorizontalProject({9, 9, 9}, a, b), b);
    // Only the height of the point matters: 2 out of 8 is a quarter of the way, so the result is a
    // quarter of b, (1, 2, 0.5). Heights beyond an end give that end.
    EXPECT_EQ(Utils::HorizontalProject({9, 2, 9}, a, b), glm::vec3(1, 2, 0.5f));
    EXPECT_EQ(Utils::ClampVectorByHeight({1, 5, 2}, 0, 3), glm::vec3(1, 3, 2));
    EXPECT_EQ(Utils::ClampVectorByHeight({1, -5, 2}, 0, 3), glm::vec3(1, 0, 2));
}

TEST(UtilsGeometryTest, HeightChoicesSortInPlace) {
    std::vector<glm::vec3> vs = {{0, 5, 0}, {1, -2, 0}, {2, 9, 0}, {3, 1, 0}};
    EXPECT_EQ(Utils::GetHeightUpperVector(vs), glm::vec3(2, 9, 0));
    // The call has sorted the caller's own list by rising height, so the order it had before is
    // lost. Callers that need it must pass a copy.
    EXPECT_EQ(vs.front(), glm::vec3(1, -2, 0));
    EXPECT_EQ(Utils::GetHeightLowerVector(vs), glm::vec3(1, -2, 0));
    // The nearest height wins: 5 is 1 away from 4, while the height 1 is 3 away.
    EXPECT_EQ(Utils::GetHeightMatchingVector(vs, {0, 4, 0}), glm::vec3(0, 5, 0));
    EXPECT_EQ(Utils::GetHeightUpperVector({}), glm::vec3(0));
}

}  // namespace

namespace {

class UtilsBoundsTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
};

TEST_F(UtilsBoundsTest, BoundsVerticesAndLocalBoxes) {
    const engine::Bounds box(glm::vec3(1, 2, 3), glm::vec3(2, 4, 6));
    // The box runs from (0, 0, 0) to (2, 4, 6). The four points are not all eight corners: x and z
    // change together, so they outline an upright rectangle across the box's diagonal.
    const auto v = Utils::GetBoundsVertices(box);
    EXPECT_EQ(v[0], glm::vec3(0, 0, 0));
    EXPECT_EQ(v[1], glm::vec3(0, 4, 0));
    EXPECT_EQ(v[2], glm::vec3(2, 4, 6));
    EXPECT_EQ(v[3], glm::vec3(2, 0, 6));

    // A parent scaled by 2 and moved: the local box is half as wide, centred at
    // the local image of the centre, flat in depth.
    engine::GameObject* parent = engine::GameObject::Create("panel");
    parent->transform()->SetPosition({10, 0, 0});
    parent->transform()->SetLocalScale({2, 2, 2});
    const engine::Bounds world(glm::vec3(10, 0, 0), glm::vec3(8, 4, 1));
    const engine::Bounds local = Utils::ConvertFromWorldToLocalBounds(world, parent->transform());
    EXPECT_NEAR(local.center.x, 0, 1e-5);
    EXPECT_NEAR(local.size().x, 4, 1e-5);
    EXPECT_NEAR(local.size().y, 2, 1e-5);
    EXPECT_EQ(local.size().z, 0);

    // A box of size 0.8 around 0.5 starts at 0.5 - 0.4 = 0.1, which leaves an equal margin on both
    // sides.
    const engine::Bounds vp = Utils::viewportBounds(0.8f);
    EXPECT_EQ(vp.center, glm::vec3(0.5f));
    EXPECT_NEAR(vp.min().x, 0.1f, 1e-6);
}

TEST_F(UtilsBoundsTest, DebugProjectionDrawsOnlyInDevelopmentViews) {
    Utils::DebugProjection(glm::vec3(1, 1, 0), glm::vec3(1, 0, 0));
    // Drawing is off in a fresh engine, so this first call must leave no line behind.
    EXPECT_TRUE(engine::DebugDraw::Lines().empty());
    engine::DebugDraw::SetEnabled(true);
    Utils::DebugProjection(glm::vec3(1, 1, 0), glm::vec3(1, 0, 0));
    Utils::DebugProjection(glm::vec3(0, 5, 0), glm::vec3(0, 0, 0), glm::vec3(0, 2, 0));
    const auto lines = engine::DebugDraw::Lines();
    // The call made while drawing was off adds nothing. The two-vector form adds one line and the
    // segment form two: a red one to the projected point and a green one.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].to, glm::vec3(1, 0, 0));
    EXPECT_EQ(lines[0].color, engine::DebugDraw::kRed);
    EXPECT_EQ(lines[1].to, glm::vec3(0, 2, 0));  // clamped to the segment's end
    EXPECT_EQ(lines[2].color, engine::DebugDraw::kGreen);
}

}  // namespace
