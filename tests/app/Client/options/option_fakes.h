/*
 * Stands in for the session behind the option dialogs: calls that would act on the game are
 * written to plain lists, counters and flags, and queries are answered from fields that a test
 * sets beforehand. Packets and messages are flattened to strings, so a test can compare them
 * without knowing the packet classes. Everything is public and starts in a neutral state, with no
 * target, key manager or HUD client.
 */
#pragma once
// The session's services as the option dialogs see them, recorded, and a chat panel to open them from.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/options/option_services.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/Packets/pkclientchat.h"
#include "app/Packets/pkmanufacture.h"
#include "app/kernel/options.h"
#include "tests/app/Client/social/chat_link_fake.h"

struct FakeOptionServices : OptionServices {
  void Play_Sound(const char* name) override { Sounds.emplace_back(name); }
  // Reports success for every packet. A chat request of type 3 on channel "A" with text "hi" is
  // kept as "request 3 A|hi"; a packet of neither known kind leaves just "other", so its place in
  // the order still shows.
  bool Send_Packet(PacketClass* packet) override {
    if (auto* request = dynamic_cast<ClientChatRequestPacketClass*>(packet))
      Packets.push_back("request " + std::to_string(request->Type) + " " + request->ChannelName + "|" + request->Text);
    else if (auto* petition = dynamic_cast<PetitionStuckPacketClass*>(packet))
      Packets.push_back("petition " + std::to_string(petition->SecondGameID) + " " + petition->Get_Subject() + "|" +
                        petition->Get_Player_List());
    else
      Packets.push_back("other");
    return true;
  }
  void Add_Chat_Message(int32_t type, const char* text) override { Chat.push_back(std::to_string(type) + " " + text); }
  bool In_Starbase_View() override { return Starbase; }
  // Fixed numbers, so that expected strings can spell them out.
  int32_t Get_Request_Player_ID() override { return 77; }
  int32_t Get_Second_Object_ID() override { return 101; }
  void Log_Off(int32_t kind) override { LogOffs.push_back(kind); }
  // Counts the save, then the comma operator yields true.
  bool Save_Options() override { return ++Saves, true; }
  void Reapply_Graphics() override { ++Reapplied; }
  void Show_Cursor(bool shown) override { CursorShown = shown; }
  ControlKeysManager* Find_Key_Manager() override { return Keys; }
  // An empty Target means no target: the result is false and name is left untouched.
  bool Get_Target_Player_Name(std::string& name) override {
    if (Target.empty()) return false;
    name = Target;
    return true;
  }
  // A null text records the type alone, while an empty one still adds the colon.
  bool Show_Dialog(const char* type, const char* text) override {
    Dialogs.push_back(std::string(type) + (text != nullptr ? std::string(": ") + text : std::string()));
    return true;
  }
  // Hands out a prepared result once and erases it, so a second call for the same type gives 0,
  // the same as no result.
  uint32_t Take_Dialog_Result(const char* type) override {
    auto it = Results.find(type);
    if (it == Results.end()) return 0;
    const uint32_t r = it->second;
    Results.erase(it);
    return r;
  }
  void Close_Dialog(const char* type) override { Closed.emplace_back(type); }
  bool Get_Debug_Mode() override { return false; }
  HudClientInterface* Get_Hud_Client() override { return Hud; }

  std::vector<std::string> Sounds, Packets, Chat, Dialogs, Closed;
  std::vector<int32_t> LogOffs;
  std::map<std::string, uint32_t> Results;
  bool Starbase = false;
  int Saves = 0, Reapplied = 0;
  // Starts as shown, so that a dialog hiding the cursor makes a visible change.
  bool CursorShown = true;
  // Borrowed, like Hud: the test that sets it keeps the object alive.
  ControlKeysManager* Keys = nullptr;
  std::string Target;
  HudClientInterface* Hud = nullptr;
};
