/*
 * Composes environment map textures by adding a background's reflection picture to base grid
 * images. Init reads the numbered sections once and keeps a source texture and its surface for
 * each base; until it has run, Get_Env_Map does nothing. Get_Env_Map finds the reflection of a
 * background, makes a full and a half size copy, adds both to a fresh copy of each base surface of
 * fitting size, and hands the result to the asset manager's texture of the same name. The kept
 * surfaces are not drawn on, so reflections do not pile up from one call to the next.
 */
#include "app/Client/figures/env_map_manager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Qflib/ini.h"
#include "app/Client/figures/client_assetmgr.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/formatconv.h"
#include "engine/device/surface.h"
#include "engine/device/texture.h"
#include "engine/device/textureloader.h"

namespace {

constexpr TextureFormat IMAGE_FORMAT = TF_R8G8B8;

// Adds k times the source to each byte and stops at 255 instead of wrapping: 200 plus 2 times 40
// is 280, stored as 255.
void Add_Saturated(uint8_t* dst, const uint8_t* src, int bytes, int k) {
  for (int i = 0; i < bytes; ++i) dst[i] = uint8_t(std::min(255, int(dst[i]) + k * int(src[i])));
}

// The level-0 surface of a texture, loaded at once when it is not yet; null when none results.
SurfaceClass* Load_Surface_Now(TextureClass* texture) {
  if (texture == nullptr) return nullptr;
  if (!texture->Is_Initialized()) {
    TextureLoader::Request_Foreground_Loading(texture);
    // The foreground request may leave the texture uninitialized, so Init is the second try before
    // the surface is asked for.
    if (!texture->Is_Initialized()) texture->Init();
  }
  return texture->Get_Surface_Level(0);
}

// Tight rows of a surface in the image format, or null; the sizes come back.
uint8_t* Pixels_Of(SurfaceClass* surface, int& width, int& height, int& size) {
  // A null surface leaves all three sizes at 0, so the callers' size checks catch it. The caller
  // frees the pixels with delete[].
  unsigned w = 0, h = 0, s = 0;
  uint8_t* pixels = surface ? surface->Create_Copy_Of_Pixels(w, h, s, false) : nullptr;
  width = int(w);
  height = int(h);
  size = int(s);
  return pixels;
}

}  // namespace

EnvironmentMapManagerClass::EnvironmentMapManagerClass() = default;

EnvironmentMapManagerClass::~EnvironmentMapManagerClass() {
  for (BaseEntry& e : BaseGridTextures) {
    if (e.Surface) e.Surface->Release_Ref();
    if (e.Source) e.Source->Release_Ref();
    if (e.Composed) e.Composed->Release_Ref();
  }
}

int EnvironmentMapManagerClass::Axis_From_Text(const char* text) {
  if (text == nullptr) return AXIS_Z;
  if (text[0] == 'X' || text[0] == 'x') return AXIS_X;
  if (text[0] == 'Y' || text[0] == 'y') return AXIS_Y;
  return AXIS_Z;
}

// The base is twice the reflection in both directions, three bytes a pixel. The full picture goes
// into the lower right quarter; the half size picture fills the other three quarters as twelve
// tiles.
void EnvironmentMapManagerClass::Compose(uint8_t* base, int width, int height, const uint8_t* full,
                                         const uint8_t* half, int k) {
  if (base == nullptr || full == nullptr || half == nullptr || width <= 0 || height <= 0) return;
  const int row_bytes = 2 * width * 3;
  // For a 64 by 64 reflection a base row has 384 bytes, and the full picture starts at row 64,
  // byte 192 of the row.
  for (int y = 0; y < height; ++y) Add_Saturated(base + size_t(height + y) * row_bytes + size_t(width) * 3, full + size_t(y) * width * 3, width * 3, k);
  const int tw = width / 2;
  const int th = height / 2;
  if (tw <= 0 || th <= 0) return;
  for (int ty = 0; ty < 4; ++ty) {
    for (int tx = 0; tx < 4; ++tx) {
      // These four tiles are the quarter that already took the full picture; adding there again
      // would brighten it twice.
      if (tx >= 2 && ty >= 2) continue;
      for (int y = 0; y < th; ++y)
        Add_Saturated(base + size_t(ty * th + y) * row_bytes + size_t(tx * tw) * 3, half + size_t(y) * tw * 3, tw * 3, k);
    }
  }
}

void EnvironmentMapManagerClass::Init(const char* env_map_ini_filename) {
  if (REPORT_IF(!env_map_ini_filename || !env_map_ini_filename[0])) return;
  // A second call keeps the first settings, so the base list is not filled twice.
  if (Settings) return;
  Settings = std::make_unique<INIClass>(env_map_ini_filename);

  for (int n = 0;; ++n) {
    char section[32];
    std::snprintf(section, sizeof(section), "PROCTEX-%02d", n);
    if (Settings->Find_Section(section) == nullptr) break;
    // Room for one character past the limit and the terminator, so that a name too long can be
    // told from one that just fits.
    char name[MAX_BASE_NAME + 2] = {};
    const int length = Settings->Get_String(section, "BaseTexture", "missing_texture.tga", name, sizeof(name));
    if (length > MAX_BASE_NAME) {
      DEBUG_WARN("env maps", "%s: base texture name of %s is longer than %d characters; left out", env_map_ini_filename,
                 section, MAX_BASE_NAME);
      continue;
    }
    BaseEntry entry;
    entry.Name = name;
    // Made directly, not taken from the asset manager: the manager's texture of this name later
    // receives the composed picture, while this one must go on giving the bare grid.
    entry.Source = new TextureClass(name, nullptr, 0, TF_UNKNOWN, true);
    Read_Base(entry);
    BaseGridTextures.push_back(entry);
    FAIL_IF(!BaseGridTextures.back().Surface);
    if (BaseGridTextures.back().Surface == nullptr)
      BaseGridTextures.back().Surface =
          new SurfaceClass(32, 32, Get_Valid_Texture_Format(IMAGE_FORMAT, false));
  }
  // The detail the surfaces were read at; Get_Env_Map compares it with the current one to know
  // when to read them again.
  BaseReduction = TextureClass::Get_Reduction_Level();
  BaseLargeReduction = TextureClass::Is_Large_Texture_Extra_Reduction_Enabled();
}

bool EnvironmentMapManagerClass::Read_Base(BaseEntry& entry) {
  // A texture read before holds the picture of the detail of then: dropped, it loads at today's.
  if (entry.Source->Is_Initialized()) entry.Source->Invalidate();
  SurfaceClass* surface = Load_Surface_Now(entry.Source);
  if (surface == nullptr) return false;
  // The old surface goes only once the new one is there, so a failed read leaves the entry with a
  // usable image.
  if (entry.Surface) entry.Surface->Release_Ref();
  entry.Surface = surface;
  return true;
}

void EnvironmentMapManagerClass::Get_Env_Map(int background, bool brighten) {
  // Counts the textures given a new picture by this call; an early return leaves it at 0.
  LastComposed = 0;
  if (!Settings) return;
  char section[32];
  std::snprintf(section, sizeof(section), "BACK-%i", background);
  char name[MAX_REFLECTION_NAME + 2] = {};
  int length = Settings->Get_String(section, "Texture", "", name, sizeof(name));
  if (length == 0) length = Settings->Get_String("BACK-DEFAULT", "Texture", "", name, sizeof(name));
  if (REPORT_IF(!name[0])) return;
  if (length > MAX_REFLECTION_NAME) {
    DEBUG_WARN("env maps", "reflection name of background %d is longer than %d characters", background,
               MAX_REFLECTION_NAME);
    return;
  }
  char axis[8] = {};
  // The axis comes from the background's own section even when the texture name came from
  // BACK-DEFAULT; without an entry it is Z.
  Settings->Get_String(section, "Axis", "Z", axis, sizeof(axis));
  CurrentAxis = Axis_From_Text(axis);

  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  if (REPORT_IF(!assets)) return;
  // The reflection is read at the detail of now (a change of the detail dropped the one read before):
  // base images read at another detail would measure other than twice its size.
  if (BaseReduction != TextureClass::Get_Reduction_Level() ||
      BaseLargeReduction != TextureClass::Is_Large_Texture_Extra_Reduction_Enabled()) {
    for (BaseEntry& entry : BaseGridTextures)
      if (!Read_Base(entry))
        DEBUG_WARN("env maps", "%s: not read again at the texture detail of now; the image read before is kept",
                   entry.Name.c_str());
    BaseReduction = TextureClass::Get_Reduction_Level();
    BaseLargeReduction = TextureClass::Is_Large_Texture_Extra_Reduction_Enabled();
  }
  TextureClass* reflection = assets->Get_Texture(name, 0, TF_UNKNOWN, true);
  SurfaceClass* reflection_surface = Load_Surface_Now(reflection);
  if (reflection) reflection->Release_Ref();
  if (REPORT_IF(!reflection_surface)) return;

  SurfaceClass::SurfaceDescription reflection_desc;
  reflection_surface->Get_Description(reflection_desc);
  const unsigned W = reflection_desc.Width;
  const unsigned H = reflection_desc.Height;
  // Below 2 the integer halving would give a half surface with a side of 0.
  if (REPORT_IF(W < 2 || H < 2)) {
    reflection_surface->Release_Ref();
    return;
  }
  auto* full_surface = new SurfaceClass(W, H, IMAGE_FORMAT);
  full_surface->Copy(0, 0, 0, 0, W, H, reflection_surface);
  auto* half_surface = new SurfaceClass(W / 2, H / 2, IMAGE_FORMAT);
  half_surface->Stretch_Copy(0, 0, W / 2, H / 2, 0, 0, W, H, full_surface);
  reflection_surface->Release_Ref();

  int width, height, size;
  uint8_t* full = Pixels_Of(full_surface, width, height, size);
  // A failed check skips the loop but still runs on to the releases at the end, where deleting a
  // null pointer does nothing.
  bool ok = !REPORT_IF(width != (int)reflection_desc.Width || height != (int)reflection_desc.Height || size != 3);
  uint8_t* half = ok ? Pixels_Of(half_surface, width, height, size) : nullptr;
  ok = ok && !REPORT_IF(width != (int)reflection_desc.Width / 2 || height != (int)reflection_desc.Height / 2 || size != 3);

  for (size_t e = 0; ok && e < BaseGridTextures.size(); ++e) {
    BaseEntry& entry = BaseGridTextures[e];
    TextureClass* grid_texture = assets->Get_Texture(entry.Name.c_str(), 0, TF_UNKNOWN, false);
    if (REPORT_IF(!grid_texture)) continue;
    SurfaceClass::SurfaceDescription base_desc;
    entry.Surface->Get_Description(base_desc);
    // A 64 by 64 reflection needs a 128 by 128 base. Compose takes its offsets from the reflection
    // size alone, so another base size would misplace rows or write past the buffer. Only this
    // entry is skipped.
    if (REPORT_IF(reflection_desc.Width * 2 != base_desc.Width || reflection_desc.Height * 2 != base_desc.Height)) {
      grid_texture->Release_Ref();
      continue;
    }
    auto* new_surface = new SurfaceClass(base_desc.Width, base_desc.Height, IMAGE_FORMAT);
    if (REPORT_IF(!new_surface->Peek_D3D_Surface())) {
      new_surface->Release_Ref();
      grid_texture->Release_Ref();
      continue;
    }
    new_surface->Copy(0, 0, 0, 0, base_desc.Width, base_desc.Height, entry.Surface);
    uint8_t* pixels = Pixels_Of(new_surface, width, height, size);
    if (REPORT_IF(width != (int)base_desc.Width || height != (int)base_desc.Height || size != 3) || pixels == nullptr) {
      delete[] pixels;
      new_surface->Release_Ref();
      grid_texture->Release_Ref();
      continue;
    }
    // Brightening adds the reflection at double strength.
    Compose(pixels, int(W), int(H), full, half, brighten ? 2 : 1);
    new_surface->Copy_From_Memory(pixels);
    delete[] pixels;
    if (IDirect3DTexture8* d3d = DX8Wrapper::Create_Texture_From_Surface(new_surface->Peek_D3D_Surface(), 0)) {
      // The composed picture lives only here, its file holds the bare grid: the texture keeps it as a
      // texture made in memory, through the inactivity sweep and every invalidation, stays filed while
      // no model holds it (the release of unused assets on a change of view mode), and the recoloured
      // copies of its name take it too.
      grid_texture->Set_D3D_Texture(d3d, true, true);
      grid_texture->Set_In_Memory();
      d3d->Release();
      // Comes after the texture has its new picture, since the recoloured copies are made from it.
      if (auto* client_assets = dynamic_cast<ZLTAssetManager*>(assets)) client_assets->Recolor_Copies_Of(grid_texture);
      // Holds one reference per entry however often it is composed; a repeat with the same texture
      // adds none.
      if (entry.Composed != grid_texture) {
        grid_texture->Add_Ref();
        if (entry.Composed) entry.Composed->Release_Ref();
        entry.Composed = grid_texture;
      }
      ++LastComposed;
    }
    new_surface->Release_Ref();
    grid_texture->Release_Ref();
  }
  delete[] full;
  delete[] half;
  full_surface->Release_Ref();
  half_surface->Release_Ref();
}
