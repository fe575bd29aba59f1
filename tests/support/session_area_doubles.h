#pragma once
// Stand-ins for the game areas of a session (app/Client/session/session_areas.h), for the tests of the
// session library, which is built below the areas: each class does nothing and gives the neutral
// result, so a test derives from the one it observes and overrides only what it looks at.
//
//   class RecordingPanel : public sessiontest::NullChatPanel {
//     void Add_Chat_Line(const char* text, const Vector3&) override { Lines.push_back(text); }
//   };
//
// Windows made by a test are owned by it: the stand-ins' release does nothing (a session that shuts
// down lets go of them without deleting them). Views, the camera manager, the verb manager and the sector
// sound belong to the session once it holds them: its Shutdown deletes them, so a test that shuts the
// session down gives it those on the heap. SessionAreasOf builds an area set from the stand-ins
// given, with the absent areas for the rest.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "app/Client/session/session_areas.h"

namespace sessiontest {

// Serves the four HUD slots typed as plain SessionWindow: cockpit object, cockpit window, hot keys
// and menu view. The richer windows below have interfaces of their own, so this class cannot stand
// in for them.
class NullWindow : public SessionWindow {
 public:
  void Attach_To_View(UIViewClass*) override {}
  // Since nothing is freed here, a test can keep the window as a local or a member and still read
  // what its override recorded after the session has let go.
  void Release_From_Session() override {}
};

class NullLineDisplay : public SessionLineDisplay {
 public:
  void Attach_To_View(UIViewClass*) override {}
  void Release_From_Session() override {}
  // The text pointers are dropped unread. An override that records them should copy into a
  // std::string, because nothing here promises that the text outlives the call.
  void Queue_Message(const char*, int32_t, const char*) override {}
  void Push_Message(const char*, int32_t, const char*) override {}
  void Set_Super_Line(const char*) override {}
  void Clear_Lines() override {}
};

class NullChatPanel : public SessionChatPanel {
 public:
  void Attach_To_View(UIViewClass*) override {}
  void Release_From_Session() override {}
  void Add_Chat_Line(const char*, const Vector3&) override {}
  void Talk(bool) override {}
  void Close_Child_Windows(bool) override {}
  void Show_Connection_Problem(bool) override {}
  void Show_Message_Button(const char*) override {}
  void Hide_Message_Button() override {}
  // Stays false even after Show_Message_Button, as the show and hide calls leave no trace. A test
  // of code that shows the button and then asks for it must override both sides.
  bool Is_Message_Button_Showing() override { return false; }
  bool Is_Guild_Window_Open() override { return false; }
  void Guild_Window_Lines(int32_t, const std::vector<std::string>&) override {}
  void Refresh_Guild_Window() override {}
  void Guild_Roster_Refresh() override {}
  // The answer is -1, not 0, so it cannot be confused with a mode numbered from zero. It agrees
  // with Is_Guild_Window_Open, which reports a closed window.
  int32_t Guild_Window_Mode() override { return -1; }
  // The three Social_ calls report false whatever the list number or name, so a caller takes its
  // path for a change that was not taken up. Override them to return true to reach the other path.
  bool Social_Add(int32_t, const char*, const char*) override { return false; }
  bool Social_Remove(int32_t, const char*) override { return false; }
  bool Social_Set_List(int32_t, const std::vector<std::string>&, const std::vector<std::string>&) override {
    return false;
  }
  void Channel_Event(int32_t, const char*, const char*, bool) override {}
  void Remember_Tell_Name(const char*) override {}
  void Show_Speaker(int32_t, bool) override {}
  void Hide_Speaker() override {}
  // Does not follow Show_Speaker: after Show_Speaker(7, true) this still returns 0.
  int32_t Get_Speaker_ID() override { return 0; }
  void Enter_Failed(int32_t) override {}
  void Show_Find_Results(const FindMemberPacketClass&) override {}
  bool Chat_Window_Command(const char*) override { return false; }
  // The empty braces build an empty std::string, so a caller can use the result without a null
  // check.
  std::string Get_Private_Channel() override { return {}; }
  void Enter_Reply_Mode() override {}
  void Toggle_Debug() override {}
  bool Has_Child_Window() override { return false; }
  void Set_Option_Panel_State(int32_t) override {}
  bool Is_Option_Window_Open() override { return false; }
  void Close_Option_Window() override {}
};

class NullGalaxyMap : public SessionGalaxyMap {
 public:
  void Attach_To_View(UIViewClass*) override {}
  void Release_From_Session() override {}
  int32_t Slot_Count() override { return 0; }
  void Grow(int32_t) override {}
  bool Holds(int32_t) override { return false; }
  void Remove_Object(int32_t) override {}
  void Set_Bits(const BitSet&) override {}
  // Takes nothing out of the buffer, so whatever the caller had queued for this object stays
  // there. An override used where more data follows in the same buffer has to consume its own
  // part.
  void Add(int32_t, LinearBuffer&) override {}
};

class NullBridge : public SessionBridge {
 public:
  void Attach_To_View(UIViewClass*) override {}
  void Release_From_Session() override {}
  bool Is_Shown() override { return false; }
  void Update(CameraClass*) override {}
  void Set_Description(const AvatarDescClass*) override {}
  void Timed_Action(uint32_t) override {}
  // The false result goes with an untouched matrix: nothing is written through the pointer, so a
  // caller may use its matrix only after true. An override that returns true must fill it first.
  bool Get_Transform(Matrix3x4*) override { return false; }
  void Shake(const Vector3&) override {}
};

class NullTalkWindow : public SessionTalkWindow {
 public:
  void Attach_To_View(UIViewClass*) override {}
  void Release_From_Session() override {}
  void Set_Talk_Tree(const TalkTreePacketClass&) override {}
  void Talk_Tree_Action(int32_t) override {}
};

class NullVerbs : public SessionVerbs {
 public:
  void Set_Object_Verbs(int32_t, const std::set<int32_t>&) override {}
  void Change_Object_Verbs(int32_t, const std::set<int32_t>&, const std::set<int32_t>&) override {}
};

class NullCameraManager : public SessionCameraManager {
 public:
  void Add_Request(int) override {}
  void Update() override {}
  void Set_Chase(float, float, float, float, float, bool) override {}
  int32_t Music_State() override { return 0; }
  void Connect_Module_Signal(SpaceClientClass*, bool) override {}
  // The one const method of this class. An override in a test must repeat the const, or it
  // declares a different method and this 0 keeps being returned.
  int32_t Get_State() const override { return 0; }
  bool Is_Engine_Override() override { return false; }
  // Returns the same false on each call rather than flipping, so two calls give false and false,
  // not true and false. The other Toggle_ methods here that return bool behave likewise.
  bool Toggle_Follow_Tilt() override { return false; }
};

class NullSectorSound : public SessionSectorSound {
 public:
  void Update_For_Listener(uint32_t, float) override {}
  void Debug_Listing(SpaceClientClass*) override {}
};

// ---- views (made with the test's owner, or none) ----

class NullMainView : public SessionMainView {
 public:
  // The owner goes to the base unchanged. Being void*, it accepts any object pointer without a
  // type check, so the caller has to pass the kind the base expects. The explicit keyword stops a
  // bare pointer from turning into a view by accident.
  explicit NullMainView(void* owner = nullptr) : SessionMainView(owner) {}
  void Add_Object(ClientObjectClass*) override {}
  void Remove_Object(ClientObjectClass*) override {}
  ClientObjectClass* Get_Target() override { return nullptr; }
  CameraClass* Peek_Camera() override { return nullptr; }
  // Hands back the camera it was given, the one result in these classes that depends on an
  // argument. The camera is not stored: after Set_Camera(c) returns c, Peek_Camera still returns
  // null.
  CameraClass* Set_Camera(CameraClass* camera) override { return camera; }
  SceneClass* Peek_Scene() override { return nullptr; }
  SceneClass* Peek_Top_Scene() override { return nullptr; }
  void Show_Cockpit_Windows(bool) override {}
  void Bridge_Layout() override {}
  void Set_Debris_Mode(int32_t) override {}
  void Set_Debris_Scale(float) override {}
  void Reset_Frame_Flags() override {}
  void Refresh_Layer() override {}
  void Client_Type_Changed(int32_t, int32_t) override {}
  void Update_Cockpit() override {}
  bool Clear_Cockpit_Waiting() override { return false; }
  void Set_Backdrop(int32_t) override {}
  void Release_Backdrop() override {}
  void Set_Sector(uint32_t) override {}
  uint32_t Set_Planet_Sector(uint32_t) override { return 0; }
  void Set_Gas_Giant_Sector(uint32_t) override {}
  void Show_Nebula(RenderObjClass*, int32_t) override {}
  bool Toggle_Decorations() override { return false; }
  bool Show_Collision_Mesh(ClientObjectClass*) override { return false; }
  bool Capture_Shore(const char*) override { return false; }
  void Set_Render_Mode(int32_t) override {}
  bool Toggle_Time_Of_Day() override { return false; }
  bool Toggle_Resource_Info() override { return false; }
  void Toggle_Second_Debug() override {}
  void Save_Settings(INIClass&) override {}
};

class NullLoadingView : public SessionLoadingView {
 public:
  explicit NullLoadingView(void* owner = nullptr) : SessionLoadingView(owner) {}
  // False even between Start and Stop, so code that waits for loading to finish goes on at once. A
  // test of the waiting itself must override this.
  bool Is_Loading() override { return false; }
  void Draw_Loading() override {}
  void Reset() override {}
  void Start(const char*, const char*, const char*, const char*) override {}
  void Stop() override {}
};

class NullStarbaseView : public SessionStarbaseView {
 public:
  explicit NullStarbaseView(void* owner = nullptr) : SessionStarbaseView(owner) {}
  CameraClass* Peek_Camera() override { return nullptr; }
  int32_t Get_Kind() override { return 0; }
  void Refresh() override {}
  void Set_Active(bool) override {}
  // Here -1 means no room, leaving 0 free as a room number, while Get_Kind answers a plain 0.
  int32_t Shown_Room() override { return -1; }
  void Show_Lounge_NPCs(const LoungeNPCPacketClass&) override {}
};

class NullMovieView : public SessionMovieView {
 public:
  explicit NullMovieView(void* owner = nullptr) : SessionMovieView(owner) {}
  bool Has_Ended() override { return false; }
  void Show_As_Current(bool) override {}
};

// ---- areas ----

class NullViewArea : public SessionViewArea {
 public:
  SessionMainView* Create_Main_View(ClientTask*) override { return nullptr; }
  SessionLoadingView* Create_Loading_View(ClientTask*) override { return nullptr; }
  SessionStarbaseView* Create_Starbase_View(ClientTask*, int32_t) override { return nullptr; }
  SessionCameraManager* Create_Camera_Manager(SpaceClientClass*) override { return nullptr; }
};

class NullHudArea : public SessionHudArea {
 public:
  SessionLineDisplay* Create_Line_Display(SpaceClientClass*) override { return nullptr; }
  SessionGalaxyMap* Create_Galaxy_Map(SpaceClientClass*) override { return nullptr; }
  SessionWindow* Create_Cockpit_Object(SpaceClientClass*) override { return nullptr; }
  SessionWindow* Create_Cockpit_Window(SpaceClientClass*) override { return nullptr; }
  SessionBridge* Create_Bridge(SpaceClientClass*) override { return nullptr; }
  SessionWindow* Create_Hot_Keys(SpaceClientClass*) override { return nullptr; }
  SessionTalkWindow* Create_Talk_Window(SpaceClientClass*) override { return nullptr; }
  SessionWindow* Create_Menu_View(SpaceClientClass*) override { return nullptr; }
  // Sits among the window factories but follows another ownership rule: the session deletes the
  // verb manager, so an override returns a new heap object, whereas the windows around it may be
  // members of the test.
  SessionVerbs* Create_Verb_Manager(SpaceClientClass*) override { return nullptr; }
  void Refresh_Galaxy(SpaceClientClass*) override {}
  void Load_Gutter_Colors(const char*) override {}
  void Release_Gutter_Colors() override {}
  void Show_Shield_Damage(SpaceClientClass*, float, int32_t) override {}
  bool Allow_Loot(SpaceClientClass*, ClientObjectClass*) override { return false; }
  void Show_Incapacitance(SpaceClientClass*, const IncapacitanceDetailsPacket&) override {}
  void Open_Harvest_Window(SpaceClientClass*, bool) override {}
  bool Set_Warp_Index(SpaceClientClass*, int32_t) override { return false; }
  // Leaves the bool behind the pointer unwritten, so the caller's variable keeps its earlier value
  // and must be initialised before the call.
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
  void Mark_Starbase_Speaker(SpaceClientClass*, const char*, const Vector3&) override {}
};

class NullSocialArea : public SessionSocialArea {
 public:
  SessionChatPanel* Create_Chat_Panel(SpaceClientClass*) override { return nullptr; }
  void Group_Signal(SpaceClientClass*, int32_t, const char*, const char*) override {}
  bool Group_CTA(SpaceClientClass*, int32_t, int32_t) override { return false; }
  // Independent of Trade_Window below: asking for a window there does not make this true.
  // Has_Job_Board and Set_Job_List are related in the same way.
  bool Has_Trade_Window(SpaceClientClass*, ClientViewClass*) override { return false; }
  void Trade_Window(SpaceClientClass*, ClientViewClass*, int32_t, bool) override {}
  bool Has_Job_Board(SpaceClientClass*) override { return false; }
  void Set_Job_List(SpaceClientClass*, const JobListPacketClass&) override {}
  void Set_Job_Description(SpaceClientClass*, const JobDescriptionPacketClass&) override {}
  void Delete_Job(SpaceClientClass*, int32_t) override {}
  void Job_Accept_Reply(SpaceClientClass*, const JobAcceptReplyPacketClass&) override {}
};

class NullMovieArea : public SessionMovieArea {
 public:
  SessionMovieView* Create_Movie_View(ClientTask*, SpaceClientClass*) override { return nullptr; }
  // Separate from Create_Movie_View, and neither calls the other. A test that overrides only one
  // still gives the session null when the other is asked for.
  SessionMovieView* Create_Scripted_Movie_View(ClientTask*, const char*, SpaceClientClass*) override { return nullptr; }
};

class NullSoundArea : public SessionSoundArea {
 public:
  SessionSectorSound* Create_Sector_Sound(int32_t) override { return nullptr; }
  void Starbase_Sound_Listing(SpaceClientClass*) override {}
};

class NullToolsArea : public SessionToolsArea {
 public:
  bool Has_QA_Tools() override { return false; }
  bool Toggle_QA_Brain(SpaceClientClass*) override { return false; }
  bool Toggle_QA_Script(SpaceClientClass*, int32_t) override { return false; }
  bool Start_Second_Client(int32_t) override { return false; }
};

// The areas given, the absent ones for the rest (each may be null).
inline SessionAreas SessionAreasOf(SessionViewArea* views = nullptr, SessionHudArea* hud = nullptr,
                                   SessionSocialArea* social = nullptr, SessionMovieArea* movies = nullptr,
                                   SessionSoundArea* sound = nullptr, SessionToolsArea* tools = nullptr) {
  // Bound by reference, since only its pointers are read. The result shares these absent areas
  // with other sets built the same way and owns none of its six, so areas passed by a test must
  // outlive their use by the session.
  const SessionAreas& absent = Absent_Session_Areas();
  // Each slot is chosen by itself: SessionAreasOf(nullptr, &hud) gives the absent views, the
  // test's hud and four more absent areas. An omitted area is thus the absent one, not the Null
  // class above, which has to be passed explicitly. The braces fill by position, so the order must
  // match the fields of SessionAreas.
  return SessionAreas{views != nullptr ? views : absent.Views,   hud != nullptr ? hud : absent.Hud,
                      social != nullptr ? social : absent.Social, movies != nullptr ? movies : absent.Movies,
                      sound != nullptr ? sound : absent.Sound,   tools != nullptr ? tools : absent.Tools};
}

}  // namespace sessiontest
