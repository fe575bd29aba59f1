#pragma once
// How an object stands to the player (hostile, shunning, friendly, adoring, attacking, a group member,
// another player, neutral), the colours each standing shows on the radar, the screen edge and the star
// map, read from "gutter_color.ini", and the server's three messages that change an object's standing.
//
// "gutter_color.ini": one section per standing ("Neutral", "Attacking", "Group", "Player", "KOS",
// "Shun", "Friendly", "Adore"); in each, the keys Target1/Target2, Mouse1/Mouse2, NotTarget1/NotTarget2
// and JumpStart1/JumpStart2 hold "r,g,b" (floats 0..1). A missing "...2" repeats "...1"; a missing
// "...1" makes the pair grey; text that is not three numbers is reported and grey.

#include <cstdint>

#include "engine/math/vector3.h"

class ClientObjectClass;
class PlayerObjectIsAttackingUpdatePacket;
class PlayerObjectReactionUpdatePacket;
class PlayerObjectRelationshipPacket;
class SpaceClientClass;

struct ColorPair {
  Vector3 Color1;
  Vector3 Color2;
};

struct RelationshipColors {
  ColorPair Target;     // the player's target
  ColorPair Mouse;      // under the mouse
  ColorPair NotTarget;  // neither
  ColorPair JumpStart;  // neither, a ship whose rescue beacon is on
};

// The grey of missing or unreadable colours.
inline const Vector3 RELATIONSHIP_GREY(0.66f, 0.66f, 0.66f);

// Fills the table from the file (a later section of a name replaces an earlier one); a file that does
// not load is reported and leaves the table as it was.
void Load_Relationship_Colors(const char* file_name);
// Empties the table; the standings look their colours up again on next use.
void Clear_Relationship_Colors();
// The section's colours, or (reported) the grey fallback.
RelationshipColors Find_Relationship_Colors(const char* name);
// The colours that apply to the object now (first match: neutral kind, attacking, group member, other
// player, then by reaction).
RelationshipColors Get_Relationship_Colors(SpaceClientClass* client, ClientObjectClass* object);
// A player ship listed in the player's group.
bool Is_Group_Member(SpaceClientClass* client, ClientObjectClass* object);
// Kinds that carry no standing (everything but 0, 1, 2, 11, 12, 28 and 33).
bool Is_Neutral_Kind(const ClientObjectClass* object);
// A rescue-beacon ship (kinds 0 and 1 by their aux flag).
bool Is_Rescue_Beacon_Active(ClientObjectClass* object);

// The three messages. Objects the client does not know are reported and skipped; the rest of a list
// still applies.
void Apply_Relationship_Packet(SpaceClientClass* client, const PlayerObjectRelationshipPacket& message);
void Apply_Reaction_Updates(SpaceClientClass* client, const PlayerObjectReactionUpdatePacket& message);
void Apply_Attacker_Updates(SpaceClientClass* client, const PlayerObjectIsAttackingUpdatePacket& message);
