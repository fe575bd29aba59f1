#include "app/Client/client_hooks.h"

#include "app/Audio/sound_library.h"
#include "app/Client/avatar_figures.h"
#include "app/Client/dynamesh_draw.h"
#include "app/Client/interface_scene.h"
#include "app/Client/tooltip.h"
#include "engine/mesh/decalmesh.h"
#include "engine/mesh/dx8renderer.h"
#include "engine/mesh/dynamesh.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/shader.h"
#include "engine/mesh/shatter.h"
#include "engine/mesh/shd/shdmesh.h"
#include "engine/mesh/shd/shdrenderer.h"
#include "engine/mesh/sortingrenderer.h"
#include "engine/mesh/vertmat.h"
#include "engine/mesh/visrasterizer.h"
#include "engine/models/animsound.h"
#include "engine/models/hanim.h"
#include "engine/models/hlod.h"
#include "engine/models/htree.h"
#include "engine/models/particles/emitter_def.h"
#include "engine/models/particles/point_batch.h"
#include "engine/models/particles/segline_renderer.h"
#include "engine/models/predlod.h"
#include "engine/models/shatter_trees.h"

// The order follows what builds on what:
//  1. device-level state: vertex material presets and the shader state applier (everything that
//     draws uses both);
//  2. the asset manager's model entries: trees first (animations, shatter planes and hierarchy models
//     name trees), then animations and their sounds, then meshes, then what is built of them:
//     hierarchy models, HLODs, distance LODs, collections and aggregates, and particle emitters;
//  3. the sound player registration, which only takes effect when the sound library's Init runs
//     after it;
//  4. the renderers: the mesh renderer, the sorting renderer, decal meshes and the visibility
//     rasterizer, then dynamic meshes and the client's drawing of rectangles and texts through them,
//     then the shader renderer and the shader-mesh loader;
//  5. particles: point batches and segmented lines; the level-of-detail optimizer (which segmented
//     lines register with);
//  6. shatter planes, which read trees at the device's creation;
//  7. the interface view's tooltip and dialog box, and the character view's avatar figures;
//  8. the client's mesh tables.
void Install_Client_Engine_Hooks() {
  VertexMaterialClass::Install_Hooks();
  ShaderClass::Install_Hooks();

  HTreeClass::Install_Asset_Hooks();
  HAnimClass::Install_Asset_Hooks();
  AnimatedSoundManagerClass::Install_Engine_Hooks();
  MeshClass::Install_Asset_Hooks();
  HLODClass::Install_Asset_Hooks();
  ParticleEmitterLoaderClass::Install();

  Set_Sound_Player_Registration_Hook(&Register_Anim_Sound_Record<SoundPlayerRecord>);

  DX8MeshRenderer::Install_Hooks();
  SortingRenderer::Install_Hooks();
  Install_Decal_Mesh_Factory();
  SoftwareRasterizerClass::Install_Hooks();
  DynamicMeshClass::Install_Hooks();
  Install_Dynamic_Mesh_Draw_Hooks();
  ShdRendererClass::Install_Hooks();
  Register_Shd_Mesh_Loader();

  PointBatchClass::Install_Hooks();
  SegmentedLineRendererClass::Install_Hooks();
  PredictiveLODOptimizerClass::Install_Hooks();

  Install_Shatter_Tree_Source();
  ShatterSystem::Install_Hooks();

  Install_UI_View_Parts();
  Install_Avatar_Figures();

  Fill_Client_Mesh_Tables();
}

void Remove_Client_Engine_Hooks() {
  Clear_Client_Mesh_Tables();
  Remove_Avatar_Figures();

  Set_UI_View_Part_Hooks(UIViewPartHooks{});

  ShatterSystem::Remove_Hooks();
  Remove_Shatter_Tree_Source();

  PredictiveLODOptimizerClass::Remove_Hooks();
  SegmentedLineRendererClass::Remove_Hooks();
  PointBatchClass::Remove_Hooks();

  Unregister_Shd_Mesh_Loader();
  ShdRendererClass::Remove_Hooks();
  Remove_Dynamic_Mesh_Draw_Hooks();
  DynamicMeshClass::Remove_Hooks();
  SoftwareRasterizerClass::Remove_Hooks();
  Remove_Decal_Mesh_Factory();
  SortingRenderer::Remove_Hooks();
  DX8MeshRenderer::Remove_Hooks();

  // The animated sounds lose the library's record with the hook.
  Set_Sound_Player_Registration_Hook(nullptr);
  Register_Anim_Sound_Record<SoundPlayerRecord>(nullptr);

  ParticleEmitterLoaderClass::Remove();
  HLODClass::Remove_Asset_Hooks();
  MeshClass::Remove_Asset_Hooks();
  AnimatedSoundManagerClass::Remove_Engine_Hooks();
  HAnimClass::Remove_Asset_Hooks();
  HTreeClass::Remove_Asset_Hooks();

  ShaderClass::Remove_Hooks();
  VertexMaterialClass::Remove_Hooks();
}
