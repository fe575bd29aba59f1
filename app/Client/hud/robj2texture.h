#pragma once
// RObj2Texture: renders one render object, framed by a sphere, into a small texture. The object is drawn
// through the normal frame cycle into the top left width x height pixels of the back buffer (nothing is
// presented), the pixels are read back, pure black becomes transparent and a texture is made of them.
// Each call renders a whole frame, so it is for pictures made once and kept by the caller.
//
// The caller may change the projection (orthographic by default) and the texture format (A8R8G8B8 by
// default) between construction and rendering.

#include <cstdint>

#include "engine/math/vector3.h"

class CameraClass;
class LightClass;
class RenderObjClass;
class SurfaceClass;
class TextureClass;

class RObj2Texture {
 public:
  static constexpr int DEFAULT_FORMAT = 2;  // A8R8G8B8

  // Texture size in pixels, then the horizontal (left, right) and vertical (top, bottom) margins.
  RObj2Texture(int width, int height, int left, int right, int top, int bottom);
  ~RObj2Texture();
  RObj2Texture(const RObj2Texture&) = delete;
  RObj2Texture& operator=(const RObj2Texture&) = delete;

  void Set_Orthographic(bool on) { Orthographic = on; }
  bool Is_Orthographic() const { return Orthographic; }
  void Set_Texture_Format(int format) { Format = format; }
  int Get_Texture_Format() const { return Format; }
  int Get_Width() const { return Width; }
  int Get_Height() const { return Height; }
  CameraClass* Peek_Camera() const { return Camera; }
  LightClass* Peek_Light() const { return Light; }

  // A new texture (one reference for the caller) of the object framed by the sphere (its own bounding
  // sphere when none is given); null, reported, without object, device or a usable size. The object's
  // level of detail and hidden flag are the same afterwards.
  TextureClass* Render_TextureMap(RenderObjClass* object, const Vector3* centre = nullptr, const float* radius = nullptr);

  // The alpha rule of the picture: opaque where any of red, green and blue is set, transparent on pure
  // black. Works on tight A8R8G8B8 rows.
  static void Key_Black(uint32_t* pixels, int count);

 private:
  bool Orthographic = true;
  int Format = DEFAULT_FORMAT;
  int Left, Right, Top, Bottom;
  int Width, Height;
  CameraClass* Camera = nullptr;
  LightClass* Light = nullptr;
};
