#pragma once
// The per-frame displays of client objects: engine glow and engine sounds of ships, the warp sequence,
// damage decals and damage levels with their alarms, the fill state of resource fields and the values of
// light objects. Each reads the members of the object's replicated tree that changed this frame.
//
// What the displays need of the game session (chat lines, the client type, camera requests, numbered
// effects, sounds, the projected-decal table) is asked through ObjectDisplaySessionInterface, which the
// object's session gives through Get_Display_Session; without it the displays keep their state and show
// nothing that needs the session.

#include <cstdint>
#include <memory>

#include "app/Client/world/client_object.h"

class EnvironmentMapManagerClass;
class ProjectedDecalManagerClass;

class ObjectDisplaySessionInterface {
 public:
  virtual ~ObjectDisplaySessionInterface() = default;
  // A line in the chat window (message types of the session's chat).
  virtual void Add_Chat_Message(int32_t type, const char* text) = 0;
  // 0 space, 1 planet, 5 gas giant.
  virtual int32_t Get_Client_Type() const = 0;
  virtual void Camera_Request(int32_t request) = 0;
  // The camera's current controller asks for lit engines on the player's ship.
  virtual bool Camera_Wants_Lit_Engines() = 0;
  // The emote bound to the object is in state 1 or 2.
  virtual bool Emote_Lights_Engines(int32_t game_id) = 0;
  // The next client-made id (counts down).
  virtual int32_t Next_Local_ID() = 0;
  // Creates the numbered effect under the id at the session's time (no target, scale 1, no offset) with
  // the object as its source, and hands it to the session in the main view's scene and camera.
  virtual void Start_Effect(int32_t effect_number, int32_t effect_id, int32_t source_id) = 0;
  // Stops the effect of the id, if the session still has it.
  virtual void Stop_Effect(int32_t effect_id) = 0;
  virtual ProjectedDecalManagerClass* Peek_Projected_Decal_Manager() = 0;
  // Sounds by name, left to the audio manager once started.
  virtual void Play_2D_Sound(const char* name) = 0;
  virtual void Play_3D_Sound(const char* name, const Matrix3x4& transform, float volume) = 0;
  // A 3D sound made but not started; null when the sound library has no sound of that name.
  virtual std::unique_ptr<ObjectLoopSoundInterface> Create_Loop_Sound(const char* name, const Matrix3x4& transform,
                                                                      float volume) = 0;
  // Poses the ship's models on the warp animation of the phase (1 start, 2 exit), at its first frame.
  virtual void Pose_Ship_For_Warp(ClientObjectClass& ship, int32_t phase) = 0;
  // The damage effects of a non-player ship or hulk; answers the handle to keep.
  virtual uint32_t Attach_NPC_Damage_Effects(ClientObjectClass& object, int32_t hull_change, bool planet_view,
                                             uint32_t previous) = 0;
  // The session's environment maps, which the ship materials of colour regions reflect (null: none).
  virtual EnvironmentMapManagerClass* Peek_Env_Map_Manager() { return nullptr; }
};

// The colour regions of the object's last colorization message on its model as ship materials (the
// message's material code and colour the primary setting, its value and second colour the secondary,
// for each region in turn), with the session's environment maps; nothing without regions or model.
void Apply_Colour_Regions(ClientObjectClass& object);

// The per-frame steps (filled into ClientObjectHooks by Install_Object_Display_Hooks).
void Update_Engines(ClientObjectClass& object);
void Update_Warp(ClientObjectClass& object);
void Update_Damage_Decals(ClientObjectClass& object);
void Update_Damage_Levels(ClientObjectClass& object);
void Update_Fill_State(ClientObjectClass& object);
void Update_Light(ClientObjectClass& object);

// Stops both warp sounds (they stay held) and the warp effect; for docking and landing.
void Stop_Looping_Effects(ClientObjectClass& object);
// While set, changes of "GlobalWarpState" are not handled.
void Set_Warp_Effects_Suppressed(ClientObjectClass& object, bool suppressed);
// Swaps the exhaust emitters of every "exhaust" bone for the planet ones, through all sub-objects.
void Replace_Exhaust_Emitters(RenderObjClass* render_object);

// Damage level of a damage fraction: 1 none, 2 light, 3 medium (0.25), 4 heavy (0.5).
int32_t Damage_Level(float damage);
// Fill level of a resource field by its "PercentFull".
int32_t Fill_Level(float percent_full);

// Fills the display steps and the ship helpers of the client objects' hooks (the other entries stay).
void Install_Object_Display_Hooks();
void Remove_Object_Display_Hooks();
