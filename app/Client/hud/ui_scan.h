#pragma once
// Choosing targets. RequestTargetFinder does not set a target itself: every choice (next, previous, a
// click on a map, the hot keys) asks the server with a target request, and the server's answer comes
// back in the player's replicated data. ScannerInterface is the cockpit's scanner: the multi-function
// display in scanner mode on its own model "TSI08A", with previous and next target buttons, a line of
// threat assessment about the target and the target's verb menu.

#include <cstdint>

#include "app/Client/hud/target_find.h"
#include "app/Client/hud/ui_mfd.h"

class FontSys;
class UIMeshClass;
class VerbInterface;
class SubObjectButtonClass;
struct InputEvent;
struct PlayerObjectRelationshipChangeEvent;

class RequestTargetFinder : public TargetFindClass {
 public:
  explicit RequestTargetFinder(SpaceClientClass* client) : TargetFindClass(client), Client(client) {}
  // Sends the target request (the object's game id, 0 for none) and marks it sent.
  ClientObjectClass* Target_Chosen(ClientObjectClass* object) override;
  void Clear_Target() { Target_Chosen(nullptr); }
  ClientObjectClass* Target_Next();
  ClientObjectClass* Target_Previous();
  ClientObjectClass* Target_Next_Same_Mode();
  ClientObjectClass* Target_Previous_Same_Mode();
  // Set while a request is unanswered; the main view clears it when the player's target changes.
  bool Is_Request_Sent() const { return RequestSent; }
  void Clear_Request_Sent() { RequestSent = false; }

 private:
  SpaceClientClass* Client;
  bool RequestSent = false;
};

class ScannerInterface : public MFDInterface {
 public:
  enum : uint32_t { CMD_PREV_TARGET = 6, CMD_NEXT_TARGET = 7 };
  enum : uint32_t { EVENT_WHEEL_NEXT = 257, EVENT_WHEEL_PREVIOUS = 258 };
  ScannerInterface(ViewClass* view, const LayerClass& layer, SpaceClientClass* client, RequestTargetFinder* finder);

  void Load_Layout() override;
  void Activate() override;
  void Deactivate() override;
  void Update() override;
  bool Handle_Command(uint32_t command) override;
  // A wheel step over the scanner: away from the player the next target, towards the previous; the
  // finder's mode is kept unless the event carries bit 2048.
  bool Handle_Wheel(const InputEvent& event);
  void Set_Target(ClientObjectClass* object) override;
  void Clear_Target_Request() override;
  // The main view's call when the server's target differs from the shown one.
  void Show_Target(ClientObjectClass* object, const char* threat, const char* sound, int32_t level);
  // A threat with a level of 0 or more shows "Combat Level %d": the level the target holds when it
  // holds one (and, while the line shows, whenever that changes), else the level given.
  void Show_Threat(ClientObjectClass* object, const char* text, const char* sound, int32_t level);
  void Update_Threat_Colour();
  void On_Relationship_Change(PlayerObjectRelationshipChangeEvent* event, ClientObjectClass* sender);

  UIMeshClass* Peek_Mesh() const { return Mesh; }
  VerbInterface* Peek_Verb_Menu() const { return VerbMenu; }
  FontSys* Peek_Threat_Text() const { return ThreatText; }
  int Subscription_Count() const { return Subscriptions; }

 protected:
  ~ScannerInterface() override;

 private:
  void Subscribe(ClientObjectClass* object, bool on);
  bool Step_Target(bool next, bool keep_mode);
  RequestTargetFinder* Finder;
  UIMeshClass* Mesh = nullptr;
  SubObjectButtonClass* PrevButton = nullptr;
  SubObjectButtonClass* NextButton = nullptr;
  VerbInterface* VerbMenu = nullptr;
  FontSys* ThreatText = nullptr;
  ClientObjectClass* Subscribed = nullptr;
  int Subscriptions = 0;
  // Whether the threat line shows the target's combat level, and which.
  bool ShowsLevel = false;
  int32_t ShownLevel = 0;
};
