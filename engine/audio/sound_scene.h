#pragma once
// SoundSceneClass decides each frame which placed sounds are audible. Moving sounds sit in a grid
// cull system, sounds that stay put in a box tree, logical sounds in a second grid, each through a
// proxy whose cull box is centred on the sound with the drop-off radius as half-extent; logical
// listeners wait in a list and are served in turn. The scene owns the listener and may hold a
// secondary listener: a sound heard by both takes the nearer one's transform.
//
// A sound is in at most one scene. Its proxy lives from the add to 2000 ms after the remove (the
// sound system may still be reading). Audibility changes only in On_Frame_Update and when a sound is
// added.
//
// Saved form of the static sounds: one chunk per sound, with the chunk id of the sound's persistence
// factory, holding the factory's save.

#include <cstdint>
#include <vector>

#include "engine/math/boxtree_cull.h"
#include "engine/math/cullsys.h"
#include "engine/math/grid_cull.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/vector3.h"

class ChunkReaderClass;
class ChunkWriterClass;
class LogicalListenerClass;
class LogicalSoundClass;
class RenderObjClass;
class SoundEffectClass;
class SoundListenerClass;
class SoundSceneObjClass;

// The stand-in of one sound in a cull system: it holds the sound and keeps its cull box.
class SoundCullProxyClass : public Cullable {
 public:
  SoundCullProxyClass() = default;
  ~SoundCullProxyClass() override;

  // Holds the sound, copies its transform and sets the box.
  void Set_Sound(SoundSceneObjClass* sound);
  SoundSceneObjClass* Get_Sound() const { return Sound; }
  // Refreshes the transform and box from the sound (the cull system moves the proxy).
  void Refresh();
  const Matrix3x4& Get_Transform() const { return Transform; }

 private:
  SoundSceneObjClass* Sound = nullptr;  // one reference
  Matrix3x4 Transform;
};

class SoundSceneClass {
 public:
  static constexpr uint32_t PROXY_RELEASE_DELAY_MS = 2000;
  static constexpr int DEFAULT_LOGICAL_LISTENERS = 4;

  struct AudibleEntry {
    SoundEffectClass* Sound;
    float DistanceSquared;
  };

  SoundSceneClass();
  virtual ~SoundSceneClass();
  SoundSceneClass(const SoundSceneClass&) = delete;
  SoundSceneClass& operator=(const SoundSceneClass&) = delete;

  virtual void Re_Partition(const Vector3& minimum, const Vector3& maximum);
  virtual void Collect_Logical_Sounds(int most_listeners);

  // The listener.
  void Attach_To_Object(RenderObjClass* object, int bone);
  void Set_Position(const Vector3& position);
  Vector3 Get_Position() const;
  void Set_Transform(const Matrix3x4& transform);
  Matrix3x4 Get_Transform() const;
  SoundListenerClass* Get_Listener() const { return Listener; }
  SoundListenerClass* Get_Secondary_Listener() const { return SecondaryListener; }
  void Set_Secondary_Listener(SoundListenerClass* listener);

  void Flush();
  void Update_Cull_Link(SoundSceneObjClass* sound);
  void Add_Sound(SoundEffectClass* sound, bool start);
  void Remove_Sound(SoundEffectClass* sound, bool stop);
  void Add_Static_Sound(SoundEffectClass* sound, bool start);
  void Remove_Static_Sound(SoundEffectClass* sound, bool stop);
  void Add_Logical_Sound(LogicalSoundClass* sound, bool single_shot);
  void Remove_Logical_Sound(LogicalSoundClass* sound, bool single_shot, bool take_out_of_list);
  void Add_Logical_Listener(LogicalListenerClass* listener);
  void Remove_Logical_Listener(LogicalListenerClass* listener);
  virtual void On_Frame_Update(uint32_t milliseconds);
  void Reset_Listener_Handle();
  bool Is_Logical_Sound_In_Scene(const LogicalSoundClass* sound, bool single_shot) const;
  bool Save_Static_Sounds(ChunkWriterClass& writer);
  bool Load_Static_Sounds(ChunkReaderClass& reader);
  // The sounds whose range holds the listener's position, with their squared distances; each gets a
  // runtime priority from its closeness.
  void Collect_Audible_Sounds(SoundListenerClass* listener, std::vector<AudibleEntry>& output);

  bool Is_Audible(const SoundEffectClass* sound) const;
  int Get_Audible_Count() const { return static_cast<int>(Audible.size()); }
  int Get_Dynamic_Count() const { return static_cast<int>(DynamicProxies.size()); }
  int Get_Static_Count() const { return static_cast<int>(StaticProxies.size()); }
  int Get_Logical_Sound_Count() const { return static_cast<int>(LastingLogical.size() + SingleShotLogical.size()); }
  int Get_Logical_Listener_Count() const { return static_cast<int>(LogicalListeners.size()); }
  const std::vector<LogicalListenerClass*>& Peek_Logical_Listeners() const { return LogicalListeners; }

 private:
  void Add_Placed(SoundEffectClass* sound, bool start, bool is_static);
  void Remove_Placed(SoundEffectClass* sound, bool stop, bool is_static);
  void Partition();

  SoundListenerClass* Listener = nullptr;           // owned
  SoundListenerClass* SecondaryListener = nullptr;  // one reference
  std::vector<SoundEffectClass*> Audible;
  std::vector<SoundCullProxyClass*> DynamicProxies;  // one reference each
  std::vector<SoundCullProxyClass*> StaticProxies;   // one reference each
  std::vector<LogicalSoundClass*> LastingLogical;    // one reference each
  std::vector<LogicalSoundClass*> SingleShotLogical; // one reference each
  std::vector<LogicalListenerClass*> LogicalListeners;  // one reference each
  GridCullSystemClass SpareGrid;
  GridCullSystemClass LogicalGrid;
  GridCullSystemClass DynamicGrid;
  BoxTreeCullSystemClass StaticTree;
  Vector3 BoxMin{-500, -500, -500};
  Vector3 BoxMax{500, 500, 500};
  std::vector<AudibleEntry> ListA;
  std::vector<AudibleEntry> ListB;
};
