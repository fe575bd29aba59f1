#pragma once
// ZLTAssetManager: the client's asset manager, installed in place of the engine's plain manager.
//
// On top of the engine's manager it post-processes every render object it creates (culling trees
// for larger meshes, the collision type of opaque meshes, and on display devices without hardware
// transform and lighting the removal of the extra layer meshes of "plt" models), and it hands out
// render objects and textures recoloured by a hue/saturation/value shift and, for objects, scaled.
// Derived assets are built once and cached under generated names:
//   textures  "#<name>!H<hue>S<saturation>V<value>"           in the texture table,
//   objects   "#<name>!<scale>H<hue>S<saturation>V<value>"    as prototypes,
// with the lower-cased name and the numbers written as printf's %g does in the "C" locale. A second
// request of the same name, scale and shift is a copy of the cached one. Textures whose name begins
// with "!" are never recoloured. Freeing unused assets drops every prototype (cached objects are
// rebuilt on their next request) and the textures nobody else holds.
//
// Mesh and emitter specifics go through the client mesh hooks (app/Client/figures/client_mesh_hooks.h).

#include <string>

#include "engine/core/assetmgr.h"
#include "engine/math/vector3.h"

class MeshMaterialDescClass;

// No shift at all.
inline const Vector3 HSV_NO_SHIFT{0.0f, 0.0f, 0.0f};

// A prototype holding one finished render object under a cache name; Create answers clones of it.
class CachedPrototypeClass : public PrototypeClass {
 public:
  // Takes a reference of its own on the object.
  CachedPrototypeClass(RenderObjClass* object, const char* name);
  ~CachedPrototypeClass() override;
  const char* Get_Name() const override { return Name.c_str(); }
  int Get_Class_ID() const override;
  RenderObjClass* Create() override;

 private:
  RenderObjClass* Proto;
  std::string Name;
};

class ZLTAssetManager : public QF3DAssetManager {
 public:
  // Longest asset name a derived name is built from; longer ones are reported and refused.
  static constexpr size_t MAX_NAME = 255;

  ZLTAssetManager() = default;
  ~ZLTAssetManager() override = default;

  using QF3DAssetManager::Get_Texture;

  void Free_Unused_Assets() override;
  RenderObjClass* Create_Render_Obj(const char* name) override;
  // A new render object of the name, scaled and recoloured (scale 1 to recolour only); null when the
  // name gives none.
  virtual RenderObjClass* Create_Render_Obj(const char* name, float scale, const Vector3& shift);

  // A texture (reference added) recoloured by the shift; the plain texture for a neutral shift or a
  // name beginning with "!"; null for a null or empty name.
  TextureClass* Get_Texture(const char* name, const Vector3& shift, unsigned mip_count = 0);
  // The recoloured texture filed for the name and shift (reference added), or null.
  TextureClass* Find_Recolored_Texture(const char* name, const Vector3& shift);
  // A new recoloured texture filed under its cache name (reference added for the caller); null for
  // a null texture or one whose name begins with "!". A source that holds a picture made in memory
  // (a composed environment map, whose file holds only its base) gives the copy that picture
  // recoloured; any other source's copy loads its file with the shift.
  TextureClass* Recolor_Texture(TextureClass* source, const Vector3& shift);
  // After a texture of the table was given a picture made in memory: the recoloured copies of its name
  // filed so far take that picture, each recoloured by its own shift, in place of what they held.
  void Recolor_Copies_Of(TextureClass* source);

  // ---- helpers, public for the appearance code and the tests ----
  static bool Is_Neutral_Shift(const Vector3& shift);
  static bool Is_Neutral_Scale(float scale);
  // The cache names; empty (reported) for a null name or one longer than MAX_NAME.
  static std::string Texture_Cache_Name(const char* name, const Vector3& shift);
  static std::string Object_Cache_Name(const char* name, float scale, const Vector3& shift);
  // The hue/saturation/value shift of one colour (red, green, blue 0..1).
  static void Shift_Color(Vector3& color, const Vector3& shift);
  // The shift of a packed vertex colour (alpha top byte, then red, green, blue).
  static uint32_t Shift_Packed_Color(uint32_t argb, const Vector3& shift);

  void Post_Process(RenderObjClass* object);
  // True for a mesh to be removed (a layer texture); containers remove such sub-objects themselves.
  static bool Strip_Layer_Meshes(RenderObjClass* object);

  void Recolor_Mesh(RenderObjClass* mesh, const Vector3& shift);
  void Recolor_Emitter(RenderObjClass* emitter, const Vector3& shift);
  void Recolor_Sphere(RenderObjClass* sphere, const Vector3& shift);
  void Recolor_Ring(RenderObjClass* ring, const Vector3& shift);
  void Recolor_Hierarchy(RenderObjClass* object, const Vector3& shift);
  // The recoloured counterpart of a texture: cached, else made (reference added); null when it cannot
  // be recoloured.
  TextureClass* Recolored_For(TextureClass* texture, const Vector3& shift);

 private:
  void Post_Process_Tree(RenderObjClass* object);
  void Post_Process_Top(RenderObjClass* object);
  void Recolor_By_Class(RenderObjClass* object, const Vector3& shift);
};

// The client's manager when the installed one is a ZLTAssetManager, else null.
ZLTAssetManager* Get_Client_Asset_Manager();
