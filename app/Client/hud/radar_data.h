#pragma once
// RadarDataClass: the radar's state for one client object: which of its standing's colour pairs applies
// (normal, under the mouse, targeted), the colour of this frame (a blink or a pulse between the pair's
// two colours) and whether the object is in the player's group. It follows the object's standing and
// group changes through the program-wide signal map.

#include <cstdint>

#include "app/Client/hud/co_data.h"
#include "app/Client/hud/co_player_relationship.h"
#include "engine/math/vector3.h"

struct PlayerObjectRelationshipChangeEvent;

// Sent from a client object (the sender) when it joins or leaves the player's group: one byte, 1.
struct ClientGroupEvent {
  uint8_t Value = 1;
};

class RadarDataClass : public ClientObjectDataClass {
 public:
  static constexpr int BINDER_KIND = 0;
  enum : int32_t { HIGHLIGHT_NONE = 0, HIGHLIGHT_MOUSE = 1, HIGHLIGHT_TARGET = 2 };

  explicit RadarDataClass(ClientObjectClass* object);
  ~RadarDataClass() override;

  // The colour of now (the program clock); Update_Color_At takes the clock in milliseconds.
  void Update_Color();
  void Update_Color_At(uint32_t t);
  const Vector3& Get_Color() const { return CurrentColor; }
  void Set_Highlight(int32_t highlight);
  int32_t Get_Highlight() const { return Highlight; }
  bool Is_Group_Member() const { return GroupMember; }
  const RelationshipColors& Peek_Colors() const { return Colors; }

  void On_Relationship_Change(PlayerObjectRelationshipChangeEvent* event, ClientObjectClass* object);
  void On_Group_Change(ClientGroupEvent* event, ClientObjectClass* object);

 private:
  void Refresh_Colors();

  int32_t Highlight = HIGHLIGHT_NONE;
  Vector3 CurrentColor{0.0f, 0.5f, 1.0f};
  RelationshipColors Colors;
  bool GroupMember = false;
};
