#pragma once
// The start-up road's clan step: the profile has set the player's clan as
// a summary (or none); the step loads that clan in full and sets it, which
// merges it into the summary, or clears the player's clan when no clan
// comes back (a failed request too). Neither case tells the game-logic
// server. Without a clan there is no request: the clan is cleared and the
// road goes on at once. The road goes on exactly once, with the first
// answer: the web runner reports every failed attempt of a request.
//
//   ClanStartUpStep::Run([this] { NextStep(); });

#include <functional>

class ClanStartUpStep {
public:
    static void Run(std::function<void()> goOn);
};
