/*
 * Turns session callbacks into strings, so that a test can compare which operations ran and what
 * the messages held. Each override passes a fixed label and its message to Note, which appends one
 * entry to Calls. The entries therefore stand in the order of the calls. Nothing here empties the
 * list, so a recorder used for several messages keeps the earlier entries as well.
 */
#pragma once
// A session that records which operation each received sector message reached: "<operation> <the
// message's describe text>".

#include <string>
#include <vector>

#include "app/Packets/packet_session.h"
#include "app/Packets/pkcommand.h"
#include "app/Packets/pkeffect.h"
#include "app/Packets/pkhandoff.h"
#include "app/Packets/pklifecycle.h"
#include "app/Packets/pkpositional.h"

struct SectorSessionRecorder : PacketSessionClass {
  void Note(const char* operation, const PacketClass& message) {
    // Zeroed first, so that an untouched buffer reads as empty text and the entry is then just the
    // label and a space.
    char text[512] = {};
    // The overrides receive const references, and the cast lets Describe be called through a
    // non-const one. The size passed is 512, as text is an array here and not a pointer.
    const_cast<PacketClass&>(message).Describe(text, sizeof text);
    Calls.push_back(std::string(operation) + " " + text);
  }
  void On_Client_Redirect(const ClientRedirectPacketClass& m) override { Note("redirect", m); }
  void On_Server_Handoff(const ServerHandoffPacketClass& m) override { Note("handoff", m); }
  void On_Set_Target(const SetTargetPacketClass& m) override { Note("set_target", m); }
  void On_Object_Effect(const ObjectEffectPacketClass& m) override { Note("object_effect", m); }
  void On_Point_Effect(const PointEffectPacketClass& m) override { Note("point_effect", m); }
  // The labels o2o, o2e and o2p differ in one letter only; expected strings in tests must match
  // them exactly, not the method names.
  void On_Object_To_Object_Effect(const ObjectToObjectEffectPacketClass& m) override { Note("o2o_effect", m); }
  void On_Object_To_Effect_Effect(const ObjectToEffectEffectPacketClass& m) override { Note("o2e_effect", m); }
  void On_Object_To_Point_Effect(const ObjectToPointEffectPacketClass& m) override { Note("o2p_effect", m); }
  void On_Object_To_Object_Duration_Linked_Effect(const ObjectToObjectDurationLinkedEffectPacketClass& m) override {
    Note("linked_effect", m);
  }
  void On_Remove_Effect(const RemoveEffectPacketClass& m) override { Note("remove_effect", m); }
  void On_Colorization(const ColorizationPacketClass& m) override { Note("colorization", m); }
  void On_Simple_Positional_Update(const SimplePositionalUpdatePacketClass& m) override { Note("simple", m); }
  void On_Advanced_Positional_Update(const AdvancedPositionalUpdatePacketClass& m) override { Note("advanced", m); }
  void On_Planet_Positional_Update(const PlanetPositionalUpdatePacketClass& m) override { Note("planet", m); }
  void On_Constant_Positional_Update(const ConstantPositionalUpdatePacketClass& m) override { Note("constant", m); }
  void On_Formation_Positional_Update(const FormationPositionalUpdatePacketClass& m) override { Note("formation", m); }
  void On_Component_Positional_Update(const ComponentPositionalUpdatePacketClass& m) override { Note("component", m); }
  void On_Create(const CreatePacketClass& m) override { Note("create", m); }
  void On_Start(const StartPacketClass& m) override { Note("start", m); }
  void On_Remove(const RemovePacketClass& m) override { Note("remove", m); }
  void On_Logoff_Confirmation(const LogoffConfirmationPacketClass& m) override { Note("logoff_confirmation", m); }

  // Public, so that tests read it directly; one entry per recorded operation, oldest first.
  std::vector<std::string> Calls;
};
