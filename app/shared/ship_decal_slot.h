#pragma once
// One decal of a ship: which decal slot of the model, which decal, and its tint. The ship appearance
// functions apply lists of them; the decal message carries them.

struct ShipDecalSlot {
  int slot_id = 0;
  int decal = 0x7FFFFFF;  // a decal number of the decal material manager; 0x7FFFFFF none
  float weights[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // tint red, green, blue, alpha; each clamped to 0..1
};
