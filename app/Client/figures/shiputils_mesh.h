#pragma once
// The mesh-model side of the appearance functions (app/Client/figures/shiputils.h): the changes made to a
// mesh model's material description once the walk has found the mesh and made its model private.
// Kept apart from the render-object headers.

#include "engine/math/vector3.h"

class MaterialDescClass;
class MaterialInfoClass;
class MeshMaterialDescClass;
class RenderObjClass;
class TextureClass;

// Empties the info and puts the material's passes on the model (single textures, shaders and
// vertex materials), adding each texture and material to the info.
void Put_Material_On_Model(RenderObjClass* mesh, MeshMaterialDescClass& model, MaterialInfoClass& info,
                           const MaterialDescClass& material);
bool Model_Has_Pass0_Shader_Array(const MeshMaterialDescClass& model);
// The detail-colour value on pass 0's single shader and, when asked, on every polygon's shader; true
// when a shader changed.
bool Set_Pass0_Detail(MeshMaterialDescClass& model, unsigned value, bool polygons_too);
// Per polygon by the role of its first vertex's pass-0 material: value[0] for the primary name,
// value[1] for the secondary; others keep their shader. True when a shader changed.
bool Set_Polygon_Details_By_Role(RenderObjClass* mesh, MeshMaterialDescClass& model, const unsigned values[2]);
// The name plate's material; false (reported) when pass 0 has per-vertex materials or per-polygon
// textures or shaders.
bool Put_Name_Plate(MeshMaterialDescClass& model, MaterialInfoClass& info, TextureClass* texture,
                    const Vector3& color, unsigned shader);
