/*
 * Projects a texture onto scene geometry through a material pass, either multiplying the picture
 * below or adding to it. The Init methods choose shader, colours and mappers for one of the two
 * modes, and the projection setters record the view that Configure_Camera later gives to a camera.
 * Compute_Texture can render a caster into the target that the pass then projects.
 * Pre_Render_Update fades the intensity and refreshes the mapper matrices from the current camera,
 * so it has to run before the pass is drawn.
 */
#include "engine/core/texproject.h"

#include <algorithm>
#include <cmath>

#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "engine/core/rinfo.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/matpass.h"
#include "engine/device/texture.h"

// ---------------------------------------------------------------------------------------------
// The pass material.

ProjectorMaterialClass::~ProjectorMaterialClass() {
  for (TextureMapperClass*& m : Mappers) {
    if (m) m->Release_Ref();
    m = nullptr;
  }
}

void ProjectorMaterialClass::Set_Mapper(TextureMapperClass* mapper, int stage) {
  if (stage < 0 || stage >= STAGES || mapper == Mappers[stage]) return;
  // The new mapper gains its reference before the old one loses its own; an unchanged mapper has
  // already returned above.
  if (mapper) mapper->Add_Ref();
  if (Mappers[stage]) Mappers[stage]->Release_Ref();
  Mappers[stage] = mapper;
}

void ProjectorMaterialClass::Apply() {
  if (IDirect3DDevice8* device = DX8Wrapper::_Get_D3D_Device8()) {
    D3DMATERIAL8 m{};
    // Opacity goes into the diffuse alpha, which is where Direct3D lighting takes the material's
    // alpha from.
    m.Diffuse = {Diffuse.x, Diffuse.y, Diffuse.z, Opacity};
    m.Ambient = {Ambient.x, Ambient.y, Ambient.z, 1.0f};
    m.Specular = {Specular.x, Specular.y, Specular.z, 1.0f};
    m.Emissive = {Emissive.x, Emissive.y, Emissive.z, 1.0f};
    device->SetMaterial(&m);
    DX8Wrapper::Count_Device_Call();
  }
  DX8Wrapper::Set_DX8_Render_State(D3DRS_LIGHTING, Lighting ? TRUE : FALSE);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_COLORVERTEX, FALSE);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL);
  for (int i = 0; i < STAGES; ++i) {
    if (Mappers[i]) {
      Mappers[i]->Apply(unsigned(i));
    } else {
      // A stage without a mapper is set back to its own plain coordinates, or it would go on using
      // what an earlier mapper had set.
      DX8Wrapper::Set_DX8_Texture_Stage_State(unsigned(i), D3DTSS_TEXCOORDINDEX, DWORD(i));
      DX8Wrapper::Set_DX8_Texture_Stage_State(unsigned(i), D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Texture projector.

namespace {

// With clamping, points outside the projected picture repeat its edge texels instead of tiling it,
// which is why Configure_Camera keeps a free border.
void Clamp_Addressing(TextureClass* texture) {
  texture->Set_U_Addr_Mode(TextureClass::ADDRESS_CLAMP);
  texture->Set_V_Addr_Mode(TextureClass::ADDRESS_CLAMP);
}

// Replaces only the post-detail colour field and keeps the other shader bits.
uint32_t With_Post_Detail(uint32_t shader, uint32_t function) {
  return (shader & ~TexProjectClass::POST_DETAIL_COLOR_MASK) | (function << TexProjectClass::POST_DETAIL_COLOR_SHIFT);
}

}  // namespace

TexProjectClass::TexProjectClass() : MaterialPass(new MaterialPassClass), Material(new ProjectorMaterialClass) {
  MaterialPass->Set_Cull_Volume(&WorldBoundingBox);
  Material->Set_Mapper(Mapper, 0);
  MaterialPass->Set_Material(Material);
  // Material stays usable as a plain pointer for as long as MaterialPass lives, so the destructor
  // releases the pass and not the material.
  Material->Release_Ref();  // the pass keeps it
  Init_Multiplicative();
}

TexProjectClass::~TexProjectClass() {
  if (GradientMapper) GradientMapper->Release_Ref();
  MaterialPass->Release_Ref();
  if (RenderTarget) RenderTarget->Release_Ref();
  if (DepthTarget) DepthTarget->Release_Ref();
}

void TexProjectClass::Set_Gradient_Texture(const char* name) {
  TextureClass* texture = GetTexture ? GetTexture(name) : new TextureClass(name);
  if (texture) Clamp_Addressing(texture);
  MaterialPass->Set_Texture(texture, 1);
  // Drops the local reference once the pass has been given the texture.
  if (texture) texture->Release_Ref();
}

// With ambient, diffuse and specular black, the lit colour is the emissive colour alone, whatever
// lights are set. Lighting must stay on, since emissive has no effect without it.
void TexProjectClass::Set_Material_Colors(const Vector3& emissive) {
  Material->Set_Ambient(Vector3(0, 0, 0));
  Material->Set_Diffuse(Vector3(0, 0, 0));
  Material->Set_Specular(Vector3(0, 0, 0));
  Material->Set_Emissive(emissive);
  Material->Set_Opacity(1.0f);
  Material->Set_Lighting(true);
}

void TexProjectClass::Init_Multiplicative() {
  Flags &= ~uint32_t(ADDITIVE);
  // The gradient is optional in this mode: without it, stage 1 loses its texture and mapper and
  // the post-detail field becomes 0.
  const bool gradient = Get_Flag(USE_DEPTH_GRADIENT);
  if (gradient) {
    Set_Gradient_Texture(MULT_GRADIENT_TEXTURE);
  } else {
    MaterialPass->Set_Texture(nullptr, 1);
  }
  MaterialPass->Set_Shader(With_Post_Detail(SHADER_MULTIPLICATIVE, gradient ? POST_DETAIL_ADD : 0));
  Set_Material_Colors(Vector3(0, 0, 0));
  if (gradient) {
    // The mapper is created on first use and kept by this object even while stage 1 does not use
    // it, so changing modes reuses it.
    if (!GradientMapper) GradientMapper = new MatrixTextureMapperClass(1);
    GradientMapper->Set_Type(MatrixTextureMapperClass::DEPTH_GRADIENT);
    Material->Set_Mapper(GradientMapper, 1);
  } else {
    Material->Set_Mapper(nullptr, 1);
  }
}

void TexProjectClass::Init_Additive() {
  Flags |= ADDITIVE;
  // Additive mode uses a gradient whether or not USE_DEPTH_GRADIENT is set.
  Set_Gradient_Texture(ADD_GRADIENT_TEXTURE);
  MaterialPass->Set_Shader(With_Post_Detail(SHADER_ADDITIVE, POST_DETAIL_MODULATE));
  Set_Material_Colors(Vector3(1, 1, 1));
  if (!GradientMapper) GradientMapper = new MatrixTextureMapperClass(1);
  GradientMapper->Set_Type(MatrixTextureMapperClass::NORMAL_GRADIENT);
  Material->Set_Mapper(GradientMapper, 1);
}

void TexProjectClass::Enable_Depth_Gradient(bool on) {
  // The flag must change before the setup runs again, because Init_Multiplicative reads it. In
  // additive mode it is only remembered for a later change to multiplicative.
  Set_Flag(USE_DEPTH_GRADIENT, on);
  if (Get_Flag(ADDITIVE)) {
    Init_Additive();
  } else {
    Init_Multiplicative();
  }
}

void TexProjectClass::Set_Intensity(float value, bool immediate) {
  // Unless immediate, only the goal changes here, and Pre_Render_Update moves Intensity towards
  // it.
  DesiredIntensity = value;
  if (immediate) Intensity = value;
}

void TexProjectClass::Set_Texture(TextureClass* texture) {
  if (texture == nullptr) return;
  Clamp_Addressing(texture);
  MaterialPass->Set_Texture(texture, 0);
}

void TexProjectClass::Set_Render_Target(TextureClass* texture, TextureClass* depth) {
  // Adding before releasing keeps a texture alive when the same one is passed again.
  if (texture) texture->Add_Ref();
  if (RenderTarget) RenderTarget->Release_Ref();
  RenderTarget = texture;
  if (depth) depth->Add_Ref();
  if (DepthTarget) DepthTarget->Release_Ref();
  DepthTarget = depth;
  if (texture) {
    Clamp_Addressing(texture);
    MaterialPass->Set_Texture(texture, 0);
  }
}

void TexProjectClass::Set_Perspective_Projection(float hfov, float vfov, float znear, float zfar) {
  // The values are kept because Configure_Camera needs them later to give a camera the same view.
  HFov = hfov;
  VFov = vfov;
  ZNear = znear;
  ZFar = zfar;
  ProjectorClass::Set_Perspective_Projection(hfov, vfov, znear, zfar);
  Flags |= PERSPECTIVE;
}

void TexProjectClass::Set_Ortho_Projection(float xmin, float xmax, float ymin, float ymax, float znear, float zfar) {
  XMin = xmin;
  XMax = xmax;
  YMin = ymin;
  YMax = ymax;
  ZNear = znear;
  ZFar = zfar;
  ProjectorClass::Set_Ortho_Projection(xmin, xmax, ymin, ymax, znear, zfar);
  Flags &= ~uint32_t(PERSPECTIVE);
}

void TexProjectClass::Update_Bounding_Volume() {
  ProjectorClass::Update_Bounding_Volume();
  const OrientedBoxClass& box = WorldBoundingBox;
  Vector3 extent;
  // The axis-aligned half size on each world axis is the sum of the box's three half sizes,
  // weighted by the absolute basis entries. A cube of half size 1 turned 45 degrees about Z gives
  // about 1.414 on X and Y and 1 on Z.
  for (int i = 0; i < 3; ++i)
    extent[i] = std::fabs(box.Basis[i][0] * box.Extent.x) + std::fabs(box.Basis[i][1] * box.Extent.y) +
                std::fabs(box.Basis[i][2] * box.Extent.z);
  Set_Cull_Box(AlignedBoxClass(box.Center, extent));
}

void TexProjectClass::Pre_Render_Update(const Matrix3x4& camera) {
  const Matrix4 view_to_clip = Source_To_Clip(camera);

  // Milliseconds become seconds, so the intensity moves by at most 1.0 per second: a 50 ms frame
  // changes it by 0.05. Once the gap is no larger than the step it lands exactly on the goal and
  // cannot swing around it.
  const float dt = float(QF3D::Get_Sync_Time() - QF3D::Get_Previous_Sync_Time()) * 0.001f;
  const float gap = DesiredIntensity - Intensity;
  if (gap > dt) {
    Intensity += dt;
  } else if (gap < -dt) {
    Intensity -= dt;
  } else {
    Intensity = DesiredIntensity;
  }

  float h = Attenuation * Intensity;
  // Multiplicative mode inverts the strength: attenuation 1 and intensity 0.25 give an emissive of
  // 0.75, and strength 0 gives white.
  if (!Get_Flag(ADDITIVE)) h = 1.0f - h;
  Material->Set_Emissive(Vector3(h, h, h));

  Mapper->Set_Type(Get_Flag(PERSPECTIVE) ? MatrixTextureMapperClass::PERSPECTIVE_PROJECTION
                                         : MatrixTextureMapperClass::ORTHO_PROJECTION);
  // Takes the size from the stage 0 texture once its width is known; a size already set is left
  // alone.
  if (Get_Texture_Size() == 0) {
    if (auto* texture = dynamic_cast<TextureClass*>(MaterialPass->Peek_Texture(0)))
      if (texture->Get_Width() > 0) Set_Texture_Size(unsigned(texture->Get_Width()));
  }
  // Without a picture of known size there is nothing to size by: the matrix is worked out for 64
  // texels (a size of 0 would make it all not-a-number).
  const unsigned size = Get_Texture_Size();
  const float texels = size != 0 ? float(size) : 64.0f;
  Mapper->Set_Texture_Transform(view_to_clip, texels);
  if (GradientMapper) GradientMapper->Set_Texture_Transform(view_to_clip, texels);
}

bool TexProjectClass::Compute_Ortho_Projection(RenderObjClass* object, const Vector3& direction, float znear,
                                               float zfar) {
  if (object == nullptr) return false;
  AlignedBoxClass box;
  object->Get_Local_Bounding_Box(box);
  const Matrix3x4& t = object->Get_Transform();
  Vector3 world_center, world_extent;
  // The first transform, into world space, only finds the centre to aim at and a radius for the
  // viewing distance.
  t.Transform_AABox(box.Center, box.Extent, &world_center, &world_extent);
  const float r = world_extent.Length();

  Matrix3x4 look;
  // Looks at the caster from two radii away, against the direction, which is expected to have unit
  // length.
  look.Camera_Look_At(world_center - direction * (2.0f * r), world_center, 0.0f);
  Matrix3x4 inverse;
  look.Get_Orthogonal_Inverse(inverse);
  Matrix3x4 q;
  // The box is carried straight from object space into the view, because boxing the world box a
  // second time could only loosen the fit.
  Matrix3x4::Multiply(inverse, t, q);
  Vector3 c, e;
  q.Transform_AABox(box.Center, box.Extent, &c, &e);

  float sizes[3] = {std::fabs(box.Extent.x), std::fabs(box.Extent.y), std::fabs(box.Extent.z)};
  std::sort(sizes, sizes + 3);
  // Estimates the half diagonal without a square root: half sizes 4, 2 and 1 give 4.9375, where
  // the exact length is about 4.58.
  const float g = sizes[2] + 0.34375f * sizes[1] + 0.25f * sizes[0];

  // The view looks down negative Z, so -c.z is the distance to the caster's centre. By default the
  // near plane lies there and the far plane at twice the distance plus g: with c.z = -10 and g =
  // 5, at 10 and 30.
  float n = -c.z;
  float f = 2.0f * (g - c.z);
  // -1 means the default; other values are offsets from the caster's centre, so with c.z = -10 a
  // znear of -2 gives 8. An offset of exactly -1 therefore cannot be requested.
  if (znear != -1.0f) n = znear - c.z;
  if (zfar != -1.0f) f = zfar - c.z;
  Set_Ortho_Projection(c.x - e.x, c.x + e.x, c.y - e.y, c.y + e.y, n, f);
  Set_Transform(look);
  return true;
}

void TexProjectClass::Configure_Camera(CameraClass& camera) const {
  camera.Set_Transform(Transform);
  // The near plane is not ZNear, since that can lie at the caster's centre, as by default in
  // Compute_Ortho_Projection, and would cut off the caster's nearer half.
  camera.Set_Clip_Planes(0.01f, ZFar);
  if (Get_Flag(PERSPECTIVE)) {
    camera.Set_Projection_Type(CameraClass::PERSPECTIVE);
    camera.Set_View_Plane(HFov, VFov);
  } else {
    camera.Set_Projection_Type(CameraClass::ORTHO);
    camera.Set_View_Plane(Vector2(XMin, YMin), Vector2(XMax, YMax));
  }
  // A one-texel border stays free; with no size known yet the whole target is used. Setting the
  // viewport marks the camera's cached frustum invalid.
  const unsigned n = Get_Texture_Size();
  // At 2 texels or fewer the borders would meet and leave no viewport; 64 texels give 0.015625 to
  // 0.984375.
  if (n > 2) {
    const float border = 1.0f / float(n);
    camera.Set_Viewport(Vector2(border, border), Vector2(1.0f - border, 1.0f - border));
  } else {
    camera.Set_Viewport(Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));
  }
}

bool TexProjectClass::Compute_Texture(RenderObjClass* object, RenderContextClass* context) {
  if (object == nullptr || context == nullptr) return false;
  // Without a render target the pass uses a ready-made texture, so there is nothing to draw and
  // the call succeeds.
  if (RenderTarget == nullptr) return true;
  // The target has to be bound before Begin_Render, so that the clear reaches the texture.
  DX8Wrapper::Set_Render_Target_With_Texture(RenderTarget, DepthTarget);
  context->Texture_Projector = this;
  Configure_Camera(context->Camera);
  // Texels the caster does not cover leave the frame as it was: black adds nothing, white
  // multiplies by one.
  const Vector3 clear = Get_Flag(ADDITIVE) ? Vector3(0, 0, 0) : Vector3(1, 1, 1);
  QF3D::Begin_Render(true, DepthTarget != nullptr, clear);
  QF3D::Render(*object, *context);
  QF3D::End_Render(false);
  // The cast selects the overload that takes a surface, as a bare null pointer would not name one.
  DX8Wrapper::Set_Render_Target(static_cast<IDirect3DSurface8*>(nullptr));
  return true;
}
