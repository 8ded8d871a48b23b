/*
 * Feeds hand-built report tables to the master server monitor and compares the text rows it logs.
 * List passes a table to ReadBattleServerStates and then calls ProcessReport; the rows return
 * through the NewLogEvent subscription into lines, which the tests read by index. A report is a
 * header, the hosts from the newest down, a total, a second header and then the game logic rows.
 * The monitor keeps hosts and their states from one List to the next, so tests build up history by
 * calling it repeatedly and stepping the manual clock.
 */
#include "game/tools/global_stats_report_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::realtime::Table;
using GlobalStats::MasterServerMonitor;
using State = GlobalStats::BaseServerMonitor::ServerStateType;

struct Line {
    std::string text;
    State state;
};

// The value types matter as much as the byte keys, since ReadState refuses a figure of another
// type. Key 202 is fixed at 7, which is the Ping figure in the expected rows.
Table StateTable(int32_t peers, uint8_t cpu, int16_t memory, int16_t lag) {
    return Table{{uint8_t{214}, peers},      {uint8_t{199}, lag},    {uint8_t{202}, int16_t{7}},
                 {uint8_t{198}, int16_t{3}}, {uint8_t{200}, memory}, {uint8_t{201}, cpu}};
}

// One game logic server's figures, nested under key 196 of a battle server's state and keyed there
// by address.
Table Load(float cpu, int16_t ram) {
    return Table{{uint8_t{195}, cpu}, {uint8_t{194}, ram}};
}

class ReportReaderTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    // The runtime takes the clock's address, so the clock has to be declared before it.
    engine::Runtime runtime{&clock};
    MasterServerMonitor reader;
    std::vector<Line> lines;
    int clears = 0;
    // Both callbacks capture this and write to lines and clears. Declaring the subscriptions last
    // means they are destroyed before the members they use.
    engine::Subscription onLine = reader.TextLogger().NewLogEvent.Subscribe(
        [this](const std::string& text, const std::string&, State state) {
            lines.push_back({text, state});
        });
    engine::Subscription onClear = reader.TextLogger().ClearEvent.Subscribe([this] { ++clears; });

    void List(const Table& list) {
        // Only the rows start afresh; clears and the monitor's hosts carry over from earlier
        // calls.
        lines.clear();
        reader.ReadBattleServerStates(list);
        reader.ProcessReport();
    }
};

TEST_F(ReportReaderTest, ThreeHostsAreNumberedFromMinusOneDownAndWrittenNewestFirst) {
    List(Table{{"10.0.0.1", StateTable(5, 10, 100, 4)},
               {"10.0.0.2", StateTable(6, 11, 101, 5)},
               {"10.0.0.3", StateTable(7, 12, 102, 6)}});
    EXPECT_EQ(clears, 1);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].text,
              "No.S          IP Adderss           Count    CPU      Memory   Ping     Lag      "
              "Name            GLCount ");
    // The Name column is empty; the GLCount column is 40 wide.
    EXPECT_EQ(lines[1].text,
              "No.-3         10.0.0.3             7          12         102        "
              "7          6" +
                  std::string(26, ' ') + "0" + std::string(39, ' '));
    // The first 35 characters are the number column (14) and the address column (21).
    EXPECT_EQ(lines[2].text.substr(0, 35), "No.-2         10.0.0.2             ");
    EXPECT_EQ(lines[3].text.substr(0, 35), "No.-1         10.0.0.1             ");
    // Players are summed over the hosts: 5 + 6 + 7 = 18.
    EXPECT_EQ(lines[4].text, "Total Servers: 3 Player: 18");
    // The second header is written even when no host reports game logic loads.
    EXPECT_EQ(lines[5].text, "No.S          IP Adderss           Count    CPU      Memory  ");
    for (const Line& l : lines)
        EXPECT_EQ(l.state, State::Normal) << l.text;
}

struct Threshold {
    const char* name;
    uint8_t cpu;
    int16_t memory;
    int16_t lag;
    State expected;
};

class ThresholdTest : public ReportReaderTest, public ::testing::WithParamInterface<Threshold> {};

TEST_P(ThresholdTest, ABattleServerIsLaggedPastItsThresholds) {
    const Threshold& t = GetParam();
    List(Table{{"10.0.0.9", StateTable(1, t.cpu, t.memory, t.lag)}});
    ASSERT_EQ(lines.size(), 4u);
    // Row 0 is the header, so the single host is row 1.
    EXPECT_EQ(lines[1].state, t.expected) << lines[1].text;
    EXPECT_EQ(log.Contains("Server 10.0.0.9 is lagged"), t.expected == State::Lagged);
}

// Each case raises one figure and leaves the others at zero, so a failure points at one threshold.
// CPU counts as lagged from 95 on, while memory and lag must exceed 500 and 80.
INSTANTIATE_TEST_SUITE_P(Cases, ThresholdTest,
                         ::testing::Values(Threshold{"Cpu95", 95, 0, 0, State::Lagged},
                                           Threshold{"Cpu94", 94, 0, 0, State::Normal},
                                           Threshold{"Memory501", 0, 501, 0, State::Lagged},
                                           Threshold{"Memory500", 0, 500, 0, State::Normal},
                                           Threshold{"Lag81", 0, 0, 81, State::Lagged},
                                           Threshold{"Lag80", 0, 0, 80, State::Normal}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReportReaderTest, AHostThatStopsAnsweringTurnsLaggedOnceItsStateIsOlderThanTenSeconds) {
    List(Table{{"10.0.0.1", StateTable(1, 0, 0, 0)}});
    ASSERT_EQ(lines[1].state, State::Normal);
    // An age of exactly ten seconds still counts as fresh; the later half second takes it to 10.5
    // and over the limit.
    runtime.Step(10.0);
    List(Table{{"10.0.0.2", StateTable(1, 0, 0, 0)}});
    // Rows: the new host -2, the old one -1.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2].text.substr(0, 35), "No.-1         10.0.0.1             ");
    EXPECT_EQ(lines[2].state, State::Normal);
    runtime.Step(0.5);
    List(Table{{"10.0.0.2", StateTable(1, 0, 0, 0)}});
    EXPECT_EQ(lines[2].state, State::Lagged) << lines[2].text;
    EXPECT_EQ(lines[1].state, State::Normal);
}

TEST_F(ReportReaderTest, EachHostKeepsAtMostTwentyStates) {
    // Peer counts run from 0 to 29, so finding 29 at the back shows that a full queue still takes
    // the newest state.
    for (int i = 0; i < 30; ++i)
        List(Table{{"10.0.0.1", StateTable(i, 0, 0, 0)}});
    ASSERT_EQ(reader.StateQueue().size(), 1u);
    EXPECT_EQ(reader.StateQueue()[0].second.size(), MasterServerMonitor::MAX_STATES);
    EXPECT_EQ(reader.StateQueue()[0].second.back().peerCount, 29);
}

TEST_F(ReportReaderTest, OptionalFiguresDefaultToZeroAndAStateWithoutItsFiguresIsSkipped) {
    Table noMemory{
        {uint8_t{214}, int32_t{1}}, {uint8_t{199}, int16_t{2}}, {uint8_t{198}, int16_t{9}}};
    auto read = MasterServerMonitor::ReadState(noMemory);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->memory, 0);
    EXPECT_EQ(read->disconnectConnect, 9);
    EXPECT_EQ(read->ping, 0);
    EXPECT_FALSE(read->glServerLoads);
    Table noPeers{{uint8_t{199}, int16_t{2}}};
    EXPECT_FALSE(MasterServerMonitor::ReadState(noPeers));
    // A figure present with the wrong type rejects the whole state, whereas an absent optional one
    // reads as zero.
    Table wrongType{{uint8_t{214}, int32_t{1}}, {uint8_t{199}, int16_t{2}}, {uint8_t{200}, "x"}};
    EXPECT_FALSE(MasterServerMonitor::ReadState(wrongType));
    // A missing server ends the list; those before it keep their states.
    Table list{{"10.0.0.1", StateTable(1, 0, 0, 0)},
               {"10.0.0.2", engine::realtime::Value()},
               {"10.0.0.3", StateTable(1, 0, 0, 0)}};
    reader.ReadBattleServerStates(list);
    ASSERT_EQ(reader.StateQueue().size(), 1u);
    EXPECT_EQ(reader.StateQueue()[0].first, "10.0.0.1");
}

TEST_F(ReportReaderTest, GameLogicLoadsAreMergedLaterRowWinsAndMarkedPastTheirThresholds) {
    Table a = StateTable(1, 0, 0, 0);
    a.Set(uint8_t{196}, Table{{"10.1.0.1", Load(10.0f, 100)}, {"10.1.0.2", Load(95.0f, 100)}});
    Table b = StateTable(1, 0, 0, 0);
    // These loads sit on the limits: -0.5 prints as 0, memory of 2200 is still normal, and 94.9
    // prints as 94 and stays under the CPU limit, so 2201 alone marks the last one.
    b.Set(uint8_t{196}, Table{{"10.1.0.1", Load(50.0f, 50)},
                              {"10.1.0.3", Load(-0.5f, 2200)},
                              {"10.1.0.4", Load(94.9f, 2201)}});
    // a is listed first, so it is row -1 and written after b (row -2).
    List(Table{{"10.0.0.1", a}, {"10.0.0.2", b}});
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[1].text.substr(0, 35), "No.-2         10.0.0.2             ");
    // GLCount is the host's own number of loads, taken before merging: b has three.
    EXPECT_EQ(lines[1].text.substr(lines[1].text.size() - 40), "3" + std::string(39, ' '));
    // b's loads come first; a's replace b's for the server both name.
    const std::vector<std::pair<std::string, State>> expected = {
        {"No.?          10.1.0.1             ??         10         100       ", State::Normal},
        {"No.?          10.1.0.3             ??         0          2200      ", State::Normal},
        {"No.?          10.1.0.4             ??         94         2201      ", State::Lagged},
        {"No.?          10.1.0.2             ??         95         100       ", State::Lagged},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(lines[5 + i].text, expected[i].first);
        EXPECT_EQ(lines[5 + i].state, expected[i].second) << expected[i].first;
    }
}

TEST_F(ReportReaderTest, TheMasterStateAddsOneNormalRowNumberedZeroWithoutClearing) {
    // CPU, memory and lag are all past the battle server thresholds, yet the master's row must
    // stay normal.
    reader.ProcessMasterState(StateTable(3, 99, 900, 200));
    EXPECT_EQ(clears, 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text,
              "No.0          Master               3          99         900        7          "
              "200        Master          0                                       ");
    EXPECT_EQ(lines[0].state, State::Normal);
}

}  // namespace
