#pragma once
// RenderContextClass: the record that travels with every Render call. It names the camera the frame
// is drawn through and carries two stacks that change how everything below it is drawn without
// touching the objects: up to 31 extra material passes that every mesh draws over its own passes,
// and a stack of override-flag words.
//
// Pushes and pops pair up. More than 31 material passes are counted and ignored, and the matching
// pops only count down. The override-flag stack is guarded the same way: pushes beyond its 31 words
// are counted and ignored (the top word stays current), and a pop with nothing pushed is refused.
// Passes still stacked when the context ends are released.

#include <cstdint>

class CameraClass;
class LightingEnvironmentClass;
class MaterialPassClass;
class TexProjectClass;

class RenderContextClass {
 public:
  static constexpr int MAX_PASSES = 32;
  static constexpr int MAX_STACKED_PASSES = 31;
  static constexpr int MAX_OVERRIDE_FLAGS = 32;

  // Override-flag bits read by the mesh renderers.
  enum : uint32_t {
    OVERRIDE_MATERIAL_PASSES_ONLY = 4,   // the object's own passes and decals are skipped
    OVERRIDE_KEEP_BLENDED_PASSES = 8,    // with 4: objects whose shader blends still draw their own
  };

  explicit RenderContextClass(CameraClass& camera) : Camera(camera) {}
  RenderContextClass(const RenderContextClass&) = delete;
  RenderContextClass& operator=(const RenderContextClass&) = delete;
  virtual ~RenderContextClass();

  CameraClass& Camera;
  // Applied by QF3D::Render for a single object when set; meshes remember it for their lighting.
  LightingEnvironmentClass* light_environment = nullptr;
  // The texture projector rendering through this context into its own target, if any.
  TexProjectClass* Texture_Projector = nullptr;

  void Push_Material_Pass(MaterialPassClass* pass);
  void Pop_Material_Pass();
  int Material_Pass_Count() const { return PassCount; }
  MaterialPassClass* Peek_Material_Pass(int index) const;
  int Rejected_Pass_Count() const { return RejectedPasses; }

  // The new top index.
  int Push_Override_Flags(uint32_t flags);
  void Pop_Override_Flags();
  uint32_t& Current_Override_Flags() { return OverrideFlags[OverrideFlagLevel]; }
  int Override_Flags_Level() const { return OverrideFlagLevel; }

 private:
  MaterialPassClass* Passes[MAX_PASSES] = {};
  int PassCount = 0;
  int RejectedPasses = 0;
  uint32_t OverrideFlags[MAX_OVERRIDE_FLAGS] = {};
  int OverrideFlagLevel = 0;
  int RejectedOverrideFlags = 0;
};

// A context for the special passes that go through Render_Special_Pass: the kind of pass and two
// objects that serve it (for kind 0, the visibility pass, the first is the software rasterizer).
class SpecialRenderContextClass : public RenderContextClass {
 public:
  enum { VIS_RENDER = 0 };
  SpecialRenderContextClass(CameraClass& camera, uint32_t kind) : RenderContextClass(camera), Kind(kind) {}

  uint32_t Kind;
  void* Server = nullptr;
  void* Server2 = nullptr;
};
// The special render info that a special pass hands to every object it draws.
using SpecialRenderInfoClass = SpecialRenderContextClass;
