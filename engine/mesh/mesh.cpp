/*
 * Places a mesh in the scene: each instance has its own transform, cached bounds, lighting and
 * decals round a model that other instances may share. Loading creates the model and derives the
 * instance's flags from it. Render culls, then queues work on the renderer's hooks, while
 * Render_Material_Pass issues draw calls itself. Collision tests and decals on rigid meshes are
 * worked out in the mesh's own space, and skins in world space. A change to the model reaches
 * every mesh that shares it unless a private copy is made first.
 */
#include "engine/mesh/mesh.h"

#include <algorithm>
#include <cmath>

#include "Qflib/chunkio.h"
#include "Qflib/profile.h"
#include "base/report/debug_report.h"
#include "engine/core/assetsub.h"
#include "engine/core/camera.h"
#include "engine/core/decal.h"
#include "engine/core/lightenv.h"
#include "engine/core/qf3d.h"
#include "engine/core/rinfo.h"
#include "engine/device/dx8indexbuffer.h"
#include "engine/device/mapper.h"
#include "engine/device/matpass.h"
#include "engine/device/texture.h"
#include "engine/math/colltest.h"
#include "engine/math/matrix3.h"
#include "engine/math/matrix4.h"
#include "engine/mesh/matinfo.h"
#include "engine/mesh/vertmat.h"

namespace {

// Scratch shared by all meshes (main thread only; valid during one call).
std::vector<int>& Temp_Poly_Indices() {
  static std::vector<int> TempPolyIndices;
  // A second call empties the list that an earlier caller still holds, so nothing that runs
  // between filling and using it may ask for it again.
  TempPolyIndices.clear();
  return TempPolyIndices;
}

std::vector<Vector3>& Temp_Deformed_Vertices(int count) {
  static std::vector<Vector3> TempDeformedVertices;
  // The vector only grows: after a mesh of 5000 vertices, one of 100 still gets 5000 elements.
  // Callers must go by the vertex count, not by size().
  if (TempDeformedVertices.size() < size_t(count)) TempDeformedVertices.resize(size_t(count));
  return TempDeformedVertices;
}

// A box carried into the space of inverse (basis rotated, centre moved, extent kept).
OrientedBoxClass To_Mesh_Space(const Matrix3x4& inverse, const OrientedBoxClass& box) {
  OrientedBoxClass out;
  OrientedBoxClass::Transform(inverse, box, out);
  return out;
}

}  // namespace

MeshClass::MeshClass() = default;

// The model is shared through a new reference. DecalMesh is not copied, so two meshes never delete
// the same one.
MeshClass::MeshClass(const MeshClass& that)
    : RenderObjClass(that), Model(that.Model), VertexBaseOffset(that.VertexBaseOffset) {
  if (Model) Model->Add_Ref();
}

MeshClass::~MeshClass() { Release_Model_And_Decals(); }

// Both pointers end up null, so a second call does no harm, as when the destructor follows a
// failed load.
void MeshClass::Release_Model_And_Decals() {
  if (Model) Model->Release_Ref();
  Model = nullptr;
  delete DecalMesh;
  DecalMesh = nullptr;
}

const char* MeshClass::Get_Name() const {
  const char* name = Model ? Model->Get_Name() : nullptr;
  return name ? name : "";
}

void MeshClass::Set_Name(const char* name) {
  // The name belongs to the model, so the meshes that share it are renamed too.
  if (Model) Model->Set_Name(name);
}

int MeshClass::Get_Num_Polys() const {
  if (!Model) return 0;
  // Each pass draws the polygons again: 200 polygons in 2 passes count as 400.
  return Model->Get_Polygon_Count() * Model->Peek_Current_Material_Desc()->Get_Pass_Count();
}

MeshDataClass* MeshClass::Get_Model() const {
  if (Model) Model->Add_Ref();
  return Model;
}

int MeshClass::Load_Q3D(ChunkReaderClass& reader) {
  // The former model and its decals go before reading starts, so a failed load leaves the mesh
  // empty and does not bring them back.
  Release_Model_And_Decals();
  Model = new MeshDataClass;
  if (Model->Load_Q3D(reader) != MeshDataClass::LOAD_OK) {
    Release_Model_And_Decals();
    return LOAD_ERROR;
  }
  const uint32_t attributes = Model->Get_Attributes();
  // Bits 4 to 11 of the attributes are moved to start at bit 1: attributes of 0x30 give 3, which
  // is set as 6.
  Set_Collision_Type(int(((attributes >> 4) & 0xFF) << 1));
  Set_Hidden((attributes & 0x1000u) != 0);
  // Only pass 0 is looked at, and one blending or alpha-tested polygon is enough, because the
  // translucent flag covers the whole mesh.
  bool translucent = Model->Get_Flag(MeshGeometryClass::SORT);
  const MeshMaterialDescClass& desc = *Model->Peek_Current_Material_Desc();
  auto blends = [](ShaderClass s) { return s.Get_Dest_Blend() != 0 || s.Get_Alpha_Test() != 0; };
  if (desc.Has_Shader_Array(0)) {
    for (int p = 0; p < desc.Get_Polygon_Count() && !translucent; ++p) translucent = blends(desc.Get_Shader(p, 0));
  } else {
    translucent = translucent || blends(desc.Get_Single_Shader(0));
  }
  Set_Translucent(translucent);
  return LOAD_OK;
}

// A sole owner keeps its model unless force is set. After a copy, pointers taken from the old
// model, such as its material info, do not belong to the new one and must be fetched again, as
// Reset_Texture_Mappers does.
void MeshClass::Make_Private_Copy(bool force) {
  if (!Model || (Model->Num_Refs() == 1 && !force)) return;
  MeshDataClass* copy = new MeshDataClass(*Model);
  Model->Release_Ref();
  Model = copy;
}

void MeshClass::Replace_Texture(TextureClass* old_texture, TextureClass* new_texture) {
  if (Model) Model->Replace_Texture(old_texture, new_texture);
}

bool MeshClass::Contains(const Vector3& world_point) {
  if (!Model) return false;
  Refresh_Transform();
  const Matrix3x4& m = Get_Transform();
  // Taking off the translation and then turning back the rotation undoes the transform without
  // building an inverse; this holds only for a transform without scale.
  const Vector3 local = m.Inverse_Rotate_Vector(world_point - m.Get_Translation());
  return Model->Contains(local);
}

void MeshClass::Generate_Culling_Tree() {
  if (Model) Model->Generate_Culling_Tree();
}

namespace {

// The pivots of a container's tree as its bones: the container answers with the world transform
// of each pivot of the tree it animates.
struct ContainerBones {
  // Borrowed for the length of one call; no reference is added.
  RenderObjClass* Container;
  int Num_Pivots() const { return Container->Get_Num_Bones(); }
  const Matrix3x4& Get_Transform(int index) const { return Container->Get_Bone_Transform(index); }
};

}  // namespace

// The results are in world space, because the bones are world transforms, so they must not go
// through the mesh's transform again. positions needs room for the model's vertex count, and
// normals may be null. On false neither array has been written.
bool MeshClass::Get_Deformed_Vertices(Vector3* positions, Vector3* normals) {
  RenderObjClass* container = Get_Container();
  if (!Model || !positions || !container || !container->Get_HTree()) {
    DEBUG_WARN("Mesh", "%s: a skin needs a container with a tree to be deformed", Get_Name());
    return false;
  }
  const ContainerBones bones{container};
  if (normals) {
    Model->Get_Deformed_Vertices(positions, normals, bones);
  } else {
    Model->Get_Deformed_Vertices(positions, bones);
  }
  return true;
}

bool MeshClass::Is_Alpha_Tested() const {
  // Blending by source alpha counts as well as a real alpha test. Only the single shader of pass 0
  // is read, and the model must exist, which Render checks beforehand.
  const ShaderClass s = Model->Peek_Current_Material_Desc()->Get_Single_Shader(0);
  return s.Get_Alpha_Test() != 0 || s.Get_Src_Blend() == ShaderClass::SRCBLEND_SRC_ALPHA;
}

void MeshClass::Render(RenderContextClass& context) {
  ProfileScopeClass scope("Mesh::Render");
  if (!Is_Shown() || !Model) return;
  if (QF3D::Are_Static_Sort_Lists_Enabled()) {
    // The lighting is stored in the mesh because Render_Material_Pass has no context to take it
    // from. While the lists are off this method leaves the stored lighting as it was.
    HasLightEnvironment = context.light_environment != nullptr;
    if (HasLightEnvironment) LightEnvironment = context.light_environment->Get_Device_Description();
    // A mesh with a sort level is only listed here: it returns before culling and before anything
    // is queued.
    if (Model->Get_Sort_Level() != 0) {
      QF3D::Add_To_Static_Sort_List(this, unsigned(Model->Get_Sort_Level()));
      return;
    }
  }
  CameraClass& camera = context.Camera;
  camera.Update_Frustum();
  // Skins are not culled here, because their vertices follow the container's bones and the box of
  // the undeformed model does not bound them.
  if (!Model->Get_Flag(MeshGeometryClass::SKIN) &&
      CollisionTests::Overlap_Test(camera.Get_Frustum(), Get_Bounding_Box()) == OUTSIDE)
    return;
  // Registration waits for the first draw that survives culling, and happens again after Scale has
  // unregistered the model.
  if (Model->Peek_Polygon_Renderer_List().Is_Empty()) Model->Register_For_Rendering();
  // A model without polygon renderers has nothing to queue passes or a skin on.
  if (Model->Peek_Polygon_Renderer_List().Is_Empty()) return;

  const uint32_t overrides = context.Current_Override_Flags();
  const bool passes_only = (overrides & OVERRIDE_PASSES_ONLY) != 0;
  bool queued = false;
  // When only passes are wanted the mesh's own materials are left out, unless the context also
  // asks to keep alpha-tested meshes and this is one.
  if (!passes_only || ((overrides & OVERRIDE_KEEP_ALPHA_TESTED) && Is_Alpha_Tested())) {
    if (MeshRenderer.Add_Render_Tasks) MeshRenderer.Add_Render_Tasks(this);
    queued = true;
  }
  for (int i = 0; i < context.Material_Pass_Count(); ++i) {
    MaterialPassClass* pass = context.Peek_Material_Pass(i);
    if (!pass || (Is_Translucent() && !pass->Is_Enabled_On_Translucent_Meshes())) continue;
    if (MeshRenderer.Add_Material_Pass) MeshRenderer.Add_Material_Pass(this, pass, passes_only);
    queued = true;
  }
  // A skin is announced once, however many passes it got, and not at all when nothing was queued
  // for it.
  if (queued && Model->Get_Flag(MeshGeometryClass::SKIN) && MeshRenderer.Add_Visible_Skin)
    MeshRenderer.Add_Visible_Skin(this);
  // The decal mesh is queued while decals are on and its bounding sphere is nearer than the engine's
  // decal rejection distance.
  if (DecalMesh && !passes_only && QF3D::Are_Decals_Enabled()) {
    const SphereClass& sphere = Get_Bounding_Sphere();
    Vector3 view;
    camera.Transform_To_View_Space(view, sphere.Center);
    // The camera looks along its negative z axis, so -view.z is the distance ahead, and less the
    // radius it is that of the sphere's nearest point. A centre 50 ahead with radius 10 gives 40,
    // which passes a limit of 45.
    if (-view.z - sphere.Radius < QF3D::Get_Decal_Rejection_Distance() && MeshRenderer.Add_Decal_Mesh)
      MeshRenderer.Add_Decal_Mesh(DecalMesh->Peek_Render_Object());
  }
}

// Draws the mesh once more with the pass's materials, in one of three ways. A skin draws its runs
// with an identity world transform, as its vertices are in world space already. A pass with a cull
// volume draws a selection of triangles through a dynamic index buffer. Otherwise the runs are
// drawn from index_buffer with the mesh's transform.
void MeshClass::Render_Material_Pass(MaterialPassClass* pass, IndexBufferClass* index_buffer) {
  if (!Model || !pass) return;
  if (HasLightEnvironment) DX8Wrapper::Set_Light_Environment(&LightEnvironment, true);
  MultiLinkListClass& runs = Model->Peek_Polygon_Renderer_List();
  auto draw_runs = [&]() {
    for (MultiListIteratorClass it(runs); !it.Is_Done(); it.Next()) {
      const auto* run = static_cast<const MeshPolygonRunClass*>(it.Get_Obj());
      DX8Wrapper::Set_Index_Base_Offset(VertexBaseOffset);
      // A strip of n indices holds n - 2 triangles and a list n / 3, so 12 indices make 10 or 4. A
      // strip shorter than 3 holds none and is skipped.
      if (run->Strip) {
        if (run->IndexCount >= 3)
          DX8Wrapper::Draw_Strip(run->StartIndex, run->IndexCount - 2, run->MinVertexIndex, run->VertexCount);
      } else {
        DX8Wrapper::Draw_Triangles(run->StartIndex, run->IndexCount / 3, run->MinVertexIndex, run->VertexCount);
      }
    }
  };

  if (Model->Get_Flag(MeshGeometryClass::SKIN)) {
    pass->Install_Materials();
    DX8Wrapper::Set_Index_Buffer(index_buffer, 0);
    if (!DX8Wrapper::Is_World_Identity()) DX8Wrapper::Set_World_Identity();
    draw_runs();
    return;
  }

  const OrientedBoxClass* volume = pass->Get_Cull_Volume();
  if (volume) {
    std::vector<int>& polys = Temp_Poly_Indices();
    Refresh_Transform();
    Matrix3x4 inverse;
    Get_Transform().Get_Orthogonal_Inverse(inverse);
    const OrientedBoxClass box = To_Mesh_Space(inverse, *volume);
    // The box is in mesh space by now, so its negative third axis can be compared directly with
    // the model's polygons.
    const Vector3 direction = -box.Get_Axis(2);
    if (Model->Peek_Cull_Tree()) {
      Model->Get_Polys_In_Box_Facing(box, direction, polys);
    } else {
      // Without a culling tree the box is not tested, only the facing, so triangles outside the
      // volume may be drawn too.
      Model->Get_Polys_Facing(direction, polys);
    }
    if (polys.empty()) return;
    // The shared index buffer counts indices in 16 bits.
    const size_t max_polys = 65535 / 3;
    if (polys.size() > max_polys) {
      DEBUG_WARN("Mesh", "%s: %zu triangles under one cull volume, %zu drawn", Get_Name(), polys.size(), max_polys);
      polys.resize(max_polys);
    }
    const uint32_t type = Model->Get_Flag(MeshGeometryClass::SORT) && QF3D::Is_Sorting_Enabled() ? 3u : 2u;
    IndexBufferLockClass reservation(type, uint16_t(polys.size() * 3));
    // The range of vertices used is gathered while the indices are written: indices from 12 to 40
    // give a start of 12 and a count of 29. If none is written, highest stays below lowest and the
    // count passed on is 0.
    unsigned lowest = unsigned(Model->Get_Vertex_Count()), highest = 0;
    {
      IndexBufferLockClass::WriteLockClass lock(&reservation);
      unsigned short* out = lock.Get_Index_Array();
      const TriIndex* tris = Model->Get_Polygon_Array();
      for (size_t i = 0; i < polys.size() && out; ++i) {
        const TriIndex& t = tris[polys[i]];
        for (int k = 0; k < 3; ++k) {
          *out++ = t[k];
          lowest = std::min<unsigned>(lowest, t[k]);
          highest = std::max<unsigned>(highest, t[k]);
        }
      }
    }
    pass->Install_Materials();
    Refresh_Transform();
    DX8Wrapper::Set_Transform(D3DTS_WORLD, Matrix4(Get_Transform()));
    // The indices written above count from the model's own first vertex; the offset of its first
    // run moves them to the model's place in the vertex buffer.
    const auto* first = static_cast<const MeshPolygonRunClass*>(runs.Peek_Head());
    DX8Wrapper::Set_Dynamic_Index_Buffer(reservation, first ? first->VertexOffset : 0);
    DX8Wrapper::Draw_Triangles(0, unsigned(polys.size()), lowest, highest >= lowest ? highest - lowest + 1 : 0);
    return;
  }

  pass->Install_Materials();
  DX8Wrapper::Set_Index_Buffer(index_buffer, 0);
  DX8Wrapper::Set_Transform(D3DTS_WORLD, Matrix4(Get_Transform()));
  draw_runs();
}

void MeshClass::Render_Special_Pass(SpecialRenderInfoClass& context) {
  // Cleared first, so that each early return leaves a result of 0 and not that of an earlier pass.
  SpecialPassResult = 0;
  const uint32_t kind = context.Kind;
  // Kind 1 is let through for a mesh that is not shown.
  if ((!Is_Shown() && kind != 1) || !Model) return;
  if (kind == 1) {
    RenderObjClass* container = Get_Container();
    SpecialPassResult = Model->Render_To_Raster(context, Get_Transform(), container ? container->Get_HTree() : nullptr);
    return;
  }
  // Kind 0: the triangles go to the software rasterizer of the visibility pass, skins in world
  // space. Other kinds draw nothing.
  if (kind != 0 || !Rasterizer) return;
  const bool two_sided = Model->Get_Flag(MeshGeometryClass::TWO_SIDED);
  const Vector3* positions = Model->Get_Vertex_Array();
  Matrix3x4 transform = Get_Transform();
  if (Model->Get_Flag(MeshGeometryClass::SKIN)) {
    std::vector<Vector3>& deformed = Temp_Deformed_Vertices(Model->Get_Vertex_Count());
    if (!Get_Deformed_Vertices(deformed.data())) return;
    positions = deformed.data();
    // The deformed positions are in world space, and the mesh's transform would move them a second
    // time.
    transform.Make_Identity();
  }
  SpecialPassResult = Rasterizer(context, transform, positions, Model->Get_Vertex_Count(), Model->Get_Polygon_Array(),
                                 Model->Get_Polygon_Count(), Get_Bounding_Box(), two_sided);
}

bool MeshClass::Cast_Ray(RayCastTestClass& test) {
  if (!Model || !Collision_Matches(int(test.CollisionType)) || Is_Hidden_By_Animation()) return false;
  // A result that already starts inside something is final, so later meshes leave it alone.
  if (!test.Result || test.Result->StartInside) return false;
  Refresh_Transform();
  Matrix3x4 t = Get_Transform();
  const Vector3 position = t.Get_Translation();
  // These meshes have no fixed facing, so the ray stands in for the viewer: an aligned one is
  // turned against the ray's direction, an oriented one toward its start. t is a copy, and the
  // mesh's own transform stays as it is.
  if (Model->Get_Flag(MeshGeometryClass::ALIGNED)) {
    t.Object_Look_At(position, position - test.Ray.Delta, 0.0f);
  } else if (Model->Get_Flag(MeshGeometryClass::ORIENTED)) {
    t.Object_Look_At(position, test.Ray.Start, 0.0f);
  }
  Matrix3x4 inverse;
  t.Get_Orthogonal_Inverse(inverse);
  RayCastTestClass local(test, inverse);
  // The local test shares its Result with the caller's, so after a hit the normal and contact
  // point are in mesh space and are converted in place below. On a miss the Result may hold an
  // earlier mesh's hit, already in world space, and must not be converted.
  if (!Model->Cast_Ray(local)) return false;
  test.CollidedObject = this;
  test.Result->Normal = t.Rotate_Vector(test.Result->Normal);
  if (test.Result->ComputeContactPoint) test.Result->ContactPoint = t * test.Result->ContactPoint;
  return true;
}

bool MeshClass::Cast_AABox(AlignedBoxSweepTestClass& test) {
  if (!Model || !Collision_Matches(int(test.CollisionType))) return false;
  if (!test.Result || test.Result->StartInside) return false;
  Refresh_Transform();
  // The model is given the transform along with the world-space box, so unlike in Cast_OBBox
  // nothing is converted here.
  if (!Model->Cast_AABox(test, Get_Transform())) return false;
  test.CollidedObject = this;
  return true;
}

bool MeshClass::Cast_OBBox(OrientedBoxSweepTestClass& test) {
  if (!Model || !Collision_Matches(int(test.CollisionType))) return false;
  if (!test.Result || test.Result->StartInside) return false;
  Refresh_Transform();
  const Matrix3x4& m = Get_Transform();
  Matrix3x4 inverse;
  m.Get_Orthogonal_Inverse(inverse);
  OrientedBoxSweepTestClass local(test, inverse);
  // As in Cast_Ray, the shared Result is turned back to world space only after a hit.
  if (!Model->Cast_OBBox(local)) return false;
  test.CollidedObject = this;
  test.Result->Normal = m.Rotate_Vector(test.Result->Normal);
  if (test.Result->ComputeContactPoint) test.Result->ContactPoint = m * test.Result->ContactPoint;
  return true;
}

bool MeshClass::Intersect_AABox(AlignedBoxIntersectionTestClass& test) {
  if (!Model || !Collision_Matches(int(test.CollisionType))) return false;
  // A box aligned to the world's axes is no longer aligned in the space of a rotated mesh, so it
  // is tested as an oriented box.
  OrientedBoxIntersectionTestClass box(OrientedBoxClass(test.Box), test.CollisionType);
  return Intersect_OBBox(box);
}

bool MeshClass::Intersect_OBBox(OrientedBoxIntersectionTestClass& test) {
  if (!Model || !Collision_Matches(int(test.CollisionType))) return false;
  Refresh_Transform();
  Matrix3x4 inverse;
  Get_Transform().Get_Orthogonal_Inverse(inverse);
  OrientedBoxIntersectionTestClass local(To_Mesh_Space(inverse, test.Box), test.CollisionType);
  return Model->Intersect_Box(local);
}

void MeshClass::Get_Local_Bounding_Sphere(SphereClass& sphere) const {
  if (!Model) {
    // A mesh without a model still gets bounds with some size: this unit sphere, and a box of
    // extent 1 in the next method.
    sphere = SphereClass({0, 0, 0}, 1.0f);
    return;
  }
  Vector3 center;
  float radius;
  Model->Get_Bounding_Sphere(center, radius);
  sphere = SphereClass(center, radius);
}

void MeshClass::Get_Local_Bounding_Box(AlignedBoxClass& box) const {
  if (!Model) {
    box = AlignedBoxClass({0, 0, 0}, {1, 1, 1});
    return;
  }
  Model->Get_Bounding_Box(box);
}

void MeshClass::Refresh_Cached_Bounds() const {
  SphereClass sphere;
  Get_Local_Bounding_Sphere(sphere);
  const_cast<MeshClass*>(this)->Refresh_Transform();
  const Matrix3x4& m = Get_Transform();
  CachedBoundingSphere = SphereClass(m * sphere.Center, sphere.Radius);
  // Such a mesh is turned when it is used, so a box fitted to its present rotation would not hold.
  // The box is taken from the sphere instead: a radius of 3 gives extents of 3 on each axis.
  if (Model && (Model->Get_Flag(MeshGeometryClass::ALIGNED) || Model->Get_Flag(MeshGeometryClass::ORIENTED))) {
    CachedBoundingBox = AlignedBoxClass(CachedBoundingSphere.Center,
                                        Vector3(sphere.Radius, sphere.Radius, sphere.Radius));
  } else {
    AlignedBoxClass local;
    Get_Local_Bounding_Box(local);
    m.Transform_AABox(local.Center, local.Extent, &CachedBoundingBox.Center, &CachedBoundingBox.Extent);
  }
  // Set last, once both the sphere and the box are written, since it marks the two of them as
  // valid.
  const_cast<MeshClass*>(this)->Bits |= BOUNDING_VOLUMES_VALID;
}

void MeshClass::Create_Decal(DecalGeneratorClass* generator) {
  // Stays false on every early return, so it always speaks of the latest call.
  LastDecalCreated = false;
  if (!Model || !generator || !DecalFactory) return;
  if (Is_Translucent() && !generator->Is_Applied_To_Translucent_Meshes()) return;
  std::vector<int>& polys = Temp_Poly_Indices();
  const bool skin = Model->Get_Flag(MeshGeometryClass::SKIN);
  if (!skin) {
    Refresh_Transform();
    Matrix3x4 inverse;
    Get_Transform().Get_Orthogonal_Inverse(inverse);
    // On a rigid mesh the decal is built in mesh space, so the generator's world-space volume has
    // to be carried there first.
    const OrientedBoxClass box = To_Mesh_Space(inverse, generator->Get_Bounding_Volume());
    Model->Get_Polys_In_Box(box, polys);
    if (polys.empty()) return;
    // The decal mesh is made only when a decal first touches some polygon, and later decals are
    // added to the same one. The last argument tells the factory whether the mesh is a skin.
    if (!DecalMesh) DecalMesh = DecalFactory(this, generator, false);
    if (DecalMesh) LastDecalCreated = DecalMesh->Create_Decal(generator, box, polys, nullptr);
    return;
  }
  std::vector<Vector3>& deformed = Temp_Deformed_Vertices(Model->Get_Vertex_Count());
  if (!Get_Deformed_Vertices(deformed.data())) return;
  // For a skin both the volume and the deformed vertices are in world space, so the volume is used
  // as it is.
  Model->Get_Polys_In_Box_Deformed(generator->Get_Bounding_Volume(), polys, deformed.data());
  if (polys.empty()) return;
  if (!DecalMesh) DecalMesh = DecalFactory(this, generator, true);
  if (DecalMesh) LastDecalCreated = DecalMesh->Create_Decal(generator, generator->Get_Bounding_Volume(), polys, deformed.data());
}

void MeshClass::Delete_Decal(uint32_t decal_id) {
  if (DecalMesh) DecalMesh->Delete_Decal(decal_id);
}

MaterialInfoClass* MeshClass::Get_Material_Info() { return Model ? Model->Get_Material_Info() : nullptr; }

void MeshClass::Scale(float x, float y, float z) {
  if (!Model) return;
  // Other meshes on this model must keep their size, so a shared model is copied first.
  // Make_Array_Unique follows because arrays may be shared apart from the model, and Scale changes
  // the vertices in place.
  if (Model->Num_Refs() != 1) Make_Private_Copy(true);
  Model->Make_Array_Unique();
  Model->Scale(Vector3(x, y, z));
  // The renderer's copy of the vertices is stale now: the model registers again at its next draw.
  if (!Model->Peek_Polygon_Renderer_List().Is_Empty() && MeshRenderer.Unregister_Mesh_Type)
    MeshRenderer.Unregister_Mesh_Type(Model);
  Invalidate_Cached_Bounding_Volumes();
  // This comes last, so that the container works out its bounds from the new size and not from
  // this mesh's old cached volumes.
  if (RenderObjClass* container = Get_Container()) container->Refresh_Local_Bounds();
}

void MeshClass::Scale(float factor) {
  // Returning here also spares a shared model the private copy that the full Scale would make.
  if (factor == 1.0f) return;
  Scale(factor, factor, factor);
}

int MeshClass::Get_Sort_Level() const { return Model ? int(int8_t(Model->Get_Sort_Level())) : 0; }

// The level is kept as a signed byte on the shared model: 200 reads back as -56 and 257 as 1.
void MeshClass::Set_Sort_Level(int level) {
  if (Model) Model->Set_Sort_Level(int(int8_t(uint8_t(level & 0xFF))));
}

void MeshClass::Collect_Dependencies(GrowableVectorClass<StringClass>& list, bool textures_only) {
  if (MaterialInfoClass* info = Get_Material_Info()) {
    for (int i = 0; i < info->Texture_Count(); ++i) {
      TextureClass* t = info->Peek_Texture(i);
      if (!t) continue;
      // A texture without a full path is listed by its name. This happens whatever textures_only
      // says; the flag is only handed on to the base class.
      list.Add(t->Get_Full_Path().Is_Empty() ? t->Get_Texture_Name() : t->Get_Full_Path());
    }
    info->Release_Ref();
  }
  RenderObjClass::Collect_Dependencies(list, textures_only);
}

// Walks down to the meshes and changes nothing on the objects between. The flags sit on the model,
// so meshes elsewhere that share it change too. Each sub-object arrives with a reference, which is
// released after its turn.
void Set_Mesh_Model_Flag_Recursive(RenderObjClass* object, uint32_t flags, bool on) {
  if (!object) return;
  if (object->Class_ID() != RenderObjClass::CLASSID_MESH) {
    for (int i = 0; i < object->Get_Num_Sub_Objects(); ++i) {
      RenderObjClass* sub = object->Get_Sub_Object(i);
      Set_Mesh_Model_Flag_Recursive(sub, flags, on);
      if (sub) sub->Release_Ref();
    }
    return;
  }
  MeshDataClass* model = static_cast<MeshClass*>(object)->Peek_Model();
  if (model) model->Set_Flags(on ? (model->Get_Flags() | flags) : (model->Get_Flags() & ~flags));
}

// Sets the texture mappers of all meshes below object back to their start. A first search looks
// for a mapper that varies with time; without one the mesh is left alone and goes on sharing its
// model. Once one is found, every mapper of the mesh is reset, not just the varying ones.
void Reset_Texture_Mappers(RenderObjClass* object, bool make_private) {
  if (!object) return;
  if (object->Class_ID() != RenderObjClass::CLASSID_MESH) {
    const int count = object->Get_Num_Sub_Objects();
    for (int i = 0; i < count; ++i) {
      RenderObjClass* sub = object->Get_Sub_Object(i);
      if (!sub) continue;
      Reset_Texture_Mappers(sub, make_private);
      sub->Release_Ref();
    }
    return;
  }
  MaterialInfoClass* info = object->Get_Material_Info();
  if (!info) return;
  bool animated = false;
  for (int i = 0; i < info->Vertex_Material_Count() && !animated; ++i) {
    const VertexMaterialClass* material = info->Peek_Vertex_Material(i);
    for (int stage = 0; material && stage < VertexMaterialClass::MAX_STAGES && !animated; ++stage) {
      const TextureMapperClass* mapper = material->Peek_Mapper(stage);
      animated = mapper && mapper->Is_Time_Variant();
    }
  }
  // Without make_private the reset reaches the shared materials, so every mesh that uses them
  // starts over as well.
  if (animated && make_private) {
    auto* mesh = static_cast<MeshClass*>(object);
    mesh->Make_Private_Copy();
    // From here on the mesh's own materials: a private model carries copies of them, and the meshes
    // that still share the old model keep theirs running.
    info->Release_Ref();
    info = mesh->Get_Material_Info();
    if (!info) return;
    // This runs even when the mesh was the model's only owner and the call above copied nothing.
    for (int i = 0; i < info->Vertex_Material_Count(); ++i)
      if (VertexMaterialClass* material = info->Peek_Vertex_Material(i)) material->Make_Private_Copy();
  }
  if (animated) {
    for (int i = 0; i < info->Vertex_Material_Count(); ++i) {
      const VertexMaterialClass* material = info->Peek_Vertex_Material(i);
      for (int stage = 0; material && stage < VertexMaterialClass::MAX_STAGES; ++stage)
        if (TextureMapperClass* mapper = material->Peek_Mapper(stage)) mapper->Reset();
    }
  }
  // Releases whichever info is held by now, the first one or that of the private model.
  info->Release_Ref();
}

// ---- the asset manager's mesh entry ----

namespace {

// The reference a new mesh starts with passes to the caller; after a failed load it is released
// here, which destroys the mesh.
RenderObjClass* Load_Mesh_Prototype(ChunkReaderClass& reader) {
  auto* mesh = new MeshClass;
  if (mesh->Load_Q3D(reader) != MeshClass::LOAD_OK) {
    mesh->Release_Ref();
    return nullptr;
  }
  return mesh;
}

}  // namespace

void MeshClass::Install_Asset_Hooks() { AssetHooks.Load_Mesh = &Load_Mesh_Prototype; }

void MeshClass::Remove_Asset_Hooks() {
  // The hook is cleared only while it still points to this loader, so another one installed since
  // then stays in place.
  if (AssetHooks.Load_Mesh == &Load_Mesh_Prototype) AssetHooks.Load_Mesh = nullptr;
}
