/*
 * Calls that act on the session are appended to lists or counted, and calls that ask about it are
 * answered from public fields, so a test sets the fields, drives a window and then reads the
 * lists. Questions about avatars and objects go through the embedded Hud member, which lives as
 * long as the link.
 */
#pragma once
// A stand-in for the game session as the HUD windows around the cockpit see it: it keeps every message
// sent (type and payload bytes), every sound played and every local steering call.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/hud/hud_session_link.h"
#include "app/packet_base/pk.h"
#include "hud_client_fake.h"

namespace hudtest {

struct SentPacket {
  int16_t Type = 0;
  std::vector<uint8_t> Bytes;  // the payload
};

class FakeHudLink : public HudSessionLink {
 public:
  int32_t Get_Player_ID() override { return PlayerID; }
  // The packet is built into its raw form and the payload copied, since the raw packet is gone
  // when this returns. One that yields no raw packet is still recorded, with type 0 and no bytes,
  // so Sent has one entry for each call.
  bool Send_Packet(PacketClass& packet) override {
    std::unique_ptr<RawPacketClass> raw = packet.Build_Raw_Packet();
    SentPacket sent;
    if (raw != nullptr) {
      sent.Type = raw->Header.Type;
      sent.Bytes.assign(raw->Payload.Get_Buffer(), raw->Payload.Get_Buffer() + raw->Payload.Get_Size());
    }
    Sent.push_back(sent);
    return true;
  }
  int64_t Get_Client_Time() override { return Now; }
  void Add_Chat_Message(int32_t type, const char* text) override { Chat.push_back(std::to_string(type) + ":" + text); }
  bool Is_Incapacitated() override { return Incapacitated; }
  bool Is_Main_View_Current() override { return MainViewCurrent; }
  bool In_Starbase_View() override { return !MainViewCurrent; }
  SoftwareMouseClass* Get_Software_Mouse() override { return nullptr; }
  void Play_Sound(const char* name) override { Sounds.emplace_back(name); }
  void* Play_Dialog_Sound(const char* file) override {
    Speeches.emplace_back(file);
    // The address of SpeechToken serves as a handle that is not null, and its value plays no part.
    // Is_Sound_Playing and Stop_Sound ignore the handle, and stopping leaves SpeechPlaying as it
    // was, so a test that wants the speech to end clears that field itself.
    return SpeechPlays ? &SpeechToken : nullptr;
  }
  bool Is_Sound_Playing(void*) override { return SpeechPlaying; }
  void Stop_Sound(void*) override { ++SpeechStops; }
  void Steer(float turn, float tilt) override { Steers.push_back({turn, tilt}); }
  void Stop_Steering() override { ++SteerStops; }
  void Move(int32_t direction, int32_t value) override { Moves.push_back({direction, value}); }
  void Reset_Chase_Camera() override { ++ChaseResets; }
  TargetFindClass* Get_Target_Finder() override { return Finder; }
  ClientObjectClass* Get_Target() override { return nullptr; }
  HudClientInterface* Get_Hud_Client() override { return &Hud; }

  // The types of the messages sent, in order.
  std::vector<int16_t> Types() const {
    std::vector<int16_t> out;
    for (const SentPacket& p : Sent) out.push_back(p.Type);
    return out;
  }

  int32_t PlayerID = 100;
  int64_t Now = 1000;
  bool Incapacitated = false;
  bool MainViewCurrent = true;
  bool SpeechPlays = true;
  bool SpeechPlaying = true;
  int SpeechToken = 0;
  int SpeechStops = 0;
  int SteerStops = 0;
  int ChaseResets = 0;
  TargetFindClass* Finder = nullptr;
  std::vector<SentPacket> Sent;
  std::vector<std::string> Chat;
  std::vector<std::string> Sounds;
  std::vector<std::string> Speeches;
  std::vector<std::pair<float, float>> Steers;
  std::vector<std::pair<int32_t, int32_t>> Moves;
  FakeHudClient Hud;
};

}  // namespace hudtest
