// [SECTION] chat
// [SECTION] info line

#include "game/battle/battle_chat.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <type_traits>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/game_score.h"
#include "game/battle/player_manager.h"
#include "game/foundation/language_manager.h"
#include "game/profile/local_user.h"
#include "game/social/bad_world_filter.h"

namespace rt = engine::realtime;

namespace {

// The text form of a received value: strings as they are, numbers plainly.
std::string TextOf(const rt::Value& v) {
    // The branch order matters because bool and uint8_t are arithmetic types too: behind the
    // general number branch, true would never reach "True". A byte 77 gives "77", and a value with
    // no content gives empty text.
    std::string out;
    v.Visit([&](const auto& content) {
        using T = std::decay_t<decltype(content)>;
        if constexpr (std::is_same_v<T, std::string>)
            out = content;
        else if constexpr (std::is_same_v<T, bool>)
            out = content ? "True" : "False";
        else if constexpr (std::is_same_v<T, uint8_t>)
            out = std::to_string(static_cast<int>(content));
        else if constexpr (std::is_arithmetic_v<T>)
            out = fmt::format("{}", content);
        else if constexpr (std::is_same_v<T, std::monostate>)
            out.clear();
        else
            out = v.ToString();
    });
    return out;
}

// A text of the local table with "{0}" put in for the argument. A key the
// server names is never read as a format: nothing but "{0}" is replaced.
std::string FillArgument(std::string_view key, std::string_view argument) {
    std::string text = LanguageManager::Instance()->GetText(key);
    constexpr std::string_view slot = "{0}";
    // The search goes on behind the inserted argument, so an argument that itself holds "{0}" is
    // not expanded again and the loop ends. With the text "{0}!" and the argument "{0}", the slot
    // at 0 is replaced, the next search starts at 3 and finds nothing.
    for (size_t at = text.find(slot); at != std::string::npos;
         at = text.find(slot, at + argument.size()))
        text.replace(at, slot.size(), argument);
    return text;
}

// Throws when the roster, the score or the user's row is absent, so a caller gets a real row's
// name or no result at all. BattleInfo::AddMessage looks up both names before it appends, so a
// line with an unknown player is not added.
std::string NameOf(int32_t userId) {
    KXPlayerManager* roster = PlayerManager::Instance();
    GameScore* score = roster ? roster->GameScore() : nullptr;
    const ScorePlayer* row = score ? score->GetScore(userId) : nullptr;
    if (!row)
        throw std::runtime_error("no score row of user " + std::to_string(userId));
    return row->UserName();
}

// Drops the expired lines, then makes room for exactly one more, because both callers push a line
// right after. With a cap of 30 and 30 live lines, 30 - 30 + 1 = 1 line goes and the push brings
// the list back to 30. New lines are pushed at the back, so the front is cut first. The caller
// must hold the lock of the list.
template <class T>
void Prune(std::vector<T>& lines, float life, size_t cap) {
    const double now = engine::Time::time();
    std::erase_if(lines, [&](const T& line) { return now - line.time >= life; });
    if (lines.size() >= cap)
        lines.erase(lines.begin(), lines.begin() + static_cast<ptrdiff_t>(lines.size() - cap + 1));
}

// The registered reset destroys the object, and the next Instance() call builds a fresh one. A
// pointer or reference kept from before the reset dangles afterwards, so fetch the instance anew
// for each use.
std::unique_ptr<BattleChat>& ChatSingleton() {
    static std::unique_ptr<BattleChat> chat;
    static const engine::StaticReset reset{"BattleChat.Instance", [] { chat.reset(); }};
    return chat;
}

// Same lifetime rules as ChatSingleton, with a separate object and a separate reset.
std::unique_ptr<BattleInfo>& InfoSingleton() {
    static std::unique_ptr<BattleInfo> info;
    static const engine::StaticReset reset{"BattleInfo.Instance", [] { info.reset(); }};
    return info;
}

}  // namespace

// [SECTION] chat

BattleChat::ChatMessage::ChatMessage(std::string user, std::string message, MessageType type,
                                     int16_t team)
    : user(std::move(user)),
      message(std::move(message)),
      type(type),
      time(engine::Time::time()),
      team(team) {}

// For lines without a speaker: the user stays empty and the team is 0.
BattleChat::ChatMessage::ChatMessage(std::string message, MessageType type)
    : ChatMessage(std::string(), std::move(message), type, 0) {}

BattleChat* BattleChat::Instance() {
    auto& chat = ChatSingleton();
    if (!chat)
        chat = std::make_unique<BattleChat>();
    return chat.get();
}

// Every new chat line enters here, whichever public method made it. Pruning, adding and the
// revision step happen under one lock, so a reader sees either the old list and number or the new
// ones. The mutex is not recursive: do not call this with messagesLocker held.
void BattleChat::Append(ChatMessage message) {
    std::lock_guard lock(messagesLocker);
    Prune(messages, msg_aliveTime, kMaxMessages);
    messages.push_back(std::move(message));
    ++revision;
}

void BattleChat::OnMessage(const rt::Table& data, bool fromServer) {
    try {
        // A table with the number 251 under integer key 0 is discarded before its text is read,
        // without a log entry.
        const rt::Value* drop = data.Find(rt::Key(kDropKey));
        if (drop && drop->IsNumber() && drop->TryNumber<int32_t>() == kDropValue)
            return;
        std::string text = BadWorldFilter::Check(TextOf(data.At(kText)));
        std::string writer = BadWorldFilter::CheckLite(TextOf(data.At(kWriter)));
        // Type and team are optional. A line without them counts as PUBLIC and team 0, which
        // matches NewMessage, where the type is left out unless the line is for the team.
        const rt::Value* typeValue = data.Find(kType);
        auto type = typeValue ? static_cast<MessageType>(typeValue->ToNumber<uint8_t>())
                              : MessageType::PUBLIC;
        const rt::Value* teamValue = data.Find(kTeam);
        const int16_t team = teamValue ? teamValue->ToNumber<int16_t>() : int16_t{0};
        if (type == MessageType::SYSTEM && !fromServer) {
            // A player cannot speak for the system: the line stays theirs.
            type = MessageType::PUBLIC;
        } else if (type == MessageType::SYSTEM) {
            // Only a system line from the server gets this far. With an argument, its text serves
            // as a key into the language table and the argument fills the slot; without one, the
            // text is shown as received.
            if (const rt::Value* argument = data.Find(kArgument))
                text = FillArgument(text, TextOf(*argument));
        }
        // An exception while reading leaves before this point, so a half-read line never enters
        // the list.
        Instance()->Append(ChatMessage(std::move(writer), std::move(text), type, team));
    } catch (const std::exception& e) {
        engine::Log::Error("Exception handling public message: {0}", e.what());
    }
}

void BattleChat::UserLeave(const ScorePlayer& row) {
    const std::string text = LanguageManager::Instance()->GetTextFormat(
        "Player {0} has fled out the battle", row.UserName());
    Instance()->Append(ChatMessage(row.UserName(), text, MessageType::LEAVE, 0));
}

// A team number below 1 gives the neutral text and team 0, 1 gives Red, and anything higher falls
// through to Blue with team 2. So -1 is stored as 0, and 3 would be stored as 2.
void BattleChat::UserJoined(const ScorePlayer& row) {
    const char* key = "Player {0} has joined the Blue Squad";
    int16_t team = 2;
    if (row.TeamNum() < 1) {
        key = "Player {0} has joined the battle";
        team = 0;
    } else if (row.TeamNum() == 1) {
        key = "Player {0} has joined the Red Squad";
        team = 1;
    }
    const std::string text = LanguageManager::Instance()->GetTextFormat(key, row.UserName());
    Instance()->Append(ChatMessage(row.UserName(), text, MessageType::JOINED, team));
}

void BattleChat::AchievementMessage(std::string_view userName, std::string_view achievement) {
    const std::string text = LanguageManager::Instance()->GetTextFormat(
        "Player {0} complete achievement \"{1}\"", userName, achievement);
    // The player is named inside the text only; the user field of the line stays empty.
    Instance()->Append(ChatMessage(text, MessageType::ACHIEVEMENT));
}

// Adds the line to the local list only; nothing is sent from here.
void BattleChat::NewLocalMessage(std::string_view userName, std::string_view text) {
    Instance()->Append(
        ChatMessage(std::string(userName), std::string(text), MessageType::PUBLIC, 0));
}

bool BattleChat::IsWrite() {
    return Instance()->isWrite;
}

void BattleChat::SetIsWrite(bool write) {
    BattleChat* chat = Instance();
    chat->isWrite = write;
    if (write) {
        // A line already begun, for example through SetNewMessageStr, is kept; the empty one is
        // made only when there is none.
        if (!chat->newMessageStr)
            chat->newMessageStr = std::string();
        return;
    }
    if (chat->newMessageStr) {
        const std::string& line = *chat->newMessageStr;
        // A line of nothing but spaces, tabs and line breaks is not sent, yet it is cleared below
        // like any other.
        if (line.find_first_not_of(" \t\r\n") != std::string::npos) {
            // NewMessage reads the team flag, so the table must be built before the flag is
            // cleared at the end. Without a network manager the line is simply dropped.
            const rt::Table out = NewMessage(line);
            if (BattleNetworkManager* hub = BattleNetworkManager::Instance())
                hub->SendChat(out);
        }
    }
    chat->newMessageStr.reset();
    chat->isTeam = false;
}

bool BattleChat::IsTeam() {
    return Instance()->isTeam;
}

void BattleChat::SetIsTeam(bool team) {
    Instance()->isTeam = team;
}

BattleChat::MessageType BattleChat::CurrentMessageType() {
    return Instance()->messageType;
}

// Holds no value while no line is being written. The reference points into the singleton, so later
// calls change what it shows; copy the text to keep it.
const std::optional<std::string>& BattleChat::NewMessageStr() {
    return Instance()->newMessageStr;
}

void BattleChat::SetNewMessageStr(std::string text) {
    Instance()->newMessageStr = std::move(text);
}

rt::Table BattleChat::NewMessage(std::string_view text) {
    rt::Table t{{kText, std::string(text)}};
    // Only a team line carries a type, the byte 249 under key 80. A public line goes out with its
    // text alone.
    if (IsTeam())
        t.Set(kType, static_cast<uint8_t>(MessageType::TEAM));
    return t;
}

void BattleChat::ClearOld() {
    BattleChat* chat = Instance();
    std::lock_guard lock(chat->messagesLocker);
    const double now = engine::Time::time();
    // A line made at 5.0 s goes once the clock reads 15.0 s, the same limit as in Prune. The
    // revision moves only if something was erased, so a view does not reread an unchanged list.
    if (std::erase_if(chat->messages,
                      [&](const ChatMessage& line) { return now - line.time >= msg_aliveTime; }))
        ++chat->revision;
}

// Raises the revision even if the list was already empty.
void BattleChat::RemoveAll() {
    BattleChat* chat = Instance();
    std::lock_guard lock(chat->messagesLocker);
    chat->messages.clear();
    ++chat->revision;
}

// Returns a copy made under the lock, so the caller can walk the lines while others append.
std::vector<BattleChat::ChatMessage> BattleChat::Messages() {
    BattleChat* chat = Instance();
    std::lock_guard lock(chat->messagesLocker);
    return chat->messages;
}

// Locked separately from Messages(), so a line may arrive between the two calls. Read the revision
// first, then the lines: a late line then shows up as a changed revision next time, whereas the
// other order could miss it.
uint64_t BattleChat::Revision() {
    BattleChat* chat = Instance();
    std::lock_guard lock(chat->messagesLocker);
    return chat->revision;
}

// [SECTION] info line

BattleInfo* BattleInfo::Instance() {
    auto& info = InfoSingleton();
    if (!info)
        info = std::make_unique<BattleInfo>();
    return info.get();
}

// Works like BattleChat::Append, with a cap of 20 and its own lock, which the caller must not
// already hold.
void BattleInfo::Append(std::string text) {
    std::lock_guard lock(messageLock);
    Prune(messages, msg_aliveTime, kMaxMessages);
    messages.push_back(BattleMessage{std::move(text), engine::Time::time()});
    ++revision;
}

void BattleInfo::AddMessage(const rt::Table& data) {
    try {
        // The table {1: 3, 2: 17, 3: 42} has code 3, Revenge, and yields the line that user 17
        // took revenge on user 42.
        AddMessage(static_cast<BattleMessageCode>(data.At(rt::Key(int32_t{1})).ToNumber<int32_t>()),
                   data);
    } catch (const std::exception& e) {
        engine::Log::Error("BattleInfo::AddMessage exception: {0}", e.what());
    }
}

// Called directly, this overload lets a failed Revenge or Domination reach the caller; the
// overload that takes only a table catches and logs it.
void BattleInfo::AddMessage(BattleMessageCode code, const rt::Table& data) {
    const auto number = [&](int32_t key) { return data.At(rt::Key(key)).ToNumber<int32_t>(); };
    switch (code) {
        case BattleMessageCode::Revenge:
        case BattleMessageCode::Domination: {
            const char* key = code == BattleMessageCode::Revenge ? "{0} took revenge on {1}"
                                                                 : "{0} has dominate on {1}";
            const std::string first = NameOf(number(2));
            const std::string second = NameOf(number(3));
            Append(LanguageManager::Instance()->GetTextFormat(key, first, second));
            break;
        }
        // Only writes to the log and adds no line, so the revision stays as it is. The inner try
        // keeps a bad table from leaving this case.
        case BattleMessageCode::NewLevel:
            engine::Log::Info("[BattleInfo] NewLevel");
            try {
                if (number(2) == LocalUser::UserID())
                    engine::Log::Info("Congatulate you have new level {0}", number(3));
            } catch (const std::exception& e) {
                engine::Log::Error("[BattleInfo] NewLevel Exception: {0}", e.what());
            }
            break;
        // Codes without a case are ignored without a log entry.
        default:
            break;
    }
}

void BattleInfo::ClearOld() {
    BattleInfo* info = Instance();
    std::lock_guard lock(info->messageLock);
    const double now = engine::Time::time();
    if (std::erase_if(info->messages,
                      [&](const BattleMessage& line) { return now - line.time >= msg_aliveTime; }))
        ++info->revision;
}

std::vector<BattleMessage> BattleInfo::Messages() {
    std::lock_guard lock(messageLock);
    return messages;
}

uint64_t BattleInfo::Revision() {
    std::lock_guard lock(messageLock);
    return revision;
}
