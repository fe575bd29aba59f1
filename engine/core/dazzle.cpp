// Dazzle render objects, their layer, the default visibility handler and their persistence.

#include "engine/core/dazzle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Qflib/chunkio.h"
#include "Qflib/profile.h"
#include "Qflib/saveload.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/qf3d_hooks.h"
#include "engine/core/rinfo.h"
#include "engine/core/scene.h"
#include "engine/device/dx8indexbuffer.h"
#include "engine/device/dx8vertexbuffer.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/texture.h"
#include "engine/math/aabox.h"
#include "engine/math/sphere.h"
#include "platform/kernel/byte_order.h"

namespace {

// Computes how bright each glare sprite is, queues it in a layer and later draws it as
// screen-space quads. Render works out intensity, size and screen position, then links the object
// into the list for its type in CurrentLayer and takes a reference. The layer's Render applies the
// camera, draws each queued object from those stored values and empties the list, which drops the
// references. Render must therefore run before the layer's Render in a frame. A separate pass
// hands a camera-facing quad to an installable rasterizer hook, and a factory saves and reloads
// the objects by type name and transform.
const DazzleVisibilityClass DefaultVisibilityHandler;
const DazzlePersistFactoryClass DazzlePersistFactory;

// The longest type name a saved dazzle may carry (a micro-chunk holds at most 255 bytes).
constexpr int MAX_SAVED_TYPE_NAME = 255;

// The device's row-vector projection as an engine matrix (a point transforms as M * (x, y, z, 1)).
Matrix4 From_D3D(const D3DMATRIX& d) {
  // Swapping the indices transposes the matrix: a row-vector translation held in d.m[3][0] lands
  // in m[0][3], where a column-vector product expects it.
  Matrix4 m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = d.m[c][r];
  return m;
}

// Appends four vertices at v[count] and moves count on by 4, so the caller must have reserved the
// room. x and y are half extents. The corners run round the edge from (x, -y), an order the index
// pattern in Render_Dazzle relies on. The texture lies a quarter turn round: u follows the
// vertical axis and v the horizontal one.
void Put_Quad(VertexFormatXYZNDUV2* v, int& count, const Vector3& centre, float x, float y, uint32_t color) {
  const float corner[4][4] = {{x, -y, 0, 0}, {x, y, 1, 0}, {-x, y, 1, 1}, {-x, -y, 0, 1}};
  for (int k = 0; k < 4; ++k) {
    VertexFormatXYZNDUV2& out = v[count++];
    // The whole vertex is reset first, so fields not set below hold no leftover data from the
    // dynamic buffer.
    out = VertexFormatXYZNDUV2{};
    out.x = centre.x + corner[k][0];
    out.y = centre.y + corner[k][1];
    out.z = centre.z;
    out.diffuse = color;
    out.u1 = corner[k][2];
    out.v1 = corner[k][3];
  }
}

}  // namespace

DazzleLayerClass* DazzleRenderObjClass::CurrentLayer = nullptr;
// Never null: Install_Visibility_Handler turns null back into the default, and Render calls
// through this pointer without a test.
const DazzleVisibilityClass* DazzleRenderObjClass::VisibilityHandler = &DefaultVisibilityHandler;
// Stays null until something installs a function; Render_Special_Pass does nothing while it is
// null.
void (*DazzleRenderObjClass::Rasterize_Visibility_Quad)(SpecialRenderContextClass&, const Matrix3x4&,
                                                        const Vector3[4], const AlignedBoxClass&) = nullptr;

// ---------------------------------------------------------------------------------------------
// Construction

DazzleRenderObjClass::DazzleRenderObjClass(unsigned type) : TypeIndex(int(type)) { Init_Common(); }

DazzleRenderObjClass::DazzleRenderObjClass(const char* type_name) : TypeIndex(Get_Type_ID(type_name)) {
  Init_Common();
}

// Shared by both constructors, after TypeIndex is set. A type index with no class gives a radius
// of 0 rather than a failure, and Render later skips such an object.
void DazzleRenderObjClass::Init_Common() {
  const DazzleTypeClass* type = Get_Type_Class(unsigned(TypeIndex));
  Radius = type ? type->Init().radius : 0.0f;
  CreationTime = QF3D::Get_Sync_Time();
}

// A copy starts off every list even when its source is queued, because list membership carries a
// reference that the copy does not hold. Its creation time is the present, so its blink cycle
// starts afresh.
DazzleRenderObjClass::DazzleRenderObjClass(const DazzleRenderObjClass& src)
    : RenderObjClass(src), TypeIndex(src.TypeIndex), CurrentIntensity(src.CurrentIntensity),
      CurrentSize(src.CurrentSize), HaloIntensity(src.HaloIntensity), DistanceSquared(src.DistanceSquared),
      ScreenPosition(src.ScreenPosition), WorldDirection(src.WorldDirection), DazzleColor(src.DazzleColor),
      HaloColor(src.HaloColor), LensflareIntensity(src.LensflareIntensity), ScaleFactor(src.ScaleFactor),
      Visibility(src.Visibility), OnList(false), Radius(src.Radius), CreationTime(QF3D::Get_Sync_Time()) {
  std::copy(src.ProjectedPosition, src.ProjectedPosition + 4, ProjectedPosition);
}

DazzleRenderObjClass::~DazzleRenderObjClass() = default;

// The handler is kept by pointer and not owned, so it must outlive its use here. Passing null
// restores the default.
void DazzleRenderObjClass::Install_Visibility_Handler(const DazzleVisibilityClass* handler) {
  VisibilityHandler = handler ? handler : &DefaultVisibilityHandler;
}

// Keeps WorldDirection in step with the orientation. Only the rotation is applied, since a
// direction must not pick up the translation.
void DazzleRenderObjClass::Set_Transform(const Matrix3x4& m) {
  RenderObjClass::Set_Transform(m);
  if (const DazzleTypeClass* type = Get_Type_Class(unsigned(TypeIndex)))
    WorldDirection = m.Rotate_Vector(type->Init().dazzle_direction);
}

void DazzleRenderObjClass::Get_Local_Bounding_Sphere(SphereClass& sphere) const {
  sphere = SphereClass(Vector3(0, 0, 0), Radius * ScaleFactor);
}

// The half extent equals the sphere's radius, so box and sphere share a centre and the box just
// encloses the sphere.
void DazzleRenderObjClass::Get_Local_Bounding_Box(AlignedBoxClass& box) const {
  const float e = Radius * ScaleFactor;
  box = AlignedBoxClass(Vector3(0, 0, 0), Vector3(e, e, e));
}

// ---------------------------------------------------------------------------------------------
// The per-frame step

void DazzleRenderObjClass::Render(RenderContextClass& context) {
  ProfileScopeClass scope("Dazzle::Render");
  DazzleTypeClass* type = Get_Type_Class(unsigned(TypeIndex));
  // Leaves before the queueing step, so a hidden object, a render-to-texture pass or an unknown
  // type adds nothing to the layer.
  if (!Is_Shown() || DX8Wrapper::Is_Render_To_Texture() || !type) {
    Visibility = 0.0f;
    return;
  }
  const DazzleInitClass& settings = type->Init();
  bool on = true;
  if (settings.blink_period > 0.0f) {
    // Sync time is in milliseconds and the blink settings are in seconds, hence the factor.
    const float t = float(QF3D::Get_Sync_Time() - CreationTime) * 0.001f;
    // With a period of 2 and an on time of 0.5, an age of 4.3 s leaves 0.3 and is on, while 4.7 s
    // leaves 0.7 and is off.
    on = std::fmod(t, settings.blink_period) <= settings.blink_on_time;
  }
  Visibility = 1.0f;
  if (!on) {
    Visibility = 0.0f;
  } else {
    Matrix4 view;
    if (DX8Wrapper::Is_View_Identity())
      view.Make_Identity();
    else
      DX8Wrapper::Get_Transform(D3DTS_VIEW, view);
    Matrix4 projection;
    if (IDirect3DDevice8* device = DX8Wrapper::_Get_D3D_Device8()) {
      D3DMATRIX d{};
      device->GetTransform(D3DTS_PROJECTION, &d);
      DX8Wrapper::Count_Device_Call();
      projection = From_D3D(d);
    }
    const Vector3 c = context.Camera.Get_Position();
    // The third row of the view rotation is the camera's local +Z axis in world space. The camera
    // looks down -Z, so the negated row is its viewing direction.
    const Vector3 d(-view[2].x, -view[2].y, -view[2].z);
    const Vector3 p = Get_Position();
    const Vector4 q = view * Vector4(p.x, p.y, p.z, 1.0f);
    const Vector4 r = projection * q;
    // A point in the camera plane has w = 0; dividing by 1 instead keeps infinities out of the
    // screen position.
    const float w = r.w != 0.0f ? r.w : 1.0f;
    ProjectedPosition[0] = r.x / w;
    ProjectedPosition[1] = r.y / w;
    ProjectedPosition[2] = r.z / w;
    ProjectedPosition[3] = 1.0f;
    ScreenPosition = Vector3(ProjectedPosition[0], ProjectedPosition[1], ProjectedPosition[2]);

    // Points from the dazzle to the camera. It is normalised below, except when the two coincide,
    // where it stays a zero vector instead of dividing by zero.
    Vector3 u(c.x - p.x, c.y - p.y, c.z - p.z);
    const float s = u.x * u.x + u.y * u.y + u.z * u.z;
    DistanceSquared = s;
    if (s > 0.0f) {
      const float inv = 1.0f / std::sqrt(s);
      u = Vector3(u.x * inv, u.y * inv, u.z * inv);
    }
    float halo = 1.0f, intensity = 1.0f, size = 0.0f;
    type->Calculate_Intensities(intensity, size, halo, d, WorldDirection, u, s);
    HaloIntensity = halo;

    const uint32_t now = QF3D::Get_Sync_Time(), before = QF3D::Get_Previous_Sync_Time();
    // Two calls within the same sync time count as 1 ms, since an exponent of 0 would give a
    // weight of 1 and freeze the fade.
    const float frame_ms = now == before ? 1.0f : float(now - before);
    // Raising the per-millisecond weight to the frame length makes the fade independent of frame
    // rate: 0.99 over 16 ms gives about 0.85, and two such frames fade as much as one of 32 ms.
    const float weight = std::pow(settings.history_weight, frame_ms);

    // The visibility query may walk the scene, so it is skipped when the dazzle would give no
    // light from this angle or distance anyway.
    if (intensity > 0.0f) {
      Visibility = VisibilityHandler->Compute_Dazzle_Visibility(context, this, p);
      intensity *= Visibility;
    } else {
      Visibility = 0.0f;
    }
    // A visible dazzle takes its new brightness at once; a hidden one fades out. From 1.0 with a
    // weight of 0.85 and a target of 0, the next value is 0.85, then about 0.72.
    if (Visibility != 0.0f) {
      CurrentIntensity = intensity;
      CurrentSize = size;
    } else {
      CurrentIntensity = weight * CurrentIntensity + (1.0f - weight) * intensity;
      // Repeated multiplication approaches zero without reaching it soon, so small values are cut
      // off. This lets the queueing test below fail once the fade is over.
      if (CurrentIntensity < 0.05f) CurrentIntensity = 0.0f;
      CurrentSize = weight * CurrentSize + (1.0f - weight) * size;
    }
  }

  // Queue in the current layer; the layer's own list count bounds the index (a layer built before
  // a reload that added types has no list for the new ones).
  if ((CurrentIntensity > 0.0f || HaloIntensity > 0.0f) && !OnList && CurrentLayer &&
      unsigned(TypeIndex) < std::min(Get_Type_Count(), CurrentLayer->Get_List_Count())) {
    // Pushes at the head, so a list is drawn in the reverse of the order in which its objects were
    // rendered. OnList guards this step: linking an object twice would corrupt the chain.
    Succ = CurrentLayer->Lists[size_t(TypeIndex)];
    CurrentLayer->Lists[size_t(TypeIndex)] = this;
    OnList = true;
    // The list owns this reference, which keeps a queued object alive if its other owners let go
    // before the layer is drawn. Clear_Visible_List gives it back.
    Add_Ref();
  }
}

// ---------------------------------------------------------------------------------------------
// Drawing one queued dazzle

void DazzleRenderObjClass::Render_Dazzle(CameraClass* /*camera*/) {
  ProfileScopeClass scope("Dazzle::Render");
  DazzleTypeClass* type = Get_Type_Class(unsigned(TypeIndex));
  IDirect3DDevice8* device = DX8Wrapper::_Get_D3D_Device8();
  if (!type || !device) return;
  const DazzleInitClass& settings = type->Init();

  // The transforms are saved before anything changes. The early returns further down all come
  // before the first state change, so they have nothing to restore.
  Matrix4 saved_world, saved_view;
  DX8Wrapper::Get_Transform(D3DTS_WORLD, saved_world);
  DX8Wrapper::Get_Transform(D3DTS_VIEW, saved_view);
  const bool world_identity = DX8Wrapper::Is_World_Identity(), view_identity = DX8Wrapper::Is_View_Identity();
  D3DMATRIX saved_projection{};
  device->GetTransform(D3DTS_PROJECTION, &saved_projection);
  DX8Wrapper::Count_Device_Call();

  int w = 0, h = 0, bits = 0;
  bool windowed = false;
  QF3D::Get_Device_Resolution(w, h, bits, windowed);
  float ax = 1.0f, ay = 1.0f;
  if (w > 0 && h > 0) {
    // Quads are placed in projected coordinates, where both axes run from -1 to 1, so the shorter
    // screen side needs a larger extent to look square. At 1024 by 768 ay is 1.333: a half extent
    // of 0.1 covers 51.2 pixels both ways.
    if (w > h)
      ay = float(w) / float(h);
    else
      ax = float(h) / float(w);
  }

  LensflareTypeClass* flare = nullptr;
  if (type->Get_Lensflare_ID() >= 0) flare = Get_Lensflare_Class(unsigned(type->Get_Lensflare_ID()));
  const int flare_count = flare ? flare->Get_Flare_Count() : 0;
  // Room for one dazzle quad, one halo quad and one quad per flare, at four vertices each.
  const unsigned capacity = 8 + 4 * unsigned(flare_count);

  int dazzle_vertices = 0, halo_vertices = 0, flare_vertices = 0;
  {
    VertexBufferLockClass vb(BUFFER_TYPE_DYNAMIC_DX8, SORTING_FVF, (unsigned short)capacity);
    {
      VertexBufferLockClass::WriteLockClass lock(&vb);
      VertexFormatXYZNDUV2* v = lock.Get_Formatted_Vertex_Array();
      if (!v) return;
      // The three groups lie in the buffer one after another: dazzle, halo, flares. Each group's
      // size is the growth of count, and a group that is not drawn has size 0.
      int count = 0;
      if (CurrentIntensity > 0.0f) {
        // CurrentSize and ScaleFactor affect the dazzle quad only; the halo below takes its size
        // from the type settings and the aspect correction.
        const float ex = settings.dazzle_scale_x * ScaleFactor * ax * CurrentSize;
        const float ey = settings.dazzle_scale_y * ScaleFactor * ay * CurrentSize;
        const Vector3& c = settings.dazzle_color;
        // Intensity times the two colours can exceed 1, so each channel is capped before it is
        // packed.
        Put_Quad(v, count, ScreenPosition, ex, ey,
                 DazzleRenderObjClass::Opaque_Color(std::min(1.0f, CurrentIntensity * c.x * DazzleColor.x),
                         std::min(1.0f, CurrentIntensity * c.y * DazzleColor.y),
                         std::min(1.0f, CurrentIntensity * c.z * DazzleColor.z)));
      }
      dazzle_vertices = count;
      if (HaloIntensity != 0.0f) {
        const Vector3& c = settings.halo_color;
        Put_Quad(v, count, ScreenPosition, settings.halo_scale_x * ax, settings.halo_scale_y * ay,
                 DazzleRenderObjClass::Opaque_Color(std::min(1.0f, HaloIntensity * c.x * HaloColor.x),
                         std::min(1.0f, HaloIntensity * c.y * HaloColor.y),
                         std::min(1.0f, HaloIntensity * c.z * HaloColor.z)));
      }
      halo_vertices = count - dazzle_vertices;
      if (flare && CurrentIntensity > 0.0f)
        flare->Generate_Vertices(v, count, ax, ay, LensflareIntensity * CurrentIntensity, ProjectedPosition);
      flare_vertices = count - dazzle_vertices - halo_vertices;
    }
    // All groups share one index pattern that starts at vertex 0, so the index buffer need only
    // fit the largest. With 4, 4 and 12 vertices that is 3 quads, or 18 indices.
    const int largest = std::max({dazzle_vertices, halo_vertices, flare_vertices}) / 4;
    if (largest == 0) return;
    IndexBufferLockClass ib(BUFFER_TYPE_DYNAMIC_DX8, (unsigned short)(largest * 6));
    {
      IndexBufferLockClass::WriteLockClass lock(&ib);
      unsigned short* i = lock.Get_Index_Array();
      if (!i) return;
      for (int k = 0; k < largest; ++k) {
        // Splits each quad into the triangles 0, 1, 2 and 0, 2, 3, offset by four vertices per
        // quad. Vertices from Generate_Vertices must come in the same groups of four.
        const unsigned short b = (unsigned short)(4 * k);
        const unsigned short quad[6] = {b, (unsigned short)(b + 1), (unsigned short)(b + 2),
                                        b, (unsigned short)(b + 2), (unsigned short)(b + 3)};
        std::copy(quad, quad + 6, i + 6 * k);
      }
    }

    // The vertices already hold projected positions, so world, view and projection must all be
    // identity or they would be transformed a second time.
    DX8Wrapper::Set_World_Identity();
    DX8Wrapper::Set_View_Identity();
    D3DMATRIX identity{};
    for (int k = 0; k < 4; ++k) identity.m[k][k] = 1.0f;
    device->SetTransform(D3DTS_PROJECTION, &identity);
    DX8Wrapper::Count_Device_Call();

    DX8Wrapper::Set_Dynamic_Vertex_Buffer(vb);
    // Draws one group by using its first vertex as the base for the shared indices. Four vertices
    // make two triangles, hence vertices / 2.
    auto draw = [&](uint32_t shader, TextureClass* texture, int first, int vertices) {
      if (vertices == 0) return;
      DX8Wrapper::Set_Shader(shader);
      DX8Wrapper::Set_Texture(0, texture);
      DX8Wrapper::Set_Dynamic_Index_Buffer(ib, (unsigned short)first);
      DX8Wrapper::Draw_Triangles(0, unsigned(vertices / 2), 0, unsigned(vertices));
    };
    // The halo is drawn before the dazzle although it comes second in the buffer, so the dazzle
    // blends over it and the flares come last.
    draw(HaloShader, type->Get_Halo_Texture(), dazzle_vertices, halo_vertices);
    draw(DazzleShader, type->Get_Dazzle_Texture(), 0, dazzle_vertices);
    if (flare) draw(DazzleShader, flare->Get_Texture(), dazzle_vertices + halo_vertices, flare_vertices);
  }

  // The identity flags are restored through the identity calls, because Render asks
  // Is_View_Identity to choose how it obtains the view matrix.
  if (world_identity)
    DX8Wrapper::Set_World_Identity();
  else
    DX8Wrapper::Set_Transform(D3DTS_WORLD, saved_world);
  if (view_identity)
    DX8Wrapper::Set_View_Identity();
  else
    DX8Wrapper::Set_Transform(D3DTS_VIEW, saved_view);
  // The projection was set directly on the device, past the wrapper, so it is put back the same
  // way.
  device->SetTransform(D3DTS_PROJECTION, &saved_projection);
  DX8Wrapper::Count_Device_Call();
}

// ---------------------------------------------------------------------------------------------
// The visibility pass

void DazzleRenderObjClass::Render_Special_Pass(SpecialRenderContextClass& context) {
  if (context.Kind != 0 || !Rasterize_Visibility_Quad) return;
  const DazzleTypeClass* type = Get_Type_Class(unsigned(TypeIndex));
  if (!type) return;
  const DazzleInitClass& s = type->Init();
  const Vector3 c = context.Camera.Get_Position();
  const Vector3 p = Get_Position();
  const float dx = c.x - p.x, dy = c.y - p.y, dz = c.z - p.z;
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  Matrix3x4 model;
  // Places the quad at the dazzle and turns it towards the camera with no roll; the corners below
  // lie in the local z = 0 plane.
  model.Camera_Look_At(p, c, 0.0f);
  float hx = s.halo_scale_x, hy = s.halo_scale_y;
  // A type with almost no halo would give an invisible test quad, so each axis falls back on its
  // own to the dazzle scale when that is larger.
  if (hx < 0.001f && s.dazzle_scale_x > hx) hx = s.dazzle_scale_x;
  if (hy < 0.001f && s.dazzle_scale_y > hy) hy = s.dazzle_scale_y;
  Vector2 vmin, vmax;
  context.Camera.Get_View_Plane(vmin, vmax);
  // A view plane without width or height gives a half extent of 0 rather than a division by zero.
  const float bx = vmax.x != vmin.x ? d * hx / (vmax.x - vmin.x) : 0.0f;
  const float by = vmax.y != vmin.y ? d * hy / (vmax.y - vmin.y) : 0.0f;
  const Vector3 corners[4] = {{bx, by, 0}, {bx, -by, 0}, {-bx, -by, 0}, {-bx, by, 0}};
  // The half diagonal bounds the quad however it is turned, and a tenth is added as margin: half
  // extents of 3 and 4 give 5, so e is 5.5.
  const float e = 1.1f * std::sqrt(bx * bx + by * by);
  Rasterize_Visibility_Quad(context, model, corners, AlignedBoxClass(p, Vector3(e, e, e)));
}

// ---------------------------------------------------------------------------------------------
// DazzleLayerClass

DazzleLayerClass::DazzleLayerClass() : Lists(DazzleRenderObjClass::Get_Type_Count(), nullptr) {}

// Objects still queued hold a reference from this layer, so the lists must be emptied before the
// vector goes.
DazzleLayerClass::~DazzleLayerClass() {
  for (unsigned i = 0; i < Lists.size(); ++i) Clear_Visible_List(i);
}

// Walks the chain on each call, so the cost grows with the number queued. A type beyond the lists
// counts as empty.
int DazzleLayerClass::Get_Visible_Item_Count(unsigned type) const {
  if (type >= Lists.size()) return 0;
  int n = 0;
  for (const DazzleRenderObjClass* d = Lists[type]; d; d = d->Succ) ++n;
  return n;
}

void DazzleLayerClass::Clear_Visible_List(unsigned type) {
  if (type >= Lists.size()) return;
  DazzleRenderObjClass* d = Lists[type];
  while (d) {
    // The successor is read first, because the link is cleared next and Release_Ref may destroy
    // the object.
    DazzleRenderObjClass* next = d->Succ;
    d->Succ = nullptr;
    d->OnList = false;
    d->Release_Ref();
    d = next;
  }
  Lists[type] = nullptr;
}

void DazzleLayerClass::Render(CameraClass* camera) {
  if (!camera) return;
  // Must come before the drawing loop: Render_Dazzle saves and restores the device's transforms,
  // so they have to be this camera's.
  camera->Apply();
  DX8Wrapper::Set_Material(nullptr);
  // The type count can differ from the number of lists fixed when the layer was built; the smaller
  // one keeps both lookups in range.
  const unsigned count = std::min(DazzleRenderObjClass::Get_Type_Count(), unsigned(Lists.size()));
  for (unsigned i = 0; i < count; ++i) {
    if (!DazzleRenderObjClass::Get_Type_Class(i) || !Lists[i]) continue;
    for (DazzleRenderObjClass* d = Lists[i]; d; d = d->Succ) d->Render_Dazzle(camera);
    // Only after the whole list is drawn, since clearing cuts the Succ links the loop follows. The
    // objects can then be queued again next frame.
    Clear_Visible_List(i);
  }
}

// ---------------------------------------------------------------------------------------------
// The default visibility handler

float DazzleVisibilityClass::Compute_Dazzle_Visibility(RenderContextClass& context, DazzleRenderObjClass* dazzle,
                                                       const Vector3& point) const {
  if (!dazzle) return 1.0f;
  SceneClass* scene = dazzle->Get_Scene();
  // A dazzle inside another object may have no scene of its own, so the containers are searched
  // outwards until one has. Without any scene the point counts as fully visible.
  for (RenderObjClass* c = dazzle->Get_Container(); !scene && c; c = c->Get_Container()) scene = c->Get_Scene();
  if (!scene) return 1.0f;
  const float v = scene->Get_Point_Visibility(context, point);
  // Balances the reference that Get_Scene returned.
  scene->Release_Ref();
  return v;
}

// ---------------------------------------------------------------------------------------------
// Persistence

const PersistFactoryClass* DazzleRenderObjClass::Get_Factory() const { return &DazzlePersistFactory; }

bool DazzlePersistFactoryClass::Save(ChunkWriterClass& writer, PersistentObjectClass* object) const {
  DazzleRenderObjClass* obj = dynamic_cast<DazzleRenderObjClass*>(object);
  if (REPORT_IF(obj == nullptr)) return false;
  // Brings the stored transform up to date, since Peek_Transform below reads it directly.
  obj->Refresh_Transform();
  uint8_t id[4];
  bytes::Put_LE32(id, SaveLoadSystemClass::Get_Object_ID(obj));
  uint8_t matrix[48];
  const Matrix3x4& m = obj->Peek_Transform();
  // Row by row, 16 bytes to a row: element [1][3] goes to byte 28. Fixed little-endian order keeps
  // the file independent of the machine.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) bytes::Put_LE_Float(matrix + 16 * r + 4 * c, m[r][c]);
  const char* name = DazzleRenderObjClass::Get_Type_Name(unsigned(obj->Get_Dazzle_Type()));
  size_t len = std::strlen(name);
  // Leaves one byte for the terminator: at most 254 characters plus the zero fill the 255 bytes of
  // a micro-chunk. A longer name is cut with a warning, and saving continues.
  if (len > size_t(MAX_SAVED_TYPE_NAME - 1)) {
    DEBUG_WARN("dazzle", "saved type name of %zu characters cut to %d", len, MAX_SAVED_TYPE_NAME - 1);
    len = size_t(MAX_SAVED_TYPE_NAME - 1);
  }
  uint8_t text[MAX_SAVED_TYPE_NAME] = {};
  std::memcpy(text, name, len);

  // After a failure the && chain skips the remaining writes and ok stays false.
  bool ok = writer.Begin_Chunk(DazzleRenderObjClass::PERSIST_CHUNK);
  ok = ok && writer.Begin_Micro_Chunk(0) && writer.Write(id, 4) == 4 && writer.End_Micro_Chunk();
  ok = ok && writer.Begin_Micro_Chunk(2) && writer.Write(matrix, 48) == 48 && writer.End_Micro_Chunk();
  ok = ok && writer.Begin_Micro_Chunk(3) && writer.Write(text, uint32_t(len + 1)) == len + 1 &&
       writer.End_Micro_Chunk();
  // End_Chunk stands first so that it runs even after a failed write.
  ok = writer.End_Chunk() && ok;
  return ok;
}

PersistentObjectClass* DazzlePersistFactoryClass::Load(ChunkReaderClass& reader) const {
  Matrix3x4 transform;
  // One byte more than the longest saved name, so a terminator fits even when the file holds none.
  char name[MAX_SAVED_TYPE_NAME + 1] = {};
  uint32_t saved_id = 0;
  bool bad = false;
  while (reader.Open_Chunk()) {
    if (reader.Cur_Chunk_ID() == DazzleRenderObjClass::PERSIST_CHUNK) {
      while (reader.Open_Micro_Chunk()) {
        const uint32_t len = reader.Cur_Micro_Chunk_Length();
        switch (reader.Cur_Micro_Chunk_ID()) {
          case 0:
            // The read stands left of the || so that it still runs when an earlier field has
            // already set bad.
            bad = !RenderObjPersistFactoryClass::Read_Saved_Id(reader, "dazzle", saved_id) || bad;
            break;
          case 2:
            bad = !RenderObjPersistFactoryClass::Read_Saved_Transform(reader, "dazzle", transform) || bad;
            break;
          case 3: {
            const uint32_t n = std::min<uint32_t>(len, sizeof(name) - 1);
            if (reader.Read(name, n) != n) {
              bad = true;
              name[0] = 0;
            } else {
              name[n] = 0;
            }
            break;
          }
          default: break;
        }
        reader.Close_Micro_Chunk();
      }
    }
    reader.Close_Chunk();
  }
  // Judged only after all chunks have been read and closed, so the reader's nesting stays balanced
  // even when the object is given up.
  if (bad) {
    DEBUG_WARN("dazzle", "saved dazzle unreadable; not re-created");
    return nullptr;
  }
  RenderObjClass* obj = new DazzleRenderObjClass(name);
  // Goes through Set_Transform rather than a plain copy, so that WorldDirection is derived again
  // from the loaded orientation.
  obj->Set_Transform(transform);
  // Links the saved id to the new object so that saved pointers to it can be resolved; id 0 means
  // there is nothing to link. The cast registers the address of the PersistentObjectClass base,
  // which can differ from obj's own.
  if (saved_id != 0) SaveLoadSystemClass::Register_Pointer(saved_id, static_cast<PersistentObjectClass*>(obj));
  return obj;
}
