#pragma once
// The sample data set: every file the creator reads, made in memory by the content builders, then
// written as one archive (Data/Mixfiles/SAMPLE.MIX), an optional loose mirror, the registry seed and
// the manifest. The same options give the same bytes on every run.

#include <string>
#include <vector>

#include "sample_gen/byte_writer.h"
#include "sample_gen/font_writer.h"

struct SampleOptions {
  std::string OutDir;          // the set's root folder
  bool Loose = false;          // also write every file under <out>/Data/Client/ with lower-case names
  std::string FontFile;        // the TrueType face the fonts are drawn from
  bool UseSpeechTools = true;  // speak the narration with espeak-ng and lame when they are installed
};

struct SampleFile {
  std::string Name;  // the name in the archive, folders separated by '\'
  ByteVector Data;
};

class SampleSet {
 public:
  // Files must be non-empty and their names unique without regard to case; a refused file is
  // recorded as the set's error.
  void Add(const std::string& name, ByteVector data);
  // A file written beside the archive, under the same rules.
  void Add_Beside(const std::string& path, ByteVector data) {
    if (data.empty()) return Fail("sample file " + path + " came out empty");
    Beside.push_back({path, std::move(data)});
  }
  // A line the manifest carries (what stands in for what).
  void Note(const std::string& text) { Notes.push_back(text); }
  // Records the first error; later ones are dropped.
  void Fail(const std::string& text) {
    if (Error.empty()) Error = text;
  }
  bool Ok() const { return Error.empty(); }
  const SampleFile* Find(const std::string& name) const;

  std::vector<SampleFile> Files;
  // Files written beside the archive (path relative to the set's root, '/' between folders): the
  // fixtures the program reads from elsewhere than its data.
  std::vector<SampleFile> Beside;
  std::vector<std::string> Notes;
  // The layout manifest's lines: model, node, centre x, centre y, width, height in layout units,
  // "button" or "panel".
  std::vector<std::string> Layout;
  std::string Error;
};

// Makes every file of the set. False (with the set's error) when a builder failed.
bool Build_Sample_Set(const SampleOptions& options, SampleSet& set);
// The manifest: the notes as "# " lines, then "name<TAB>size<TAB>crc" per file, sorted by name.
std::string Manifest_Text(const SampleSet& set);
// Writes the archive, the loose mirror when asked, the files beside the archive, the registry seed,
// the layout manifest and the manifest (last), each
// through a temporary file. False with the reason; an archive that could not be written whole is not
// left behind.
bool Write_Sample_Set(const SampleOptions& options, const SampleSet& set, std::string* error);

// The game session's set (Build_Session_Set in sample_content.h): its archive beside the creator's,
// the loose mirror when asked, and a manifest of its own. Written before the creator's set, whose
// manifest comes last, so that a manifest in place means both archives are whole.
bool Write_Session_Set(const SampleOptions& options, const SampleSet& session, std::string* error);

constexpr const char* SAMPLE_ARCHIVE = "Data/Mixfiles/SAMPLE.MIX";
constexpr const char* SESSION_ARCHIVE = "Data/Mixfiles/SESSION.MIX";
constexpr const char* SESSION_MANIFEST = "session_manifest.txt";
constexpr const char* SAMPLE_MANIFEST = "manifest.txt";
constexpr const char* SAMPLE_REGISTRY = "registry.ini";
constexpr const char* SAMPLE_LAYOUT = "layout.txt";
// A saved first slot, for the character folder of tests.
constexpr const char* SAMPLE_CHARACTER_FILE = "characters/Avatar1.dat";
constexpr const char* SAMPLE_DEFAULT_FONT = DEFAULT_FONT_FACE;
