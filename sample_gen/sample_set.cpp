/*
 * Collects built files in memory and writes them out as an archive with companion files. The set's
 * Error steers the flow: the first failure stops the remaining builders, and the archive step
 * refuses a set that carries one. Each writer then stops at its first failed write, so its
 * manifest is reached only after everything before it succeeded.
 */
#include "sample_gen/sample_set.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <strings.h>

#include "Qflib/crc.h"
#include "sample_gen/file_output.h"
#include "sample_gen/mix_writer.h"
#include "sample_gen/sample_content.h"

// A refused file is not stored and nothing is returned, so callers learn of it through Ok().
void SampleSet::Add(const std::string& name, ByteVector data) {
  if (data.empty()) {
    Fail("sample file " + name + " came out empty");
    return;
  }
  // The match ignores case because the loose mirror lower-cases names: "Logo.tga" and "logo.tga"
  // would land on one path there.
  if (Find(name) != nullptr) {
    Fail("sample file " + name + " is made twice");
    return;
  }
  Files.push_back({name, std::move(data)});
}

// Searches Files only, not Beside. The pointer refers into the vector, so a later Add may leave it
// dangling.
const SampleFile* SampleSet::Find(const std::string& name) const {
  for (const SampleFile& f : Files) {
    if (strcasecmp(f.Name.c_str(), name.c_str()) == 0) return &f;
  }
  return nullptr;
}

// After a failure the set keeps the files added so far, so check the result before using them.
bool Build_Sample_Set(const SampleOptions& options, SampleSet& set) {
  Add_Shared_Ini_Files(set);
  if (set.Ok()) Add_Screen_Files(set);
  if (set.Ok()) Add_Fonts(options, set);
  if (set.Ok()) Add_Metal_Swatches(options, set);
  if (set.Ok()) Add_Cursors(set);
  if (set.Ok()) Add_Environment_Maps(set);
  if (set.Ok()) Add_Shadow_Textures(set);
  if (set.Ok()) Add_Sounds(options, set);
  if (set.Ok()) Add_Narrator(set);
  if (set.Ok()) Add_Palettes(set);
  if (set.Ok()) Add_Avatars(set);
  if (set.Ok()) Add_Creator_Screens(set);
  if (set.Ok()) Add_Ship_Files(set);
  if (set.Ok()) Add_Character_Fixture(set);
  if (set.Ok()) Add_Login_Screens(set);
  return set.Ok();
}

std::string Manifest_Text(const SampleSet& set) {
  std::vector<const SampleFile*> files;
  for (const SampleFile& f : set.Files) files.push_back(&f);
  for (const SampleFile& f : set.Beside) files.push_back(&f);
  // Sorting pointers leaves the set untouched and copies no file data. The order is by byte value,
  // so "Zeta" comes before "alpha".
  std::sort(files.begin(), files.end(), [](const SampleFile* a, const SampleFile* b) { return a->Name < b->Name; });
  std::string text = "# Tessival sample data set: name, size, CRC-32\n";
  for (const std::string& n : set.Notes) text += "# " + n + "\n";
  for (const SampleFile* f : files) {
    char line[64];
    // The name is appended outside the buffer, so its length does not matter: two tabs, at most 20
    // digits of size, 8 of CRC, the newline and the terminator need 32 bytes.
    std::snprintf(line, sizeof line, "\t%zu\t%08x\n", f->Data.size(), CRC_Memory(f->Data.data(), f->Data.size()));
    text += f->Name + line;
  }
  return text;
}

namespace {

std::string Loose_Path(const std::string& root, const std::string& name) {
  std::string rel = name;
  // "Maps\Sky.TGA" becomes "maps/sky.tga". The unsigned cast is needed because tolower is
  // undefined for negative char values.
  for (char& c : rel) c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return root + "/Data/Client/" + rel;
}

// The set's files as one archive at `archive` below the root, and their loose mirror when asked.
bool Write_Archive(const SampleOptions& options, const SampleSet& set, const char* archive_path, std::string* error) {
  if (!set.Ok()) {
    if (error != nullptr) *error = set.Error;
    return false;
  }
  MixWriterClass mix;
  for (const SampleFile& f : set.Files) {
    if (!mix.Add(f.Name, f.Data, error)) return false;
  }
  const ByteVector archive = mix.Build(error);
  // An empty archive counts as failure, before anything is written.
  if (archive.empty()) return false;
  const std::string& root = options.OutDir;
  if (!Write_File_Atomic(root + "/" + archive_path, archive, error)) return false;
  // The mirror follows the archive, so a failure here returns false with the archive already in
  // place.
  if (options.Loose) {
    for (const SampleFile& f : set.Files) {
      if (!Write_File_Atomic(Loose_Path(root, f.Name), f.Data, error)) return false;
    }
  }
  return true;
}

}  // namespace

// The set's Layout rows are not written here.
bool Write_Session_Set(const SampleOptions& options, const SampleSet& session, std::string* error) {
  if (!Write_Archive(options, session, SESSION_ARCHIVE, error)) return false;
  for (const SampleFile& f : session.Beside) {
    if (!Write_File_Atomic(options.OutDir + "/" + f.Name, f.Data, error)) return false;
  }
  const std::string manifest = Manifest_Text(session);
  return Write_File_Atomic(options.OutDir + "/" + SESSION_MANIFEST, ByteVector(manifest.begin(), manifest.end()), error);
}

bool Write_Sample_Set(const SampleOptions& options, const SampleSet& set, std::string* error) {
  if (!Write_Archive(options, set, SAMPLE_ARCHIVE, error)) return false;
  const std::string& root = options.OutDir;
  for (const SampleFile& f : set.Beside) {
    if (!Write_File_Atomic(root + "/" + f.Name, f.Data, error)) return false;
  }
  std::string layout = "# model\tnode\tcentre x\tcentre y\twidth\theight (layout units: 640 x 480, origin at the centre, y up)\n";
  for (const std::string& line : set.Layout) layout += line + "\n";
  if (!Write_File_Atomic(root + "/" + SAMPLE_LAYOUT, ByteVector(layout.begin(), layout.end()), error)) return false;
  // The key whose presence lets the program save characters (the project's file-backed registry).
  const std::string seed = "# Registry seed of the sample set: copy into the registry store.\n[SOFTWARE\\Quillfen Studios\\Zeltrane\\Tessival]\n";
  if (!Write_File_Atomic(root + "/" + SAMPLE_REGISTRY, ByteVector(seed.begin(), seed.end()), error)) return false;
  // Lists Files and Beside only, so the layout file and the registry seed have no entry in it.
  const std::string manifest = Manifest_Text(set);
  return Write_File_Atomic(root + "/" + SAMPLE_MANIFEST, ByteVector(manifest.begin(), manifest.end()), error);
}
