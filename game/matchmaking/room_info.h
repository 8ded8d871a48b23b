#pragma once
// The identity of a battle room: its name, the 32-bit room id that encodes
// the name, its battle server's address, the level range and the map.
// Friends and clan members carry one for the room they play in.
//
// Room id layout (bit 0 lowest):
//   26-31  index of the first word in the first word list
//   20-25  index of the second word       14-19  index of the third word
//    8-13  duplicate index n of the " (n)" suffix, 0 for none
//    0-7   index of the words' language among the interface languages
// An id is only meaningful between clients that share the word lists and
// the language order.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class RoomInfo {
public:
    RoomInfo() = default;
    RoomInfo(std::string name, std::string serverIP, int16_t lvlMin, int16_t lvlMax,
             std::string mapSystemName);
    virtual ~RoomInfo() = default;

    // [SECTION] Name and id.
    // Three words separated by single blanks, optionally with " (n)".
    const std::string& Name() const { return _name; }
    // The name without its suffix is kept for AddDuplicateIndexToName.
    void SetName(std::string value);
    uint32_t RoomID() const { return _roomID; }
    // Packs the id of a name without suffix and logs the indexes.
    void SetRoomID(int32_t index_1, int32_t index_2, int32_t index_3, int32_t langIndex);
    // Each field keeps to its bits: a value too wide for its field is cut to
    // that width rather than spilling into its neighbour.
    static uint32_t FormRoomID(int32_t index_1, int32_t index_2, int32_t index_3, int32_t langIndex,
                               int32_t duplicateIndex);
    void AddDuplicateIndexToRoomID(int32_t n);
    // The original words followed by " (n)"; a suffix already there is
    // replaced, never stacked.
    void AddDuplicateIndexToName(int32_t n);
    // Nothing for 0; the name in the id's language otherwise, or empty text
    // (with a problem report) when the word lists do not cover the id.
    static std::optional<std::string> RoomIDToName(uint32_t roomID);
    // The id of a name, matching each word in every language's word list;
    // 0 (with a problem report where the name cannot be read) when the name
    // is empty, has fewer than three words, or has an index that does not
    // fit its field.
    static uint32_t NameToRoomID(std::string_view name);

    // [SECTION] Server, levels and map.
    std::string ServerIP;  // host:port for a friend's room; empty for listed rooms
    int16_t UserLvlMin = 0;
    int16_t UserLvlMax = 0;
    std::string MapName;  // the map's name term
    const std::string& MapSystemName() const { return _mapSystemName; }
    // Also sets MapName from the catalogue.
    void SetMapSystemName(std::string value);

    virtual std::string ToString() const;

private:
    std::string _originalRoomName;
    std::string _name;
    uint32_t _roomID = 0;
    std::string _mapSystemName;
};
