/*
 * Plays clips on one interface model by gathering a fresh blend each frame. Update starts queued
 * clips on free channels, empties the blend, steps the running clips, which add their own entries,
 * then scales the weights and hands the result to the model. The blend holds bare pointers into
 * the animations, so a clip has to leave it before it dies. Observers are called in the middle of
 * this walk and may remove clips, which is why removed animations are parked until the walk ends.
 */
#include "app/Client/interface/ui_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Qflib/cmdline.h"
#include "base/report/debug_report.h"
#include "app/input/input.h"
#include "engine/core/assetmgr.h"
#include "engine/core/assetsub.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"

namespace {

UIMeshHooks Hooks;

// -1 until the first animation asks whether "-FASTANIM" was given.
int FastAnimSwitch = -1;

void Release_Anim(HAnimClass* anim) {
  if (anim != nullptr && AssetHooks.Anim_Release != nullptr) AssetHooks.Anim_Release(anim);
}

float Frame_Rate(const HAnimClass* anim) {
  return Hooks.Get_Frame_Rate != nullptr ? Hooks.Get_Frame_Rate(anim) : 0.0f;
}

QF3DAssetManager* Assets() { return QF3DAssetManager::Get_Instance(); }

}  // namespace

void Set_UI_Mesh_Hooks(const UIMeshHooks& hooks) { Hooks = hooks; }
const UIMeshHooks& Get_UI_Mesh_Hooks() { return Hooks; }

// Never less than 1, so callers can use the result minus 1 as the last valid frame.
int UI_Anim_Num_Frames(const HAnimClass* anim) {
  const int n = Hooks.Get_Num_Frames != nullptr && anim != nullptr ? Hooks.Get_Num_Frames(anim) : 1;
  return n < 1 ? 1 : n;
}

// ---------------------------------------------------------------------------------------------
// Blend.

void UIAnimBlend::Add(UIAnimEntry* entry) {
  if (entry == nullptr || std::find(Entries.begin(), Entries.end(), entry) != Entries.end()) return;
  Entries.push_back(entry);
}

void UIAnimBlend::Remove(UIAnimEntry* entry) { Entries.erase(std::remove(Entries.begin(), Entries.end(), entry), Entries.end()); }

// Weights 1 and 3 become 0.25 and 0.75, written back into the entries, so the next frame starts
// from the scaled values. A total of zero, or one that is not a number, leaves them alone.
void UIAnimBlend::Normalize() {
  float total = 0.0f;
  for (const UIAnimEntry* e : Entries) total += e->Weight;
  if (!(total > 0.0f)) return;
  for (UIAnimEntry* e : Entries) e->Weight /= total;
}

void UIAnimBlend::Apply_To(RenderObjClass* model) const {
  if (model == nullptr) return;
  if (Entries.empty()) {
    model->Set_Animation();
    return;
  }
  if (Hooks.Apply_Blend != nullptr) {
    Hooks.Apply_Blend(model, *this);
    return;
  }
  const UIAnimEntry* a = Entries[0];
  if (Entries.size() == 1) {
    model->Set_Animation(a->Anim, a->Frame, int(RenderObjClass::ANIM_MODE_MANUAL));
    return;
  }
  // Without the blend hook, entries after the second are not shown. The share is worked out again
  // from the first two: three clips at a third each give 0.5 here, not a third.
  const UIAnimEntry* b = Entries[1];
  const float total = a->Weight + b->Weight;
  model->Set_Animation(a->Anim, a->Frame, b->Anim, b->Frame, total > 0.0f ? b->Weight / total : 0.5f);
}

// ---------------------------------------------------------------------------------------------
// Animations.

bool UIMeshAnimClass::Start() {
  Notify(CODE_STARTED, -1);
  return true;
}

void UIMeshAnimClass::Stop() { Notify(CODE_STOPPED, -1); }

void UIMeshAnimClass::Notify(int code, int value) {
  if (Mesh != nullptr) Mesh->Notify(UIMeshNotification{this, code, value});
}

void UIProcAnimClass::Reset_Fast_Anim_Switch() { FastAnimSwitch = -1; }

// Looks the clip up among the loaded assets and, if it is missing, loads a file named after it and
// looks again. If that fails too, Entry stays null and Update returns false, which makes the mesh
// delete the animation.
UIProcAnimClass::UIProcAnimClass(UIMeshClass* mesh, const char* anim_name, bool cycle, bool delete_self,
                                 bool reverse, int start_frame, int end_frame)
    : UIMeshAnimClass(mesh), Cycle(cycle), DeleteSelf(delete_self), Reverse(reverse), StartFrame(start_frame),
      EndFrame(end_frame) {
  FAIL_IF(!mesh);
  FAIL_IF(!anim_name);
  if (mesh == nullptr || anim_name == nullptr) return;
  QF3DAssetManager* assets = Assets();
  HAnimClass* anim = assets != nullptr ? assets->Get_HAnim(anim_name) : nullptr;
  if (anim == nullptr && assets != nullptr) {
    char file[512];
    std::snprintf(file, sizeof file, "%s.q3d", anim_name);
    assets->Load_3D_Assets(file);
    anim = assets->Get_HAnim(anim_name);
  }
  FAIL_IF(!anim);
  if (anim == nullptr) return;
  Init(anim);
  Release_Anim(anim);
}

void UIProcAnimClass::Init(HAnimClass* anim) {
  if (FastAnimSwitch < 0) {
    CommandLineClass command_line;
    FastAnimSwitch = command_line.Find("-FASTANIM") != nullptr ? 1 : 0;
  }
  if (Cycle && DeleteSelf) {
    FAIL_IF(Cycle && DeleteSelf);
    Cycle = false;
  }
  Entry = std::make_unique<UIAnimEntry>();
  if (AssetHooks.Anim_Add_Ref != nullptr) AssetHooks.Anim_Add_Ref(anim);
  Entry->Anim = anim;
  const int n = UI_Anim_Num_Frames(anim);
  // With 20 frames, a start of 25 becomes 19. For the end, only -1 means the last frame; other
  // negative values become 0. Update uses both as limits without checking them against the clip
  // again.
  StartFrame = StartFrame < 0 ? 0 : std::min(StartFrame, n - 1);
  EndFrame = EndFrame == -1 ? n - 1 : (EndFrame < 0 ? 0 : std::min(EndFrame, n - 1));
  // The direction comes from Reverse alone, so limits given the wrong way round are put in order:
  // 15 to 5 becomes 5 to 15.
  if (EndFrame < StartFrame) {
    FAIL_IF(StartFrame > EndFrame);
    std::swap(StartFrame, EndFrame);
  }
  Entry->PrevFrame = Entry->Frame;
  Entry->Frame = float(Reverse ? EndFrame : StartFrame);
}

UIProcAnimClass::~UIProcAnimClass() {
  if (Entry == nullptr) return;
  if (Mesh != nullptr) Mesh->Get_Blend().Remove(Entry.get());
  Release_Anim(Entry->Anim);
}

// The limits are tested strictly, so a clip that lands exactly on its last frame finishes on the
// following step. One that neither loops nor deletes itself goes on holding that frame in the
// blend.
bool UIProcAnimClass::Update(float seconds) {
  FAIL_IF(!Entry);
  if (Entry == nullptr) return false;
  FAIL_IF(!Entry->Anim);
  if (Entry->Anim == nullptr) return false;

  float rate = Frame_Rate(Entry->Anim);
  if (FastAnimSwitch == 1 && Input_Is_Key_Down(16) && Input_Is_Key_Down(17) && Input_Is_Key_Down(18)) rate *= 4.0f;
  const int mode = Mesh->Get_Play_Mode();
  const float step = (mode & UIMeshClass::PLAY_FROZEN) ? 0.0f : (mode & UIMeshClass::PLAY_STEP) ? 1.0f : rate * seconds;

  const float current = Entry->Frame;
  float next = Reverse ? current - step : current + step;
  const bool finished = Reverse ? next < float(StartFrame) : next > float(EndFrame);
  bool freed = false;
  if (finished) {
    // The channel is given up once, on the first pass over a limit. A looping clip plays on after
    // that, beside the next clip of its queue.
    if (Channel != -1) {
      Mesh->Free_Channel(Channel);
      Channel = -1;
      freed = true;
    }
    if (Cycle) {
      const float period = float(EndFrame - StartFrame);
      if (period > 0.0f) {
        // With frames 2 to 10 the period is 8: a forward step to 10.5 leaves a remainder of 0.5
        // and lands on 2.5. A reverse step to 1.5 leaves -0.5, because fmod keeps the sign, and
        // lands on 9.5.
        const float r = std::fmod(next - float(StartFrame), period);
        next = r >= 0.0f ? float(StartFrame) + r : float(EndFrame) + r;
      } else {
        // A loop of one frame has no period: it holds that frame.
        next = float(StartFrame);
      }
    } else if (Reverse) {
      next = std::max(next, float(StartFrame));
    } else {
      next = std::min(next, float(EndFrame));
    }
  }
  bool changed = false;
  if (next != current) {
    Entry->PrevFrame = current;
    Entry->Frame = next;
    changed = true;
  }
  // The entry joins the blend before observers are told, so one that stops this clip in answer
  // also takes the entry out again.
  Mesh->Get_Blend().Add(Entry.get());
  if (freed) Notify(CODE_FINISHED, -1);
  if (changed) Notify(CODE_FRAME, int(next));
  return !(finished && DeleteSelf);
}

void UIProcAnimClass::Stop() {
  if (Entry != nullptr && Mesh != nullptr) Mesh->Get_Blend().Remove(Entry.get());
  Notify(CODE_STOPPED, -1);
}

// ---------------------------------------------------------------------------------------------
// The mesh.

UIMeshClass::UIMeshClass(const char* model_name, int channel_count) { Set_Model(model_name, channel_count); }

UIMeshClass::UIMeshClass(const char* track_name, void* client) {
  // Whatever happens to the track, the mesh keeps one (idle) channel so that queued animations
  // and updates stay harmless.
  Queues.resize(1);
  Busy.assign(1, 0);
  ChannelCount = 1;
  G_ASSERT(client);
  if (client == nullptr) return;
  RenderObjClass* object = nullptr;
  const int result = Hooks.Create_Track_Object != nullptr && track_name != nullptr
                         ? Hooks.Create_Track_Object(client, track_name, &object)
                         : 1;
  const bool list = result == 0;
  G_ASSERT(list);
  if (!list) return;
  InterfaceMesh = object;
  G_ASSERT((InterfaceMesh != 0) && "Can't find mesh");
}

UIMeshClass::~UIMeshClass() {
  // Deletes the animations while Blend still exists, since their destructors take entries out of
  // it. Observers hear no stop messages for them.
  Set_Model(nullptr, 0);
  Queues.clear();
}

void UIMeshClass::Drop_Model() {
  if (InterfaceMesh != nullptr) {
    InterfaceMesh->Remove();
    InterfaceMesh->Release_Ref();
    InterfaceMesh = nullptr;
  }
  Blend.Clear();
  Queues.clear();
  Busy.clear();
  while (!Running.empty()) {  // without Stop
    Retire(std::move(Running.front()));
    Running.pop_front();
  }
  ChannelCount = 0;
}

// The old model and its clips go even when the new one cannot be created. The mesh then has no
// channels, so Add_Indexed_Animation refuses any channel number. A negative channel count is taken
// as 0.
void UIMeshClass::Set_Model(const char* name, int channel_count) {
  Drop_Model();
  if (name == nullptr) return;
  QF3DAssetManager* assets = Assets();
  InterfaceMesh = assets != nullptr ? assets->Create_Render_Obj(name) : nullptr;
  FAIL_IF(!InterfaceMesh);
  if (InterfaceMesh == nullptr) return;
  ChannelCount = std::max(0, channel_count);
  Queues.resize(size_t(ChannelCount));
  Busy.assign(size_t(ChannelCount), 0);
}

RenderObjClass* UIMeshClass::Get_Render_Obj() const {
  if (InterfaceMesh != nullptr) InterfaceMesh->Add_Ref();
  return InterfaceMesh;
}

namespace {

// Tries the whole name first and splits at the first dot only when that fails, so a part whose own
// name has a dot is still found. For "a.b.c" it asks for "a.b.c", then "a", then inside that for
// "b.c", "b" and "c".
RenderObjClass* Find_In(const RenderObjClass* object, const char* name, int depth) {
  RenderObjClass* found = object->Get_Sub_Object_By_Name(name);
  if (found != nullptr || depth > 64) return found;
  const char* dot = std::strchr(name, '.');
  if (dot == nullptr || dot[1] == '\0') return nullptr;
  const std::string head(name, size_t(dot - name));
  RenderObjClass* part = object->Get_Sub_Object_By_Name(head.c_str());
  if (part == nullptr) return nullptr;
  found = Find_In(part, dot + 1, depth + 1);
  part->Release_Ref();
  return found;
}

}  // namespace

RenderObjClass* UIMeshClass::Find_Sub_Object(const char* name) const {
  if (InterfaceMesh == nullptr || name == nullptr) return nullptr;
  return Find_In(InterfaceMesh, name, 0);
}

bool UIMeshClass::Attach_To_Bone(RenderObjClass* object, const char* bone_name) {
  if (InterfaceMesh == nullptr || object == nullptr) return false;
  return InterfaceMesh->Attach_To_Bone(object, bone_name);
}

bool UIMeshClass::Attach_Mesh_To_Bone(UIMeshClass* other, const char* bone_name) {
  return other != nullptr && Attach_To_Bone(other->InterfaceMesh, bone_name);
}

Matrix3x4 UIMeshClass::Get_Bone_Transform(const char* bone_name) const {
  if (InterfaceMesh == nullptr) return Matrix3x4::Identity;
  return InterfaceMesh->Get_Bone_Transform(bone_name);
}

void UIMeshClass::Add_To_Scene(SceneClass* scene) {
  if (InterfaceMesh != nullptr && scene != nullptr) InterfaceMesh->Add(scene);
}

void UIMeshClass::Remove_From_Scene() {
  if (InterfaceMesh != nullptr) InterfaceMesh->Remove();
}

// The clip joins the running list at once and the mesh owns it, so the returned pointer is valid
// only until the clip is removed. New clips go to the front and are stepped first. One added by an
// observer during the walk in Update takes its first step in the next frame.
UIProcAnimClass* UIMeshClass::Add_Animation(int key, const char* name, bool cycle, bool delete_self, bool reverse,
                                            int start_frame, int end_frame) {
  auto anim = std::make_unique<UIProcAnimClass>(this, name, cycle, delete_self, reverse, start_frame, end_frame);
  anim->Set_Key(key);
  UIProcAnimClass* result = anim.get();
  Running.push_front(std::move(anim));
  return result;
}

UIProcAnimClass* UIMeshClass::Add_Indexed_Animation(int channel, int key, const char* name, bool cycle,
                                                    bool delete_self, bool reverse, int start_frame, int end_frame) {
  if (REPORT_IF(!Valid_Channel(channel))) return nullptr;
  auto anim = std::make_unique<UIProcAnimClass>(this, name, cycle, delete_self, reverse, start_frame, end_frame);
  anim->Set_Channel(channel);
  // Channel goes back to -1 once the clip frees it, while the queue channel stays, so Update still
  // knows which queue to continue.
  anim->Set_Queue_Channel(channel);
  anim->Set_Key(key);
  UIProcAnimClass* result = anim.get();
  Queues[size_t(channel)].push_back(std::move(anim));
  return result;
}

void UIMeshClass::Free_Channel(int channel) {
  if (Valid_Channel(channel)) Busy[size_t(channel)] = 0;
}

// Outside Update the clip is deleted as this returns. During Update it is kept, since its own
// Update may still be on the call stack.
void UIMeshClass::Retire(AnimPtr anim) {
  if (UpdateDepth > 0) Retired.push_back(std::move(anim));
}

std::list<UIMeshClass::AnimPtr>::iterator UIMeshClass::Find_Running(const UIMeshAnimClass* anim) {
  return std::find_if(Running.begin(), Running.end(), [anim](const AnimPtr& a) { return a.get() == anim; });
}

// The clip leaves the list and gives up its channel before Stop sends its message, so an observer
// that calls back into the mesh no longer finds it.
void UIMeshClass::Stop_And_Delete(std::list<AnimPtr>::iterator it) {
  AnimPtr anim = std::move(*it);
  Running.erase(it);
  Free_Channel(anim->Get_Channel());
  anim->Set_Channel(-1);
  anim->Stop();
  Retire(std::move(anim));
}

void UIMeshClass::Remove_Animations_With_Key(int key) {
  for (auto it = Running.begin(); it != Running.end();) {
    auto next = std::next(it);
    if ((*it)->Get_Key() == key) Stop_And_Delete(it);
    it = next;
  }
}

void UIMeshClass::Clear_Animations() {
  while (!Running.empty()) Stop_And_Delete(Running.begin());
}

void UIMeshClass::Cancel_Queued(int key) {
  for (auto& queue : Queues) {
    queue.erase(std::remove_if(queue.begin(), queue.end(),
                               [key](const AnimPtr& a) { return key == -1 || a->Get_Key() == key; }),
                queue.end());
  }
}

void UIMeshClass::Stop_Animations(int key) {
  Cancel_Queued(key);
  if (key == -1) {
    Clear_Animations();
  } else {
    Remove_Animations_With_Key(key);
  }
}

bool UIMeshClass::Is_Channel_Idle(int channel) const {
  if (!Valid_Channel(channel)) return true;
  if (Busy[size_t(channel)] != 0 || !Queues[size_t(channel)].empty()) return false;
  return std::none_of(Running.begin(), Running.end(), [channel](const AnimPtr& a) { return a->Get_Channel() == channel; });
}

int UIMeshClass::Get_Queued_Count(int channel) const {
  return Valid_Channel(channel) ? int(Queues[size_t(channel)].size()) : 0;
}

// The position counts within the blend, and a missing entry counts as at its end. The test uses
// the whole clip, not the limits given to the animation: with 20 frames the end is frame 19.
bool UIMeshClass::Is_Entry_At_End(int position, bool at_start) const {
  const UIAnimEntry* entry = Blend.Peek(position);
  if (entry == nullptr) return true;
  if (at_start) return entry->Frame <= 0.0f;
  return entry->Frame >= float(UI_Anim_Num_Frames(entry->Anim) - 1);
}

void UIMeshClass::Start_Next(int channel) {
  if (!Valid_Channel(channel) || Busy[size_t(channel)] != 0) return;
  auto& queue = Queues[size_t(channel)];
  // Clips whose Start returns false are thrown away until one starts, so they do not block those
  // behind them.
  while (!queue.empty()) {
    AnimPtr anim = std::move(queue.front());
    queue.pop_front();
    if (!anim->Start()) continue;
    Busy[size_t(channel)] = 1;
    Running.push_front(std::move(anim));
    return;
  }
}

void UIMeshClass::Update() {
  const float seconds = float(QF3D::Get_Frame_Time()) * 0.001f;
  for (int c = 0; c < ChannelCount; ++c) Start_Next(c);
  if (Blend.Count() > 0) Blend.Clear();
  ++UpdateDepth;
  // Walks a copy of the list because observers may add or remove clips meanwhile. Each pointer is
  // looked up before use; parked clips keep their memory, so a new clip cannot turn up at an old
  // address.
  std::vector<UIMeshAnimClass*> order;
  for (const AnimPtr& anim : Running) order.push_back(anim.get());
  for (UIMeshAnimClass* first : order) {
    UIMeshAnimClass* current = Find_Running(first) != Running.end() ? first : nullptr;
    while (current != nullptr && !current->Update(seconds)) {
      auto it = Find_Running(current);
      if (it == Running.end()) break;  // an observer removed it while it played
      const int channel = current->Get_Queue_Channel();
      Stop_And_Delete(it);
      current = nullptr;
      if (!Valid_Channel(channel)) break;
      // The next animation of the channel starts at once and plays its first step this frame.
      const size_t before = Running.size();
      Start_Next(channel);
      if (Running.size() > before) current = Running.front().get();
    }
  }
  // Only the outermost Update deletes the parked clips, and it does so before the blend is shown,
  // so their destructors can still take entries out.
  if (--UpdateDepth == 0) Retired.clear();
  if (Blend.Count() > 0) {
    Blend.Normalize();
    Blend.Apply_To(InterfaceMesh);
  } else if (InterfaceMesh != nullptr) {
    InterfaceMesh->Set_Animation();
  }
}

// Observers are not owned and have to be removed before they are destroyed. One added twice hears
// everything twice, and a single Remove_Observer takes out both.
void UIMeshClass::Add_Observer(UIMeshObserver* observer) {
  if (observer != nullptr) Observers.push_back(observer);
}

void UIMeshClass::Remove_Observer(UIMeshObserver* observer) {
  Observers.erase(std::remove(Observers.begin(), Observers.end(), observer), Observers.end());
}

void UIMeshClass::Notify(const UIMeshNotification& note) {
  // The newest observer hears first; one that leaves while being told does not stop the others.
  const std::vector<UIMeshObserver*> observers = Observers;
  for (auto it = observers.rbegin(); it != observers.rend(); ++it) {
    if (std::find(Observers.begin(), Observers.end(), *it) != Observers.end()) (*it)->On_Mesh_Event(*this, note);
  }
}

UIMeshAnimClass* UIMeshClass::Find_Animation(int key) const {
  for (const AnimPtr& anim : Running)
    if (anim != nullptr && anim->Get_Key() == key) return anim.get();
  return nullptr;
}
