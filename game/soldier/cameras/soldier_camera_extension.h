#pragma once
// The runner of scripted camera and control moves on the local soldier.
// What the control loop, the look control and the firing controller obey
// while a move runs are its block flags and speed multiplier, kept here;
// the moves themselves (turn-around, rocket and shotgun jumps, the zombie
// strike) raise and lower them.

#include "engine/core/component.h"

class SoldierCameraExtension : public engine::Component {
public:
    bool blockRotation = false;  // the look must not turn body and camera
    bool blockMovement = false;  // the control loop must not read movement input
    bool blockStunning = false;  // hits do not stun
    bool blockShooting = false;  // auto-shoot leaves the trigger alone
    bool speedMultiplierOn = false;
    float speedMultiplier = 1.3f;  // replaces the weapon's while speedMultiplierOn

    bool BlockStunning() const { return blockStunning; }
};
