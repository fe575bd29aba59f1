#pragma once
// A folder of the test's own below the system's temporary folder, removed with everything in it at
// the end. Root stays empty when the folder could not be made.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

// The whole file as text; empty when there is none.
inline std::string Read_Text_File(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class TempDir {
 public:
  // The folder is named <prefix>_ and six random characters.
  explicit TempDir(const std::string& prefix = "tess") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
    if (mkdtemp(pattern.data()) != nullptr) Root = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!Root.empty()) std::filesystem::remove_all(Root, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  bool Made() const { return !Root.empty(); }

  // The full name of a file given relative to the folder.
  std::string P(const std::string& rel) const { return Root + "/" + rel; }

  // Writes the bytes as the whole file, making the folders on its way.
  void Put(const std::string& rel, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(P(rel)).parent_path());
    std::ofstream(P(rel), std::ios::binary) << bytes;
  }

  // The whole file; empty when there is none.
  std::string Get(const std::string& rel) const {
    std::ifstream in(P(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string Root;
};
