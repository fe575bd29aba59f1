#pragma once
// What the avatar code needs of assets and meshes: loading parts through the installed asset manager
// (with the mesh loader's avatar setting on around the loads of the figure's own parts), making
// models private, copying vertex positions between two meshes of one shape, and colouring vertex
// materials.

#include <string>

#include "engine/math/vector3.h"

class RenderObjClass;
class TextureClass;

namespace avatar_assets {

// Debug categories.
inline constexpr const char* CREATION = "Avatar Creation";
inline constexpr const char* MORPHING = "Avatar Morphing";
inline constexpr const char* ANIMATION = "Avatar Animation";

// While it lives, meshes that finish loading get the avatar setting; it is switched off again at the
// end only when this guard switched it on.
class AvatarAssetScope {
 public:
  AvatarAssetScope();
  ~AvatarAssetScope();
  AvatarAssetScope(const AvatarAssetScope&) = delete;
  AvatarAssetScope& operator=(const AvatarAssetScope&) = delete;

 private:
  bool SetHere;
};

// The program-wide avatar-asset switch: meshes that finish loading while it is on get the avatar
// setting. A room that builds figures turns it on around them and off again for its other models.
void Set_Avatar_Asset_Switch(bool on);
bool Get_Avatar_Asset_Switch();

// printf into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A new render object of the name from the installed asset manager (reference held by the caller), or
// null without a manager or prototype. avatar_part loads it inside an AvatarAssetScope.
RenderObjClass* Create(const std::string& name, bool avatar_part);
// The texture of the name (reference added) when its file can be found, else null.
TextureClass* Find_Texture(const std::string& name);

bool Is_Mesh(const RenderObjClass* object);
// Every mesh of the tree gets a private model (when shared) and private vertex materials.
void Make_Unique(RenderObjClass* object);
// Releases and clears.
void Release(RenderObjClass*& object);
// Sets ambient and diffuse colour of one vertex material of a mesh (made unique first); false when the
// mesh has no such material.
bool Set_Material_Color(RenderObjClass* mesh, int material, const Vector3& color);
// Copies the source mesh's vertex positions into the destination mesh (given a private model and
// array first). A destination with fewer vertices takes only as many as it holds, with a report.
bool Copy_Vertices(RenderObjClass* source_mesh, RenderObjClass* dest_mesh);
// Puts the texture in place of texture `index` of the mesh's material information wherever the
// model uses that one; false when the mesh has no texture there or already uses this one.
bool Set_Texture(RenderObjClass* mesh, TextureClass* texture, int index);
// Whether a sub-object's name, or its part after the first '.', equals the text (any case).
bool Name_Matches(const char* object_name, const char* text);

}  // namespace avatar_assets
