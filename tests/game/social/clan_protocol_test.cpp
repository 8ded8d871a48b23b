/*
 * Feeds hand-built tables, keyed by byte codes, to the event and response constructors and checks
 * the fields, the text forms and the refusals. Base supplies the two keys an event needs, the user
 * under 241 and the time under 239, and With lays an event's own keys over them. Missing base keys
 * raise ClanProtocolError, while a join and the answers fall back to zero or empty for what they
 * lack. A value of the wrong type is an error in both kinds.
 */
#include "game/social/clan_protocol.h"

#include <gtest/gtest.h>

namespace {

namespace rt = engine::realtime;
using namespace Torva::Network::Netlink::Clan;
using namespace Torva::Network::Netlink::Clan::Event;
using namespace Torva::Network::Netlink::Clan::Operations;

// The integer widths are part of the format: the user is 32-bit and the time 64-bit, and the
// reader does not convert between widths.
rt::Table Base(int32_t user = 7, int64_t time = 1700000000) {
    return rt::Table{{rt::Key(uint8_t{241}), rt::Value(user)},
                     {rt::Key(uint8_t{239}), rt::Value(time)}};
}

// Works on its own copy of the table. A key already in it is replaced, which lets the error cases
// spoil one of Base's keys and leave the other good.
rt::Table With(rt::Table t, std::initializer_list<std::pair<uint8_t, rt::Value>> more) {
    for (const auto& [k, v] : more)
        t.Set(rt::Key(k), v);
    return t;
}

TEST(ClanProtocolTest, EventsReadTheirKeys) {
    // The byte keys land as 89 member id, 90 trophies, 98 name, 91 member level and 104 user
    // level. The text form prints the user level ahead of the member level, so it does not follow
    // the order of the keys here.
    const EvAcceptInvite accept(With(Base(), {{89, int32_t{55}},
                                              {90, int32_t{12}},
                                              {98, std::string("Newbie")},
                                              {91, int32_t{2}},
                                              {104, int32_t{6}}}));
    EXPECT_EQ(accept.MemberID, 55);
    EXPECT_EQ(accept.Name, "Newbie");
    EXPECT_EQ(accept.EventTime, 1700000000);
    EXPECT_EQ(accept.ToString(),
              "[EvAcceptInvite: MemberID=55, Trophies=12, Name=Newbie UserLevel=6, MemberLevel=2, "
              "base:[EventBase: UserID=7 Time=1700000000]]");

    const EvDeclineInvite decline(With(Base(), {{88, int32_t{3}}, {89, int32_t{4}}}));
    EXPECT_EQ(decline.InviterId, 3);
    EXPECT_EQ(decline.InvitedId, 4);
    const EvBlueprintRequest ask(
        With(Base(), {{95, int32_t{9}}, {96, int32_t{11}}, {94, int32_t{5}}}));
    EXPECT_EQ(ask.ToString(),
              "[EvBlueprintRequest: RequestId=9, BlueprintId=11, MaxCount=5, base:[EventBase: "
              "UserID=7 Time=1700000000]]");
    // The server address travels as one 32-bit number under key 9; this value still fits a signed
    // int32 without turning negative.
    const EvChangeState state(With(Base(), {{10, int32_t{3}}, {9, int32_t{0x7F000001}}}));
    EXPECT_EQ(state.RoomId, 3);
    EXPECT_EQ(state.ServerIpV4, 0x7F000001);
    const EvChatMessage chat(With(Base(), {{100, std::string("hi [ff0000]you")}}));
    EXPECT_EQ(chat.Message, "hi [ff0000]you");
    EXPECT_EQ(EvUnjoin(Base()).ToString(),
              "[EvUnjoin: base:[EventBase: UserID=7 Time=1700000000]]");
}

TEST(ClanProtocolTest, AJoinReadsWhatItHas) {
    const EvJoin bare(Base(8));
    EXPECT_EQ(bare.ClanID, 0);
    EXPECT_EQ(bare.Name, "");
    EXPECT_EQ(bare.Trophies, 0);
    EXPECT_EQ(bare.MemberLevel, 0);
    EXPECT_EQ(bare.UserLevel, 0);
    // With no member key in the table, the joiner is the base event's user, here 8.
    EXPECT_EQ(bare.MemberID, 8);

    const EvJoin full(
        With(Base(8), {{1, int32_t{5}}, {98, std::string("Bob")}, {90, int32_t{30}}}));
    EXPECT_EQ(full.ClanID, 5);
    EXPECT_EQ(full.Name, "Bob");
    EXPECT_EQ(full.Trophies, 30);
    // Present but of another type is still an error.
    EXPECT_THROW(EvJoin(With(Base(8), {{1, int64_t{5}}})), ClanProtocolError);
}

TEST(ClanProtocolTest, MissingOrMistypedKeysAreErrors) {
    struct Case {
        const char* what;
        rt::Table table;
    };
    // Each row breaks one thing. The first two leave out a base key; the last three keep both keys
    // but give one a value of the wrong width or a null.
    const Case cases[] = {
        {"no user", rt::Table{{rt::Key(uint8_t{239}), rt::Value(int64_t{1})}}},
        {"no time", rt::Table{{rt::Key(uint8_t{241}), rt::Value(int32_t{1})}}},
        {"a 32-bit time", With(Base(), {{239, int32_t{5}}})},
        {"a 16-bit user", With(Base(), {{241, int16_t{5}}})},
        {"a null user", With(Base(), {{241, rt::Value()}})},
    };
    for (const Case& c : cases)
        EXPECT_THROW(EvUnjoin{c.table}, ClanProtocolError) << c.what;
    EXPECT_THROW(EvRemove(With(Base(), {{92, int32_t{3}}})), ClanProtocolError);
    // Good base keys do not make up for an event's own bad one: the text under key 100 has to be a
    // string.
    EXPECT_THROW(EvChatMessage(With(Base(), {{100, int32_t{3}}})), ClanProtocolError);
    EXPECT_THROW(EvChangeAccess(With(Base(), {{101, int32_t{1}}, {102, int32_t{2}}})),
                 ClanProtocolError);
}

TEST(ClanProtocolTest, TheStatesAnswer) {
    // An answer without key 8 means no states and is not an error.
    EXPECT_TRUE(GetStatesResponse(rt::Table{}).States.empty());
    const rt::Table one{{rt::Key(uint8_t{92}), rt::Value(int32_t{4})},
                        {rt::Key(uint8_t{10}), rt::Value(int32_t{2})}};
    const rt::Table answer{
        {rt::Key(uint8_t{8}), rt::Value(rt::ObjectArray{rt::Value(one), rt::Value(rt::Table{})})}};
    // Each array element yields a state, even an empty table, so two elements give two states. The
    // first lacks key 9 and the second lacks every key; what is missing reads as 0.
    const GetStatesResponse states(answer);
    ASSERT_EQ(states.States.size(), 2u);
    EXPECT_EQ(states.States[0].MemberId, 4);
    EXPECT_EQ(states.States[0].RoomId, 2);
    EXPECT_EQ(states.States[0].ServerIpv4, 0);
    EXPECT_EQ(states.States[1].MemberId, 0);
    EXPECT_EQ(states.ToString(), "[GetStatesResponse] States.Count=2");

    // Leniency ends at the shape: key 8 must hold an array, its elements must be tables, and a
    // table keyed by strings instead of bytes is refused too.
    const rt::Table notArray{{rt::Key(uint8_t{8}), rt::Value(int32_t{1})}};
    EXPECT_THROW(GetStatesResponse{notArray}, ClanProtocolError);
    const rt::Table notTables{
        {rt::Key(uint8_t{8}), rt::Value(rt::ObjectArray{rt::Value(int32_t{1})})}};
    EXPECT_THROW(GetStatesResponse{notTables}, ClanProtocolError);
    const rt::Table stringKeys{
        {rt::Key(uint8_t{8}), rt::Value(rt::ObjectArray{rt::Value(rt::Table{
                                  {rt::Key(std::string("m")), rt::Value(int32_t{1})}})})}};
    EXPECT_THROW(GetStatesResponse{stringKeys}, ClanProtocolError);

    // The clan id sits under key 1, as in a join event, and an answer without it reads as 0.
    EXPECT_EQ(LocalUserJoinRequestAcceptedResponse(rt::Table{}).ClanID, 0);
    EXPECT_EQ(LocalUserJoinRequestAcceptedResponse(
                  rt::Table{{rt::Key(uint8_t{1}), rt::Value(int32_t{12})}})
                  .ClanID,
              12);
}

}  // namespace
