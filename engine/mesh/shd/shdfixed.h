#pragma once
// The shader kinds that need no programs: "Simple", "Gloss Mask" and "Cube Map (unsupported)".
// They draw with the fixed-function lighting and texture stages, lit by the lights the device
// wrapper currently holds; one pass, one stream, hardware processing.

#include "engine/mesh/shd/shdimpl.h"
#include "platform/d3d8/d3d8.h"

// Programs the device lights for the fixed-function kinds from the wrapper's current lights: the
// light in slot 0 gets a white specular colour and the wrapper's ambient colour; a slot the
// wrapper has off is switched off on the device when it is on there.
void Apply_Shd_Fixed_Lights();

class ShdFixedImplClass : public ShdImplClass {
 public:
  int Get_Pass_Count() const override { return 1; }
  int Get_Stream_Count() const override { return 1; }
  bool Uses_Hardware_Processing() const override { return true; }
  int Get_Texture_Count() const override { return 1; }
  const D3DMATERIAL8& Get_Material() const { return Material; }

 protected:
  using ShdImplClass::ShdImplClass;
  // Sets the material on the device and the lights.
  void Apply_Material_And_Lights() const;

  D3DMATERIAL8 Material{};
};

class ShdSimpleImplClass : public ShdFixedImplClass {
 public:
  explicit ShdSimpleImplClass(ShdDefClass* def);
  ~ShdSimpleImplClass() override;
  void Begin_Pass(int pass, RenderContextClass& context) override;
  void Render_Node(int pass, RenderContextClass& context) override;
  int Get_Vertex_Size(int) const override { return SHD_VERTEX_36; }
  TextureClass* Peek_Texture(int) const override { return Texture; }
  void Fill_Vertices(int, void* destination, const ShdVertexSource& source, int count) override {
    Shd_Fill_Vertices(SHD_VERTEX_36, destination, source, count);
  }

 private:
  TextureClass* Texture;
};

// Texture x lit diffuse + texture alpha x lit specular, where the device can combine that.
class ShdGlossMaskImplClass : public ShdFixedImplClass {
 public:
  explicit ShdGlossMaskImplClass(ShdDefClass* def);
  ~ShdGlossMaskImplClass() override;
  void Begin_Pass(int pass, RenderContextClass& context) override;
  void Render_Node(int pass, RenderContextClass& context) override;
  int Get_Vertex_Size(int) const override { return SHD_VERTEX_36; }
  TextureClass* Peek_Texture(int) const override { return Texture; }
  void Fill_Vertices(int, void* destination, const ShdVertexSource& source, int count) override {
    Shd_Fill_Vertices(SHD_VERTEX_36, destination, source, count);
  }

 private:
  TextureClass* Texture;
};

// A cube texture addressed by the camera-space reflection vector. The cube texture is read once,
// at construction, through the reading file factory; a name with a directory part, or a file that
// cannot be read, leaves it without one (stage 0 then gets no texture).
class ShdCubeMapImplClass : public ShdFixedImplClass {
 public:
  explicit ShdCubeMapImplClass(ShdDefClass* def);
  ~ShdCubeMapImplClass() override;
  void Begin_Pass(int pass, RenderContextClass& context) override;
  void Render_Node(int pass, RenderContextClass& context) override;
  int Get_Vertex_Size(int) const override { return SHD_VERTEX_28; }
  void Fill_Vertices(int, void* destination, const ShdVertexSource& source, int count) override {
    Shd_Fill_Vertices(SHD_VERTEX_28, destination, source, count);
  }
  IDirect3DCubeTexture8* Peek_Cube_Texture() const { return CubeTexture; }

  // The cube texture of a file name from model data (one reference), or null: only a bare file
  // name is accepted, and the bytes come from the reading file factory.
  static IDirect3DCubeTexture8* Load_Cube_Texture(const char* name);

 private:
  IDirect3DCubeTexture8* CubeTexture;
};
