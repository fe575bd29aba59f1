#pragma once
// The build's sample set read back through the project's archive, chunk and INI readers, for the
// tests of the set.

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Qflib/bytesource.h"
#include "Qflib/chunkio.h"
#include "Qflib/ffactory.h"
#include "Qflib/ini.h"
#include "Qflib/mixfile.h"
#include "platform/kernel/byte_order.h"
#include "sample_gen/memory_file.h"

namespace sample_test {

using Bytes = std::vector<uint8_t>;

// The build's archive, read once per test program.
class SampleArchive {
 public:
  explicit SampleArchive(const char* name = "SAMPLE.MIX") : Mix(Folder(Disk, name), &Disk) {}
  static SampleArchive& Get() {
    static SampleArchive archive;
    return archive;
  }
  // The game session's archive beside it.
  static SampleArchive& Session() {
    static SampleArchive archive("SESSION.MIX");
    return archive;
  }
  // The entry's bytes; false when the archive has no such name.
  bool Read(const std::string& name, Bytes& out) {
    FileClass* f = Mix.Get_File(name.c_str());
    if (f == nullptr) return false;
    const bool ok = f->Open(FileClass::READ);
    out.assign(ok ? size_t(std::max(0, f->Size())) : 0, 0);
    const bool all = ok && (out.empty() || f->Read(out.data(), int(out.size())) == int(out.size()));
    f->Close();
    Mix.Return_File(f);
    return all;
  }
  std::vector<std::string> Names() {
    GrowableVectorClass<StringClass> list;
    Mix.Read_Names(list);
    std::vector<std::string> v;
    for (int i = 0; i < list.Count(); ++i) v.push_back(list[i].Peek_Buffer());
    return v;
  }

  DiskFileFactoryClass Disk;
  MixArchiveFactoryClass Mix;

 private:
  // Points the disk factory at the build's archive folder before the archive is opened.
  static const char* Folder(DiskFileFactoryClass& disk, const char* name) {
    disk.Set_Sub_Directory((std::string(TESS_SAMPLE_DIR) + "/Data/Mixfiles/").c_str());
    return name;
  }
};

inline bool Load_Ini(const std::string& name, INIClass& ini, SampleArchive& archive = SampleArchive::Get()) {
  Bytes b;
  if (!archive.Read(name, b)) return false;
  BufferSourceClass source(b.data(), int(b.size()));
  return ini.Load(source);
}

inline std::string Get(const INIClass& ini, const char* section, const char* key) { return ini.Get_String(section, key, "").Peek_Buffer(); }

// The pivots of every tree, the trees' names and each hierarchy model's tree and pivot indices, as
// a file's chunks give them.
struct Q3DContents {
  std::map<std::string, std::vector<std::string>> Trees;
  // Per tree, each pivot's parent index (-1 for the root) and its translation from the parent.
  struct Pivot {
    int Parent = -1;
    float X = 0, Y = 0, Z = 0;
    float Q[4] = {0, 0, 0, 1};  // the rotation from the parent, x, y, z, w
  };
  std::map<std::string, std::vector<Pivot>> Pivots;
  std::vector<std::pair<std::string, std::vector<int>>> Models;  // tree name, pivot of each part
  std::vector<std::pair<std::string, int>> Meshes;               // "MODEL.PART", vertex count
  // Each mesh's triangles whose winding turns away from its vertex normals (the renderer culls
  // them from the side they face), by "MODEL.PART".
  std::map<std::string, int> BackWound;
  // Each mesh's positions and vertex normals, three floats a vertex, by "MODEL.PART".
  std::map<std::string, std::pair<std::vector<float>, std::vector<float>>> Vertices;
  std::map<std::string, uint32_t> Attributes;  // each mesh's header attributes, by "MODEL.PART"
  std::vector<std::string> AnimTrees;
  std::vector<std::string> Textures;  // every texture name of every mesh
  std::string Error;
};

inline std::string Fixed(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), 16)); }

inline Q3DContents Parse_Q3D(const Bytes& bytes) {
  Q3DContents c;
  MemoryFileClass file(bytes);
  ChunkReaderClass reader(&file);
  int top = 0;
  while (reader.Open_Chunk()) {
    ++top;
    const uint32_t id = reader.Cur_Chunk_ID();
    if (id == 0x100) {
      uint8_t h[36];
      std::string name;
      std::vector<std::string> pivots;
      std::vector<Q3DContents::Pivot> placed;
      while (reader.Open_Chunk()) {
        if (reader.Cur_Chunk_ID() == 0x101 && reader.Read(h, 36) == 36) name = Fixed(h + 4);
        if (reader.Cur_Chunk_ID() == 0x102) {
          const uint32_t n = bytes::Get_LE32(h + 20);
          for (uint32_t i = 0; i < n; ++i) {
            uint8_t p[60];
            if (reader.Read(p, 60) != 60) c.Error = "short pivot";
            const uint32_t parent = bytes::Get_LE32(p + 16);
            if ((i == 0) != (parent == 0xFFFFFFFFu) || (i > 0 && parent >= i)) c.Error = "pivot " + Fixed(p) + " has no earlier parent";
            pivots.push_back(Fixed(p));
            placed.push_back({int(parent), bytes::Get_LE_Float(p + 20), bytes::Get_LE_Float(p + 24), bytes::Get_LE_Float(p + 28),
                              {bytes::Get_LE_Float(p + 44), bytes::Get_LE_Float(p + 48), bytes::Get_LE_Float(p + 52), bytes::Get_LE_Float(p + 56)}});
          }
        }
        reader.Close_Chunk();
      }
      c.Trees[name] = pivots;
      c.Pivots[name] = placed;
    } else if (id == 0x0000) {
      uint8_t h[116];
      if (!reader.Open_Chunk() || reader.Cur_Chunk_ID() != 0x1F || reader.Read(h, 116) != 116) c.Error = "mesh header not first";
      reader.Close_Chunk();
      std::vector<float> positions, normals;
      std::vector<uint32_t> triangles;
      const auto floats = [&](std::vector<float>& out) {
        out.resize(reader.Cur_Chunk_Length() / 4);
        std::vector<uint8_t> raw(out.size() * 4);
        if (reader.Read(raw.data(), uint32_t(raw.size())) != raw.size()) c.Error = "short vertex chunk";
        for (size_t i = 0; i < out.size(); ++i) out[i] = bytes::Get_LE_Float(&raw[i * 4]);
      };
      while (reader.Open_Chunk()) {
        if (reader.Cur_Chunk_ID() == 0x02) floats(positions);
        if (reader.Cur_Chunk_ID() == 0x03) floats(normals);
        if (reader.Cur_Chunk_ID() == 0x20) {
          uint8_t t[32];
          while (reader.Read(t, 32) == 32)
            for (int k = 0; k < 3; ++k) triangles.push_back(bytes::Get_LE32(t + 4 * k));
        }
        if (reader.Cur_Chunk_ID() == 0x30) {
          while (reader.Open_Chunk()) {
            while (reader.Open_Chunk()) {
              if (reader.Cur_Chunk_ID() == 0x32) {
                std::string name(reader.Cur_Chunk_Length(), '\0');
                reader.Read(name.data(), uint32_t(name.size()));
                c.Textures.push_back(name.c_str());
              }
              reader.Close_Chunk();
            }
            reader.Close_Chunk();
          }
        }
        reader.Close_Chunk();
      }
      c.Meshes.push_back({Fixed(h + 24) + "." + Fixed(h + 8), int(bytes::Get_LE32(h + 44))});
      c.Vertices[c.Meshes.back().first] = {positions, normals};
      c.Attributes[c.Meshes.back().first] = bytes::Get_LE32(h + 4);
      if (normals.size() == positions.size()) {
        int back = 0;
        for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
          float p[3][3], n[3] = {0, 0, 0};
          bool inside = true;
          for (int k = 0; k < 3; ++k) {
            const size_t v = triangles[t + size_t(k)] * 3;
            if (v + 2 >= positions.size()) inside = false;
            for (int a = 0; a < 3 && inside; ++a) {
              p[k][a] = positions[v + size_t(a)];
              n[a] += normals[v + size_t(a)];
            }
          }
          if (!inside) continue;
          const float e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
          const float e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
          const float x[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
          if (x[0] * n[0] + x[1] * n[1] + x[2] * n[2] < -1e-6f) ++back;
        }
        if (back > 0) c.BackWound[c.Meshes.back().first] = back;
      }
    } else if (id == 0x300) {
      uint8_t h[40];
      std::pair<std::string, std::vector<int>> model;
      while (reader.Open_Chunk()) {
        if (reader.Cur_Chunk_ID() == 0x301 && reader.Read(h, 40) == 40) model.first = Fixed(h + 20);
        uint8_t n[18];
        if (reader.Cur_Chunk_ID() == 0x302 && reader.Read(n, 18) == 18) model.second.push_back(bytes::Get_LE16(n + 16));
        reader.Close_Chunk();
      }
      c.Models.push_back(model);
    } else if (id == 0x200) {
      uint8_t h[44];
      if (reader.Open_Chunk() && reader.Read(h, 44) == 44) c.AnimTrees.push_back(Fixed(h + 20));
      reader.Close_Chunk();
    }
    reader.Close_Chunk();
  }
  if (file.Position != int(bytes.size())) c.Error = "bytes after the last chunk";
  if (top == 0) c.Error = "no chunks";
  return c;
}

// The tree's pivots, from the file itself or from the file named after the tree.
inline std::vector<std::string> Tree_Pivots(const std::string& tree, const Q3DContents& in_file) {
  auto it = in_file.Trees.find(tree);
  if (it != in_file.Trees.end()) return it->second;
  Bytes b;
  if (!SampleArchive::Get().Read(tree + ".q3d", b)) return {};
  const Q3DContents other = Parse_Q3D(b);
  it = other.Trees.find(tree);
  return it == other.Trees.end() ? std::vector<std::string>{} : it->second;
}

// Each screen-text file and the screen model its texts attach to.
inline const std::vector<std::pair<std::string, std::string>>& Screen_Text_Files() {
  static const std::vector<std::pair<std::string, std::string>> files = {
      {"FE_Front.ini", "FE_Front"},         {"FA_FE01B.INI", "FE01B"},           {"FE_End.ini", "FE_End"},
      {"FA_FE12B.ini", "FE12B"},            {"fa_fe_class00.ini", "fe_class00"}, {"fa_fe_avatar00.ini", "fe_avatar00"},
      {"fa_ship01.ini", "FA_SHIP01"},       {"fa_ship02.ini", "FA_SHIP02"},      {"fa_ship03.ini", "FA_SHIP03"},
      {"fa_ship04.ini", "FA_SHIP04"},       {"FA_FE14A.INI", "FE_POSTER00"}};
  return files;
}

}  // namespace sample_test
