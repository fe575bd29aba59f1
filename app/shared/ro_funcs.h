#pragma once
// Functions that change or query a render object as a whole: colours, opacity, blending, textures, sort
// levels, level of detail and bounds. Most walk the object tree: an object with material information (a mesh)
// is handled itself, any other object hands the call to each of its sub-objects.
//
// What is done to one mesh (its materials, shader and textures) goes through RenderObjMeshHooks, which
// Install_Client_Engine_Hooks (client_hooks.h) fills; without them those functions find nothing to
// change. Screen picking is the engine's intersection query and likewise a hook.

class CameraClass;
class RenderObjClass;
class SceneClass;
class TextureClass;
struct SphereClass;

struct RenderObjColor {
  float R = 0, G = 0, B = 0, A = 0;
};

struct RenderObjMeshHooks {
  bool (*Set_Emissive)(RenderObjClass* mesh, float r, float g, float b) = nullptr;
  bool (*Set_Opacity)(RenderObjClass* mesh, float opacity) = nullptr;
  bool (*Set_Emissive_From_Diffuse)(RenderObjClass* mesh, bool halve) = nullptr;
  bool (*Set_Additive)(RenderObjClass* mesh) = nullptr;
  void (*Make_Unique)(RenderObjClass* mesh, bool vertices) = nullptr;
  // Switches the mesh's render state to the highlight state of flash overlays.
  void (*Set_Highlight_Shader)(RenderObjClass* mesh) = nullptr;
  TextureClass* (*Get_Texture)(RenderObjClass* mesh, int index) = nullptr;
  // True when the slot already held the texture.
  bool (*Set_Texture)(RenderObjClass* mesh, TextureClass* texture, int index) = nullptr;
  // The colour of the first texture at the texel; false when the mesh has no texture to read.
  // Reads texel (column, row) of level 0 of the first texture, loading it first when needed; false when the
  // mesh has no texture or surface. The size query gives the texture's width and height.
  bool (*Get_Texture_Size)(RenderObjClass* mesh, int& width, int& height) = nullptr;
  bool (*Read_Texel)(RenderObjClass* mesh, int column, int row, RenderObjColor& out) = nullptr;
  // The bounding sphere of a particle emitter's buffer; false when it has none.
  bool (*Get_Emitter_Bounds)(RenderObjClass* emitter, SphereClass& out) = nullptr;
  // Whether the ray through the screen point from the camera hits the object.
  bool (*Pick)(RenderObjClass* object, float x, float y, SceneClass* scene, CameraClass* camera) = nullptr;
};
void Set_Render_Obj_Mesh_Hooks(const RenderObjMeshHooks& hooks);
const RenderObjMeshHooks& Get_Render_Obj_Mesh_Hooks();

bool Set_Render_Obj_Texture(RenderObjClass* robj, TextureClass* texture, int index);
TextureClass* Get_Render_Obj_Texture(RenderObjClass* robj, int index);
bool Set_Render_Obj_Emissive(RenderObjClass* robj, float r, float g, float b);
bool Set_Render_Obj_Opacity(RenderObjClass* robj, float opacity);
bool Set_Render_Obj_Emissive_From_Diffuse(RenderObjClass* robj, bool halve);
bool Set_Render_Obj_Additive(RenderObjClass* robj);
bool Set_Render_Obj_Highlight_Shader(RenderObjClass* robj);
int Make_Render_Obj_Unique(RenderObjClass* robj, bool vertices);
int Set_Sort_Level_Recursive(RenderObjClass* robj, int level, bool step);
bool Raise_Sort_Level(RenderObjClass* robj, int delta, RenderObjClass* reference = nullptr);
void Set_LOD_To_Max_Recursive(RenderObjClass* robj);
int Get_Bounds_With_Emitters(SphereClass* sphere, RenderObjClass* robj);
bool Pick_Render_Obj(RenderObjClass* robj, float x, float y, SceneClass* scene, CameraClass* camera);
RenderObjColor Get_Render_Obj_Texel(RenderObjClass* robj, float u, float v);

// Grows the first sphere to enclose the second.
void Grow_Sphere(SphereClass& sphere, const SphereClass& other);
// The texel of a fraction along a side of size texels: cut towards zero, held within 0 .. size - 1.
int Texel_Of(int size, float fraction);
