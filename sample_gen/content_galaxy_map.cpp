// The galaxy map's art in the session archive: the sector, planet, dot and home-marker models, the
// star background and the grid (a plane whose texture the map tiles), the glow of a system's quad
// ("sm_system00.tga"), the gate lines' sections and the map's settings in "galaxy_map_c.ini", and the
// two name labels of "fc_radar.ini".

#include <cmath>

#include "sample_gen/ini_text.h"
#include "sample_gen/sample_content.h"
#include "sample_gen/screen_table.h"
#include "sample_gen/targa_writer.h"

namespace {

Q3DModel Glowing(const std::string& name, Q3DMesh mesh, Q3DColor colour) {
  Q3DModel model;
  model.Name = name;
  model.Tree = Q3DTree(name);
  Q3DMesh m = Coloured(std::move(mesh), "body", {0, 0, 0}, "glow");
  m.Materials[0].Ambient = {0, 0, 0};
  m.Materials[0].Emissive = colour;
  model.Add_Part(m);
  return model;
}

// A soft round glow, brightest in the middle: the system quad's picture.
ImageRGBA System_Glow() {
  constexpr int SIZE = 64;
  ImageRGBA image(SIZE, SIZE, {0, 0, 0, 0});
  for (int y = 0; y < SIZE; ++y)
    for (int x = 0; x < SIZE; ++x) {
      const float dx = (float(x) + 0.5f) / SIZE * 2.0f - 1.0f, dy = (float(y) + 0.5f) / SIZE * 2.0f - 1.0f;
      const float r = std::sqrt(dx * dx + dy * dy);
      const float v = r >= 1.0f ? 0.0f : 1.0f - r * 0.7f;
      const uint8_t c = uint8_t(v * 255.0f);
      image.At(x, y) = {c, c, c, c};
    }
  return image;
}

// Grid lines one texel wide on a 32-texel cell.
ImageRGBA Grid_Cell() {
  constexpr int SIZE = 32;
  ImageRGBA image(SIZE, SIZE, {0, 0, 0, 0});
  for (int i = 0; i < SIZE; ++i) image.At(i, 0) = image.At(0, i) = {60, 90, 140, 255};
  return image;
}

// A line's picture: white across its length, fading to the edges across its width.
ImageRGBA Line_Glow() {
  constexpr int SIZE = 16;
  ImageRGBA image(SIZE, SIZE, {0, 0, 0, 0});
  for (int y = 0; y < SIZE; ++y)
    for (int x = 0; x < SIZE; ++x) {
      const float across = std::fabs((float(y) + 0.5f) / SIZE * 2.0f - 1.0f);
      const uint8_t c = uint8_t((1.0f - across * 0.5f) * 255.0f);
      image.At(x, y) = {c, c, c, 255};
    }
  return image;
}

}  // namespace

// A system's view fits a sphere of "SystemZoomMinRadius" (10) into the map's height: the large star
// map window's map shows 20 map units over its height. A name's glyph pixel is "SystemNameScale" x
// 640 / screen width map units, so the map units per layout unit draw it one screen pixel a glyph
// pixel, sharp, at any screen size.
void Put_Galaxy_Map_Settings(IniText& ini) {
  constexpr float ZOOM_MIN_RADIUS = 10;
  ini.Put("GalaxyMap", "Size", "100").Put("GalaxyMap", "SystemPosScale", "1.0").Put("GalaxyMap", "SectorPosScale", "1.0");
  ini.Put("GalaxyMap", "GalaxyShiftX", "0.0").Put("GalaxyMap", "GalaxyShiftY", "0.0");
  ini.Put_Float("GalaxyMap", "SystemNameScale", 2 * ZOOM_MIN_RADIUS / (STARMAP_TOP - STARMAP_BOTTOM));
  ini.Put_Float("Render", "SystemZoomMinRadius", ZOOM_MIN_RADIUS);
  ini.Put("InterGateLine", "Width", "0.4").Put("InterGateLine", "Texture", "glow.tga").Put("InterGateLine", "UVTile", "1.0");
  ini.Put("IntraGateLine", "Width", "0.25").Put("IntraGateLine", "Texture", "glow.tga").Put("IntraGateLine", "UVTile", "1.0");
}

void Add_Galaxy_Map_Content(SampleSet& set) {
  Add_Model_File(set, Glowing("sm_sector", Make_Box({0, 0, 0}, {1.2f, 1.2f, 0.4f}), {200, 200, 200}));
  Add_Model_File(set, Glowing("sm_planet", Make_Ellipsoid({0, 0, 0}, {0.8f, 0.8f, 0.8f}, 4, 8), {200, 200, 200}));
  Add_Model_File(set, Glowing("sm_dot", Make_Box({0, 0, 0}, {1, 1, 0.2f}), {255, 255, 255}));
  Add_Model_File(set, Glowing("sm_sector_home", Make_Box({0, 0, 0}, {2.0f, 2.0f, 0.2f}), {255, 255, 255}));
  // The background: a dim plane the map scales by its "Size".
  Add_Model_File(set, Glowing("sm_galaxy", Make_Quad(0, 0, 2, 2), {10, 12, 30}));
  Q3DModel grid = Glowing("sm_grid", Make_Quad(0, 0, 1, 1), {255, 255, 255});
  grid.Meshes[0].Textures = {"sm_grid.tga"};
  grid.Meshes[0].Shaders = {Q3DShader::Alpha_Blend(true)};
  Add_Model_File(set, grid);
  set.Add("sm_system00.tga", Encode_Targa(System_Glow(), true));
  set.Add("sm_grid.tga", Encode_Targa(Grid_Cell(), true));
  // The lines' picture: the gate lines and the loading screen's route line.
  set.Add("glow.tga", Encode_Targa(Line_Glow(), true));
}
