/*
 * Makes the target's folders, fills a temporary file, sets its mode, syncs, closes and renames it,
 * in that order. A failed step clears ok, which skips the later steps except the close, so the
 * rename runs only when all before it succeeded. Any failure after the temporary exists ends in
 * its unlink.
 */
#include "sample_gen/file_output.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace {

bool Fail(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
  return false;
}

}  // namespace

bool Write_File_Atomic(const std::string& path, const ByteVector& data, std::string* error) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  std::error_code ec;
  if (target.has_parent_path()) {
    fs::create_directories(target.parent_path(), ec);
    if (ec) return Fail(error, "cannot make folder " + target.parent_path().string() + ": " + ec.message());
  }
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return Fail(error, "cannot write " + path + ": " + std::strerror(errno));
  size_t done = 0;
  bool ok = true;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    // A call interrupted before it wrote anything is repeated; a short write goes on from done.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  const int saved = errno;
  // mkstemp creates the file for its owner alone, so others could not read the target without
  // this.
  if (ok && ::fchmod(fd, 0644) != 0) ok = false;
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    const std::string reason = std::strerror(errno != 0 ? errno : saved);
    ::unlink(temp.c_str());
    return Fail(error, "cannot write " + path + ": " + reason);
  }
  return true;
}
