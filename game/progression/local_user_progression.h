#pragma once
// Gives the profile loader its readers of server game events and contract
// data, and the profile the contract record's equality. Installed once at
// start, before the profile loads.

class LocalUserProgression {
public:
    static void Install();
};
