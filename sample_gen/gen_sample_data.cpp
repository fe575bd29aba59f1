// gen_sample_data: writes the sample data set the creator reads and the game session's set beside it,
// and the thumbnail store of their textures where the program looks for it (../data/client/mixfiles/
// from the set's folder).
//
//   gen_sample_data --out <folder> [--loose] [--font <file.ttf>] [--no-speech]
//
// Exit status 0 when the whole set was written, 1 on a failure (with the reason on standard error),
// 2 for a wrong command line. A failed run leaves any earlier archive as it was.

#include <cstdio>
#include <cstring>
#include <string>

#include "base/report/debug_report.h"
#include "sample_gen/sample_content.h"
#include "sample_gen/sample_set.h"
#include "sample_gen/thumbnail_store.h"

namespace {

int Print_Report(int /*type*/, const char* text) {
  std::fprintf(stderr, "%s\n", text);
  return 0;
}

int Usage() {
  std::fprintf(stderr, "usage: gen_sample_data --out <folder> [--loose] [--font <file.ttf>] [--no-speech]\n");
  return 2;
}

int Generate(int argc, char** argv) {
  SampleOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--out" && i + 1 < argc) {
      options.OutDir = argv[++i];
    } else if (arg == "--font" && i + 1 < argc) {
      options.FontFile = argv[++i];
    } else if (arg == "--loose") {
      options.Loose = true;
    } else if (arg == "--no-speech") {
      options.UseSpeechTools = false;
    } else {
      return Usage();
    }
  }
  if (options.OutDir.empty()) return Usage();
  SampleSet set, session;
  std::string error;
  // Both sets, and the thumbnails of their textures, are made whole in memory before anything is written.
  const bool built =
      Build_Sample_Set(options, set) && Build_Session_Set(options, session) && Add_Thumbnail_Store(set, session);
  if (!built || !Write_Session_Set(options, session, &error) || !Write_Sample_Set(options, set, &error)) {
    const std::string& why = !set.Ok() ? set.Error : !session.Ok() ? session.Error : error;
    std::fprintf(stderr, "gen_sample_data: %s\n", why.c_str());
    return 1;
  }
  std::printf("gen_sample_data: %zu files in %s/%s, %zu in %s/%s\n", set.Files.size(), options.OutDir.c_str(), SAMPLE_ARCHIVE,
              session.Files.size(), options.OutDir.c_str(), SESSION_ARCHIVE);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Set_Debug_Report_Callback(Print_Report);
  const int status = Generate(argc, argv);
  // What the reports' bound left out in the run's last minute is said before the program ends.
  Debug_Report_Tell_Left_Out();
  return status;
}
