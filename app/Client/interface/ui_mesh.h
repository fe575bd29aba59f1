#pragma once
// Interface meshes: one hierarchical model of a window or screen (frames, buttons, gauges) and the
// procedural animations played on it. Each animation plays one named clip between two frames, once,
// looped or backwards, and may remove itself when done; all running ones are blended each frame into
// one animation blend that the model shows. Animations queued on a numbered channel play one after
// the other. Observers hear when an animation starts (code 1), stops (2), finishes and frees its
// channel (3) or reaches a new frame (0, with the frame as value).
//
// Animations, their blending and render-state tracks belong to the model and world subsystems; they
// reach this module through UIMeshHooks. Without them a clip counts one frame at no rate, one
// running clip is shown with the model's single-animation form and two with its two-animation form.

#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <vector>

#include "engine/math/matrix3x4.h"

class GadgetClass;
class HAnimClass;
class RenderObjClass;
class SceneClass;
class UIMeshClass;
class UIProcAnimClass;

// One clip of a blend: the animation (one reference while the entry holds it), the frame shown, the
// frame shown before and its weight.
struct UIAnimEntry {
  HAnimClass* Anim = nullptr;
  float Frame = 0.0f;
  float PrevFrame = 0.0f;
  float Weight = 1.0f;
};

// The clips a model shows at once. Entries are not owned.
class UIAnimBlend {
 public:
  void Add(UIAnimEntry* entry);
  void Remove(UIAnimEntry* entry);
  void Clear() { Entries.clear(); }
  int Count() const { return int(Entries.size()); }
  UIAnimEntry* Peek(int index) const {
    return index >= 0 && index < Count() ? Entries[size_t(index)] : nullptr;
  }
  // Scales the weights so that they add up to 1.
  void Normalize();
  // Shows the blend on the model (through the hook when one is installed); an empty blend clears
  // the model's animation.
  void Apply_To(RenderObjClass* model) const;

 private:
  std::vector<UIAnimEntry*> Entries;
};

struct UIMeshHooks {
  // Frame count and frames per second of an animation.
  int (*Get_Num_Frames)(const HAnimClass* anim) = nullptr;
  float (*Get_Frame_Rate)(const HAnimClass* anim) = nullptr;
  // Shows the blend on the model.
  void (*Apply_Blend)(RenderObjClass* model, const UIAnimBlend& blend) = nullptr;
  // The render object of the render-state track for that object name, state 0 active, with one
  // reference; 0 when made (null out when the track has no object), 1 when the client's track list
  // has no definition for the name. Filled by the client's install from the render-state tracks.
  int (*Create_Track_Object)(void* client, const char* name, RenderObjClass** object) = nullptr;
};

void Set_UI_Mesh_Hooks(const UIMeshHooks& hooks);
const UIMeshHooks& Get_UI_Mesh_Hooks();
// Frames of an animation (1 without the hook or for an animation without frames).
int UI_Anim_Num_Frames(const HAnimClass* anim);

// What an observer hears.
struct UIMeshNotification {
  class UIMeshAnimClass* Animation;
  int Code;
  int Value;
};

class UIMeshObserver {
 public:
  virtual ~UIMeshObserver() = default;
  virtual void On_Mesh_Event(UIMeshClass& mesh, const UIMeshNotification& note) = 0;
};

// The base of an animation played on an interface mesh.
class UIMeshAnimClass {
 public:
  enum { CODE_FRAME = 0, CODE_STARTED = 1, CODE_STOPPED = 2, CODE_FINISHED = 3 };

  explicit UIMeshAnimClass(UIMeshClass* mesh) : Mesh(mesh) {}
  virtual ~UIMeshAnimClass() = default;
  UIMeshAnimClass(const UIMeshAnimClass&) = delete;
  UIMeshAnimClass& operator=(const UIMeshAnimClass&) = delete;

  virtual bool Start();
  // False when the animation is done and is to be stopped and deleted.
  virtual bool Update(float /*seconds*/) { return true; }
  virtual void Stop();
  virtual UIProcAnimClass* As_Proc_Anim() { return nullptr; }

  UIMeshClass* Peek_Mesh() const { return Mesh; }
  int Get_Channel() const { return Channel; }
  void Set_Channel(int channel) { Channel = channel; }
  int Get_Key() const { return Key; }
  void Set_Key(int key) { Key = key; }
  // The channel whose queue the animation came from (-1 for none); kept after it gives the channel up.
  int Get_Queue_Channel() const { return QueueChannel; }
  void Set_Queue_Channel(int channel) { QueueChannel = channel; }

 protected:
  void Notify(int code, int value);

  UIMeshClass* Mesh;
  int Channel = -1;
  int QueueChannel = -1;
  int Key = -1;
};

// One clip between two frames.
class UIProcAnimClass : public UIMeshAnimClass {
 public:
  // A start frame of -1 is the first frame and an end frame of -1 the last.
  UIProcAnimClass(UIMeshClass* mesh, const char* anim_name, bool cycle, bool delete_self, bool reverse,
                  int start_frame, int end_frame);
  ~UIProcAnimClass() override;

  bool Update(float seconds) override;
  void Stop() override;
  UIProcAnimClass* As_Proc_Anim() override { return this; }

  const UIAnimEntry* Peek_Entry() const { return Entry.get(); }
  float Get_Frame() const { return Entry ? Entry->Frame : 0.0f; }
  int Get_Start_Frame() const { return StartFrame; }
  int Get_End_Frame() const { return EndFrame; }
  bool Is_Cycle() const { return Cycle; }

  // Forgets whether "-FASTANIM" was given, so that the next animation asks again. For tests.
  static void Reset_Fast_Anim_Switch();

 private:
  void Init(HAnimClass* anim);

  std::unique_ptr<UIAnimEntry> Entry;
  bool Cycle;
  bool DeleteSelf;
  bool Reverse;
  int StartFrame = 0;
  int EndFrame = 0;
};

class UIMeshClass {
 public:
  enum { PLAY_TIME = 0, PLAY_STEP = 0x01, PLAY_FROZEN = 0x02 };

  UIMeshClass(const char* model_name, int channel_count);
  // The model of a render-state track of the client.
  UIMeshClass(const char* track_name, void* client);
  virtual ~UIMeshClass();
  UIMeshClass(const UIMeshClass&) = delete;
  UIMeshClass& operator=(const UIMeshClass&) = delete;

  void Set_Model(const char* name, int channel_count);
  // With one reference added, or null.
  RenderObjClass* Get_Render_Obj() const;
  RenderObjClass* Peek_Render_Obj() const { return InterfaceMesh; }
  // With one reference; "a.b.c" finds c inside b inside a.
  RenderObjClass* Find_Sub_Object(const char* name) const;
  bool Attach_To_Bone(RenderObjClass* object, const char* bone_name);
  bool Attach_Mesh_To_Bone(UIMeshClass* other, const char* bone_name);
  Matrix3x4 Get_Bone_Transform(const char* bone_name) const;
  void Add_To_Scene(SceneClass* scene);
  void Remove_From_Scene();
  void Add_Gadget(GadgetClass* gadget) { Gadgets.push_front(gadget); }
  const std::deque<GadgetClass*>& Get_Gadgets() const { return Gadgets; }

  UIProcAnimClass* Add_Animation(int key, const char* name, bool cycle, bool delete_self, bool reverse,
                                 int start_frame, int end_frame);
  UIProcAnimClass* Add_Indexed_Animation(int channel, int key, const char* name, bool cycle, bool delete_self,
                                         bool reverse, int start_frame, int end_frame);
  void Remove_Animations_With_Key(int key);
  void Clear_Animations();
  void Cancel_Queued(int key);
  // Stops the animations of `key` (-1: every one): those waiting in a channel's queue are dropped, so
  // that none of them starts later, and the running ones are stopped and deleted.
  void Stop_Animations(int key);
  bool Is_Channel_Idle(int channel) const;
  // The first running animation of the key, or null.
  UIMeshAnimClass* Find_Animation(int key) const;
  bool Is_Entry_At_End(int position, bool at_start) const;
  virtual void Update();

  void Add_Observer(UIMeshObserver* observer);
  void Remove_Observer(UIMeshObserver* observer);
  void Notify(const UIMeshNotification& note);

  int Get_Play_Mode() const { return PlayMode; }
  void Set_Play_Mode(int mode) { PlayMode = mode; }
  int Get_Channel_Count() const { return ChannelCount; }
  int Get_Running_Count() const { return int(Running.size()); }
  int Get_Queued_Count(int channel) const;
  UIAnimBlend& Get_Blend() { return Blend; }

  // Used by the animations.
  void Free_Channel(int channel);

 private:
  using AnimPtr = std::unique_ptr<UIMeshAnimClass>;
  bool Valid_Channel(int channel) const { return channel >= 0 && channel < ChannelCount; }
  void Drop_Model();
  void Start_Next(int channel);
  void Stop_And_Delete(std::list<AnimPtr>::iterator it);
  void Retire(AnimPtr anim);
  std::list<AnimPtr>::iterator Find_Running(const UIMeshAnimClass* anim);

  std::vector<UIMeshObserver*> Observers;
  RenderObjClass* InterfaceMesh = nullptr;
  std::deque<GadgetClass*> Gadgets;
  UIAnimBlend Blend;
  std::list<AnimPtr> Running;
  std::vector<std::deque<AnimPtr>> Queues;
  // Animations taken out while Update walks the running list (an observer may remove any of them,
  // even the one being told); they are deleted when the walk ends.
  std::vector<AnimPtr> Retired;
  int UpdateDepth = 0;
  std::vector<uint8_t> Busy;
  int ChannelCount = 0;
  int PlayMode = PLAY_TIME;
};
