#pragma once
// Model sound triggers: sounds of animated models that start and stop with the animation's frames,
// optionally follow a bone and rise in pitch with the bone's speed. MeshSoundClass is one sound bound
// to a model; ModelSoundSetClass reads a set of them from one INI section (keys "0", "1", ... naming
// sub-sections "<section>\<value>") and files them by animation number. Main thread only.
//
// A sound with the Mono flag writes its state lines to the monochrome debug display (which shows
// nothing on this platform: see Qflib/monodisplay.h).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/vector3.h"

class INIClass;
class RenderObjClass;
class SoundEffectClass;

// Writes one state line of a mesh sound at (column, row) of the monochrome debug display, formatted
// printf-style and cut after 255 characters; nothing when not enabled. Returns the line written
// (empty when disabled).
std::string MeshSound_Debug_Print(bool enabled, int column, int row, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

class MeshSoundClass {
 public:
  MeshSoundClass(const char* name, const char* bone_name);
  ~MeshSoundClass();
  MeshSoundClass(const MeshSoundClass&) = delete;
  MeshSoundClass& operator=(const MeshSoundClass&) = delete;

  void Attach_To_Mesh(RenderObjClass* mesh);
  void Stop(bool release);
  void Update(int frame, float elapsed);
  bool Name_Is(const char* text) const { return text != nullptr && Name == text; }

  SoundEffectClass* Peek_Sound() const { return Sound; }
  bool Is_Active() const { return Active; }

  int StartFrame = 0;
  int EndFrame = -1;
  bool Loop = false;
  float PitchSpeed = -1.0f;
  float PitchChange = 1.0f;
  int PlaybackRate = 0;
  float Volume = -1.0f;
  float Priority = -1.0f;
  float DropOffRadius = -1.0f;
  float MaxVolRadius = -1.0f;
  bool Mono = false;

 private:
  std::string BoneName;
  std::string Name;
  RenderObjClass* Mesh = nullptr;  // one reference, through the render-object hooks
  int Bone = -1;
  bool Active = false;
  SoundEffectClass* Sound = nullptr;  // one reference
};

class MeshSoundListClass {
 public:
  int CurrentFrame = 0;
  bool Active = false;
  std::vector<std::unique_ptr<MeshSoundClass>> Sounds;  // the newest first
};

class ModelSoundSetClass {
 public:
  ModelSoundSetClass(const INIClass& ini, const char* section);
  ~ModelSoundSetClass();
  ModelSoundSetClass(const ModelSoundSetClass&) = delete;
  ModelSoundSetClass& operator=(const ModelSoundSetClass&) = delete;

  void Attach_Anim(int animation, int frame, RenderObjClass* model);
  void Set_Frame(int animation, int frame);
  void Clear_Anim(int animation);
  void Update_All(float elapsed);

  MeshSoundListClass* Find_List(int animation);

 private:
  std::map<int, MeshSoundListClass> Lists;
};
