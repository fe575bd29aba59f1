#include "app/Client/session/session_areas.h"

namespace {

// The area pointer is never null, but what it creates here is, so a caller has to test each view
// and the camera manager before use.
class AbsentViewArea final : public SessionViewArea {
 public:
  SessionMainView* Create_Main_View(ClientTask*) override { return nullptr; }
  SessionLoadingView* Create_Loading_View(ClientTask*) override { return nullptr; }
  SessionStarbaseView* Create_Starbase_View(ClientTask*, int32_t) override { return nullptr; }
  SessionCameraManager* Create_Camera_Manager(SpaceClientClass*) override { return nullptr; }
};

// False from the calls below is the same answer the interface gives for a missing cockpit, radar
// or gutter data, so callers need no separate case for an absent HUD.
class AbsentHudArea final : public SessionHudArea {
 public:
  SessionLineDisplay* Create_Line_Display(SpaceClientClass*) override { return nullptr; }
  SessionGalaxyMap* Create_Galaxy_Map(SpaceClientClass*) override { return nullptr; }
  SessionWindow* Create_Cockpit_Object(SpaceClientClass*) override { return nullptr; }
  SessionWindow* Create_Cockpit_Window(SpaceClientClass*) override { return nullptr; }
  SessionBridge* Create_Bridge(SpaceClientClass*) override { return nullptr; }
  SessionWindow* Create_Hot_Keys(SpaceClientClass*) override { return nullptr; }
  SessionTalkWindow* Create_Talk_Window(SpaceClientClass*) override { return nullptr; }
  SessionWindow* Create_Menu_View(SpaceClientClass*) override { return nullptr; }
  SessionVerbs* Create_Verb_Manager(SpaceClientClass*) override { return nullptr; }
  void Refresh_Galaxy(SpaceClientClass*) override {}
  void Load_Gutter_Colors(const char*) override {}
  void Release_Gutter_Colors() override {}
  void Show_Shield_Damage(SpaceClientClass*, float, int32_t) override {}
  bool Allow_Loot(SpaceClientClass*, ClientObjectClass*) override { return false; }
  void Show_Incapacitance(SpaceClientClass*, const IncapacitanceDetailsPacket&) override {}
  void Open_Harvest_Window(SpaceClientClass*, bool) override {}
  bool Set_Warp_Index(SpaceClientClass*, int32_t) override { return false; }
  // The showing flag is left unwritten, so a caller may read it only after a true answer.
  bool Toggle_Radar_Names(SpaceClientClass*, bool*) override { return false; }
  bool Set_Navigation(ClientObjectClass*, const NavigationPacketClass&) override { return false; }
  void Remove_Navigation(ClientObjectClass*) override {}
  bool Set_Click_Indicator(SpaceClientClass*, ClientObjectClass*, bool) override { return false; }
  void Apply_Relationship(SpaceClientClass*, const PlayerObjectRelationshipPacket&) override {}
  void Apply_Reaction_Updates(SpaceClientClass*, const PlayerObjectReactionUpdatePacket&) override {}
  void Apply_Attacker_Updates(SpaceClientClass*, const PlayerObjectIsAttackingUpdatePacket&) override {}
  void Update_Starbase_Avatar(SpaceClientClass*, const StarbaseAvatarUpdatePacketClass&) override {}
  void Move_Starbase_Avatar(SpaceClientClass*, int32_t, int32_t) override {}
  void Set_Starbase_Interaction(SpaceClientClass*, int32_t) override {}
  // Highlight_Speaker ends here when a starbase speaker is marked without a HUD, and the chat line
  // simply gets no mark.
  void Mark_Starbase_Speaker(SpaceClientClass*, const char*, const Vector3&) override {}
};

class AbsentSocialArea final : public SessionSocialArea {
 public:
  SessionChatPanel* Create_Chat_Panel(SpaceClientClass*) override { return nullptr; }
  void Group_Signal(SpaceClientClass*, int32_t, const char*, const char*) override {}
  bool Group_CTA(SpaceClientClass*, int32_t, int32_t) override { return false; }
  // Answering false here and in Has_Job_Board tells the caller that there is no window for the
  // operations that follow.
  bool Has_Trade_Window(SpaceClientClass*, ClientViewClass*) override { return false; }
  void Trade_Window(SpaceClientClass*, ClientViewClass*, int32_t, bool) override {}
  bool Has_Job_Board(SpaceClientClass*) override { return false; }
  void Set_Job_List(SpaceClientClass*, const JobListPacketClass&) override {}
  void Set_Job_Description(SpaceClientClass*, const JobDescriptionPacketClass&) override {}
  void Delete_Job(SpaceClientClass*, int32_t) override {}
  void Job_Accept_Reply(SpaceClientClass*, const JobAcceptReplyPacketClass&) override {}
};

class AbsentMovieArea final : public SessionMovieArea {
 public:
  SessionMovieView* Create_Movie_View(ClientTask*, SpaceClientClass*) override { return nullptr; }
  SessionMovieView* Create_Scripted_Movie_View(ClientTask*, const char*, SpaceClientClass*) override { return nullptr; }
};

class AbsentSoundArea final : public SessionSoundArea {
 public:
  // Null is also the normal answer for a sector that has no ambient sound.
  SessionSectorSound* Create_Sector_Sound(int32_t) override { return nullptr; }
  void Starbase_Sound_Listing(SpaceClientClass*) override {}
};

class AbsentToolsArea final : public SessionToolsArea {
 public:
  // This false separates missing tools from the false of the toggles below, which by itself would
  // read as "now switched off".
  bool Has_QA_Tools() override { return false; }
  bool Toggle_QA_Brain(SpaceClientClass*) override { return false; }
  bool Toggle_QA_Script(SpaceClientClass*, int32_t) override { return false; }
  bool Start_Second_Client(int32_t) override { return false; }
};

}  // namespace

// The object is built on the first call and keeps one address until the program ends, which the
// comparison in Absent_Areas_Among depends on. It belongs to this function, so no caller may
// delete it. The five accessors below work the same way.
SessionViewArea& Absent_View_Area() {
  static AbsentViewArea area;
  return area;
}
SessionHudArea& Absent_Hud_Area() {
  static AbsentHudArea area;
  return area;
}
SessionSocialArea& Absent_Social_Area() {
  static AbsentSocialArea area;
  return area;
}
SessionMovieArea& Absent_Movie_Area() {
  static AbsentMovieArea area;
  return area;
}
SessionSoundArea& Absent_Sound_Area() {
  static AbsentSoundArea area;
  return area;
}
SessionToolsArea& Absent_Tools_Area() {
  static AbsentToolsArea area;
  return area;
}

// The initialisers follow the field order of SessionAreas: Views, Hud, Social, Movies, Sound,
// Tools. A new area needs its entry in the same place here, or its pointer would be null.
const SessionAreas& Absent_Session_Areas() {
  static const SessionAreas areas{&Absent_View_Area(),  &Absent_Hud_Area(),   &Absent_Social_Area(),
                                  &Absent_Movie_Area(), &Absent_Sound_Area(), &Absent_Tools_Area()};
  return areas;
}

// Compares addresses, not behaviour, so another class that also does nothing is not reported. A
// set with its own Views and Hud and the other four absent gives four names, from "chat and social
// windows" to "developer tools"; a complete set gives an empty list. The names are string
// literals, so the pointers stay valid after the list is gone.
std::vector<const char*> Absent_Areas_Among(const SessionAreas& areas) {
  std::vector<const char*> absent;
  if (areas.Views == &Absent_View_Area()) absent.push_back("views and cameras");
  if (areas.Hud == &Absent_Hud_Area()) absent.push_back("HUD and cockpit");
  if (areas.Social == &Absent_Social_Area()) absent.push_back("chat and social windows");
  if (areas.Movies == &Absent_Movie_Area()) absent.push_back("scripted movies");
  if (areas.Sound == &Absent_Sound_Area()) absent.push_back("sector sound");
  if (areas.Tools == &Absent_Tools_Area()) absent.push_back("developer tools");
  return absent;
}
