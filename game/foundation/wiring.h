#pragma once
// The slots and hook events through which one folder of game/ reaches
// another, each declared beside its storage with the folder that fills it
// (a slot), or the folders that raise and hear it (an event). A test of the
// program's set-up walks them and names what the set-up left empty. A slot
// reached empty reports an error naming itself: it is never a silent skip of
// its step.
//
//   const bool kDeclared = Wiring::DeclareSlot("CustomSceneManager::storeComrades", "social",
//                                              [] { return bool(CustomSceneManager::storeComrades);
//                                              });

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class Wiring {
public:
    // An unraised event is part of an interface that nothing in the game
    // raises (a shell); something that starts raising it needs a hearer and
    // an ordinary declaration.
    enum class Kind { Slot, Event, UnraisedEvent };
    struct Entry {
        Kind kind = Kind::Slot;
        std::string name;    // as the code spells it: "Class::Member"
        std::string owner;   // the folder of game/ that fills the slot or hears the event
        std::string raiser;  // an event's: the folder of game/ whose code raises it
        std::function<bool()> connected;  // filled, or heard by at least one handler
    };

    // Each returns true so that it can initialise a namespace-scope constant.
    static bool DeclareSlot(std::string name, std::string owner, std::function<bool()> filled);
    static bool DeclareEvent(std::string name, std::string raiser, std::string hearer,
                             std::function<bool()> heard);
    // `folder` declares the event and must not raise it.
    static bool DeclareUnraisedEvent(std::string name, std::string folder);
    static std::vector<Entry> Entries();

    // Logs an error naming the empty slot and what it was asked for.
    static void ReportEmpty(std::string_view slot, std::string_view what);
};
