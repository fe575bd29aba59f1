#pragma once
// A small galaxy for the galaxy map's tests: the map's models (each a glowing box or ball), the line
// picture, "galaxy_map_c.ini", and message builders for systems, sectors and gates.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/Client/hud/galaxy_map_client.h"
#include "app/shared/linear_buffer.h"
#include "tests/app/Client/world/rs_fixtures.h"
#include "sample_gen/targa_writer.h"

namespace galaxytest {

using Bytes = std::vector<uint8_t>;

inline void Put32(Bytes& out, const void* value) {
  const auto* p = static_cast<const uint8_t*>(value);
  out.insert(out.end(), p, p + 4);
}
inline void Put_U(Bytes& out, uint32_t v) { Put32(out, &v); }
inline void Put_I(Bytes& out, int32_t v) { Put32(out, &v); }
inline void Put_F(Bytes& out, float v) { Put32(out, &v); }
inline void Put_Text(Bytes& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}

inline Bytes System(int32_t id, uint32_t hash, const std::string& name, Vector3 colour, Vector3 at, int32_t side = 3) {
  Bytes b;
  Put_I(b, id);
  Put_U(b, hash);
  Put_Text(b, name);
  for (float v : {colour.x, colour.y, colour.z, at.x, at.y, at.z, 1.0f}) Put_F(b, v);
  Put_I(b, side);
  return b;
}
inline Bytes Sector(int32_t id, uint32_t hash, uint32_t system, const std::string& name, int32_t kind, Vector3 offset) {
  Bytes b;
  Put_I(b, id);
  Put_U(b, hash);
  Put_U(b, system);
  Put_Text(b, name);
  Put_I(b, kind);
  for (float v : {offset.x, offset.y, offset.z}) Put_F(b, v);
  return b;
}
inline Bytes Gate(int32_t id, uint32_t from, uint32_t to) {
  Bytes b;
  Put_I(b, id);
  Put_U(b, from);
  Put_U(b, to);
  return b;
}
inline Bytes Sync(uint32_t echo, int32_t count) {
  Bytes b;
  Put_U(b, echo);
  Put_I(b, count);
  return b;
}

// Feeds one message; the answer's bytes of a synchronisation.
inline bool Feed(ClientGalaxyMapClass& map, int32_t type, Bytes data, Bytes* answer = nullptr) {
  LinearBuffer in(data.empty() ? nullptr : data.data(), int(data.size()), 16, false);
  LinearBuffer out(0, 1024);
  const bool taken = map.Process_Message(type, in, &out);
  if (answer != nullptr) answer->assign(out.Get_Buffer(), out.Get_Buffer() + out.Get_Size());
  return taken;
}

// The models and settings of the map, written into the test's folder and loaded.
class GalaxyWorld : public rstest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Write_Glowing("sm_sector", Make_Box({0, 0, 0}, {1.2f, 1.2f, 0.4f}), {200, 200, 200});
    Write_Glowing("sm_planet", Make_Ellipsoid({0, 0, 0}, {0.8f, 0.8f, 0.8f}, 4, 8), {200, 200, 200});
    Write_Glowing("sm_dot", Make_Box({0, 0, 0}, {1, 1, 0.2f}), {255, 255, 255});
    Write_Glowing("sm_sector_home", Make_Box({0, 0, 0}, {2, 2, 0.2f}), {255, 255, 255});
    Write_Glowing("sm_galaxy", Make_Box({0, 0, 0}, {2, 2, 0.01f}), {10, 12, 30});
    Write_Glowing("sm_grid", Make_Box({0, 0, 0}, {1, 1, 0.01f}), {255, 255, 255});
    ImageRGBA line(8, 8, {255, 255, 255, 255});
    Folder.Write_Bytes("glow.tga", Encode_Targa(line, true));
    ImageRGBA quad(8, 8, {255, 255, 255, 255});
    Folder.Write_Bytes("sm_system00.tga", Encode_Targa(quad, true));
    Write_Settings("");
  }
  void Write_Settings(const std::string& extra) {
    Folder.Write_Text("galaxy_map_c.ini",
                      "[GalaxyMap]\nSize=100\n" + extra +
                          "\n[Render]\nSystemZoomMinRadius=10\n"
                          "[InterGateLine]\nTexture=glow.tga\nWidth=0.4\nUVTile=1.0\n"
                          "[IntraGateLine]\nTexture=glow.tga\nWidth=0.25\nUVTile=1.0\n"
                          "[SectorLoadLine]\nTexture=glow.tga\nWidth=6\n");
  }
  void Write_Glowing(const std::string& name, Q3DMesh mesh, Q3DColor colour) {
    Q3DModel model;
    model.Name = name;
    model.Tree = Q3DTree(name);
    mesh.Name = "BODY";
    mesh.Container = name;
    Q3DVertexMaterial glow;
    glow.Name = "glow";
    glow.Diffuse = {0, 0, 0};
    glow.Ambient = {0, 0, 0};
    glow.Emissive = colour;
    mesh.Materials = {glow};
    model.Add_Part(mesh);
    ByteVector bytes;
    std::string error;
    ASSERT_TRUE(Encode_Model(model, bytes, &error)) << error;
    Folder.Write_Bytes(name + ".Q3D", bytes);
    Load_Model(name);
  }
  // Two systems: "Vessa" (hash 100, red, at the origin) with a space sector 1001 at (2, -3), a planet
  // 1002 at (-2, 2) and a space sector 1003 at (4, 2); "Orin" (hash 200, blue, at (40, 0)) with a space
  // sector 2001 at its centre. Gates: 1001 -> 2001 and back (between the systems), 1001 -> 1002 (inside
  // Vessa). Sectors 1001 (id 1) and 2001 (id 5) are known.
  void Fill(ClientGalaxyMapClass& map) {
    Feed(map, 3, Sync(1, 0));
    Feed(map, 4, System(0, 100, "Vessa", {1.0f, 0.2f, 0.2f}, {0, 0, 0}));
    Feed(map, 5, Sector(1, 1001, 100, "Vessa Prime", 5, {2, -3, 0}));
    Feed(map, 6, Sector(2, 1002, 100, "Vessa Deep", 6, {-2, 2, 0}));
    Feed(map, 5, Sector(3, 1003, 100, "Vessa Rim", 5, {4, 2, 0}));
    Feed(map, 4, System(4, 200, "Orin", {0.2f, 0.3f, 1.0f}, {40, 0, 0}));
    Feed(map, 5, Sector(5, 2001, 200, "Orin Gate", 5, {0, 0, 0}));
    Feed(map, 8, Gate(6, 1001, 2001));
    Feed(map, 8, Gate(7, 2001, 1001));
    Feed(map, 8, Gate(8, 1001, 1002));
    Feed(map, 2, Bytes{0x22});  // ids 1 and 5
  }
};

}  // namespace galaxytest
