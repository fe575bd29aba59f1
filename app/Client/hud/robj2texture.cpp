/*
 * Draws a render object into the corner of the back buffer and turns those pixels into a texture
 * with a keyed alpha channel. The constructor builds a camera and a point light that are reused by
 * each call of Render_TextureMap, which places both around the framing sphere, draws a temporary
 * scene, copies the pixels out and converts them if another format is set. What a call changes on
 * the object and the camera's viewport is put back before the pixels are read, so a failed read
 * leaves neither altered.
 */
#include "app/Client/hud/robj2texture.h"

#include <cmath>

#include "app/Client/world/proxy_robj.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"
#include "engine/core/light.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/formatconv.h"
#include "engine/device/surface.h"
#include "engine/device/texture.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/sphere.h"
#include "engine/math/vector2.h"

namespace {
constexpr float HALF_PI = 1.5707964f;
}

RObj2Texture::RObj2Texture(int width, int height, int left, int right, int top, int bottom)
    : Left(left), Right(right), Top(top), Bottom(bottom), Width(width), Height(height) {
  Camera = new CameraClass();
  Camera->Set_Clip_Planes(0.2f, 500.0f);
  Camera->Set_View_Plane(HALF_PI, HALF_PI);
  // Margins become viewport fractions: a width of 64 with left and right margins of 4 gives 0.0625
  // to 0.9375. The test avoids a division by zero; Render_TextureMap refuses such sizes anyway.
  if (Width > 0 && Height > 0)
    Camera->Set_Viewport(Vector2(float(Left) / float(Width), float(Top) / float(Height)),
                         Vector2(1.0f - float(Right) / float(Width), 1.0f - float(Bottom) / float(Height)));
  Light = new LightClass(LightClass::POINT);
  Light->Set_Intensity(1.0f);
  Light->Set_Far_Attenuation_Range(1000000.0f, 1000000.0f);
  Light->Set_Ambient(Vector3(0.3f, 0.3f, 0.3f));
  Light->Set_Diffuse(Vector3(1.0f, 1.0f, 1.0f));
  Light->Set_Specular(Vector3(1.0f, 1.0f, 1.0f));
  Light->Set_Transform(Matrix3x4::Identity);
}

RObj2Texture::~RObj2Texture() {
  Light->Release_Ref();
  Camera->Release_Ref();
}

// The old alpha is ignored: 0x00102030 becomes 0xFF102030, and 0xFF000000 becomes 0.
void RObj2Texture::Key_Black(uint32_t* pixels, int count) {
  for (int i = 0; i < count; ++i) {
    const uint32_t rgb = pixels[i] & 0x00FFFFFFu;
    pixels[i] = rgb | (rgb != 0 ? 0xFF000000u : 0u);
  }
}

TextureClass* RObj2Texture::Render_TextureMap(RenderObjClass* object, const Vector3* centre, const float* radius) {
  if (REPORT_IF(!object)) return nullptr;
  if (REPORT_IF(Width <= 0 || Height <= 0)) return nullptr;
  if (REPORT_IF(!DX8Wrapper::_Get_D3D_Device8())) return nullptr;

  // Saved after the early returns above, so those have nothing to restore.
  const int lod = object->Get_LOD_Level();
  const bool hidden = object->Is_Hidden();
  object->Set_LOD_Level(object->Get_LOD_Count() - 1);
  object->Set_Hidden(false);

  SphereClass sphere = object->Get_Bounding_Sphere();
  if (centre != nullptr) sphere.Center = *centre;
  if (radius != nullptr) sphere.Radius = *radius;
  float r = sphere.Radius;
  // The finite test is needed because a NaN radius would pass the comparison with zero. The
  // fallback of 1 keeps the view plane and clip planes from collapsing.
  if (!std::isfinite(r) || r <= 0.0f) {
    Fail_If_Reported("sphere.Radius <= 0", TESS_SOURCE_NAME, __LINE__);
    r = 1.0f;
  }

  // Both projections frame the sphere alike: the orthographic plane spans -r to r, and a 90 degree
  // view from a distance of r also spans -r to r at the centre.
  if (Orthographic) {
    Camera->Set_Projection_Type(CameraClass::ORTHO);
    Camera->Set_View_Plane(Vector2(-r, -r), Vector2(r, r));
  } else {
    Camera->Set_Projection_Type(CameraClass::PERSPECTIVE);
    Camera->Set_View_Plane(HALF_PI, HALF_PI);
  }
  Matrix3x4 at = Matrix3x4::Identity;
  at.Set_Translation(sphere.Center + Vector3(0.0f, 0.0f, r));
  Camera->Set_Transform(at);
  Matrix3x4 light_at = Matrix3x4::Identity;
  light_at.Set_Translation(at.Get_Translation() + at.Get_X_Vector() * (0.5f * r) + at.Get_Y_Vector() * (0.5f * r));
  Light->Set_Transform(light_at);
  float znear = 0.0f, zfar = 0.0f;
  Camera->Get_Clip_Planes(znear, zfar);
  // The depth range follows the size of the object: a radius of 5 gives planes at 0.05 and 50.
  // Nothing is set when the far plane already fits.
  if (std::fabs(zfar - 10.0f * r) > 0.0001f) Camera->Set_Clip_Planes(0.01f * r, 10.0f * r);

  SceneClass* scene = new SceneClass();
  scene->Set_Fog_Enable(false);
  // The proxy stands in for the object in this scene, so the object itself is not added to it.
  ProxyRObj* proxy = new ProxyRObj();
  proxy->Set_Render_Obj(object);
  proxy->Set_Transform(object->Get_Transform());
  scene->Add_Render_Object(proxy);
  scene->Add_Render_Object(Light);
  scene->Set_Ambient_Light(Vector3(0.2f, 0.2f, 0.2f));

  Vector2 vmin, vmax;
  Camera->Get_Viewport(vmin, vmax);
  float sx = 0.0f, sy = 0.0f;
  QF3D::Pixel_To_Screen(Width, Height, &sx, &sy);
  // The viewport fractions refer to the picture, so they are scaled to the part of the back buffer
  // that the picture covers.
  Camera->Set_Viewport(Vector2(vmin.x * sx, vmin.y * sy), Vector2(vmax.x * sx, vmax.y * sy));
  // The clear colour has to be pure black, since Key_Black turns just that into transparency.
  QF3D::Begin_Render(true, true, Vector3(0.0f, 0.0f, 0.0f));
  QF3D::Render(scene, Camera);
  QF3D::End_Render(false);
  // Restored unscaled, or the next call would scale it a second time.
  Camera->Set_Viewport(vmin, vmax);
  proxy->Remove();
  // The light outlives the scene, so it is taken out before the scene is released.
  Light->Remove();
  proxy->Set_Render_Obj(nullptr);
  proxy->Release_Ref();
  scene->Release_Ref();
  object->Set_LOD_Level(lod);
  object->Set_Hidden(hidden);

  SurfaceClass* back = DX8Wrapper::Get_Back_Buffer(0);
  if (REPORT_IF(!back)) return nullptr;
  SurfaceClass::SurfaceDescription desc;
  back->Get_Description(desc);
  if (REPORT_IF(desc.Width < unsigned(Width) || desc.Height < unsigned(Height))) {
    back->Release_Ref();
    return nullptr;
  }
  SurfaceClass* picture = new SurfaceClass(unsigned(Width), unsigned(Height), TF_A8R8G8B8);
  picture->Copy(0, 0, 0, 0, unsigned(Width), unsigned(Height), back);
  back->Release_Ref();
  int pitch = 0;
  auto* bits = static_cast<uint8_t*>(picture->Lock(&pitch));
  if (REPORT_IF(!bits)) {
    picture->Release_Ref();
    return nullptr;
  }
  // Rows are keyed one by one because the pitch may be larger than the width times four bytes.
  for (int y = 0; y < Height; ++y) Key_Black(reinterpret_cast<uint32_t*>(bits + size_t(y) * size_t(pitch)), Width);
  picture->Unlock();

  // Conversion comes after keying, which needs 32-bit pixels.
  if (Format != DEFAULT_FORMAT) {
    const TextureFormat valid = Get_Valid_Texture_Format(static_cast<TextureFormat>(Format), false);
    SurfaceClass* converted = new SurfaceClass(unsigned(Width), unsigned(Height), valid);
    converted->Copy(0, 0, 0, 0, unsigned(Width), unsigned(Height), picture);
    picture->Release_Ref();
    picture = converted;
  }
  TextureClass* texture = new TextureClass(picture, 1);
  picture->Release_Ref();
  texture->Set_Min_Filter(TextureClass::FILTER_FAST);
  texture->Set_Mag_Filter(TextureClass::FILTER_FAST);
  texture->Set_Mip_Mapping(TextureClass::FILTER_NONE);
  return texture;
}
