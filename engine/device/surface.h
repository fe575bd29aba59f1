#pragma once
// SurfaceClass: one device image surface with the few pixel operations the engine needs outside the
// texture loader (clearing, rows in and out of memory, copies and stretches between surfaces, one
// pixel, the bounds of the opaque pixels). Also the loading of a picture file into a new surface
// and of a DDS file into a new texture. Device-thread only.

#include <cstdint>

#include "Qflib/refcount.h"
#include "engine/device/formatconv.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "platform/d3d8/d3d8.h"

class SurfaceClass : public RefCountedClass {
 public:
  struct SurfaceDescription {
    TextureFormat Format = TF_UNKNOWN;
    unsigned Width = 0;
    unsigned Height = 0;
  };
  // Integer corners of rectangles (max corners excluded unless said otherwise).
  struct Point {
    int X = 0;
    int Y = 0;
  };

  SurfaceClass(unsigned width, unsigned height, TextureFormat format);
  // The picture of a file (a missing ".tga" is looked for as ".dds"), or the placeholder's.
  explicit SurfaceClass(const char* filename);
  // Wraps a surface, adding a reference.
  explicit SurfaceClass(IDirect3DSurface8* surface);
  ~SurfaceClass() override;

  void Get_Description(SurfaceDescription& desc) const;
  IDirect3DSurface8* Peek_D3D_Surface() const { return D3DSurface; }
  TextureFormat Get_Format() const { return Format; }

  void* Lock(int* pitch);
  void Unlock();
  void Clear();
  void Copy_From_Memory(const uint8_t* pixels);
  void Copy_Rect_From_Memory(const Point& min, const Point& max, const uint8_t* image);
  // A new buffer (delete[] by the caller) with the pixels in tight rows; flip puts the bottom row first.
  uint8_t* Create_Copy_Of_Pixels(unsigned& width, unsigned& height, unsigned& bytes_per_pixel, bool flip);
  void Copy(unsigned dst_x, unsigned dst_y, unsigned src_x, unsigned src_y, unsigned width, unsigned height,
            const SurfaceClass* source);
  void Stretch_Copy(unsigned dst_x, unsigned dst_y, unsigned dst_width, unsigned dst_height, unsigned src_x,
                    unsigned src_y, unsigned src_width, unsigned src_height, const SurfaceClass* source);
  // Shrinks [min, max) to the opaque pixels, both corners then inclusive (swapped when none).
  void Find_Opaque_Bounds(Point& min, Point& max);
  bool Is_Transparent_Column(unsigned column);
  void Get_Pixel(Vector3& color, int x, int y);

  // Bytes per pixel of the surface operations, and the alpha width of the opacity scans.
  static unsigned Bytes_Per_Pixel(TextureFormat format);
  static unsigned Alpha_Bits(TextureFormat format);

 private:
  IDirect3DSurface8* D3DSurface = nullptr;
  TextureFormat Format = TF_UNKNOWN;
};

class TargaImageClass;

// Opens and loads a Targa picture so that the first row in memory is the top row; format and bytes
// per pixel from its header. False (the file closed) when it cannot be read or maps to no format.
bool Load_Targa_Picture(const char* name, TargaImageClass& targa, TextureFormat& format, int& bytes_per_pixel);

// A new image surface with the picture of a DDS or Targa file, or a copy of the placeholder picture.
IDirect3DSurface8* Load_Image_Surface(const char* name, TextureFormat format, bool allow_compressed);
// A new managed texture with every kept level of a DDS file, or null.
IDirect3DTexture8* Load_DDS_Texture(const char* name, unsigned reduction, TextureFormat format);
