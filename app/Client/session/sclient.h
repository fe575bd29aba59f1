#pragma once
// SpaceClientClass: the game session a player runs in space and in starbases. It owns what exists only
// while a game runs: the views (loading, main, secondary, starbase, movie and scripted movie), the chat
// panel and the HUD windows, the camera manager, the music manager and the sector sound, the decal,
// environment-map and projected-decal managers, the player's own replicated record, the character
// models of players, and the bookkeeping of confirmations, logging off and a lost connection. The game
// task builds it, calls Init once, runs Update and Render every cycle and Shutdown before deleting it.
//
// The views, windows, camera manager and sector sound come from the game areas the session is given
// (session_areas.h); a session given absent areas runs on with nothing to show.
//
// Session result (Update's answer to the task): 0 stay, 1 back to the login screen, 2 back to the
// character selection, 3 to the desktop once the reliable messages are out, 4 to another sector through
// the master server, 5 as 1.
// Client types: 0 space, 1 planet, 5 gas giant (the main view), 2 the secondary space view, 3 the movie
// view, 4 the starbase view, 6 the scripted movie view.
//
// Main thread only.

#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/Client/session/client.h"
#include "app/Client/session/client_settings.h"
#include "app/Client/session/session_areas.h"
#include "app/Client/world/object_displays.h"
#include "app/Packets/login_ticket.h"
#include "engine/math/vector3.h"

class AvatarClass;
class AvatarDescClass;
class ClientTask;
class ClientViewClass;
class DecalMaterialManagerClass;
class DialogBoxClass;
class Draw2DTextClass;
class EnvironmentMapManagerClass;
class Font3DInstanceClass;
class InputDispatcherClass;
class MusicManagerClass;
class SoundManagerClass;
class NebulaViewInterface;
class PlayerPositionalStateClass;
class PlayerRecordClass;
class ProjectedDecalManagerClass;
class ShipRecordClass;
class SoftwareMouseClass;
class TaskClass;
struct InputEvent;

// One record of "testeffects.ini" (durations in milliseconds).
struct TestEffectRecord {
  std::string Name;
  int32_t Duration = 0;
  int32_t DescriptorID = 0;
  float Distance = 1000.0f;
  std::string Knob;
  int32_t Cluster = 1;
  int32_t ClusterDelay = 0;
  bool PlayerTarget = false;
  float Scale = 1.0f;
  Vector3 HSVShift{0.0f, 0.0f, 0.0f};
  float Speedup = 1.0f;
  int32_t Advance = 0;
};
// The test effects: appended by Load_Test_Effects, kept until the program ends.
std::vector<TestEffectRecord>& Get_Test_Effects();
// Appends one record per section of the file; negative times are reported and taken as 0. False when
// the file cannot be read (nothing appended).
bool Load_Test_Effects(const char* file_name);

// The text without leading and trailing white space.
void Trim_Copy(const char* text, std::string* out);
// At most n pieces: the first n - 1 delimiter-separated words, then the rest of the text after the last
// word taken; n = 1 gives the whole text, n = 0 nothing.
void Split_Words(const char* text, const char* delimiters, int n, std::vector<std::string>* out);

class SpaceClientClass : public ClientClass, public ClientSettingsClass {
 public:
  enum : int32_t {
    RESULT_STAY = 0,
    RESULT_LOGIN = 1,
    RESULT_CHARACTER_SELECT = 2,
    RESULT_DESKTOP = 3,
    RESULT_HANDOFF = 4,
    RESULT_LOGIN_TOO = 5,
  };
  enum : int32_t {
    LOGOFF_NONE = 0,
    LOGOFF_DESKTOP = 1,
    LOGOFF_LOGIN = 2,
    LOGOFF_CHARACTER_SELECT = 3,
  };
  enum : int32_t {
    CLIENT_TYPE_SPACE = 0,
    CLIENT_TYPE_PLANET = 1,
    CLIENT_TYPE_SECONDARY = 2,
    CLIENT_TYPE_MOVIE = 3,
    CLIENT_TYPE_STARBASE = 4,
    CLIENT_TYPE_GAS_GIANT = 5,
    CLIENT_TYPE_SCRIPTED_MOVIE = 6,
  };
  // Confirmed-action kinds: a dialog box, the chat panel's message button.
  enum : int32_t { ACTIONTYPE_DIALOG = 0, ACTIONTYPE_CHAT_PANEL = 1, ACTIONTYPE_MAX = 2 };
  static constexpr int MAX_INPUT_EVENTS = 21;
  static constexpr int SETTLE_FRAMES = 3;
  static constexpr int32_t CONNECTION_PROBLEM_SECONDS = 16;
  static constexpr int AVATAR_BUCKETS = 100;
  static constexpr int CAMERA_TARGET_COUNT = 5;
  static constexpr int32_t VIEW_CHANGED_CHAT_REQUEST = 30;

  // The session of the owner task with the areas it reaches: the program's game areas, or, for a session
  // that shows nothing, Absent_Session_Areas() named by the caller.
  SpaceClientClass(ClientTask* owner, const SessionAreas& areas);
  ~SpaceClientClass() override;

  // ---- life (construction, Init and Shutdown) ----
  int Init() override;
  int Shutdown() override;
  SpaceClientClass* As_Space_Client() override { return this; }
  // The shared tables (cursor table, actions, skills, abilities, test effects, gutter colours, lego bone
  // maps, browser page host, embedded browser): loaded by the first session, released by the last.
  // Each answers the count of sessions using them.
  virtual int Load_Ini_Tables();
  virtual int Release_Shared_Managers();
  static int Get_Shared_Table_Users();
  // "colors.ini": "Color%02d" sections from 00 until one is missing, key "RGB".
  void Load_Colors();
  const std::vector<Vector3>& Get_Colors() const { return Colors; }
  // "cam<player>.ini", made from "spacecam.ini" when missing; its "Mode%02d" sections.
  void Load_Camera_Modes();
  // Writes the current mode into "cam<player>.ini" (degrees); false when its section is not there.
  bool Save_Camera_Mode();
  std::string Get_Camera_File_Name() const;

  // ---- the frame (Update, packets, AI, Render, input, views, leaving) ----
  int Update(bool has_focus) override;
  int Process_Packets() override;
  int Pump_Windows_Messages() override;
  void Process_AI();
  virtual void Render();
  bool Handle_Input(const InputEvent& event);
  // The view that is shown and receives input; answers the previous one.
  ClientViewClass* Set_Current_View(ClientViewClass* view);
  void Set_Client_Type(int32_t mode);
  // Logs off (kind 1 desktop, 2 login screen, 3 character selection).
  void Log_Off(int32_t kind);
  // The server agreed to the logoff: the session result follows the pending kind.
  void Confirm_Logoff();
  void Update_Music();
  // Removes everything of the current sector.
  void Clear_World();
  // The session result straight away (the "/quit" command).
  void Set_Result(int32_t result) { Result = result; }

  // ---- key commands (sclient_keys.cpp) ----
  // True when the event was taken.
  bool Key_Commands(const InputEvent& event);
  bool Debug_Keys(const InputEvent& event);
  // The bridge view follows the camera mode and the cockpit mode.
  void Update_Bridge();
  // Slash and key commands
  // Chat text beginning with "/": true when a command took it (the rest goes out as chat).
  bool Handle_Command(const char* text) override;
  bool Chat_Command(const char* text);
  bool Group_Command(const char* text);
  bool Latency_Command(const char* text);
  // Logs off to the place the argument names (c, s, d, l); immediate leaves without the server's answer.
  bool Logoff_Command(const char* argument, bool immediate);
  // A manoeuvre word ("/wave", "/roll", ...) at the start: the player's ship performs that emote.
  bool Manoeuvre_Command(const char* text);
  bool Color_Command(const char* text);
  bool Hud_Command(const char* text);
  bool Tell_Command(const char* text);
  bool Reply_Command(const char* text);
  bool Channel_Command(const char* text);
  // The last player told, whom "/reply" answers.
  const std::string& Get_Tell_Partner() const { return TellPartner; }
  // The 16 2D and 16 3D sound samples as text (the views call it in debug display mode 2); reset sets
  // every remembered name to "NONE".
  void Draw_Sound_Samples(bool reset);
  static constexpr int SOUND_SAMPLE_COUNT = 16;
  // The name last seen playing on a sample (index 0-15 2D, 16-31 3D).
  const char* Get_Sound_Sample_Name(int index) const { return SampleNames[index]; }

 private:
  bool Send_Tell(const char* argument, const char* usage);
  // "/clearmem": unused assets and cached sounds released, what that freed shown.
  void Clear_Memory();
  bool Camera_Key(int32_t action);
  // Alt+N: the starbase view's or the bridge's debug action, else the playing music's name; Shift+N:
  // the sounds playing.
  bool Sound_Debug_Action();
  void Sound_Debug_Listing();
  // "/art name": a ship whose name holds "[DEV]" flips the radar's names under the mouse.
  bool Art_Name_Command();
  // A command or key whose target the session lacks: "<what> is not available." in the chat window;
  // nothing is sent. Taken.
  bool Command_Unavailable(const char* what);
  // The test effect the debug keys play next.
  int32_t TestEffectIndex = 0;
  std::string TellPartner;
  char SampleNames[2 * SOUND_SAMPLE_COUNT][32] = {};
  // The developer keys' mono display and performance sampling switches.
  bool MonoDisplay = false;
  bool PerformanceSampling = false;

 public:
  // ---- chat messages and confirmations ----
  void Add_Chat_Message(int32_t type, const char* text, bool raw = false);
  void Add_Chat_Message_Format(int32_t type, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void Add_Guild_Message(int32_t type, const char* text, int32_t guild_message_type, bool raw = false);
  void Show_Confirm_Dialog(const char* text, const char* dialog_name, const char* partner_name);
  void Offer_Confirmed_Action(const char* text, int32_t action_id, int32_t kind);
  void Confirmed_Action_Timeout(int32_t type, int32_t action_id);
  void Update_Guild_Dialogs();
  void Update_Confirmed_Action_Dialog();
  void Accept_Chat_Panel_Action();

  // ---- services to packets, views and windows ----
  void Add_Object(ClientObjectClass* object) override;
  ClientObjectClass* Remove_Object(int32_t game_id) override;
  void Set_Debug_Mode(bool on) override;
  bool In_Starbase_View() const;
  bool Has_Input_Focus() const;
  void Refresh_Starbase();
  void Set_Listener_Camera(CameraClass* camera);
  void Set_Chat_Window(SessionChatWindow* window);
  void Reset_Settle() { SettleCount = SETTLE_FRAMES; }
  void Mark_Started();
  void Set_Avatar_Description(int32_t player_id, const AvatarDescClass& description);
  void Remove_Avatar(int32_t player_id);
  AvatarClass* Find_Avatar(int32_t player_id);
  AvatarClass* Find_Talking_Avatar(int32_t player_id);
  const AvatarDescClass* Get_Avatar_Description(int32_t player_id);
  void Turn(float intensity);
  void Tilt(float intensity);
  void Turn_And_Tilt(float turn, float tilt);
  void Stop_Turn_And_Tilt();
  void Move(int32_t direction, int32_t value);
  void Enter_Starbase(bool request, int32_t starbase_id);
  void Leave_Starbase(bool request, int32_t starbase_id, int32_t next_client_type);
  void Set_Sector_Number(int32_t sector_number);
  void Set_Backdrop_Asset(int32_t base_asset);
  void Reapply_Backdrop_Asset();
  void Enter_Cockpit_Mode();
  void Enter_Resource_Mode();
  ClientObjectClass* Get_Target();
  void Talk_To_Target(bool tell);
  // The player's replicated "IsIncapacitated" (false until it has arrived).
  bool Is_Incapacitated();
  // The chase camera back to the current camera mode's settings; the bridge view follows.
  void Reset_Chase_Camera() { Apply_Camera_Mode(); }
  bool Is_Grouped();
  bool Group_Info_Is_Set();
  bool Any_Object_Marked();
  ClientObjectClass* Get_Manufacture_Object();
  void Send_UI_Trigger(int32_t action);

  // ---- what the session holds (read by handlers, views and windows) ----
  ClientTask* Get_Owner() const { return Owner; }
  // The game areas the session was made with.
  const SessionAreas& Get_Areas() const { return Areas; }
  // The owner as the kernel sees it (the session knows the game task only by name); the task sets it.
  void Set_Owner_Task(TaskClass* task) { OwnerTask = task; }
  TaskClass* Get_Owner_Task() const { return OwnerTask; }
  int32_t Get_Result() const { return Result; }
  bool Is_Started() const { return !NotStarted; }
  int32_t Get_Client_Type() const { return ClientType; }
  int32_t Get_Previous_Client_Type() const { return PreviousClientType; }
  int32_t Get_Settle_Count() const { return SettleCount; }
  int32_t Get_Logoff_Kind() const { return LogoffKind; }
  bool Is_Lost_Connection_Pending() const { return LostConnectionPending; }
  bool Is_Connection_Problem_Shown() const { return ConnectionProblemShown; }
  LoginTicketClass& Get_Ticket() { return Ticket; }
  ClientViewClass* Peek_Current_View() const { return CurrentView; }
  SessionMainView* Peek_Main_View() const { return MainView; }
  ClientViewClass* Peek_Secondary_View() const { return SecondaryView; }
  SessionStarbaseView* Peek_Starbase_View() const { return StarbaseView; }
  SessionMovieView* Peek_Movie_View() const { return MovieView; }
  SessionMovieView* Peek_Scripted_Movie_View() const { return ScriptedMovieView; }
  SessionLoadingView* Peek_Loading_View() const { return LoadingView; }
  void Set_Movie_View(SessionMovieView* view) { MovieView = view; }
  void Set_Scripted_Movie_View(SessionMovieView* view) { ScriptedMovieView = view; }
  SessionChatPanel* Peek_Chat_Panel() const { return ChatPanel; }
  SessionChatWindow* Peek_Chat_Window() const { return ChatWindow; }
  SessionLineDisplay* Peek_Line_Display() const { return LineDisplay; }
  SessionBridge* Peek_Bridge() const { return Bridge; }
  SessionGalaxyMap* Peek_Galaxy_Map() const { return GalaxyMap; }
  SessionWindow* Peek_Cockpit_Object() const { return CockpitObject; }
  SessionWindow* Peek_Hot_Keys_Window() const { return HotKeysWindow; }
  SessionTalkWindow* Peek_Talk_Window() const { return TalkWindow; }
  SessionWindow* Peek_Menu_View() const { return MenuView; }
  // The cockpit window: the PDA with its pages.
  SessionWindow* Peek_PDA() const { return CockpitWindow; }
  SessionVerbs* Peek_Verb_Manager() const { return VerbManager; }
  SessionCameraManager* Peek_Camera_Manager() const { return CameraManager; }
  MusicManagerClass* Peek_Music_Manager() const { return MusicManager; }
  // The sixteen sound channels the server plays announcements on.
  SoundManagerClass* Peek_Channel_Sounds() const { return ChannelSounds.get(); }
  SessionSectorSound* Peek_Sector_Sound() const { return SectorSound; }
  DecalMaterialManagerClass* Peek_Decal_Manager() const { return DecalManager; }
  EnvironmentMapManagerClass* Peek_Env_Map_Manager() const { return EnvMapManager; }
  ProjectedDecalManagerClass* Peek_Projected_Decal_Manager() const { return ProjectedDecalManager; }
  InputDispatcherClass* Peek_Input_Dispatcher() const { return Dispatcher; }
  SoftwareMouseClass* Peek_Software_Mouse() const { return SoftwareMouse; }
  PlayerRecordClass* Peek_Player_Record() const { return PlayerData.get(); }
  ShipRecordClass* Peek_Ship_Record() const { return ShipData.get(); }
  CameraClass* Peek_Listener_Camera() const { return ListenerCamera; }
  ConnectionClass* Peek_Secondary_Connection() const { return SecondaryConnection.get(); }
  void Set_Secondary_Connection(std::unique_ptr<ConnectionClass> connection);
  bool Is_Overbright_On() const override { return Overbright; }
  void Set_Overbright(bool on) { Overbright = on; }
  int32_t Get_Starbase_ID() const { return StarbaseID; }
  int32_t Get_Manufacture_Lab_ID() const { return ManufactureLabID; }
  void Set_Manufacture_Lab_ID(int32_t id) { ManufactureLabID = id; }
  int32_t Get_Backdrop_Asset() const { return BackdropAsset; }
  int32_t Get_Cockpit_Mode() const { return CockpitMode; }
  float Get_Day_Offset() const { return DayOffset; }
  void Set_Day_Offset(float offset) { DayOffset = offset; }
  // The five camera target ids: first, second, third, landing target, fourth.
  int32_t& Camera_Target(int index) { return CameraTargets[index]; }
  bool Get_CTA_Flag() const { return CTAFlag; }
  void Set_CTA_Flag(bool on) { CTAFlag = on; }
  bool Get_Rescue_Arrival() const { return RescueArrival; }
  void Set_Rescue_Arrival(bool on) { RescueArrival = on; }
  int32_t Get_Debug_Display_Mode() const { return DebugDisplayMode; }
  void Set_Debug_Display_Mode(int32_t mode) { DebugDisplayMode = mode; }
  bool Is_View_Changed() const { return ViewChanged; }
  Font3DInstanceClass* Peek_Debug_Font() const { return DebugFont; }
  Draw2DTextClass* Peek_Text_Renderer() const { return TextRenderer.get(); }
  const std::string& Get_Dialog_Partner_Name() const { return DialogPartnerName; }
  const std::vector<int32_t>& Get_Pending_Actions(int32_t type) const {
    return type == ACTIONTYPE_CHAT_PANEL ? PendingChatActions : PendingDialogActions;
  }
  const std::vector<int32_t>& Get_Cancelled_Actions(int32_t type) const { return CancelledActions[type == 1 ? 1 : 0]; }
  uint64_t Get_Camera_Mode_Change_Time() const { return CameraModeChangeTime; }

  // Emotes, nebulae, proximity and the speaker
  // Marks the speaker of a shown chat line for 2 seconds in the chat type's colour: the avatar of that
  // name in the starbase view, else the client object of that name. Unknown names change nothing.
  void Highlight_Speaker(const char* name, int32_t chat_type);
  // Plays the test effect at index on the player's ship and announces it; false (with a refusal
  // line, nothing played) when the index is outside the list or there is no player's ship.
  bool Play_Test_Effect(int32_t index);
  // Packet handlers: effects, chat, messages, sectors, social
  void On_Object_Effect(const ObjectEffectPacketClass& message) override;
  void On_Point_Effect(const PointEffectPacketClass& message) override;
  void On_Object_To_Object_Effect(const ObjectToObjectEffectPacketClass& message) override;
  void On_Object_To_Effect_Effect(const ObjectToEffectEffectPacketClass& message) override;
  void On_Object_To_Point_Effect(const ObjectToPointEffectPacketClass& message) override;
  void On_Object_To_Object_Duration_Linked_Effect(const ObjectToObjectDurationLinkedEffectPacketClass& message) override;
  void On_Remove_Effect(const RemoveEffectPacketClass& message) override;
  void On_Damage(const DamagePacketClass& message) override;
  void On_Init_Render_State(const InitRenderStatePacketClass& message) override;
  void On_Activate_Render_State(const ActivateRenderStatePacketClass& message) override;
  void On_Activate_Next_Render_State_Once(const ActivateNextRenderStateOncePacketClass& message) override;
  void On_Deactivate_Render_State(const DeactivateRenderStatePacketClass& message) override;
  void On_Server_Handoff(const ServerHandoffPacketClass& message) override;
  void On_Set_Client_Type(const SetClientTypePacketClass& message) override;
  void On_Server_Parameters(const ServerParametersPacketClass& message) override;
  void On_Set_ZBand(const SetZBandPacketClass& message) override;
  void On_Set_BBox(const SetBBoxPacketClass& message) override;
  void On_Mode_Change(const ModeChangePacketClass& message) override;
  void On_Starbase_Set(const StarbaseSetPacketClass& message) override;
  void On_Starbase_Tow(const StarbaseTowPacketClass& message) override;
  void On_Manufacture_Set(const ManufactureSetPacketClass& message) override;
  void On_Sound(const SoundPacketClass& message) override;
  void On_Sound_Command(const SoundCommandPacketClass& message) override;
  void On_Message_String(const MessageStringPacketClass& message) override;
  void On_Queue_Message_Line(const QueueMessageLinePacketClass& message) override;
  void On_Push_Message_Line(const PushMessageLinePacketClass& message) override;
  void On_Super_Line(const SuperLinePacketClass& message) override;
  void On_Clear_Message_Line(const ClearMessageLinePacketClass& message) override;
  void On_Dialog(const DialogPacketClass& message) override;
  void On_Group_Action(const GroupPacketClass& message) override;
  void On_Camera_Control(const CameraControlPacketClass& message) override;
  void On_Note_List(const NoteListPacketClass& message) override;
  void On_Note_Content(const NoteContentPacketClass& message) override;
  void On_Rescue_Confirmation(const IncapacitanceRescueConfirmationPacket& message) override;
  void On_Hull_Upgrade(const HullUpgradePacketClass& message) override;
  void On_Guild_Question(const GuildSimpleSectorClientPacket& message) override;
  void On_Guild_Recruit_Confirm(const GuildRecruitConfirmSectorPacket& message) override;
  void On_Guild_Rename_Confirm(const GuildGMRenameConfirmSectorPacket& message) override;
  void On_Guild_Message(const GuildMessageSectorPacket& message) override;
  void On_CTA_Response(const CTAResponsePacketClass& message) override;
  void On_Confirmed_Action_Offer(const ConfirmedActionOfferPacketClass& message) override;
  void On_Confirmed_Action_Timeout(const ConfirmedActionTimeoutPacketClass& message) override;
  void On_Trade(const TradePacketClass& message) override;
  void On_Chat_Event(const ClientChatEventPacketClass& message) override;
  void On_Chat_List(const ClientChatListPacketClass& message) override;
  void On_Chat_Error(const ClientChatErrorPacketClass& message) override;
  // A name added to or removed from one of the chat panel's list windows; false without that window.
  bool Social_Window_Change(bool add, int32_t list, const char* name, const char* note);
  void On_Galaxy_Map(const GalaxyMapPacketClass& message) override;
  void On_Message_Chatstream(const MessageChatstreamPacketClass& message) override;
  void On_Starbase_Avatar_Update(const StarbaseAvatarUpdatePacketClass& message) override;
  void On_Starbase_Avatar_Room_Update(const StarbaseAvatarRoomUpdatePacketClass& message) override;
  void On_Lounge_NPC(const LoungeNPCPacketClass& message) override;
  void On_Talk_Tree(const TalkTreePacketClass& message) override;
  void On_Talk_Tree_Action(const TalkTreeActionPacketClass& message) override;
  void On_Verb_List(const VerbListPacketClass& message) override;
  void On_Verb_Update(const VerbUpdatePacketClass& message) override;
  void On_Navigation(const NavigationPacketClass& message) override;
  void On_Nav_Delete(const NavDeletePacketClass& message) override;
  void On_Warp_Index(const WarpIndexPacketClass& message) override;
  void On_Notify_Emote(const NotifyEmotePacketClass& message) override;
  void On_Loot_Hulk_Permission(const LootHulkPermissionPacketClass& message) override;
  void On_Job_List(const JobListPacketClass& message) override;
  void On_Job_Description(const JobDescriptionPacketClass& message) override;
  void On_Job_Delete(const JobDeletePacketClass& message) override;
  void On_Job_Accept_Reply(const JobAcceptReplyPacketClass& message) override;
  void On_Find_Member(const FindMemberPacketClass& message) override;
  void On_Relationship(const PlayerObjectRelationshipPacket& message) override;
  void On_Reaction_Updates(const PlayerObjectReactionUpdatePacket& message) override;
  void On_Attacker_Updates(const PlayerObjectIsAttackingUpdatePacket& message) override;
  void On_Incapacitance_Details(const IncapacitanceDetailsPacket& message) override;
  void On_Open_Interface(const OpenInterfacePacketClass& message) override;
  void On_Click_Indicator(const ClickIndicatorPacketClass& message) override;
  // The galaxy map's data version: 0 until its first layout, then raised by every change.
  int32_t Get_Galaxy_Map_Version() const { return GalaxyMapVersion; }
  // The most object slots a layout may ask for: the answer's bit set must fit into one message.
  static const int32_t MAX_GALAXY_MAP_SLOTS;
  int32_t GalaxyMapVersion = 0;
  // The effect made for an effect packet, registered in the main view's scene; null when none.
  EffectObjectClass* Start_Packet_Effect(int32_t descriptor_id, int32_t effect_id, int32_t duration,
                                         uint32_t time_stamp, float scale, const Vector3& hsv_shift, float speedup,
                                         int32_t linked_descriptor_id);
  // The floating damage text over the victim, registered in the main view's top scene.
  void Show_Damage_Text(const char* text, const char* name, int32_t type, float motion0, float motion1,
                        int32_t victim);
  // Packet handlers: objects, aux data, positions, clock, unprocessed
  // Each consumes its message; a message whose object is missing changes nothing.
  void On_Start(const StartPacketClass& message) override;
  void On_Logoff_Confirmation(const LogoffConfirmationPacketClass& message) override;
  void On_Client_Avatar(const ClientAvatarPacketClass& message) override;
  void On_Client_Ship(const ClientShipPacketClass& message) override;
  void On_Create(const CreatePacketClass& message) override;
  void On_Avatar_Desc(const AvatarDescPacketClass& message) override;
  void On_Change_Base_Asset(const ChangeBaseAssetPacketClass& message) override;
  void On_Remove(const RemovePacketClass& message) override;
  void On_Set_Target(const SetTargetPacketClass& message) override;
  void On_Create_Attachment(const CreateAttachmentPacketClass& message) override;
  void On_Gadget(const GadgetPacketClass& message) override;
  void On_Decals(const DecalPacketClass& message) override;
  void On_Colorization(const ColorizationPacketClass& message) override;
  void On_Name_Decal(const NameDecalPacketClass& message) override;
  void On_Sub_Parts(const SubPartsPacket& message) override;
  void On_Item_Base(const ItemBasePacketClass& message) override;
  void On_Aux_Data(const AuxDataPacketClass& message) override;
  void On_Aux_Data_Player_Var(const AuxDataPlayerVarPacketClass& message) override;
  void On_Constant_Positional_Update(const ConstantPositionalUpdatePacketClass& message) override;
  void On_Simple_Positional_Update(const SimplePositionalUpdatePacketClass& message) override;
  void On_Advanced_Positional_Update(const AdvancedPositionalUpdatePacketClass& message) override;
  void On_Formation_Positional_Update(const FormationPositionalUpdatePacketClass& message) override;
  void On_Planet_Positional_Update(const PlanetPositionalUpdatePacketClass& message) override;
  void On_Component_Positional_Update(const ComponentPositionalUpdatePacketClass& message) override;
  void On_Set_Client_Time(const SetClientTimePacketClass& message) override;
  void On_Spline(const SplinePacketClass& message) override;
  // The player-variable trees by index: index 0 is the player's ship record; null for any other.
  ShipRecordClass* Peek_Player_Var_Tree(int32_t index) const;
  // The player's own advanced and formation updates counted toward the next time request (each asks
  // for the time on its 33rd).
  int32_t Get_Advanced_Time_Requests() const { return AdvancedTimeRequests; }
  int32_t Get_Formation_Time_Requests() const { return FormationTimeRequests; }

 private:
  // The player's own object's advanced (or formation) motion: a state of the player's type, kept inside
  // a wrapper state when the current one is a wrapper.
  void Receive_Moving_Update(ClientObjectClass* object, const AdvancedMotionUpdate* advanced,
                             const FormationMotionUpdate* formation);
  void Count_Time_Request(int32_t* counter);
  // Ids the server names are checked against what the session knows: a starbase is no object of
  // another kind (nor the player's own), a trade partner is another player or object the session knows.
  bool Can_Be_Starbase(int32_t id);
  bool Can_Be_Trade_Partner(int32_t id);
  int32_t AdvancedTimeRequests = 0;
  int32_t FormationTimeRequests = 0;

 public:

 protected:
  // Hands the current view's interface to the windows that follow the view.
  void Bind_View_Windows(ClientViewClass* view);
  // The listener camera of this frame (override, starbase view's, main view's); null when none.
  CameraClass* Listener_Camera();
  // The current camera mode's settings go to the camera manager; the bridge view follows.
  void Apply_Camera_Mode();
  // One settle frame of Render, or the plain draw.
  void Draw_Current_View();
  // The lost connection: sound, dialog, chat message, the null connection.
  void Connection_Lost();
  // Applies the type 0 / type 1 cancellations.
  void Apply_Dialog_Cancellations();
  void Apply_Chat_Panel_Cancellations();
  // The guild window refreshes when it is open and the player's ship has a guild rank.
  void Refresh_Guild_Window();
  // The current view's dialog box; reports "!CurrentView", "!ui_view" or "!dialog" and gives null when
  // a piece is missing.
  DialogBoxClass* Peek_Dialog_Box();
  // Asks a dialog of that name on the current view's dialog box (shown, or waiting behind the one that
  // shows); false when it could not be asked.
  bool Request_Dialog(const char* dialog_name, const char* text);
  // The oldest waiting confirmed-action offer goes into the dialog box.
  void Show_Next_Action_Dialog();
  // The message button shows the most recent chat-panel offer, or hides without one.
  void Show_Chat_Panel_Action();
  // Takes an offer out of the pending and cancellation lists of its type.
  void Forget_Action(int32_t type, int32_t action_id);
  // Services: one character model out of its scene and released; the player's ship's state when it is
  // player-controlled, else null; the sector sound built anew for an id; a cockpit mode taken.
  void Release_Avatar(AvatarClass* avatar);
  PlayerPositionalStateClass* Player_Steering_State();
  void Replace_Sector_Sound(int32_t id);
  void Apply_Cockpit_Mode(int32_t mode);

  // Object displays
 public:
  // The session's side of the client objects' displays: chat, camera requests, effects, sounds.
  ObjectDisplaySessionInterface* Peek_Object_Display_Side();

 protected:
  std::unique_ptr<ObjectDisplaySessionInterface> ObjectDisplaySide;
  // What the nebulae change on the main view (made with the first nebula).
  std::unique_ptr<NebulaViewInterface> NebulaView;
  // The connection whose message the packet loop is handling (null outside the loop).
  LookAheadConnectionClass* HandlingConnection = nullptr;

  SessionAreas Areas;
  ClientTask* Owner;
  TaskClass* OwnerTask = nullptr;
  bool NotStarted = true;
  std::string DialogPartnerName;
  std::vector<int32_t> PendingDialogActions;
  std::vector<int32_t> PendingChatActions;
  std::vector<int32_t> CancelledActions[ACTIONTYPE_MAX];
  // The partner name and action id that each open dialog was shown for.
  // Per guild dialog name, the partner names of its dialogs in the order they were asked.
  std::unordered_map<std::string, std::deque<std::string>> DialogPartners;
  // The text of each pending confirmed action, per action type.
  std::unordered_map<int32_t, std::string> PendingActionTexts[ACTIONTYPE_MAX];
  int32_t ShownDialogAction = 0;
  bool DialogActionShown = false;
  int32_t BackdropAsset = -1;
  InputDispatcherClass* Dispatcher = nullptr;
  SoftwareMouseClass* SoftwareMouse = nullptr;
  ClientViewClass* InputView = nullptr;  // the view whose interface is the input queue
  SessionChatPanel* ChatPanel = nullptr;
  SessionChatWindow* ChatWindow = nullptr;
  SessionLineDisplay* LineDisplay = nullptr;
  SessionWindow* HotKeysWindow = nullptr;
  SessionBridge* Bridge = nullptr;
  SessionWindow* CockpitWindow = nullptr;
  SessionWindow* CockpitObject = nullptr;
  SessionTalkWindow* TalkWindow = nullptr;
  SessionWindow* MenuView = nullptr;
  SessionVerbs* VerbManager = nullptr;
  SessionGalaxyMap* GalaxyMap = nullptr;
  SessionCameraManager* CameraManager = nullptr;
  uint64_t CameraModeChangeTime = 0;
  CameraClass* ListenerCamera = nullptr;
  std::unique_ptr<PlayerRecordClass> PlayerData;
  std::unique_ptr<ShipRecordClass> ShipData;
  int32_t Result = RESULT_STAY;
  LoginTicketClass Ticket;
  bool Overbright = true;
  int32_t StarbaseID = 0;
  int32_t ManufactureLabID = 0;
  MusicManagerClass* MusicManager = nullptr;
  std::unique_ptr<SoundManagerClass> ChannelSounds;
  SessionSectorSound* SectorSound = nullptr;
  DecalMaterialManagerClass* DecalManager = nullptr;
  EnvironmentMapManagerClass* EnvMapManager = nullptr;
  ProjectedDecalManagerClass* ProjectedDecalManager = nullptr;
  std::vector<Vector3> Colors;
  ClientViewClass* CurrentView = nullptr;
  SessionMainView* MainView = nullptr;
  ClientViewClass* SecondaryView = nullptr;
  SessionStarbaseView* StarbaseView = nullptr;
  SessionMovieView* MovieView = nullptr;
  SessionMovieView* ScriptedMovieView = nullptr;
  SessionLoadingView* LoadingView = nullptr;
  int32_t ClientType = CLIENT_TYPE_SECONDARY;
  int32_t PreviousClientType = CLIENT_TYPE_MOVIE;
  int32_t SettleCount = SETTLE_FRAMES;
  int32_t CockpitMode = 0;
  bool LostConnectionPending = false;
  bool ConnectionProblemShown = false;
  int32_t LogoffKind = LOGOFF_NONE;
  float DayOffset = 0.0f;
  std::unordered_map<int32_t, AvatarClass*> Avatars;
  // The camera targets: first (dock), second (planet landing), third (loot), landing target, fourth
  // (stargate). -1 is "none" for the dock and landing targets, whose actions are sent once and then
  // cleared to -1: a session that has none yet sends neither action for object 0.
  int32_t CameraTargets[CAMERA_TARGET_COUNT] = {-1, 0, 0, -1, 0};
  bool CTAFlag = false;
  bool RescueArrival = false;
  std::unique_ptr<Draw2DTextClass> TextRenderer;
  Font3DInstanceClass* DebugFont = nullptr;
  int32_t DebugDisplayMode = 0;
  bool ViewChanged = false;
  std::unique_ptr<ConnectionClass> SecondaryConnection;
};
