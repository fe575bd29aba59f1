// The space client's side of the client objects' displays (app/Client/world/object_displays.h).

#include <cstdio>

#include "app/Audio/sound_library.h"
#include "app/Client/figures/shiputils.h"
#include "app/Client/session/emote_data.h"
#include "app/Client/session/sclient.h"
#include "app/Client/session/session_effects.h"
#include "app/Client/world/eff_o.h"
#include "app/shared/auxdata/aux_data.h"
#include "app/shared/auxdata/object_trees.h"
#include "base/report/debug_report.h"
#include "engine/audio/sound_effect.h"
#include "engine/core/assetmgr.h"
#include "engine/core/rendobj.h"
#include "engine/models/hanim.h"

namespace {

// A looping sound of the sound library held by its object: made, not started, one reference.
class LibraryLoopSound : public ObjectLoopSoundInterface {
 public:
  explicit LibraryLoopSound(SoundEffectClass* sound) : Sound(sound) {}
  // The sound is stopped before its reference goes back, because releasing a reference does not by
  // itself silence a sound that something else still holds.
  ~LibraryLoopSound() override {
    Sound->Stop();
    Sound->Release_Ref();
  }
  // Copying is ruled out: two holders of the same pointer would each release the one reference
  // that was handed over.
  LibraryLoopSound(const LibraryLoopSound&) = delete;
  LibraryLoopSound& operator=(const LibraryLoopSound&) = delete;
  bool Is_Playing() const override { return Sound->Is_Playing(); }
  void Play() override { Sound->Play(); }
  void Stop() override { Sound->Stop(); }
  void Bind(RenderObjClass* render_object, int bone) override { Sound->Attach_To_Object(render_object, bone); }

 private:
  SoundEffectClass* Sound;
};

// Poses the ship's model on the named animation at its first frame; a model without that animation
// keeps its pose.
void Set_Ship_Pose_Animation(RenderObjClass* model, const char* animation_name) {
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  if (model == nullptr || assets == nullptr) return;
  // The lookup hands over a reference, which is given back below once the model has been set. The
  // early returns come before a reference is held, so they have nothing to release.
  HAnimClass* animation = assets->Get_HAnim(animation_name);
  if (animation == nullptr) return;
  model->Set_Animation(animation, 0.0f, RenderObjClass::ANIM_MODE_MANUAL);
  animation->Release_Ref();
}

// Forwards the displays' requests to the session's client and sound library. It keeps no state
// beyond the client reference, so requests that need a view, a camera manager or an object look it
// up at each call and cope with its absence.
class SpaceClientDisplaySide : public ObjectDisplaySessionInterface {
 public:
  explicit SpaceClientDisplaySide(SpaceClientClass& client) : Client(client) {}

  void Add_Chat_Message(int32_t type, const char* text) override { Client.Add_Chat_Message(type, text); }
  int32_t Get_Client_Type() const override { return Client.Get_Client_Type(); }
  void Camera_Request(int32_t request) override {
    // Without a camera manager the request is dropped; it is not kept for a manager made later.
    if (SessionCameraManager* manager = Client.Peek_Camera_Manager()) manager->Add_Request(request);
  }
  bool Camera_Wants_Lit_Engines() override {
    SessionCameraManager* manager = Client.Peek_Camera_Manager();
    return manager != nullptr && manager->Is_Engine_Override();
  }
  // An object shows lit engines while it flies one of the two loops.
  bool Emote_Lights_Engines(int32_t game_id) override {
    // An unknown game ID or an object without emote data counts as not looping, so the answer is
    // false.
    ClientObjectClass* object = Client.Find_Object(game_id);
    EmoteDataClass* emote = object != nullptr ? Get_Emote_Data(*object) : nullptr;
    return emote != nullptr && emote->Is_Looping();
  }
  int32_t Next_Local_ID() override { return Client.Next_Proximity_ID(); }
  void Start_Effect(int32_t effect_number, int32_t effect_id, int32_t source_id) override {
    EffectObjectClass* effect =
        Create_Object_Effect(Client, effect_number, effect_id, source_id, Client.Peek_Current_Time());
    if (effect == nullptr) return;
    // The main view may be missing. The effect is then still added to the client, with a null
    // scene and a null camera.
    SessionMainView* view = Client.Peek_Main_View();
    SceneClass* scene = view != nullptr ? view->Peek_Scene() : nullptr;
    CameraClass* camera = view != nullptr ? view->Peek_Camera() : nullptr;
    Client.Add_Effect(effect, scene, camera);
  }
  void Stop_Effect(int32_t effect_id) override {
    if (EffectObjectClass* effect = Client.Find_Effect(effect_id)) effect->Stop();
  }
  ProjectedDecalManagerClass* Peek_Projected_Decal_Manager() override {
    return Client.Peek_Projected_Decal_Manager();
  }
  EnvironmentMapManagerClass* Peek_Env_Map_Manager() override { return Client.Peek_Env_Map_Manager(); }
  void Play_2D_Sound(const char* name) override { SoundLibraryClass::Play_Sound(name, 2); }
  void Play_3D_Sound(const char* name, const Matrix3x4& transform, float volume) override {
    SoundLibraryClass::Play_3D_Sound(name, transform, 2, volume);
  }
  std::unique_ptr<ObjectLoopSoundInterface> Create_Loop_Sound(const char* name, const Matrix3x4& transform,
                                                              float volume) override {
    // The name is checked first, so an unknown sound gives null without a play call. Callers must
    // expect null here and also when the library makes no sound.
    if (SoundLibraryClass::Find_Definition(name) == nullptr) return nullptr;
    SoundEffectClass* sound = SoundLibraryClass::Play_3D_Sound(name, transform, 0, volume);
    if (sound == nullptr) return nullptr;
    // The holder takes over the reference that came with the sound; its destructor is what gives
    // it back.
    return std::make_unique<LibraryLoopSound>(sound);
  }
  void Pose_Ship_For_Warp(ClientObjectClass& ship, int32_t phase) override {
    RenderObjClass* model = ship.Peek_Render_Obj();
    if (model == nullptr) return;
    // Room for two names of the maximum length, the dot, the dash, a 32-bit number with its sign
    // (11 characters) and the closing zero.
    char name[2 * RenderObjClass::MAX_PERSIST_NAME + 16];
    // The animation is named after the model twice and then the phase: a model "Ship" in phase 2
    // gives "Ship.Ship-2".
    std::snprintf(name, sizeof(name), "%s.%s-%d", model->Get_Name(), model->Get_Name(), phase);
    Set_Ship_Pose_Animation(model, name);
  }
  uint32_t Attach_NPC_Damage_Effects(ClientObjectClass& object, int32_t hull_change, bool planet_view,
                                     uint32_t previous) override {
    AuxRecordNode* tree = object.Peek_Aux_Data();
    // A missing tree, a missing leaf and a leaf without a valid value all count as not organic.
    BoolLeaf* organic = tree != nullptr ? Find_Delta<BoolLeaf>(tree, "IsOrganic") : nullptr;
    const bool is_organic = organic != nullptr && organic->Is_Valid() && organic->Get();
    return static_cast<uint32_t>(Apply_Mob_Damage_Effects(object.Peek_Render_Obj(), hull_change,
                                                          object.Get_Base_Asset_ID(), object.Get_Game_ID(),
                                                          is_organic, planet_view, &Client,
                                                          static_cast<int>(previous)));
  }

 private:
  // Borrowed. The client owns this object through ObjectDisplaySide, so the reference holds as
  // long as the object does.
  SpaceClientClass& Client;
};

}  // namespace

ObjectDisplaySessionInterface* SpaceClientClass::Peek_Object_Display_Side() {
  // Made on the first request and kept, so later calls return the same object. The client keeps
  // ownership; callers must not delete the pointer.
  if (!ObjectDisplaySide) ObjectDisplaySide = std::make_unique<SpaceClientDisplaySide>(*this);
  return ObjectDisplaySide.get();
}

ObjectDisplaySessionInterface* ClientClass::ObjectSessionSide::Get_Display_Session() {
  // A client that is not a space client has no display session, so callers must handle null.
  SpaceClientClass* space = Client.As_Space_Client();
  return space != nullptr ? space->Peek_Object_Display_Side() : nullptr;
}
