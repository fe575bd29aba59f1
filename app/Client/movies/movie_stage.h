#pragma once
// The stage a scripted movie plays on: the scene, camera, models, lights, sounds, effects and screen
// overlay that the movie's commands act on. The scripted movie (movie_script.h) keeps the script's own
// bookkeeping (slots, light slots, proxies, camera list, timed effect stops, flags) and calls the stage
// for everything the engine draws or plays; the scripted movie view implements it.
//
// Models and lights are named by ids that the stage hands out (0 = none). An id stays valid for as
// long as the stage lives, also after Destroy_Model: camera entries and bone proxies keep referring to
// the model they were made for. Names reach the stage in upper case, as the script stores them.

#include <cstdint>

#include "engine/math/vector3.h"

using MovieModelId = uint32_t;
using MovieLightId = uint32_t;

// What Create_Effect made of an effect number.
enum class MovieEffectKind { NONE = 0, UNARY = 1, BINARY = 2, OTHER = 3 };

// The three colours of a light a script can set.
enum class MovieLightColor { AMBIENT = 0, SPECULAR = 1, DIFFUSE = 2 };

// One part's entry of a ship's material set: metal -1 is none.
struct MovieShipMaterial {
  int32_t PrimaryMetal = -1;
  Vector3 PrimaryColor{0.0f, 0.0f, 0.0f};
  int32_t SecondaryMetal = -1;
  Vector3 SecondaryColor{0.0f, 0.0f, 0.0f};
};

class MovieStageInterface {
 public:
  virtual ~MovieStageInterface() = default;

  // ---- models ----
  // A model of the name (a ship: wrapped in a one-state render-state track) added to the movie scene,
  // always visible, at its highest level of detail, its animations held and stepped; 0 when none.
  virtual MovieModelId Create_Model(const char* name, bool ship) = 0;
  // Takes the model out of its scene and destroys it.
  virtual void Destroy_Model(MovieModelId model) = 0;
  // Stops and drops the model's animations of key 0 and clears its step flag, starts the named one
  // under key 0 (last frame -1 = the animation's last), then sets the hold flag to hold.
  virtual void Play_Animation(MovieModelId model, const char* animation, bool cycle, int32_t first_frame,
                              int32_t last_frame, bool hold) = 0;
  virtual void Set_Model_Hidden(MovieModelId model, bool hidden) = 0;
  // The bone's index in the model; -1 when the name matches no bone.
  virtual int32_t Find_Bone(MovieModelId model, const char* bone) = 0;
  // Takes the model out of its scene (or the container it is attached to).
  virtual void Remove_Model_From_Scene(MovieModelId model) = 0;
  // Attaches the model to the named bone of the host; false when the host has no such bone.
  virtual bool Attach_Model_To_Bone(MovieModelId model, MovieModelId host, const char* bone) = 0;

  // ---- camera ----
  // Takes the camera out of its container and attaches it to the named bone of the model.
  virtual void Attach_Camera_To_Bone(MovieModelId model, const char* bone) = 0;
  // The same by bone index; a horizontal angle other than 0 first sets the view plane from both angles.
  virtual void Attach_Camera_To_Bone_Index(MovieModelId model, int32_t bone, float horizontal,
                                           float vertical) = 0;
  // Angles in radians.
  virtual void Set_Camera_View_Plane(float horizontal, float vertical) = 0;
  virtual void Set_Camera_Clip_Planes(float near_plane, float far_plane) = 0;
  virtual void Shake_Camera(float amount, float seconds) = 0;

  // ---- lights ----
  // A point (directional false) or directional light, always visible; a directional one is in the
  // movie scene. 0 when none.
  virtual MovieLightId Create_Light(bool directional) = 0;
  // Takes the light out of its container or scene and releases it; false when it had neither.
  virtual bool Remove_Light(MovieLightId light) = 0;
  // Takes the light out of its container or scene and attaches it to the named bone of the model.
  virtual void Attach_Light_To_Bone(MovieLightId light, MovieModelId model, const char* bone) = 0;
  virtual void Set_Light_Direction(MovieLightId light, const Vector3& direction) = 0;
  // The third column (Z axis) of the named bone's transform; false when the model has no such bone.
  virtual bool Get_Bone_Z_Axis(MovieModelId model, const char* bone, Vector3* axis) = 0;
  virtual void Set_Light_Intensity(MovieLightId light, float intensity) = 0;
  virtual void Set_Light_Far_Attenuation(MovieLightId light, float start, float end) = 0;
  virtual void Set_Light_Color(MovieLightId light, MovieLightColor which, const Vector3& color) = 0;

  // ---- scene ----
  // The ambient light moves to the colour in seconds (0 = at once and kept); false without a scene.
  virtual bool Set_Ambient_Light(const Vector3& color, float seconds) = 0;
  // Fog on over start..end at once, its colour moving to the colour in seconds (0 = at once); false
  // without a scene.
  virtual bool Turn_On_Fog(const Vector3& color, float start, float end, float seconds) = 0;
  virtual bool Turn_Off_Fog() = 0;
  // The sky of the base asset id in a background scene of its own.
  virtual void Create_Skybox(int32_t asset_id) = 0;
  // The star layers of the sector, at most budget stars drawn.
  virtual void Create_Stars(int32_t sector, int32_t budget) = 0;
  // The orbitals of "orbital%04d.ini"; false when that file holds no section.
  virtual bool Create_Orbitals(int32_t orbital_id) = 0;

  // ---- screen overlay (times in seconds; below 0.0001 at once) ----
  virtual void Set_Screen_Fade_Color(float red, float green, float blue, float seconds) = 0;
  virtual void Set_Screen_Fade_Opacity(float opacity, float seconds) = 0;
  virtual void Set_Letterbox(bool on, float seconds) = 0;

  // ---- sound ----
  // Plays the sound once as a 2D sound (loop: endlessly) at the volume; false when none came back.
  virtual bool Play_Sound_2D(const char* sound, bool loop, float volume) = 0;
  // A sound at the bone of the model (0: silent), started on the next update and kept in the list.
  virtual void Add_Mesh_Sound(const char* sound, const char* bone, MovieModelId model, bool loop, float volume) = 0;
  // Stops the first mesh sound of the name (exact compare); false when none matches.
  virtual bool Stop_Mesh_Sound(const char* sound) = 0;

  // ---- ship looks (the model must be a ship) ----
  virtual void Set_Engine_Trails(MovieModelId model, bool on) = 0;
  // The four zones' damage values (the ship's damage effects also take the first value, no list, -1, 0).
  virtual void Set_Damage_Particles(MovieModelId model, const int32_t damage[4]) = 0;
  virtual void Apply_Ship_Materials(MovieModelId model, const MovieShipMaterial parts[4]) = 0;
  virtual void Set_Ship_Name(MovieModelId model, const char* name, const Vector3& color) = 0;
  // Decal slots 1 and 2 get the decal in white; false when the stage has no decal material manager.
  virtual bool Apply_Ship_Decal(MovieModelId model, int32_t decal) = 0;

  // ---- client objects and effects ----
  // The client's next movie object id: its counter minus one, which the counter takes.
  virtual int32_t New_Movie_Object_ID() = 0;
  // A proxy client object (kind 41) of the id that follows the model (bone -1) or one of its bones,
  // drawn with the model's render object, added to the client.
  virtual void Create_Proxy(int32_t id, MovieModelId model, int32_t bone) = 0;
  // Removes the proxy from the client, drops its mounted effects and deletes it.
  virtual void Remove_Proxy(int32_t id) = 0;
  // The effect of the number from "effect.ini" under the id, duration in ms (0 = the file's), its
  // scale multiplied and colour shifted; held by the stage until added or stopped.
  virtual MovieEffectKind Create_Effect(int32_t effect_number, int32_t id, uint32_t duration, float scale,
                                        const Vector3& hsv_shift) = 0;
  virtual void Set_Effect_Source(int32_t id, int32_t source_id) = 0;
  virtual void Set_Effect_Target(int32_t id, int32_t target_id) = 0;
  // Adds the effect to the client with the movie scene and camera.
  virtual void Add_Effect(int32_t id) = 0;
  // Stops the effect of the id (held or in the client) when it still exists.
  virtual void Stop_Effect(int32_t id) = 0;

  // ---- reports ----
  // The "Script Error" box: no owner window, the text, only an OK button; never blocks in tests.
  virtual void Show_Script_Error(const char* text) = 0;
};
