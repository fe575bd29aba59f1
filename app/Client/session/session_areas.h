#pragma once
// The game areas that a session reaches above itself, each as an interface that its own folder
// implements: the views and the camera manager (app/Client/views), the HUD and cockpit (app/Client/hud),
// the chat and social windows (app/Client/social), the scripted movies (app/Client/movies/view), the
// ambient sound of sectors (app/Client/screens) and the developer tools (app/Client/tasks).
//
// The program builds one set of areas at its start-up (app/Client/client_hooks.cpp) and hands it to each
// game task, which hands it to the session it makes. The session holds what the areas make through the
// typed interfaces below (its windows, views, camera manager, verb manager and sector sound) and deletes
// or releases them itself. An area a program does not have is a named absent area (Absent_Session_Areas):
// it makes nothing and does nothing, so a session without it runs on with nothing to show.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "app/Client/figures/charview.h"
#include "engine/math/vector3.h"

class AvatarDescClass;
class BitSet;
class CameraClass;
class ClientObjectClass;
class ClientTask;
class FindMemberPacketClass;
class INIClass;
class IncapacitanceDetailsPacket;
class JobAcceptReplyPacketClass;
class JobDescriptionPacketClass;
class JobListPacketClass;
class LinearBuffer;
class LoungeNPCPacketClass;
struct Matrix3x4;
class NavigationPacketClass;
class PlayerObjectIsAttackingUpdatePacket;
class PlayerObjectReactionUpdatePacket;
class PlayerObjectRelationshipPacket;
class RenderObjClass;
class SceneClass;
class SpaceClientClass;
class StarbaseAvatarUpdatePacketClass;
class TalkTreePacketClass;
class UIViewClass;

// ---- the windows a session holds ----

// A window that the session builds at its start, puts on the view it shows and releases at its end.
class SessionWindow {
 public:
  // The session has built the window and wants it open (a window that opens by itself later, with its
  // trees or its view, ignores it).
  virtual void Open_For_Session() {}
  // The window goes onto a view's interface; null takes it off every view.
  virtual void Attach_To_View(UIViewClass* view) = 0;
  // Closes the pages and child windows the window opened (the session does so on every view change).
  virtual void Close_Pages() {}
  // The session lets go of the window; it must not be used afterwards.
  virtual void Release_From_Session() = 0;

 protected:
  ~SessionWindow() = default;
};

// The line display: queued and pushed messages (ms 0: no duration), the super line, clearing.
class SessionLineDisplay : public SessionWindow {
 public:
  virtual void Queue_Message(const char* text, int32_t ms, const char* style) = 0;
  virtual void Push_Message(const char* text, int32_t ms, const char* style) = 0;
  virtual void Set_Super_Line(const char* text) = 0;
  virtual void Clear_Lines() = 0;

 protected:
  ~SessionLineDisplay() = default;
};

// A chat window: the chat panel, or a separate chat window while one is active.
class SessionChatWindow : public SessionWindow {
 public:
  virtual void Add_Chat_Line(const char* text, const Vector3& color) = 0;
  // Starts a conversation (with the current target when with_target is set).
  virtual void Talk(bool with_target) = 0;

 protected:
  ~SessionChatWindow() = default;
};

// The chat panel with its child windows: the menu and option windows, the message button, the guild,
// friends, ignore and group lists, the channel list, the group finder and the speaker's picture.
class SessionChatPanel : public SessionChatWindow {
 public:
  // The windows of the panel that hold lists of names.
  enum : int32_t { SOCIAL_FRIENDS = 0, SOCIAL_IGNORE = 1, SOCIAL_GUILD = 2, SOCIAL_GROUP = 3 };
  // Closes the first child window (the menu), or both (with the option window).
  virtual void Close_Child_Windows(bool both) = 0;
  virtual void Show_Connection_Problem(bool show) = 0;
  virtual void Show_Message_Button(const char* text) = 0;
  virtual void Hide_Message_Button() = 0;
  virtual bool Is_Message_Button_Showing() = 0;

  // The guild window: open; the lines of a guild message of code 3 (its members, each "name location")
  // or code 2 (names for its guild list); its look at the player's guild data, which asks for the member
  // list again when that data changed; and the roster's request for the guild list while it is open.
  virtual bool Is_Guild_Window_Open() = 0;
  virtual void Guild_Window_Lines(int32_t code, const std::vector<std::string>& lines) = 0;
  virtual void Refresh_Guild_Window() = 0;
  virtual void Guild_Roster_Refresh() = 0;
  // The window that takes channel lists: 1 the members of a channel, 0 the guild list, -1 none.
  virtual int32_t Guild_Window_Mode() = 0;
  // A name added to (with its note) or removed from a list window, or the whole list set; false when
  // that window is not there.
  virtual bool Social_Add(int32_t list, const char* name, const char* note) = 0;
  virtual bool Social_Remove(int32_t list, const char* name) = 0;
  virtual bool Social_Set_List(int32_t list, const std::vector<std::string>& names,
                               const std::vector<std::string>& notes) = 0;

  // A channel's event for the channel list (entered 7, left 8, made 9, owner added 23 or removed 24).
  virtual void Channel_Event(int32_t event, const char* channel, const char* name, bool flag) = 0;
  virtual void Remember_Tell_Name(const char* name) = 0;
  // The panel shows (or, with player id 0, hides) the speaking player's figure. Forced (the main view's
  // player target), the figure is pinned: it stays until it is gone, and a speaker shown over it gives
  // the picture back to it when that speaker's figure drops.
  virtual void Show_Speaker(int32_t player_id, bool force) = 0;
  virtual void Hide_Speaker() = 0;
  // The player whose figure the panel shows, 0 when none.
  virtual int32_t Get_Speaker_ID() = 0;
  virtual void Enter_Failed(int32_t error) = 0;
  // The group finder shows the results when its result page is active.
  virtual void Show_Find_Results(const FindMemberPacketClass& results) = 0;

  // The panel's own commands: a "/chat" line its current chat window takes (true when taken), the private
  // channel it monitors (empty when none), the reply to the last teller, its debug display, whether a
  // menu or option window is open, and the option window (panel state) it opens on its next update.
  virtual bool Chat_Window_Command(const char* text) = 0;
  virtual std::string Get_Private_Channel() = 0;
  virtual void Enter_Reply_Mode() = 0;
  virtual void Toggle_Debug() = 0;
  virtual bool Has_Child_Window() = 0;
  virtual void Set_Option_Panel_State(int32_t state) = 0;
  // The option window (the PDA's Options button opens and closes it; opening a PDA page closes it).
  virtual bool Is_Option_Window_Open() = 0;
  virtual void Close_Option_Window() = 0;

 protected:
  ~SessionChatPanel() = default;
};

// The client's copy of the galaxy map, filled by the server's galaxy map messages.
class SessionGalaxyMap : public SessionWindow {
 public:
  virtual int32_t Slot_Count() = 0;
  // Grows the object slots to the count (never shrinks them).
  virtual void Grow(int32_t slots) = 0;
  virtual bool Holds(int32_t slot) = 0;
  virtual void Remove_Object(int32_t object_id) = 0;
  virtual void Set_Bits(const BitSet& bits) = 0;
  // A system (4), sector (5 to 7) or gate (8) read from the buffer and added.
  virtual void Add(int32_t type, LinearBuffer& buffer) = 0;

 protected:
  ~SessionGalaxyMap() = default;
};

// The bridge window: shown in first person with the bridge switched on.
class SessionBridge : public SessionWindow {
 public:
  virtual bool Is_Shown() = 0;
  virtual void Update(CameraClass* camera) = 0;
  // The player's figure as the pilot (null: no bridge scene).
  virtual void Set_Description(const AvatarDescClass* description) = 0;
  // The developer key's timed action at the time (ms of the client clock).
  virtual void Timed_Action(uint32_t now) = 0;
  // What the main view asks of it: the bridge's transform while it is shown (false otherwise), and a
  // shake of the camera effects moving it by the offset.
  virtual bool Get_Transform(Matrix3x4* transform) = 0;
  virtual void Shake(const Vector3& offset) = 0;

 protected:
  ~SessionBridge() = default;
};

// The talk window that takes the server's talk trees.
class SessionTalkWindow : public SessionWindow {
 public:
  virtual void Set_Talk_Tree(const TalkTreePacketClass& tree) = 0;
  virtual void Talk_Tree_Action(int32_t action) = 0;

 protected:
  ~SessionTalkWindow() = default;
};

// The verb manager: the verbs the server allows on each object.
class SessionVerbs {
 public:
  virtual ~SessionVerbs() = default;
  // The object's whole list, and a change of it (the verbs dropped, then those added).
  virtual void Set_Object_Verbs(int32_t object_id, const std::set<int32_t>& list) = 0;
  virtual void Change_Object_Verbs(int32_t object_id, const std::set<int32_t>& drops, const std::set<int32_t>& adds) = 0;
};

// ---- the views and the camera manager ----

// The main view: space, planets and gas giants.
class SessionMainView : public ClientViewClass {
 public:
  using ClientViewClass::ClientViewClass;

  virtual void Add_Object(ClientObjectClass* object) = 0;
  virtual void Remove_Object(ClientObjectClass* object) = 0;
  virtual ClientObjectClass* Get_Target() = 0;
  virtual CameraClass* Peek_Camera() = 0;
  // The camera the view draws with (the view adds a reference); answers it.
  virtual CameraClass* Set_Camera(CameraClass* camera) = 0;
  // The space scene (no reference added).
  virtual SceneClass* Peek_Scene() = 0;
  // The plain scene the view draws after its interface.
  virtual SceneClass* Peek_Top_Scene() = 0;
  virtual void Show_Cockpit_Windows(bool show) = 0;
  virtual void Bridge_Layout() = 0;
  // The sector's debris mode and the debris scale.
  virtual void Set_Debris_Mode(int32_t mode) = 0;
  virtual void Set_Debris_Scale(float scale) = 0;
  // The per-frame flags back to their start, and the scene layer refreshed.
  virtual void Reset_Frame_Flags() = 0;
  virtual void Refresh_Layer() = 0;
  virtual void Client_Type_Changed(int32_t old_type, int32_t new_type) = 0;
  virtual void Update_Cockpit() = 0;
  // Clears the cockpit's waiting mark and pending state; false when the view has no cockpit.
  virtual bool Clear_Cockpit_Waiting() = 0;
  virtual void Set_Backdrop(int32_t base_asset) = 0;
  // The sector: the terrain goes with the old one; a space sector, a planet (the planet value of the new
  // backdrop answered), a gas giant.
  virtual void Release_Backdrop() = 0;
  virtual void Set_Sector(uint32_t sector) = 0;
  virtual uint32_t Set_Planet_Sector(uint32_t sector) = 0;
  virtual void Set_Gas_Giant_Sector(uint32_t sector) = 0;
  // Inside a nebula: the sky object instead of the normal look, with backdrop 1 (in a room) or 2.
  virtual void Show_Nebula(RenderObjClass* sky, int32_t backdrop) = 0;

  // The developer commands: decorations (the new state: drawn), an object's collision mesh (false when
  // it has none), the terrain's shore line into a picture file (false when nothing was written), the
  // render mode 0 to 9, the time of day (the new state: paused), the resource display (the new state:
  // shown), the second debug display, and the view's own settings written into the settings file.
  virtual bool Toggle_Decorations() = 0;
  virtual bool Show_Collision_Mesh(ClientObjectClass* object) = 0;
  virtual bool Capture_Shore(const char* file_name) = 0;
  virtual void Set_Render_Mode(int32_t mode) = 0;
  virtual bool Toggle_Time_Of_Day() = 0;
  virtual bool Toggle_Resource_Info() = 0;
  virtual void Toggle_Second_Debug() = 0;
  virtual void Save_Settings(INIClass& settings) = 0;
};

// The loading view shown while the session enters a sector.
class SessionLoadingView : public ClientViewClass {
 public:
  using ClientViewClass::ClientViewClass;

  virtual bool Is_Loading() = 0;
  virtual void Draw_Loading() = 0;
  // Back to the plain picture (no route).
  virtual void Reset() = 0;
  // The journey from the source sector and system to the new one; Stop: the new sector has started.
  virtual void Start(const char* source_sector, const char* source_system, const char* name, const char* system) = 0;
  virtual void Stop() = 0;
};

// The starbase view of one starbase.
class SessionStarbaseView : public ClientViewClass {
 public:
  using ClientViewClass::ClientViewClass;

  virtual CameraClass* Peek_Camera() = 0;
  // The starbase's kind (the view's sub-type), which selects its music.
  virtual int32_t Get_Kind() = 0;
  // "/starbase reset": the shown room puts the player back at its safe spot.
  virtual void Refresh() = 0;
  virtual void Set_Active(bool active) = 0;
  // The room the view's interface shows, or -1 when it has no active interface.
  virtual int32_t Shown_Room() = 0;
  virtual void Show_Lounge_NPCs(const LoungeNPCPacketClass& npcs) = 0;
};

// A movie view: the 3D movie viewer or a scripted movie.
class SessionMovieView : public ClientViewClass {
 public:
  using ClientViewClass::ClientViewClass;

  // The movie has ended (the session then gives the previous client type back).
  virtual bool Has_Ended() = 0;
  // The view became the current view (true) or stopped being it (false).
  virtual void Show_As_Current(bool current) = 0;
};

// The camera manager: requests, the per-frame update, the chase settings of the camera modes (angles in
// radians), the camera-module signal to the session's bridge view, and what the session reads of it.
class SessionCameraManager {
 public:
  virtual ~SessionCameraManager() = default;
  virtual void Add_Request(int request) = 0;
  virtual void Update() = 0;
  virtual void Set_Chase(float heading, float distance, float tilt, float elevation_offset, float fov,
                         bool first_person) = 0;
  // 0 in no special state, 1 in the first (no music), 2 in the second (music type 4).
  virtual int32_t Music_State() = 0;
  virtual void Connect_Module_Signal(SpaceClientClass* client, bool connect) = 0;
  // The current camera state (the free chase camera is state 1).
  virtual int32_t Get_State() const = 0;
  // The current camera controller wants the player's ship to show lit engines.
  virtual bool Is_Engine_Override() = 0;
  // Flips whether the chase camera follows the target's tilting; the new state.
  virtual bool Toggle_Follow_Tilt() = 0;
};

// The ambient sound of a sector or starbase.
class SessionSectorSound {
 public:
  virtual ~SessionSectorSound() = default;
  // One frame at the session's current time with the listener's height.
  virtual void Update_For_Listener(uint32_t now, float elevation) = 0;
  // Lists what it plays into the session's chat window (debug messages).
  virtual void Debug_Listing(SpaceClientClass* client) = 0;
};

// ---- the areas ----

class SessionViewArea {
 public:
  // The views of the session, built for the owner task (not yet initialised: the session initialises,
  // shows, shuts down and deletes them).
  virtual SessionMainView* Create_Main_View(ClientTask* task) = 0;
  virtual SessionLoadingView* Create_Loading_View(ClientTask* task) = 0;
  virtual SessionStarbaseView* Create_Starbase_View(ClientTask* task, int32_t starbase_id) = 0;
  virtual SessionCameraManager* Create_Camera_Manager(SpaceClientClass* client) = 0;

 protected:
  ~SessionViewArea() = default;
};

class SessionHudArea {
 public:
  // The session's windows of the HUD (made with the session as owner; the session opens, attaches and
  // releases them).
  virtual SessionLineDisplay* Create_Line_Display(SpaceClientClass* client) = 0;
  virtual SessionGalaxyMap* Create_Galaxy_Map(SpaceClientClass* client) = 0;
  // The cockpit's target chooser, which the cockpit windows share.
  virtual SessionWindow* Create_Cockpit_Object(SpaceClientClass* client) = 0;
  // The cockpit window: the PDA with its pages, laid out and on no view until the session attaches it.
  virtual SessionWindow* Create_Cockpit_Window(SpaceClientClass* client) = 0;
  virtual SessionBridge* Create_Bridge(SpaceClientClass* client) = 0;
  virtual SessionWindow* Create_Hot_Keys(SpaceClientClass* client) = 0;
  virtual SessionTalkWindow* Create_Talk_Window(SpaceClientClass* client) = 0;
  // The menu view (an interface view of its own with the five-option menu), its window made.
  virtual SessionWindow* Create_Menu_View(SpaceClientClass* client) = 0;
  virtual SessionVerbs* Create_Verb_Manager(SpaceClientClass* client) = 0;

  // The galaxy display of the session's main view shows the session's galaxy map afresh.
  virtual void Refresh_Galaxy(SpaceClientClass* client) = 0;

  // The global table of gutter colours.
  virtual void Load_Gutter_Colors(const char* file_name) = 0;
  virtual void Release_Gutter_Colors() = 0;

  // The cockpit of the session's main view: a hit on the player's shields, looting a hulk (false without
  // a cockpit), the incapacitation details, the harvest window opened on the current target or closed.
  virtual void Show_Shield_Damage(SpaceClientClass* client, float damage, int32_t type) = 0;
  virtual bool Allow_Loot(SpaceClientClass* client, ClientObjectClass* hulk) = 0;
  virtual void Show_Incapacitance(SpaceClientClass* client, const IncapacitanceDetailsPacket& details) = 0;
  virtual void Open_Harvest_Window(SpaceClientClass* client, bool open) = 0;
  // The radar of the main view takes the warp index; false without a radar.
  virtual bool Set_Warp_Index(SpaceClientClass* client, int32_t index) = 0;
  // Flips the radar's names of objects under the mouse; false without a radar, else true with the new
  // state in showing.
  virtual bool Toggle_Radar_Names(SpaceClientClass* client, bool* showing) = 0;

  // The object's navigation data (made on demand) set from the message; false when it has none.
  virtual bool Set_Navigation(ClientObjectClass* object, const NavigationPacketClass& navigation) = 0;
  virtual void Remove_Navigation(ClientObjectClass* object) = 0;
  // The object's click indicator: an old one removed, a new one on the main view when on; false when the
  // object has no gutter data.
  virtual bool Set_Click_Indicator(SpaceClientClass* client, ClientObjectClass* object, bool on) = 0;
  virtual void Apply_Relationship(SpaceClientClass* client, const PlayerObjectRelationshipPacket& message) = 0;
  virtual void Apply_Reaction_Updates(SpaceClientClass* client, const PlayerObjectReactionUpdatePacket& message) = 0;
  virtual void Apply_Attacker_Updates(SpaceClientClass* client, const PlayerObjectIsAttackingUpdatePacket& message) = 0;

  // The rooms of the session's starbase view: a figure's update and its move to a room, the interaction
  // mode of the shown room (8 trading, 0 none), and the speaker's mark on the first figure of that name.
  virtual void Update_Starbase_Avatar(SpaceClientClass* client, const StarbaseAvatarUpdatePacketClass& update) = 0;
  virtual void Move_Starbase_Avatar(SpaceClientClass* client, int32_t avatar_id, int32_t room) = 0;
  virtual void Set_Starbase_Interaction(SpaceClientClass* client, int32_t mode) = 0;
  virtual void Mark_Starbase_Speaker(SpaceClientClass* client, const char* name, const Vector3& color) = 0;

 protected:
  ~SessionHudArea() = default;
};

class SessionSocialArea {
 public:
  virtual SessionChatPanel* Create_Chat_Panel(SpaceClientClass* client) = 0;

  // A signal of the group channel: its digit, the speaker's name and the part after the backquote.
  virtual void Group_Signal(SpaceClientClass* client, int32_t digit, const char* first, const char* second) = 0;
  // The main view's group window: the call button off, on (flashing 15 seconds), or a member's entry
  // marked; false when the view has no group window.
  enum : int32_t { GROUP_CTA_OFF = 0, GROUP_CTA_ON = 1, GROUP_CTA_MEMBER_ANSWERED = 2 };
  virtual bool Group_CTA(SpaceClientClass* client, int32_t operation, int32_t avatar_id) = 0;

  // The trade window of the current view (the starbase view's or the main view's).
  enum : int32_t {
    TRADE_ACTIVATE = 0,
    TRADE_DEACTIVATE = 1,
    TRADE_COMPLETED = 2,
    TRADE_AWAITING_CONFIRMATION = 3,
    TRADE_CONFIRMED = 4,
  };
  virtual bool Has_Trade_Window(SpaceClientClass* client, ClientViewClass* view) = 0;
  virtual void Trade_Window(SpaceClientClass* client, ClientViewClass* view, int32_t operation, bool flag) = 0;

  // The job board of the session's starbase view.
  virtual bool Has_Job_Board(SpaceClientClass* client) = 0;
  virtual void Set_Job_List(SpaceClientClass* client, const JobListPacketClass& jobs) = 0;
  virtual void Set_Job_Description(SpaceClientClass* client, const JobDescriptionPacketClass& job) = 0;
  virtual void Delete_Job(SpaceClientClass* client, int32_t job_id) = 0;
  virtual void Job_Accept_Reply(SpaceClientClass* client, const JobAcceptReplyPacketClass& reply) = 0;

 protected:
  ~SessionSocialArea() = default;
};

class SessionMovieArea {
 public:
  // The 3D movie viewer and a scripted movie of the script file.
  virtual SessionMovieView* Create_Movie_View(ClientTask* task, SpaceClientClass* client) = 0;
  virtual SessionMovieView* Create_Scripted_Movie_View(ClientTask* task, const char* script,
                                                       SpaceClientClass* client) = 0;

 protected:
  ~SessionMovieArea() = default;
};

class SessionSoundArea {
 public:
  // The ambient sound of the sector (or starbase) number; null when it has none.
  virtual SessionSectorSound* Create_Sector_Sound(int32_t sector_id) = 0;
  // The developer key in a starbase: what the starbase view's ambience plays, into the chat window.
  virtual void Starbase_Sound_Listing(SpaceClientClass* client) = 0;

 protected:
  ~SessionSoundArea() = default;
};

// The developer tools: the QA automation and a second client of the same program.
class SessionToolsArea {
 public:
  enum : int32_t { QA_ANALYZE_SCRIPT = 0, QA_MANUFACTURE_SCRIPT = 1 };
  // Whether the tools below are at hand (a program without them answers "not available.").
  virtual bool Has_QA_Tools() = 0;
  // Creates the QA automation brain for the session, or deletes it; the new state (true: enabled).
  virtual bool Toggle_QA_Brain(SpaceClientClass* client) = 0;
  // Starts or stops a QA script; the new state (true: running).
  virtual bool Toggle_QA_Script(SpaceClientClass* client, int32_t script) = 0;
  // Adds a second login task, in the initial state, to the program's kernel; false when not added.
  virtual bool Start_Second_Client(int32_t initial_state) = 0;

 protected:
  ~SessionToolsArea() = default;
};

// The areas of a program, each never null.
struct SessionAreas {
  SessionViewArea* Views;
  SessionHudArea* Hud;
  SessionSocialArea* Social;
  SessionMovieArea* Movies;
  SessionSoundArea* Sound;
  SessionToolsArea* Tools;
};

// The areas of a program that has none of them: the absent areas below.
const SessionAreas& Absent_Session_Areas();
// Each absent area alone, for a program that lacks some: it makes nothing and does nothing.
SessionViewArea& Absent_View_Area();
SessionHudArea& Absent_Hud_Area();
SessionSocialArea& Absent_Social_Area();
SessionMovieArea& Absent_Movie_Area();
SessionSoundArea& Absent_Sound_Area();
SessionToolsArea& Absent_Tools_Area();
// The names of the absent areas among these (for the start-up check of a program that should have all).
std::vector<const char*> Absent_Areas_Among(const SessionAreas& areas);
