#pragma once
// The battle's chat lines and its info line (revenges and dominations),
// process-wide. Lines live 10 s; both lists are pruned on every append and
// held to a cap, so they stay small however long the run.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/realtime/value.h"

class ScorePlayer;

class BattleChat {
public:
    enum class MessageType : uint8_t {
        JOINED = 255,
        LEAVE = 254,
        PUBLIC = 253,
        INFO = 252,
        ACHIEVEMENT = 251,
        PRIVATE = 250,
        TEAM = 249,
        COMMAND = 248,
        BATTLE = 247,
        SYSTEM = 246,
    };

    struct ChatMessage {
        ChatMessage(std::string user, std::string message, MessageType type, int16_t team);
        ChatMessage(std::string message, MessageType type);
        std::string user;
        std::string message;
        MessageType type = MessageType::PUBLIC;
        double time = 0;  // engine time, s
        int16_t team = 0;
    };

    // [SECTION] Keys of the chat tables.
    static constexpr int32_t kDropKey = 0;  // an integer key, not a byte
    static constexpr int32_t kDropValue = 251;
    static constexpr uint8_t kText = 77;
    static constexpr uint8_t kType = 80;
    static constexpr uint8_t kTeam = 84;
    static constexpr uint8_t kWriter = 85;
    static constexpr uint8_t kArgument = 100;

    static constexpr float msg_aliveTime = 10.0f;
    static constexpr size_t kMaxMessages = 30;

    static BattleChat* Instance();

    // A received line. `fromServer`: the event came from the server itself
    // rather than from a player; only such lines may be SYSTEM lines. A
    // failure is logged and the line is lost.
    static void OnMessage(const engine::realtime::Table& data, bool fromServer);
    static void UserLeave(const ScorePlayer& row);
    static void UserJoined(const ScorePlayer& row);
    static void AchievementMessage(std::string_view userName, std::string_view achievement);
    static void NewLocalMessage(std::string_view userName, std::string_view text);

    // [SECTION] Writing a line.
    static bool IsWrite();
    // True starts an empty line; false hands a non-blank line to NewMessage
    // and sends it, then clears the line and the team flag.
    static void SetIsWrite(bool write);
    static bool IsTeam();
    static void SetIsTeam(bool team);
    static MessageType CurrentMessageType();
    static const std::optional<std::string>& NewMessageStr();
    static void SetNewMessageStr(std::string text);
    // The outgoing line table: 77 the text, 80 TEAM when IsTeam.
    static engine::realtime::Table NewMessage(std::string_view text);

    static void ClearOld();
    static void RemoveAll();
    // The lines now held, oldest first.
    static std::vector<ChatMessage> Messages();
    // Changes whenever a line comes or goes: a view reads the lines again
    // only then.
    static uint64_t Revision();

private:
    void Append(ChatMessage message);

    bool isTeam = false;
    MessageType messageType = MessageType::PUBLIC;
    std::optional<std::string> newMessageStr;
    bool isWrite = false;
    std::vector<ChatMessage> messages;
    std::mutex messagesLocker;
    uint64_t revision = 0;
};

// One line of the info line: its text and the engine time it was made.
struct BattleMessage {
    std::string text;
    double time = 0;
};

class BattleInfo {
public:
    enum class BattleMessageCode : int32_t { NewLevel = 1, Domination = 2, Revenge = 3 };

    static constexpr float msg_aliveTime = 10.0f;
    static constexpr size_t kMaxMessages = 20;

    static BattleInfo* Instance();

    // Reads the code (integer key 1) and adds its line; a failure is logged.
    void AddMessage(const engine::realtime::Table& data);
    void AddMessage(BattleMessageCode code, const engine::realtime::Table& data);
    static void ClearOld();
    // The lines now held, oldest first.
    std::vector<BattleMessage> Messages();
    // Changes whenever a line comes or goes.
    uint64_t Revision();

private:
    void Append(std::string text);

    std::mutex messageLock;
    std::vector<BattleMessage> messages;
    uint64_t revision = 0;
};
