#pragma once
// Gives the profile loader its readers of server game events and contract
// data, the profile the contract record's equality, and the achievements and
// statistics what they read of the signed-in player. Installed once at
// start, before the profile loads.

class LocalUserProgression {
public:
    static void Install();
};
