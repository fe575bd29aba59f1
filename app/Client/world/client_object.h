#pragma once
// ClientObjectClass: the client-side twin of one game object that the server replicates (ships,
// planets, stargates, starbases, hulks, components, lights, decorations, resource fields, labs). It ties
// together the object's replicated data tree, its render object built from a base asset, its motion, its
// lego composition, its bank while turning and its relationship to the player. The session creates one
// per announced object, calls Per_Frame_Update every frame and deletes it when the object leaves.
//
// The object's motion, the session and the displays that later modules add (damage, engines, warp,
// fill state, emotes, bound data) are reached through the interfaces and the optional hooks below, so
// the object works without them.

#include <cstdint>
#include <memory>
#include <vector>

#include "Qflib/hook_census.h"
#include "Qflib/listclass.h"
#include "Qflib/ref_ptr.h"
#include "Qflib/wwstring.h"
#include "app/Client/world/accel.h"
#include "app/Client/world/basset.h"
#include "app/Client/world/mountable.h"
#include "app/Client/world/world_client.h"
#include "app/shared/game_def_text.h"
#include "app/shared/lego_identifier.h"
#include "app/shared/motion/postate.h"
#include "engine/core/decal.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/sphere.h"
#include "engine/math/vector3.h"

class AuxRecordNode;
class ClientClass;
class ClientLegoRoot;
class ClientObjectClass;
class EffectListClass;
class HeightMapClass;
class ObjectDisplaySessionInterface;
class RenderObjClass;

// A looping sound of the object (engine, thrust, warp).
class ObjectLoopSoundInterface {
 public:
  virtual ~ObjectLoopSoundInterface() = default;
  virtual bool Is_Playing() const = 0;
  virtual void Play() = 0;
  virtual void Stop() = 0;
  // Bone -1: the object's origin; a null render object unbinds.
  virtual void Bind(RenderObjClass* render_object, int bone) = 0;
};

// What a client object needs of its session, beyond the world table.
class ClientObjectSessionInterface : public WorldClientInterface, public BaseAssetClientInterface {
 public:
  // The frame's elapsed milliseconds.
  virtual uint32_t Get_Frame_Elapsed_Ms() const = 0;
  virtual int32_t Get_Player_Game_ID() const = 0;
  // False when the sector has no bounds.
  virtual bool Get_Sector_Bounds(Vector3& minimum, Vector3& maximum) const = 0;
  virtual void Player_Render_Obj_Changed() {}
  virtual void Print_Debug_Text(const char* /*text*/) {}
  // The session's side of the displays (object_displays.h); null where the session offers none.
  virtual ObjectDisplaySessionInterface* Get_Display_Session() { return nullptr; }
  // The game session behind this interface, or null outside one.
  virtual ClientClass* Peek_Session() { return nullptr; }
  // The session's running effects by id (its effect table), or null outside one.
  virtual EffectListClass* Peek_Effect_List() { return nullptr; }
  // True while the session plays no effect sounds.
  virtual bool Is_Sound_Suppressed() const { return false; }
  // The ground of the sector (null where it has none) and the parity of this frame (0 or 1).
  virtual HeightMapClass* Peek_Height_Map() const { return nullptr; }
  virtual uint32_t Get_Frame_Parity() const { return 0; }
};


struct PlayerObjectRelationshipChangeEvent {
  ClientObjectClass* Object = nullptr;
  PlayerObjectRelationship Old;
  PlayerObjectRelationship New;
};

// The region record of the colorization message.
struct ColorizationRegion {
  int32_t Material = 0;
  float A[3] = {0.0f, 0.0f, 0.0f};
  int32_t Value = 0;
  float B[3] = {0.0f, 0.0f, 0.0f};
};

// One piece that hangs on a client object, as the sub-parts message gives it: the place and the base asset.
struct ClientSubPart {
  StringClass Place;
  int32_t BaseAssetID = 0;
};

// Filled by the modules that show what hangs on a client object; each may stay empty.
struct ClientObjectHooks {
  // Removes the data objects bound to the object (radar and targeting).
  void (*Remove_Bound_Data)(ClientObjectClass& object) = nullptr;
  // The emote step of the frame (emote playback with its camera request).
  void (*Update_Emote)(ClientObjectClass& object) = nullptr;
  // Per-frame displays, in frame order.
  void (*Copy_Light_Values)(ClientObjectClass& object) = nullptr;
  void (*Show_Damage_Decals)(ClientObjectClass& object) = nullptr;
  void (*Update_Engines)(ClientObjectClass& object) = nullptr;
  void (*Show_Hull_Damage)(ClientObjectClass& object) = nullptr;
  void (*Update_Warp)(ClientObjectClass& object) = nullptr;
  void (*Show_Fill_State)(ClientObjectClass& object) = nullptr;
  // Ship helpers: engine effects on or off, damage effects (returns the new handle), colour regions.
  void (*Attach_Ship_Engine_Effects)(RenderObjClass* robj, bool on) = nullptr;
  uint32_t (*Attach_Ship_Damage_Effects)(RenderObjClass* robj, const int32_t quadrants[4], int32_t hull,
                                         ClientObjectClass& object, uint32_t previous) = nullptr;
  void (*Apply_Colour_Regions)(ClientObjectClass& object) = nullptr;
};
void Set_Client_Object_Hooks(const ClientObjectHooks& hooks);
const ClientObjectHooks& Get_Client_Object_Hooks();
HookSlotTable Client_Object_Hook_Slots();

// The node through which the owning client lists an object: it leads back to the object and carries
// the list's id (-1) and type word (4).
class ClientObjectListNode : public ListNodeClass {
 public:
  static constexpr int32_t TYPE_CLIENT_OBJECT = 4;
  explicit ClientObjectListNode(ClientObjectClass* object) : Object(object) {}
  ClientObjectClass* Object;
  int32_t ID = -1;
  int32_t Type = TYPE_CLIENT_OBJECT;
};

// The object's decal table holds the damage pools "DamageSpot", "DamageLine" and "DamageBlotch", one row
// each, of 15, 10 and 5 decals.
class ClientObjectClass : public ClientObjectInterface, public MountableObjectClass, public DecalSystemClass {
 public:
  static constexpr int NUM_DAMAGE_POOLS = 3;
  static constexpr int DAMAGE_POOL_SIZES[NUM_DAMAGE_POOLS] = {15, 10, 5};
  static constexpr int BANK_THRUSTERS = 6;
  static constexpr float TARGET_BANK_GAIN = -500.0f;
  static constexpr float NPC_BANK_FACTOR = 1.5f;
  // The client objects alive in the process: made and not yet destroyed.
  static int Get_Live_Count();
  static constexpr float COURSE_DEVIATION_THRESHOLD = 0.17453294f;
  static constexpr float BANK_LIMIT = 0.6283185f;
  static constexpr float THRUSTER_BANK_THRESHOLD = 0.15707964f;
  static constexpr float DEVIATION_DEAD_ZONE = 0.001f;

  ClientObjectClass(ClientObjectSessionInterface* client, int kind, int32_t game_id);
  ~ClientObjectClass() override;
  ClientObjectClass(const ClientObjectClass&) = delete;
  ClientObjectClass& operator=(const ClientObjectClass&) = delete;

  // ClientObjectInterface
  int32_t Get_Game_ID() const override { return GameID; }
  int Get_Object_Kind() const override { return Kind; }
  RenderObjClass* Get_Render_Obj() override;
  float Get_Scale() const override { return Scale; }
  void Set_Scale(float scale) override { Scale = scale; }
  Matrix3x4 Get_Transform() override { return Get_Transform(false); }
  WatcherListClass* Get_Watcher_List() override;
  // The effects bound to the object (those whose source or target it is): its watcher list, made on
  // first use; every effect on it is told when the object goes away.
  WatcherListClass* Get_Bound_Effects() { return Get_Watcher_List(); }
  MountableObjectClass* Get_Mount_Part() override { return this; }
  WorldClientInterface* Get_Client() override { return Client; }

  // Mount points of the base asset; the creating client calls it after Set_Render_Obj.
  void Setup_Mount_Points(int base_asset_id) { Load_Mounts(base_asset_id); }
  virtual void Clear_Aux_Changes();
  virtual void Per_Frame_Update();
  virtual Vector3 Get_Position();
  virtual Matrix3x4 Get_Transform(bool with_bank);
  virtual Vector3 Get_Velocity();
  virtual float Get_Radius() const { return Radius; }
  virtual void Set_Radius(float radius) { Radius = radius; }
  virtual void Update_Radius();
  virtual void Positional_State_Changed() {}

  // Base-asset render objects.
  void Set_Render_Obj(RenderObjClass* render_object, int32_t base_asset_id, float scale);
  void Refresh_Render_Obj_Parts();
  void Attach_Bank_Thrusters(RenderObjClass* render_object);
  void Set_Sub_Parts(const std::vector<ClientSubPart>& entries);
  void Get_World_Bounding_Sphere(SphereClass* sphere);
  Matrix3x4 Get_Attach_Transform(const LegoIdentifier& part);
  // The debug collision mesh (reference for the caller): the model that "CollisionRep" of the base
  // asset's "sbasset.ini" section names, dressed as the mesh "swatch_col" and placed at the object;
  // without that model, or when either is no mesh, a half-transparent green box (collision type 16)
  // around the drawn object. Null, reported, without a drawn object then.
  RenderObjClass* Create_Collision_Mesh();
  void Set_Hidden(bool hidden);

  // Presented motion.
  float Get_Target_Bank();
  float Get_Course_Deviation();
  float Get_Base_Bank_Rate() const { return Kind == 1 ? 0.02f : 0.025f; }
  float Get_Bank_Rate_Change() const { return Kind == 1 ? 0.02f * 0.1f : 0.025f * 0.0125f; }
  void Apply_Bank(Matrix3x4& transform);

  // Kinds.
  bool Is_Ship() const { return Kind == 0 || Kind == 1; }
  bool Is_Player() const { return Kind == 1; }
  bool Is_Ship_Or_Hulk() const { return Kind == 0 || Kind == 1 || Kind == 25; }
  bool Shows_Ship_Damage();
  bool Is_Component() const { return Kind == 4 || Kind == 35; }
  bool Is_Stargate() const { return Kind == 11; }
  bool Is_Starbase() const { return Kind == 12; }
  bool Stays_Out_Of_Scene() const { return Kind == 28 || Kind == 29; }
  bool Takes_Target_Updates() const { return Kind == 28; }
  bool Is_Harvestable() const { return Kind == 38; }
  bool Appears_In_Radar();
  bool Is_In_Warp() const { return Is_Ship() && WarpState == 2; }
  bool Is_Local_Player() const;

  void Set_Relationship(const PlayerObjectRelationship& relationship);
  const PlayerObjectRelationship& Get_Relationship() const { return Relationship; }
  void Set_Speech_Highlight(const Vector3& colour);
  float Get_Speech_Highlight() const { return SpeechHighlight; }

  // Parts.
  AuxRecordNode* Peek_Aux_Data() const { return AuxData.get(); }
  ClientLegoRoot* Peek_Lego_Root() const { return LegoRoot.Peek(); }
  ClientObjectSessionInterface* Peek_Client() const { return Client; }
  // The motion model evaluated at the client's time; the default is a state of type 0 (identity
  // transform, zero position, velocity and rates). Null puts the default back.
  PositionalStateClass& Get_Positional_State() { return *Motion; }
  void Set_Positional_State(std::unique_ptr<PositionalStateClass> state);
  // Hands the motion model to the caller and leaves the default in its place.
  std::unique_ptr<PositionalStateClass> Take_Positional_State();
  RenderObjClass* Peek_Render_Obj() const { return RenderObject; }
  int32_t Get_Base_Asset_ID() const { return BaseAssetID; }
  float Get_Radius_Adjust() const { return RadiusAdjust; }
  const SphereClass& Peek_Bounding_Sphere() const { return BoundingSphere; }
  const std::vector<LegoIdentifier>& Peek_Sub_Parts() const { return SubParts; }
  RenderObjClass* Peek_Bank_Thruster(int i) const { return BankThrusters[i]; }
  bool Bank_Thrusters_Ready() const { return BankThrustersReady; }
  float Get_Bank_Angle() const { return BankAngle; }
  void Set_Bank_Angle(float angle) { BankAngle = angle; }
  AccelClass& Get_Bank() { return Bank; }
  int32_t Get_Warp_State() const { return WarpState; }
  void Set_Warp_State(int32_t state) { WarpState = state; }
  std::vector<ColorizationRegion>& Get_Colour_Regions() { return ColourRegions; }
  ClientObjectListNode& Get_List_Node() { return ListNode; }
  // The ship's name text of the name-decal message.
  const StringClass& Get_Name_Text() const { return NameText; }
  void Set_Name_Text(const char* text) { NameText = text; }
  // What the engine, warp, damage and fill displays last showed (their modules keep these).
  bool Are_Engines_Lit() const { return EnginesLit; }
  void Set_Engines_Lit(bool lit) { EnginesLit = lit; }
  int32_t& Engine_Flicker_Countdown() { return EngineFlicker; }
  int32_t* Damage_Levels() { return DamageLevels; }
  uint32_t Get_Damage_Effect_Handle() const { return DamageEffectHandle; }
  void Set_Damage_Effect_Handle(uint32_t handle) { DamageEffectHandle = handle; }
  bool& Warp_Effects_Suppressed() { return WarpEffectsSuppressed; }
  int32_t& Warp_Effect_ID() { return WarpEffectID; }
  int32_t& Fill_Level() { return FillLevel; }
  uint32_t& Next_Damage_Sound_Time() { return NextDamageSoundTime; }
  const Vector3& Get_Speech_Highlight_Colour() const { return SpeechColour; }
  // Sounds: 0 and 1 warp, 2 engine, 3 thrust; the object owns them.
  enum SoundSlot { WARP_SOUND = 0, WARP_SECONDARY_SOUND = 1, ENGINE_SOUND = 2, THRUST_SOUND = 3, SOUND_COUNT = 4 };
  void Set_Sound(SoundSlot slot, std::unique_ptr<ObjectLoopSoundInterface> sound);
  ObjectLoopSoundInterface* Peek_Sound(SoundSlot slot) const { return Sounds[slot].get(); }

  // Names, titles and guild labels. Every text goes into the caller's string, replacing its content.
  // The plain name: a player's ship goes by "Owner", then "Name"; others by "Name", then "Owner";
  // "Unknown" when neither holds a value.
  void Get_Name(StringClass& name);
  // The name with the object's title, or else its rank, and a blank in front.
  void Get_Display_Name(StringClass& name);
  // Writes the display name when "Owner", "Name", "Rank" or "Title" changed this frame.
  bool Update_Display_Name(StringClass& name);
  // The combat level the object holds (its "CombatLevel"); false, and `level` untouched, while the
  // server has told none. The edge label and the target display both name this level.
  bool Get_Combat_Level(int32_t& level);
  // " (Combat Lvl %d)" with that level; empty while the object holds none.
  void Get_Combat_Level_Text(StringClass& text);
  // Ships only: whether "GuildRank" holds a value, and its raw value (0 otherwise).
  // Ships only: the aux value "IsRescueBeaconActive" (false without aux data, reported).
  bool Is_Rescue_Beacon_Active();
  bool Has_Guild_Rank();
  int32_t Get_Guild_Rank();
  // "[Guild Rank]" for a member of the local player's guild, "[Guild]" for others; empty at rank 0.
  void Get_Guild_Label(StringClass& label);
  bool Guild_Label_Changed();
  // The label's colour, or false (colour untouched) where the rank shows none to this player.
  bool Get_Guild_Label_Colour(Vector3& colour);
  // Whether the ship's guild is the local player's own (names compared with case).
  bool Is_In_Local_Players_Guild();

 private:
  bool Is_Organic_Set();
  void Clamp_To_Sector(Vector3& position);
  void Show_Bank_Thrusters();
  void Drop_Bank_Thrusters();

  ClientObjectListNode ListNode{this};
  ClientObjectSessionInterface* Client;
  std::unique_ptr<AuxRecordNode> AuxData;
  int32_t GameID;
  int Kind;
  std::unique_ptr<PositionalStateClass> Motion;
  float Radius = 1.0f;
  float RadiusAdjust = 0.0f;
  float Scale = 1.0f;
  int32_t BaseAssetID = -1;
  RenderObjClass* RenderObject = nullptr;  // one reference
  RefPtr<ClientLegoRoot> LegoRoot;
  std::vector<LegoIdentifier> SubParts;
  std::vector<ColorizationRegion> ColourRegions;
  StringClass NameText;
  SphereClass BoundingSphere{Vector3(0.0f, 0.0f, 0.0f), 0.0f};
  int32_t WarpState = 0;
  bool EnginesLit = false;
  int32_t EngineFlicker = -1;
  int32_t DamageLevels[5] = {1, 1, 1, 1, 1};
  std::unique_ptr<ObjectLoopSoundInterface> Sounds[SOUND_COUNT];
  PlayerObjectRelationship Relationship;
  AccelClass Bank;
  float BankAngle = 0.0f;
  bool WarpEffectsSuppressed = false;
  int32_t FillLevel = -1;
  int32_t WarpEffectID = 0;
  uint32_t DamageEffectHandle = 0;
  uint32_t NextDamageSoundTime = 0;
  RenderObjClass* BankThrusters[BANK_THRUSTERS] = {};  // one reference each
  bool BankThrustersReady = false;
  float SpeechHighlight = 0.0f;
  Vector3 SpeechColour{0.0f, 0.0f, 0.0f};
  std::unique_ptr<WatcherListClass> Watchers;
};
