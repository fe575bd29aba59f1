#pragma once
// Helpers of the shader library tests: a mesh instance as the renderer sees it, sub-meshes of one
// quad, an asset manager that hands out textures made in memory, and the device set up with the
// shader renderer's hooks.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/assetmgr.h"
#include "engine/core/camera.h"
#include "engine/core/lightenv.h"
#include "engine/core/qf3d_hooks.h"
#include "engine/core/rinfo.h"
#include "engine/device/dx8hooks.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/texture.h"
#include "engine/math/qfmath.h"
#include "engine/mesh/shd/shddef.h"
#include "engine/mesh/shd/shdprogram.h"
#include "engine/mesh/shd/shdrenderer.h"
#include "engine/mesh/shd/shdsubmesh.h"

namespace shdtest {

class TestShdMesh : public ShdNodeMeshClass {
 public:
  const Matrix3x4& Get_Node_Transform() override { return Transform; }
  bool Is_Projected_Pass() const override { return Projected; }
  const Matrix4* Peek_Projection_Source_Matrix() const override { return HasSource ? &Source : nullptr; }

  Matrix3x4 Transform;
  bool Projected = false;
  bool HasSource = false;
  Matrix4 Source;
};

// Per-vertex values shared by the four corners of a quad.
struct QuadAttributes {
  Vector3 Normal{0.0f, 0.0f, 1.0f};
  uint32_t Color = 0xFFFFFFFFu;
  Vector2 UV{0.5f, 0.5f};
  Vector3 Tangent{1.0f, 0.0f, 0.0f};
  Vector3 Binormal{0.0f, 1.0f, 0.0f};
  Vector3 BasisNormal{0.0f, 0.0f, 1.0f};
};

// The corners of the quad (x, y in -h .. h at depth z), in the order the triangles use.
inline std::vector<Vector3> Quad_Corners(float h = 1.0f, float z = 0.5f) {
  return {{-h, h, z}, {h, h, z}, {-h, -h, z}, {h, -h, z}};
}

// A sub-mesh of a quad drawn in both windings (whichever the cull mode keeps is drawn once),
// with the implementation of the definition (null when it gives none).
inline ShdSubMeshClass* Make_Quad(ShdDefClass* def, const QuadAttributes& a = {}, float h = 1.0f) {
  const std::vector<Vector3> pos = Quad_Corners(h);
  const TriIndex tris[4] = {{0, 1, 2}, {2, 1, 3}, {0, 2, 1}, {2, 3, 1}};
  const Vector3 normals[4] = {a.Normal, a.Normal, a.Normal, a.Normal};
  auto* s = new ShdSubMeshClass;
  EXPECT_TRUE(s->Set_Geometry(4, 4, tris, pos.data(), normals));
  const uint32_t colors[4] = {a.Color, a.Color, a.Color, a.Color};
  const Vector2 uv[4] = {a.UV, a.UV, a.UV, a.UV};
  const Vector3 t[4] = {a.Tangent, a.Tangent, a.Tangent, a.Tangent};
  const Vector3 b[4] = {a.Binormal, a.Binormal, a.Binormal, a.Binormal};
  const Vector3 n[4] = {a.BasisNormal, a.BasisNormal, a.BasisNormal, a.BasisNormal};
  s->Set_Colors(colors);
  s->Set_UV(0, uv);
  s->Set_Tangents(t);
  s->Set_Binormals(b);
  s->Set_Basis_Normals(n);
  if (def) {
    ShdImplClass* impl = def->Create_Implementation();
    s->Set_Impl(impl);
    if (impl) impl->Release_Ref();
  }
  return s;
}

// Textures by name, made in memory (A8R8G8B8, w x h texels given as ARGB words) once a device
// exists; any other name gives null.
class TestAssets : public QF3DAssetManager {
 public:
  ~TestAssets() override {
    for (auto& [name, t] : Made) t->Release_Ref();
  }
  void Add(const std::string& name, unsigned w, unsigned h, std::vector<uint32_t> texels) {
    Pictures[name] = {w, h, std::move(texels)};
  }
  TextureClass* Get_Texture(const char* name, unsigned, TextureFormat, bool) override {
    auto made = Made.find(name ? name : "");
    if (made != Made.end()) {
      made->second->Add_Ref();
      return made->second;
    }
    auto it = Pictures.find(name ? name : "");
    if (it == Pictures.end()) return nullptr;
    const Picture& p = it->second;
    auto* t = new TextureClass(p.W, p.H, TF_A8R8G8B8, 1);
    IDirect3DTexture8* d = t->Peek_D3D_Texture();
    if (d) {
      D3DLOCKED_RECT lr{};
      if (SUCCEEDED(d->LockRect(0, &lr, nullptr, 0))) {
        for (unsigned y = 0; y < p.H; ++y)
          for (unsigned x = 0; x < p.W; ++x)
            static_cast<uint32_t*>(lr.pBits)[y * unsigned(lr.Pitch) / 4 + x] = p.Texels[y * p.W + x];
        d->UnlockRect(0);
      }
    }
    Made[it->first] = t;
    t->Add_Ref();
    return t;
  }

 private:
  struct Picture {
    unsigned W, H;
    std::vector<uint32_t> Texels;
  };
  std::map<std::string, Picture> Pictures;
  std::map<std::string, TextureClass*> Made;
};

inline void Ensure_Math() {
  if (!QFMath::Is_Initialized()) QFMath::Init();
}

// The wrapper on a device of the given factory with the shader renderer's hooks installed (so
// that device creation makes the renderer and the kinds' programs).
class ShdDevice : public ::testing::Test {
 protected:
  explicit ShdDevice(DX8Wrapper::Direct3DCreateFunction create) : Create(create) {}
  void SetUp() override {
    Ensure_Math();
    DX8Hooks = DX8DeviceHooks{};
    QF3DHooks = QF3DEngineHooks{};
    TextureClass::Install_Hooks();
    ShdRendererClass::Install_Hooks();
    DX8Wrapper::Set_Direct3D_Create_Function(Create);
    ASSERT_TRUE(DX8Wrapper::Init(nullptr));
    ASSERT_TRUE(DX8Wrapper::Set_Device_Resolution(0, 800, 600, 32, 1));
    ASSERT_NE(ShdRendererClass::Peek_Instance(), nullptr);
  }
  void TearDown() override {
    DX8Wrapper::Shutdown();
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    ShdRendererClass::Remove_Hooks();
    DX8Hooks = DX8DeviceHooks{};
    QF3DHooks = QF3DEngineHooks{};
  }

  // Queues every sub-mesh of the instance (making its nodes on first use).
  struct Instance {
    TestShdMesh Mesh;
    std::vector<ShdRenderNodeClass*> Nodes;
    ~Instance() {
      for (ShdRenderNodeClass* n : Nodes) delete n;
    }
    void Queue(RenderContextClass& context, const std::vector<ShdSubMeshClass*>& subs) {
      if (Nodes.empty())
        for (ShdSubMeshClass* s : subs) Nodes.push_back(ShdRendererClass::Peek_Instance()->Get_Render_Node(&Mesh, s));
      for (ShdRenderNodeClass* n : Nodes)
        if (n) n->Queue(context);
    }
  };

  DX8Wrapper::Direct3DCreateFunction Create;
};

}  // namespace shdtest
