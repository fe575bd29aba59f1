/*
 * Places sounds in cull systems and works out from them what the listeners can hear. An added
 * sound is wrapped in a proxy that holds a reference to it, and the proxy goes into the moving
 * grid, the static tree or the logical grid. On_Frame_Update queries the first two around one or
 * two listeners, merges the results and compares them with Audible to cull or wake sounds.
 * Collect_Logical_Sounds works apart from that: it serves a few logical listeners per call, sends
 * them heard events and uses the shared stamps to retire single-shot sounds. Removal unlinks a
 * proxy at once but releases it late.
 */
#include "engine/audio/sound_scene.h"

#include <algorithm>

#include "Qflib/chunkio.h"
#include "Qflib/persist.h"
#include "Qflib/profile.h"
#include "Qflib/saveload.h"
#include "Qflib/stopwatch.h"
#include "base/report/debug_report.h"
#include "engine/audio/delayed_release.h"
#include "engine/audio/logical_sound.h"
#include "engine/audio/sound3d.h"
#include "engine/audio/sound_effect.h"

namespace {

// Stamps of the logical listeners' hearing passes (process-wide).
int StampCounter = 1;
// The stamp that the listener served last carried before its turn; single-shot sounds stamped at
// or below it can leave.
int LastProcessedStamp = 0;

// Cell size passed for both the moving sounds' grid and the logical grid.
constexpr float DYNAMIC_CELL = 100.0f;
constexpr float SPARE_CELL = 40.0f;

// Left squared so that callers compare with r * r and need no square root.
float Distance_Squared(const Vector3& a, const Vector3& b) {
  const Vector3 d = a - b;
  return d.x * d.x + d.y * d.y + d.z * d.z;
}

// Removes the first match and keeps the order of the rest, which the logical listeners' turn order
// depends on. False means the item was not in the list.
template <class T>
bool Erase(std::vector<T*>& list, const T* item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

template <class T>
bool Contains(const std::vector<T*>& list, const T* item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The cast relies on this scene code storing nothing but a SoundCullProxyClass as a sound's cull
// link. Null means the sound has no proxy.
SoundCullProxyClass* Proxy_Of(const SoundSceneObjClass* sound) { return static_cast<SoundCullProxyClass*>(sound->Get_Cull_Link()); }

}  // namespace

// ---- proxies ----

SoundCullProxyClass::~SoundCullProxyClass() {
  if (Sound != nullptr) Sound->Release_Ref();
  Sound = nullptr;
}

// The new sound is referenced before the old one is released, so setting the same sound again
// cannot destroy it in between.
void SoundCullProxyClass::Set_Sound(SoundSceneObjClass* sound) {
  if (sound != nullptr) sound->Add_Ref();
  if (Sound != nullptr) Sound->Release_Ref();
  Sound = sound;
  Refresh();
}

// The proxy works with copies, so its box goes stale when the sound moves or its radius changes
// until this runs again. A sound at x = 10 with radius 30 gets a box from x = -20 to 40.
void SoundCullProxyClass::Refresh() {
  if (Sound == nullptr) return;
  Transform = Sound->Get_Transform();
  const float r = Sound->Get_DropOff_Radius();
  Set_Cull_Box(AlignedBoxClass(Transform.Get_Translation(), Vector3(r, r, r)));
}

// ---- the scene ----

SoundSceneClass::SoundSceneClass() : Listener(new SoundListenerClass) { Partition(); }

SoundSceneClass::~SoundSceneClass() {
  Flush();
  // Iterates over a copy because Remove_Logical_Listener erases from the member list.
  const std::vector<LogicalListenerClass*> listeners = LogicalListeners;
  for (LogicalListenerClass* listener : listeners) Remove_Logical_Listener(listener);
  Set_Secondary_Listener(nullptr);
  Listener->Release_Ref();
  Listener = nullptr;
}

// Not virtual, so the constructor can use it with the default bounds. The box tree takes no
// bounds.
void SoundSceneClass::Partition() {
  DynamicGrid.Re_Partition(BoxMin, BoxMax, DYNAMIC_CELL);
  LogicalGrid.Re_Partition(BoxMin, BoxMax, DYNAMIC_CELL);
  SpareGrid.Re_Partition(BoxMin, BoxMax, SPARE_CELL);
  StaticTree.Re_Partition();
}

void SoundSceneClass::Re_Partition(const Vector3& minimum, const Vector3& maximum) {
  BoxMin = minimum;
  BoxMax = maximum;
  Partition();
}

// ---- the listener ----

void SoundSceneClass::Attach_To_Object(RenderObjClass* object, int bone) { Listener->Attach_To_Object(object, bone); }
void SoundSceneClass::Set_Position(const Vector3& position) { Listener->Set_Position(position); }
Vector3 SoundSceneClass::Get_Position() const { return Listener->Get_Position(); }
void SoundSceneClass::Set_Transform(const Matrix3x4& transform) { Listener->Set_Transform(transform); }
Matrix3x4 SoundSceneClass::Get_Transform() const { return Listener->Get_Transform(); }

// The scene keeps one reference to the secondary listener; passing null drops it.
void SoundSceneClass::Set_Secondary_Listener(SoundListenerClass* listener) {
  if (listener == SecondaryListener) return;
  if (listener != nullptr) listener->Add_Ref();
  if (SecondaryListener != nullptr) SecondaryListener->Release_Ref();
  SecondaryListener = listener;
}

// A listener never holds a sample, so there is nothing to free and take again.
void SoundSceneClass::Reset_Listener_Handle() {}

// ---- placed sounds ----

void SoundSceneClass::Update_Cull_Link(SoundSceneObjClass* sound) {
  if (sound == nullptr) return;
  SoundCullProxyClass* proxy = Proxy_Of(sound);
  // A sound that was never added, or has been removed, has no proxy and is ignored.
  if (proxy != nullptr) proxy->Refresh();
}

void SoundSceneClass::Add_Sound(SoundEffectClass* sound, bool start) {
  ProfileScopeClass scope("Add_Sound");
  Add_Placed(sound, start, false);
}

void SoundSceneClass::Add_Static_Sound(SoundEffectClass* sound, bool start) {
  ProfileScopeClass scope("Add_Static_Sound");
  Add_Placed(sound, start, true);
}

// Shared by both kinds of placed sound. A sound already in a scene is ignored, so it never gets a
// second proxy.
void SoundSceneClass::Add_Placed(SoundEffectClass* sound, bool start, bool is_static) {
  if (sound == nullptr || sound->Is_In_Scene()) return;
  auto* proxy = new SoundCullProxyClass;
  // Comes before the proxy is linked below, so that the cull system receives it with its box
  // already set.
  proxy->Set_Sound(sound);
  sound->Set_Cull_Link(proxy);
  sound->Set_Scene(this);
  if (is_static) {
    StaticTree.Add_Object(proxy);
    StaticProxies.push_back(proxy);
  } else {
    DynamicGrid.Link_Object(proxy);
    // The reference from creating the proxy passes to this list, hence no Release_Ref here, unlike
    // in Add_Logical_Sound.
    DynamicProxies.push_back(proxy);
  }
  // Tests the main listener at once instead of waiting for the next frame update. With radius 50
  // and a listener 30 away, 900 < 2500 makes the sound audible now. The secondary listener is
  // considered only in On_Frame_Update.
  const float r = sound->Get_DropOff_Radius();
  if (Distance_Squared(Listener->Get_Transform().Get_Translation(), sound->Get_Transform().Get_Translation()) < r * r) {
    // Audible holds bare pointers; the proxy's reference keeps the sound alive, so a sound must
    // leave Audible before its proxy goes.
    if (!Contains(Audible, sound)) Audible.push_back(sound);
    sound->Set_Listener_Transform(Listener->Get_Transform());
    sound->Set_Culled(false);
    sound->Play(true);
  } else {
    sound->Set_Culled(true);
    // The start flag matters only here, out of range; a sound in range is played whatever its
    // value.
    if (start) sound->Play(true);
  }
}

void SoundSceneClass::Remove_Sound(SoundEffectClass* sound, bool stop) {
  ProfileScopeClass scope("Remove_Sound");
  Remove_Placed(sound, stop, false);
}

void SoundSceneClass::Remove_Static_Sound(SoundEffectClass* sound, bool stop) {
  ProfileScopeClass scope("Remove_Static_Sound");
  Remove_Placed(sound, stop, true);
}

void SoundSceneClass::Remove_Placed(SoundEffectClass* sound, bool stop, bool is_static) {
  if (sound == nullptr) return;
  Erase(Audible, sound);
  SoundCullProxyClass* proxy = Proxy_Of(sound);
  std::vector<SoundCullProxyClass*>& list = is_static ? StaticProxies : DynamicProxies;
  // The flag must match the way the sound was added: a proxy absent from the chosen list is left
  // linked.
  if (proxy == nullptr || !Contains(list, proxy)) return;
  sound->Add_Ref();  // the proxy may hold the last reference
  if (stop) sound->Stop(true);
  sound->Set_Cull_Link(nullptr);
  if (sound->Peek_Scene() == this) sound->Set_Scene(nullptr);
  if (is_static)
    StaticTree.Remove_Object(proxy);
  else
    DynamicGrid.Unlink_Object(proxy);
  Erase(list, proxy);
  // Hands over the list's reference. Until it is released the proxy still holds the sound, so the
  // sound outlives its removal by the same delay.
  Release_Later(proxy, PROXY_RELEASE_DELAY_MS);
  sound->Release_Ref();
}

// Reflects the last frame update or add, not the listener's position at this moment.
bool SoundSceneClass::Is_Audible(const SoundEffectClass* sound) const { return Contains(Audible, sound); }

// Each loop ends because the removal shrinks the list it tests. Logical listeners are not touched;
// the destructor removes them after this.
void SoundSceneClass::Flush() {
  while (!StaticProxies.empty()) {
    auto* sound = static_cast<SoundEffectClass*>(StaticProxies.back()->Get_Sound());
    Remove_Static_Sound(sound, true);
  }
  while (!DynamicProxies.empty()) {
    auto* sound = static_cast<SoundEffectClass*>(DynamicProxies.back()->Get_Sound());
    Remove_Sound(sound, true);
  }
  Audible.clear();
  while (!LastingLogical.empty()) LastingLogical.back()->Remove_From_Scene();
  while (!SingleShotLogical.empty()) SingleShotLogical.back()->Remove_From_Scene();
}

// ---- audibility ----

void SoundSceneClass::Collect_Audible_Sounds(SoundListenerClass* listener, std::vector<AudibleEntry>& output) {
  ProfileScopeClass scope("Collect_Audible_Sounds");
  if (listener == nullptr) return;
  const Vector3 p = listener->Get_Transform().Get_Translation();
  // Run once per cull system, appending to the same output; a sound sits in just one of the two,
  // so it is not listed twice.
  auto collect = [&](CullSystemClass& system) {
    system.Reset_Collection();
    system.Collect_Objects(p);
    for (Cullable* c = system.Get_First_Collected(); c != nullptr; c = system.Get_Next_Collected(c)) {
      auto* sound = static_cast<SoundEffectClass*>(static_cast<SoundCullProxyClass*>(c)->Get_Sound());
      if (sound == nullptr) continue;
      const Vector3 s = sound->Get_Transform().Get_Translation();
      const float r = sound->Get_DropOff_Radius();
      const float d2 = Distance_Squared(p, s);
      // The cull box reaches further than the drop-off sphere at its corners. With radius 10 and
      // an offset of (8, 8, 0) the point is inside the box, but 128 > 100 rejects it.
      if (d2 > r * r) continue;
      output.push_back({sound, d2});
      const float d = Approximate_Distance(p, s);
      // Falls linearly from 1 at the listener to 0 at the edge: d = 10 and r = 40 give 0.75. The
      // clamp is needed because d is approximate and may exceed r, and the tests avoid dividing by
      // a zero radius.
      sound->Set_Runtime_Priority(d != 0.0f && r > 0.0f ? std::clamp(1.0f - d / r, 0.0f, 1.0f) : 1.0f);
    }
    system.Reset_Collection();
  };
  collect(DynamicGrid);
  collect(StaticTree);
}

void SoundSceneClass::On_Frame_Update(uint32_t milliseconds) {
  ProfileScopeClass scope("On_Frame_Update");
  ListA.clear();
  ListB.clear();
  // The secondary listener goes first, so for a sound collected by both the runtime priority left
  // standing is the main listener's.
  if (SecondaryListener != nullptr) {
    SecondaryListener->On_Frame_Update(milliseconds);
    Collect_Audible_Sounds(SecondaryListener, ListB);
  }
  Listener->On_Frame_Update(milliseconds);
  Collect_Audible_Sounds(Listener, ListA);
  // A sound heard by both keeps the nearer listener.
  if (!ListB.empty()) {
    // Leaves each sound in just one list. Squared distances 9 (main) and 16 (secondary) drop the
    // secondary entry, 25 and 16 drop the main one, and a tie stays with the main listener.
    for (auto a = ListA.begin(); a != ListA.end();) {
      auto b = std::find_if(ListB.begin(), ListB.end(), [&](const AudibleEntry& e) { return e.Sound == a->Sound; });
      if (b == ListB.end()) {
        ++a;
      } else if (b->DistanceSquared >= a->DistanceSquared) {
        ListB.erase(b);
        ++a;
      } else {
        a = ListA.erase(a);
      }
    }
  }
  std::vector<SoundEffectClass*> heard;
  heard.reserve(ListA.size() + ListB.size());
  const Matrix3x4 main = Listener->Get_Transform();
  for (const AudibleEntry& e : ListA) {
    e.Sound->Set_Listener_Transform(main);
    heard.push_back(e.Sound);
  }
  if (SecondaryListener != nullptr) {
    const Matrix3x4 second = SecondaryListener->Get_Transform();
    for (const AudibleEntry& e : ListB) {
      e.Sound->Set_Listener_Transform(second);
      heard.push_back(e.Sound);
    }
  }
  // Sounds that stay audible; those that fell silent are culled.
  const std::vector<SoundEffectClass*> before = Audible;
  // Walks a copy, since Audible is edited inside. If A and B were audible and B and C are heard
  // now, A is culled, B is taken out of heard, and C remains there for the loop below.
  for (SoundEffectClass* sound : before) {
    auto it = std::find(heard.begin(), heard.end(), sound);
    if (it != heard.end()) {
      sound->Set_Culled(false);
      heard.erase(it);
    } else {
      Erase(Audible, sound);
      sound->Set_Culled(true);
      sound->Set_Runtime_Priority(0.0f);
    }
  }
  for (SoundEffectClass* sound : heard) {
    sound->Set_Culled(false);
    // A sound no longer in a scene by now must not enter Audible, which would hold its pointer
    // without a reference.
    if (sound->Is_In_Scene() && !Contains(Audible, sound)) Audible.push_back(sound);
  }
}

// ---- logical sounds and listeners ----

bool SoundSceneClass::Is_Logical_Sound_In_Scene(const LogicalSoundClass* sound, bool single_shot) const {
  return Contains(single_shot ? SingleShotLogical : LastingLogical, sound);
}

void SoundSceneClass::Add_Logical_Sound(LogicalSoundClass* sound, bool single_shot) {
  ProfileScopeClass scope("Add_Logical_Sound");
  // Both lists are checked, so a sound cannot be lasting and single-shot at once.
  if (sound == nullptr || Is_Logical_Sound_In_Scene(sound, true) || Is_Logical_Sound_In_Scene(sound, false)) return;
  // Gives the sound the newest stamp handed out so far. With listeners stamped 1 and 2 the sound
  // gets 2; serving the first sets LastProcessedStamp to 1 and the sound stays, serving the second
  // sets it to 2 and a single-shot sound may go.
  sound->Set_Stamp(StampCounter - 1);
  auto* proxy = new SoundCullProxyClass;
  proxy->Set_Sound(sound);
  sound->Set_Cull_Link(proxy);
  sound->Set_Scene(this);
  LogicalGrid.Link_Object(proxy);
  proxy->Release_Ref();  // the grid holds it
  (single_shot ? SingleShotLogical : LastingLogical).push_back(sound);
  sound->Add_Ref();
}

// With take_out_of_list false the entry stays in the list although its reference is released
// below, so the caller has to drop the entry itself.
void SoundSceneClass::Remove_Logical_Sound(LogicalSoundClass* sound, bool single_shot, bool take_out_of_list) {
  ProfileScopeClass scope("Remove_Logical_Sound");
  if (sound == nullptr || !Is_Logical_Sound_In_Scene(sound, single_shot)) return;
  if (take_out_of_list) Erase(single_shot ? SingleShotLogical : LastingLogical, sound);
  SoundCullProxyClass* proxy = Proxy_Of(sound);
  sound->Set_Cull_Link(nullptr);
  if (sound->Peek_Scene() == this) sound->Set_Scene(nullptr);
  if (proxy != nullptr) {
    // The grid has the only lasting reference to a logical proxy, so one is taken before
    // unlinking; Release_Later then gives it up.
    proxy->Add_Ref();
    LogicalGrid.Unlink_Object(proxy);
    Release_Later(proxy, PROXY_RELEASE_DELAY_MS);
  }
  sound->Release_Ref();
}

void SoundSceneClass::Add_Logical_Listener(LogicalListenerClass* listener) {
  ProfileScopeClass scope("Add_Logical_Listener");
  if (listener == nullptr || Contains(LogicalListeners, listener)) return;
  // A fresh stamp is higher than those given before, so the list, appended at the end, runs from
  // oldest to newest stamp.
  listener->Set_Stamp(StampCounter++);
  listener->Set_Scene(this);
  LogicalListeners.push_back(listener);
  listener->Add_Ref();
}

void SoundSceneClass::Remove_Logical_Listener(LogicalListenerClass* listener) {
  ProfileScopeClass scope("Remove_Logical_Listener");
  if (listener == nullptr || !Erase(LogicalListeners, listener)) return;
  if (listener->Peek_Scene() == this) listener->Set_Scene(nullptr);
  listener->Release_Ref();
}

void SoundSceneClass::Collect_Logical_Sounds(int most_listeners) {
  ProfileScopeClass scope("Collect_Logical_Sounds");
  // A count outside 0 to 4 becomes 4: -1 and 9 both serve four listeners, 2 serves two.
  if (most_listeners < 0 || most_listeners > DEFAULT_LOGICAL_LISTENERS) most_listeners = DEFAULT_LOGICAL_LISTENERS;
  const uint32_t now = Stopwatch_Elapsed();
  std::vector<LogicalListenerClass*> done;
  for (int i = 0; i < most_listeners && !LogicalListeners.empty(); ++i) {
    LogicalListenerClass* listener = LogicalListeners.front();
    // With fewer listeners than turns, the rotation brings one round again; stopping here serves
    // each at most once per call.
    if (Contains(done, listener)) break;
    done.push_back(listener);
    // Moved to the back before its events are sent, so the next call carries on with those still
    // waiting. Six listeners A to F at four per call are served as ABCD, then EFAB.
    LogicalListeners.erase(LogicalListeners.begin());
    LogicalListeners.push_back(listener);
    listener->Add_Ref();  // a handler may take it out of the scene
    // Must be read before the new stamp is set: the old one marks which sounds this listener was
    // already in line for when they were added.
    LastProcessedStamp = listener->Get_Stamp();
    listener->Set_Stamp(StampCounter++);
    listener->On_Frame_Update(0);
    const Vector3 p = listener->Get_Position();
    const float scale = listener->Get_Effective_Scale();
    // The hits are gathered before any event is sent, so a handler that adds or removes sounds
    // does not disturb the grid's collection. A sound removed meanwhile is still held by its proxy
    // until the delayed release.
    std::vector<LogicalSoundClass*> sounds;
    LogicalGrid.Reset_Collection();
    if (scale <= 1.0f) {
      LogicalGrid.Collect_Objects(p);
    } else {
      // A listener with a wider ear reaches sounds whose boxes stop short of it.
      float widest = 0.0f;
      for (const auto* list : {&LastingLogical, &SingleShotLogical})
        for (const LogicalSoundClass* s : *list) widest = std::max(widest, s->Get_DropOff_Radius());
      // The extra reach needed for the largest sound. With a widest radius of 50 and scale 1.5, e
      // is 25, and a box of half-extent 50 then matches up to 75, which is 50 x 1.5.
      const float e = widest * (scale - 1.0f);
      LogicalGrid.Collect_Objects(AlignedBoxClass(p, Vector3(e, e, e)));
    }
    for (Cullable* c = LogicalGrid.Get_First_Collected(); c != nullptr; c = LogicalGrid.Get_Next_Collected(c)) {
      auto* sound = static_cast<LogicalSoundClass*>(static_cast<SoundCullProxyClass*>(c)->Get_Sound());
      if (sound != nullptr) sounds.push_back(sound);
    }
    LogicalGrid.Reset_Collection();
    for (LogicalSoundClass* sound : sounds) {
      const float range = sound->Get_DropOff_Radius() * scale;
      // Narrows the box hits to the scaled sphere. Allow_Notify is asked last, so sounds out of
      // range never reach it.
      if (range * range >= Distance_Squared(p, sound->Get_Position()) && sound->Allow_Notify(now))
        listener->On_Event(SoundSceneObjClass::EVENT_HEARD, listener, sound);
    }
    listener->Release_Ref();
  }
  // Single-shot sounds that every listener has heard out leave the scene.
  const std::vector<LogicalSoundClass*> single = SingleShotLogical;
  // Goes through a copy because leaving the scene edits the list, and checks membership again in
  // case an earlier removal already took the sound out.
  for (LogicalSoundClass* sound : single)
    if (sound->Get_Stamp() <= LastProcessedStamp && Is_Logical_Sound_In_Scene(sound, true)) sound->Remove_From_Scene();
}

// ---- saved static sounds ----

bool SoundSceneClass::Save_Static_Sounds(ChunkWriterClass& writer) {
  Re_Partition(BoxMin, BoxMax);
  bool ok = true;
  for (SoundCullProxyClass* proxy : StaticProxies) {
    SoundSceneObjClass* sound = proxy->Get_Sound();
    const PersistFactoryClass* factory = sound != nullptr ? sound->Get_Factory() : nullptr;
    // A sound without a factory is left out of the save and does not count as a failure.
    if (factory == nullptr) continue;
    if (!writer.Begin_Chunk(factory->Chunk_ID())) return false;
    // The call stands before "&& ok" so that it still runs after an earlier failure; the remaining
    // sounds are written and each opened chunk is ended.
    ok = factory->Save(writer, sound) && ok;
    ok = writer.End_Chunk() && ok;
  }
  return ok;
}

bool SoundSceneClass::Load_Static_Sounds(ChunkReaderClass& reader) {
  bool ok = true;
  while (reader.Open_Chunk()) {
    PersistFactoryClass* factory = Find_Persist_Factory(reader.Cur_Chunk_ID());
    PersistentObjectClass* object = factory != nullptr ? factory->Load(reader) : nullptr;
    if (factory == nullptr) DEBUG_WARN("sound", "static sounds: chunk 0x%X names no saved class; skipped", reader.Cur_Chunk_ID());
    auto* sound = dynamic_cast<SoundEffectClass*>(object);
    if (object != nullptr && sound == nullptr) {
      DEBUG_WARN("sound", "static sounds: chunk 0x%X holds no sound; dropped", reader.Cur_Chunk_ID());
      // Loading registered the object under its old id, so that entry has to go before the object
      // is deleted, or saved pointers could resolve to freed memory.
      SaveLoadSystemClass::Unregister_Pointer(object);
      delete object;
    }
    // A known factory that yields no object fails the load; an unknown chunk id is only warned
    // about and skipped.
    if (factory != nullptr && object == nullptr) ok = false;
    if (sound != nullptr) {
      Add_Static_Sound(sound, true);
      // Drops the reference from loading; the proxy made by Add_Static_Sound now keeps the sound
      // alive.
      sound->Release_Ref();
    }
    // Reached on each path, including skipped and dropped chunks, so the next Open_Chunk starts at
    // the following sound.
    reader.Close_Chunk();
  }
  return ok;
}
