#include "game/matchmaking/room_info.h"

#include <gtest/gtest.h>

#include <string>

#include "game/matchmaking/map_mode_helper.h"
#include "game/matchmaking/my_room_setting.h"
#include "tests/game/matchmaking/matchmaking_fixture.h"

namespace {

// English lists (data folder): words1 Red;Blue;Silent;Iron;Golden;...
// words2 Wolf;Eagle;Tiger;... words3 Valley;Harbour;Fortress;Canyon;...
class RoomInfoTest : public test::MatchmakingTest {};

// [SECTION] Ids and names

struct IdCase {
    int32_t word1, word2, word3, language, duplicate;
    const char* name;
};

TEST_F(RoomInfoTest, IdsPackAndNameTheirWordsInTheirLanguage) {
    for (const IdCase& c : {
             IdCase{3, 2, 1, 0, 0, "Iron Tiger Harbour"},
             IdCase{0, 0, 1, 0, 0, "Red Wolf Harbour"},
             IdCase{11, 9, 9, 0, 63, "Lucky Fox Arena (63)"},
             IdCase{0, 1, 2, kGerman, 0, "Rot Adler Festung"},
             IdCase{5, 3, 3, kGerman, 12, "Gefroren Falke Schlucht (12)"},
         }) {
        SCOPED_TRACE(c.name);
        const uint32_t id =
            RoomInfo::FormRoomID(c.word1, c.word2, c.word3, c.language, c.duplicate);
        EXPECT_EQ(id, static_cast<uint32_t>(c.word1) << 26 | static_cast<uint32_t>(c.word2) << 20 |
                          static_cast<uint32_t>(c.word3) << 14 |
                          static_cast<uint32_t>(c.duplicate) << 8 |
                          static_cast<uint32_t>(c.language));
        EXPECT_EQ(RoomInfo::RoomIDToName(id), std::optional<std::string>(c.name));
        EXPECT_EQ(RoomInfo::NameToRoomID(c.name), id);
    }
    EXPECT_EQ(Reports(), 0u);
}

TEST_F(RoomInfoTest, FieldsNeverSpillIntoTheirNeighbours) {
    // A language index of -1 (an unknown UI language) stays in its byte.
    EXPECT_EQ(RoomInfo::FormRoomID(1, 0, 0, -1, 0), (1u << 26) | 0xFFu);
    EXPECT_EQ(RoomInfo::FormRoomID(64, 0, 0, 0, 0), 0u);
    EXPECT_EQ(RoomInfo::FormRoomID(0, 0, 0, 0, 65), 1u << 8);
}

TEST_F(RoomInfoTest, NameToRoomIdAcrossLanguages) {
    // Words shared by two languages match the first language in order; the
    // language of the id is that of the last word matched.
    EXPECT_EQ(RoomInfo::NameToRoomID("Golden Wolf Tal"), RoomInfo::FormRoomID(4, 0, 0, kGerman, 0));
    EXPECT_EQ(RoomInfo::NameToRoomID("Blau Eagle Valley"), RoomInfo::FormRoomID(1, 1, 0, 0, 0));
    // An unknown word gives index 0 and leaves the language alone.
    EXPECT_EQ(RoomInfo::NameToRoomID("Rot Adler Nowhere"),
              RoomInfo::FormRoomID(0, 1, 0, kGerman, 0));
    EXPECT_EQ(Reports(), 0u);
}

TEST_F(RoomInfoTest, DuplicateSuffixOfAName) {
    const uint32_t plain = RoomInfo::FormRoomID(1, 2, 3, kGerman, 0);
    EXPECT_EQ(RoomInfo::NameToRoomID("Blau Tiger Schlucht (12)"), plain | 12u << 8);
    EXPECT_EQ(RoomInfo::NameToRoomID("Blau Tiger Schlucht (x)"), plain);
    EXPECT_EQ(RoomInfo::NameToRoomID("Blau Tiger Schlucht 12"), plain);
    EXPECT_EQ(RoomInfo::NameToRoomID("Blau Tiger Schlucht ()"), plain);
    EXPECT_EQ(Reports(), 0u);
}

TEST_F(RoomInfoTest, NamesThatDoNotDecodeGiveNoRoom) {
    EXPECT_EQ(RoomInfo::NameToRoomID(""), 0u);
    EXPECT_EQ(Reports(), 0u);
    // Too few words, and a suffix too wide for its six bits (it would
    // otherwise change the third word).
    for (const char* name : {"Red Wolf", "Red", "Iron Tiger Harbour (64)"}) {
        SCOPED_TRACE(name);
        const size_t before = Reports();
        EXPECT_EQ(RoomInfo::NameToRoomID(name), 0u);
        EXPECT_EQ(Reports(), before + 1);
    }
    // A suffix that is no number counts as none.
    EXPECT_EQ(RoomInfo::NameToRoomID("Iron Tiger Harbour (99999999999)"),
              RoomInfo::FormRoomID(3, 2, 1, 0, 0));
}

TEST_F(RoomInfoTest, IdsTheWordListsDoNotCoverGiveAnEmptyName) {
    EXPECT_EQ(RoomInfo::RoomIDToName(0), std::nullopt);
    // German has six first words, English twelve.
    EXPECT_EQ(RoomInfo::RoomIDToName(RoomInfo::FormRoomID(11, 0, 0, 0, 0)), "Lucky Wolf Valley");
    EXPECT_EQ(RoomInfo::RoomIDToName(RoomInfo::FormRoomID(11, 0, 0, kGerman, 0)), "");
    EXPECT_EQ(RoomInfo::RoomIDToName(RoomInfo::FormRoomID(0, 0, 0, 200, 1)), "");
    // French has no table at all.
    EXPECT_EQ(RoomInfo::RoomIDToName(RoomInfo::FormRoomID(0, 0, 1, 3, 0)), "");
    EXPECT_EQ(Reports(), 3u);
}

TEST_F(RoomInfoTest, ARoomMadeInRussianIsNamedByItsIdAsItsMakerNamedIt) {
    // The maker's name comes from its current language's lists; every
    // other client reads the id in that language, without fallback.
    ASSERT_TRUE(engine::Localization::SetCurrentLanguage("Russian"));
    MyRoomSetting room(0, "");  // no map catalogue here: that is reported
    ASSERT_FALSE(room.Name().empty());
    const size_t reported = Reports();
    EXPECT_EQ(RoomInfo::RoomIDToName(room.RoomID()), room.Name());
    EXPECT_EQ(Reports(), reported) << "the id's words are all in its language's lists";
}

// [SECTION] Duplicate names of a room

TEST_F(RoomInfoTest, DuplicateIndexesReplaceEachOther) {
    RoomInfo room("Red Wolf Valley", "", 0, 0, "Harbour");
    room.AddDuplicateIndexToName(2);
    EXPECT_EQ(room.Name(), "Red Wolf Valley (2)");
    room.AddDuplicateIndexToName(3);
    EXPECT_EQ(room.Name(), "Red Wolf Valley (3)");
}

TEST_F(RoomInfoTest, ANameThatAlreadyHasASuffixDoesNotStack) {
    RoomInfo room;
    room.SetName("Red Wolf Valley (2)");
    room.AddDuplicateIndexToName(3);
    EXPECT_EQ(room.Name(), "Red Wolf Valley (3)");

    // A new name after a suffixed one becomes the base of the next suffix.
    room.SetName("Blue Eagle Canyon");
    room.AddDuplicateIndexToName(2);
    EXPECT_EQ(room.Name(), "Blue Eagle Canyon (2)");
}

TEST_F(RoomInfoTest, DuplicateIndexIntoTheId) {
    RoomInfo room;
    room.SetRoomID(1, 2, 3, 0);
    EXPECT_EQ(room.RoomID(), RoomInfo::FormRoomID(1, 2, 3, 0, 0));
    EXPECT_TRUE(log.Contains("[SetRoomID(...)] index_1=1, index_2=2, index_3=3, langIndex=0"));
    room.AddDuplicateIndexToRoomID(5);
    EXPECT_EQ(room.RoomID(), RoomInfo::FormRoomID(1, 2, 3, 0, 5));
}

TEST_F(RoomInfoTest, ALaterDuplicateIndexReplacesTheEarlierInIdAndNameAlike) {
    RoomInfo room;
    room.SetRoomID(1, 2, 3, 0);
    room.SetName(*RoomInfo::RoomIDToName(room.RoomID()));
    for (int32_t n : {2, 4, 1}) {
        room.AddDuplicateIndexToRoomID(n);
        room.AddDuplicateIndexToName(n);
        EXPECT_EQ(room.RoomID(), RoomInfo::FormRoomID(1, 2, 3, 0, n)) << n;
        // A clan member decodes the id back into the same name.
        EXPECT_EQ(RoomInfo::RoomIDToName(room.RoomID()), room.Name()) << n;
    }
}

// [SECTION] Generated names

TEST_F(RoomInfoTest, GeneratedNamesAreThreeWordsOfTheCurrentLanguage) {
    for (int i = 0; i < 50; ++i) {
        int32_t a = -1, b = -1, c = -1;
        const std::string name = MapModeHelper::GenerateMapName(a, b, c);
        ASSERT_LT(a, 12);
        ASSERT_LT(b, 10);
        ASSERT_LT(c, 10);
        EXPECT_EQ(name, MapModeHelper::NameList1()[a] + " " + MapModeHelper::NameList2()[b] + " " +
                            MapModeHelper::NameList3()[c]);
        EXPECT_EQ(MapModeHelper::GetNamePart(2, MapModeHelper::NameList2()[b]), b);
    }
    EXPECT_EQ(MapModeHelper::GetNamePart(2, "Nowhere"), -1);
    EXPECT_EQ(MapModeHelper::GetNamePart(4, "Red"), -1);
    EXPECT_EQ(MapModeHelper::FormMapName("a", "b", "c", 2), "a b c (2)");
}

TEST_F(RoomInfoTest, WordListsKeepEmptyEntriesInPlace) {
    EXPECT_EQ(MapModeHelper::SplitWords("a;;b;"), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_TRUE(MapModeHelper::SplitWords("").empty());
}

}  // namespace
