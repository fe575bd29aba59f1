#pragma once
// Verb messages: the actions a player may apply to objects (the entries of their context menus).
//
//   type 86  VerbRequestPacketClass  SubjectID, ObjectID (int32 BE), Action (int32 LE)     12 bytes
//   type 87  VerbListPacketClass     GameID (int32 BE), count (int32 BE), count x verb (int32 LE)
//                                                                              4 x count + 8 bytes
//   type 88  VerbUpdatePacketClass   GameID (int32 BE), drop count (int32 BE), drops (int32 LE),
//                                    add count (int32 BE), adds (int32 LE)
//                                                                  4 x (drops + adds) + 12 bytes
// A verb's high 16 bits name a game action, its low 16 bits, when not 0, a reason. The lists are
// sorted sets: a verb received twice is kept once, and the lists are sent in ascending order. A
// received count of 0 or less reads no verbs; a count that the rest of the payload cannot hold drops
// the message.
//
// The client sends 86 and receives 87 and 88.

#include <cstdint>
#include <memory>
#include <set>

#include "app/packet_base/pk.h"

class VerbRequestPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 86;
  VerbRequestPacketClass(int32_t subject_id, int32_t object_id, int32_t verb)
      : SubjectID(subject_id), ObjectID(object_id), Action(verb) {}
  explicit VerbRequestPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override { return 12; }
  int32_t Describe(char* buffer, int32_t size) override;
  virtual int16_t Get_Type() { return TYPE; }

  int32_t SubjectID = 0;  // the object that acts (the player)
  int32_t ObjectID = 0;   // the object acted on
  int32_t Action = 0;     // the verb
};

class VerbListPacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 87;
  explicit VerbListPacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;
  virtual int16_t Get_Type() { return TYPE; }

  int32_t GameID = 0;
  std::set<int32_t> Verbs;
};

class VerbUpdatePacketClass : public PacketClass {
 public:
  static constexpr int16_t TYPE = 88;
  explicit VerbUpdatePacketClass(RawPacketClass& raw);

  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override;
  bool Process_Packet(PacketSessionClass* instance) override;
  int32_t Get_Payload_Size() override;
  int32_t Describe(char* buffer, int32_t size) override;
  virtual int16_t Get_Type() { return TYPE; }

  int32_t GameID = 0;
  std::set<int32_t> Drops;  // no longer available
  std::set<int32_t> Adds;   // newly available
};
