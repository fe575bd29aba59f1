// Reading files out of an archive, against PhysicsFS over a stored (uncompressed) ZIP of the same
// files, in the same run. Each iteration finds, opens, measures, reads whole and closes 64 entries
// picked at random (the same sequence on both sides) out of 2,000 of 64 to 16,383 bytes. Archives
// are opened once, outside the timing, as a program mounts them at start-up; the files stay in the
// page cache. After the usual output come the ratios of the pairs (PhysicsFS's time / ours, medians
// of interleaved repetitions):
//   Ours_Archive_Entries / Physfs_Zip_Entries   the archive alone: the "MIX1" archive factory over a
//                                               disk factory, PhysicsFS with only the ZIP mounted.
//   Ours_Reading_Factory / Physfs_Search_Path   through the program's reading factory: the search
//                                               path of ten folders (holding other loose files)
//                                               comes first, then the archive; PhysicsFS mounts the
//                                               same ten folders before the ZIP.
// PhysicsFS finds names as given (case matters); ours without regard to case. Names are asked in
// the case they are stored in on both sides.

#include <benchmark/benchmark.h>
#include <physfs.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Qflib/ffactory.h"
#include "Qflib/mixfile.h"
#include "app/shared/combo_ffactory.h"
#include "tests/support/peer_ratio.h"
#include "sample_gen/mix_writer.h"

namespace {

constexpr int kEntries = 2000;
constexpr int kPerIteration = 64;
constexpr int kFolders = 10;

struct Rng {
  uint32_t x = 0x9E3779B9u;
  uint32_t Next() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  }
};

void Put16(std::string& out, uint32_t v) {
  out.push_back(char(v & 0xFF));
  out.push_back(char((v >> 8) & 0xFF));
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A ZIP of stored entries: local headers with the data, the central directory, its end record.
std::string Build_Stored_Zip(const std::vector<std::string>& names, const std::vector<ByteVector>& data) {
  std::string zip, central;
  for (size_t i = 0; i < names.size(); ++i) {
    const uint32_t crc = uint32_t(crc32(0, data[i].data(), uInt(data[i].size())));
    const uint32_t offset = uint32_t(zip.size()), size = uint32_t(data[i].size());
    Put32(zip, 0x04034B50u);
    Put16(zip, 10);  // version needed
    Put16(zip, 0);   // flags
    Put16(zip, 0);   // stored
    Put16(zip, 0);   // time
    Put16(zip, 0x21);  // date: 1 January 1980
    Put32(zip, crc);
    Put32(zip, size);
    Put32(zip, size);
    Put16(zip, uint32_t(names[i].size()));
    Put16(zip, 0);
    zip += names[i];
    zip.append(reinterpret_cast<const char*>(data[i].data()), data[i].size());

    Put32(central, 0x02014B50u);
    Put16(central, 20);
    Put16(central, 10);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0x21);
    Put32(central, crc);
    Put32(central, size);
    Put32(central, size);
    Put16(central, uint32_t(names[i].size()));
    Put16(central, 0);  // extra
    Put16(central, 0);  // comment
    Put16(central, 0);  // disk
    Put16(central, 0);  // internal attributes
    Put32(central, 0);  // external attributes
    Put32(central, offset);
    central += names[i];
  }
  const uint32_t central_offset = uint32_t(zip.size());
  zip += central;
  Put32(zip, 0x06054B50u);
  Put16(zip, 0);
  Put16(zip, 0);
  Put16(zip, uint32_t(names.size()));
  Put16(zip, uint32_t(names.size()));
  Put32(zip, uint32_t(central.size()));
  Put32(zip, central_offset);
  Put16(zip, 0);
  return zip;
}

// The files, written once per run below the temporary folder: Data/Mixfiles/BENCH.MIX, bench.zip,
// and ten loose folders with 50 other files each. Removed at exit.
struct Fixture {
  std::filesystem::path root;
  std::vector<std::string> names;
  std::vector<int> picks;  // the entry of each read, the same sequence for both sides
  std::vector<std::string> folders;  // the loose folders, absolute, ending in "/"
  std::string search_path;  // the folders joined with ";"
  size_t largest = 0;

  Fixture() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tess_archive_bench_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    root = pattern;
    Rng rng;
    std::vector<ByteVector> data;
    MixWriterClass mix;
    for (int i = 0; i < kEntries; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "data/set%02d/entry%04d.bin", i % 20, i);
      names.emplace_back(name);
      ByteVector bytes(64 + rng.Next() % 16320);
      for (auto& b : bytes) b = uint8_t(rng.Next());
      largest = std::max(largest, bytes.size());
      mix.Add(name, bytes);
      data.push_back(std::move(bytes));
    }
    std::filesystem::create_directories(root / "Data" / "Mixfiles");
    const ByteVector archive = mix.Build();
    std::ofstream(root / "Data" / "Mixfiles" / "BENCH.MIX", std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()), std::streamsize(archive.size()));
    const std::string zip = Build_Stored_Zip(names, data);
    std::ofstream(root / "bench.zip", std::ios::binary).write(zip.data(), std::streamsize(zip.size()));
    for (int f = 0; f < kFolders; ++f) {
      const std::filesystem::path dir = root / "Loose" / ("folder" + std::to_string(f));
      std::filesystem::create_directories(dir / "data");
      for (int k = 0; k < 50; ++k) std::ofstream(dir / ("other" + std::to_string(k) + ".ini")) << "[S]\nk=" << k << "\n";
      folders.push_back(dir.string() + "/");
      search_path += folders.back() + ";";
      // Folders made long before the run, as installed data is: no folder looks freshly changed.
      const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
      std::filesystem::last_write_time(dir / "data", past);
      std::filesystem::last_write_time(dir, past);
    }
    for (int i = 0; i < kPerIteration * 256; ++i) picks.push_back(int(rng.Next() % kEntries));
  }
  ~Fixture() {
    std::error_code ignored;
    if (!root.empty()) std::filesystem::remove_all(root, ignored);
  }
};

Fixture& Files() {
  static Fixture f;
  return f;
}

// Reads the pick's entries through a factory: find, open, size, read whole, close, hand back.
template <typename Factory>
int64_t Read_Entries(Factory& factory, const Fixture& fx, size_t& next, std::vector<char>& buffer) {
  int64_t bytes = 0;
  for (int k = 0; k < kPerIteration; ++k) {
    const std::string& name = fx.names[size_t(fx.picks[next])];
    next = (next + 1) % fx.picks.size();
    FileClass* file = factory.Get_File(name.c_str());
    if (file != nullptr && file->Open(FileClass::READ)) {
      const int size = file->Size();
      bytes += file->Read(buffer.data(), size);
      file->Close();
    }
    factory.Return_File(file);
  }
  return bytes;
}

int64_t Physfs_Read_Entries(const Fixture& fx, size_t& next, std::vector<char>& buffer) {
  int64_t bytes = 0;
  for (int k = 0; k < kPerIteration; ++k) {
    const std::string& name = fx.names[size_t(fx.picks[next])];
    next = (next + 1) % fx.picks.size();
    PHYSFS_File* file = PHYSFS_openRead(name.c_str());
    if (file != nullptr) {
      const PHYSFS_sint64 size = PHYSFS_fileLength(file);
      bytes += PHYSFS_readBytes(file, buffer.data(), PHYSFS_uint64(size));
      PHYSFS_close(file);
    }
  }
  return bytes;
}

void Report(benchmark::State& state, int64_t bytes) {
  state.SetItemsProcessed(int64_t(state.iterations()) * kPerIteration);
  state.SetBytesProcessed(bytes);
}

void Ours_Archive_Entries(benchmark::State& state) {
  const Fixture& fx = Files();
  DiskFileFactoryClass disk;
  disk.Set_Sub_Directory((fx.root / "Data" / "Mixfiles").string().append("/").c_str());
  MixArchiveFactoryClass mix("BENCH.MIX", &disk);
  if (mix.Entry_Count() != kEntries) {
    state.SkipWithError("archive not read");
    return;
  }
  std::vector<char> buffer(fx.largest);
  size_t next = 0;
  int64_t bytes = Read_Entries(mix, fx, next, buffer);  // warm-up
  bytes = 0;
  for (auto _ : state) bytes += Read_Entries(mix, fx, next, buffer);
  Report(state, bytes);
}

bool Physfs_Mount(const Fixture& fx, bool with_folders) {
  if (!PHYSFS_isInit() && !PHYSFS_init(nullptr)) return false;
  if (with_folders) {
    for (const std::string& f : fx.folders) {
      if (!PHYSFS_mount(f.c_str(), nullptr, 1)) return false;
    }
  }
  return PHYSFS_mount((fx.root / "bench.zip").string().c_str(), nullptr, 1) != 0;
}

void Physfs_Unmount(const Fixture& fx) {
  PHYSFS_unmount((fx.root / "bench.zip").string().c_str());
  for (const std::string& f : fx.folders) PHYSFS_unmount(f.c_str());
}

// Reads the entries through PhysicsFS, with the ZIP alone or the folders mounted before it.
void Physfs_Read(benchmark::State& state, bool with_folders) {
  const Fixture& fx = Files();
  if (!Physfs_Mount(fx, with_folders)) {
    state.SkipWithError(with_folders ? "PhysicsFS could not mount the folders and the ZIP"
                                     : "PhysicsFS could not mount the ZIP");
    return;
  }
  std::vector<char> buffer(fx.largest);
  size_t next = 0;
  int64_t bytes = Physfs_Read_Entries(fx, next, buffer);
  bytes = 0;
  for (auto _ : state) bytes += Physfs_Read_Entries(fx, next, buffer);
  Report(state, bytes);
  Physfs_Unmount(fx);
}

void Physfs_Zip_Entries(benchmark::State& state) { Physfs_Read(state, false); }

void Ours_Reading_Factory(benchmark::State& state) {
  const Fixture& fx = Files();
  const StringClass old_path = TheDiskFileFactory->Get_Sub_Directory();
  TheDiskFileFactory->Set_Sub_Directory(fx.search_path.c_str());
  {
    ComboFileFactoryClass combo((fx.root / "Data" / "Mixfiles").string().append("/").c_str());
    if (combo.Archive_Count() != 1) {
      state.SkipWithError("archive not found");
    } else {
      std::vector<char> buffer(fx.largest);
      size_t next = 0;
      int64_t bytes = Read_Entries(combo, fx, next, buffer);
      bytes = 0;
      for (auto _ : state) bytes += Read_Entries(combo, fx, next, buffer);
      Report(state, bytes);
    }
  }
  TheDiskFileFactory->Set_Sub_Directory(old_path.Peek_Buffer());
}

void Physfs_Search_Path(benchmark::State& state) { Physfs_Read(state, true); }

}  // namespace

BENCHMARK(Ours_Archive_Entries);
BENCHMARK(Physfs_Zip_Entries);
BENCHMARK(Ours_Reading_Factory);
BENCHMARK(Physfs_Search_Path);

int main(int argc, char** argv) {
  return peer_ratio::Run_With_Ratios(argc, argv,
                                     {{"archive entries", "Ours_Archive_Entries", "Physfs_Zip_Entries"},
                                      {"search path and archive", "Ours_Reading_Factory", "Physfs_Search_Path"}},
                                     "PhysicsFS");
}
