#include "platform/kernel/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace plat {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lower_Copy(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = Lower(c);
  return r;
}

// Orders names without regard to case, then by exact bytes, so listings are repeatable.
bool Less_No_Case(const std::string& a, const std::string& b) {
  const std::string la = Lower_Copy(a);
  const std::string lb = Lower_Copy(b);
  if (la != lb) return la < lb;
  return a < b;
}

std::string Join(const std::string& dir, std::string_view leaf) {
  if (dir.empty()) return std::string(leaf);
  if (dir.back() == '/') return dir + std::string(leaf);
  return dir + "/" + std::string(leaf);
}

// Splits a resolved path into its folder ("." when none) and its last component.
std::pair<std::string, std::string> Split_Leaf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {".", path};
  if (slash == 0) return {"/", path.substr(1)};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

// ---------------------------------------------------------------------------------------------
// Per-folder cache of names, keyed by the folder's device and inode so that it stays right when
// the working directory changes.

struct FolderKey {
  dev_t dev;
  ino_t ino;
  bool operator<(const FolderKey& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
};

struct FolderEntry {
  timespec mtime{};
  time_t scanned_at = 0;  // wall-clock seconds of the scan
  std::unordered_map<std::string, std::string> names;  // lower-cased -> name on disk
  std::unordered_set<std::string> exact;  // every name as it is on disk
};

// Resolved folders (see Resolve_Folder), keyed by the folder's name as asked ("\" made "/").
struct ResolvedFolder {
  std::string path;     // the folder's path as the walk gave it
  bool found = false;   // every component exists
  std::string deepest;  // the deepest existing folder of the path: the folder itself when found
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{};     // of the deepest folder when the walk was made
  time_t checked_at = 0;
};
constexpr size_t RESOLVED_FOLDER_LIMIT = 4096;

std::mutex Folder_Mutex;  // guards both caches
std::map<FolderKey, FolderEntry> Folder_Cache;
std::unordered_map<std::string, ResolvedFolder> Resolved_Folders;

bool Same_Time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The folder's time has a coarse step: a change within a moment of a look at the folder may not
// move it. What was seen of a folder whose time lies that close to the look is checked again.
bool Settled(const timespec& mtime, time_t looked_at) { return mtime.tv_sec + 2 < looked_at; }

bool Scan_Folder(const std::string& dir, FolderEntry& entry, const struct stat& st) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return false;
  entry.names.clear();
  entry.exact.clear();
  while (const dirent* de = readdir(d)) {
    const std::string name = de->d_name;
    if (name == "." || name == "..") continue;
    entry.exact.insert(name);
    auto [it, inserted] = entry.names.emplace(Lower_Copy(name), name);
    // Several names that differ only in case: keep the lowest, so the answer does not depend on
    // the order of the listing.
    if (!inserted && name < it->second) it->second = name;
  }
  closedir(d);
  entry.mtime = st.st_mtim;
  entry.scanned_at = time(nullptr);
  return true;
}

// The name on disk of a folder entry matching `leaf` without regard to case, or empty.
std::string Folder_Lookup(const std::string& dir, std::string_view leaf) {
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  const std::string key = Lower_Copy(leaf);
  std::lock_guard<std::mutex> lock(Folder_Mutex);
  FolderEntry& entry = Folder_Cache[FolderKey{st.st_dev, st.st_ino}];
  bool fresh = false;
  if (entry.scanned_at == 0 || !Same_Time(entry.mtime, st.st_mtim)) {
    if (!Scan_Folder(dir, entry, st)) {
      Folder_Cache.erase(FolderKey{st.st_dev, st.st_ino});
      return {};
    }
    fresh = true;
  }
  auto it = entry.names.find(key);
  // The folder's time has a coarse step: a change within a moment of the scan may not move it.
  // A miss on such a scan is checked once more against the folder itself.
  if (it == entry.names.end() && !fresh && !Settled(st.st_mtim, entry.scanned_at)) {
    if (!Scan_Folder(dir, entry, st)) return {};
    it = entry.names.find(key);
  }
  return it == entry.names.end() ? std::string() : it->second;
}

void Forget_Folder_Of(const std::string& path) {
  const std::string dir = Split_Leaf(path).first;
  struct stat st;
  const bool exists = stat(dir.c_str(), &st) == 0;
  std::lock_guard<std::mutex> lock(Folder_Mutex);
  if (exists) Folder_Cache.erase(FolderKey{st.st_dev, st.st_ino});
  Resolved_Folders.clear();  // a folder made, renamed or removed here may change any of them
}

// A name resolved, component by component.
struct Resolved {
  std::string path;
  bool found = false;        // every component names an existing entry
  bool exact = true;         // every component that exists was found as spelled
  bool folder_found = false;  // the folder of `path` exists (known only past the folder's look-up)
  bool have_folder = false;   // folder_st describes the folder of `path` (when found)
  struct stat folder_st {};
};

// Resolves each component in turn: an existing one as spelled, else one of another case (Folder_Lookup);
// past the first that does not exist the rest stays as given. `deepest`: the last existing folder.
Resolved Walk(const std::string& p, std::string* deepest = nullptr) {
  Resolved r;
  if (p.empty()) return r;
  std::string out;
  size_t i = 0;
  if (p[0] == '/') {
    out = "/";
    while (i < p.size() && p[i] == '/') ++i;
  }
  bool resolving = true;
  while (i < p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    const std::string comp = p.substr(i, j - i);
    i = j + 1;
    if (comp.empty()) continue;
    std::string chosen = comp;
    if (resolving && comp != "." && comp != "..") {
      const std::string candidate = Join(out, comp);
      struct stat st;
      if (lstat(candidate.c_str(), &st) != 0) {
        const std::string found = Folder_Lookup(out.empty() ? std::string(".") : out, comp);
        if (found.empty()) {
          resolving = false;  // the rest does not exist: keep it as given
          if (deepest != nullptr) *deepest = out.empty() ? std::string(".") : out;
        } else {
          chosen = found;
          r.exact = false;
        }
      }
    }
    out = Join(out, chosen);
  }
  r.path = out;
  r.found = resolving;
  if (resolving && deepest != nullptr) *deepest = out.empty() ? std::string(".") : out;
  return r;
}

// A folder resolved as Walk does, remembered when every component was found as spelled. A
// remembered folder is checked with one look at its deepest existing folder: that it is still the
// same folder, and, when a component was missing, that the folder has not changed since (so the
// missing one has not appeared in any case) and had not changed just before the walk either.
Resolved Resolve_Folder(const std::string& folder) {
  ResolvedFolder known;
  bool have = false;
  {
    std::lock_guard<std::mutex> lock(Folder_Mutex);
    auto it = Resolved_Folders.find(folder);
    if (it != Resolved_Folders.end()) {
      known = it->second;
      have = true;
    }
  }
  struct stat st;
  if (have && stat(known.deepest.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == known.dev &&
      st.st_ino == known.ino &&
      (known.found || (Same_Time(st.st_mtim, known.mtime) && Settled(st.st_mtim, known.checked_at)))) {
    Resolved r;
    r.path = known.path;
    r.found = known.found;
    r.have_folder = known.found;
    r.folder_st = st;
    return r;
  }
  std::string deepest;
  Resolved r = Walk(folder, &deepest);
  if (folder.empty()) {
    r.found = true;
    deepest = ".";
  }
  if (r.exact && stat(deepest.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    if (r.found) {
      r.have_folder = true;
      r.folder_st = st;
    }
    ResolvedFolder entry{r.path, r.found, deepest, st.st_dev, st.st_ino, st.st_mtim, time(nullptr)};
    std::lock_guard<std::mutex> lock(Folder_Mutex);
    if (Resolved_Folders.size() >= RESOLVED_FOLDER_LIMIT) Resolved_Folders.clear();
    Resolved_Folders[folder] = std::move(entry);
  }
  return r;
}

// The last component in its folder, as the walk takes it; the folder's own listing answers when it
// was read after the folder last changed, with no look at the disk.
Resolved Resolve(std::string_view name) {
  std::string p(name);
  std::replace(p.begin(), p.end(), '\\', '/');
  const size_t slash = p.find_last_of('/');
  const std::string leaf = slash == std::string::npos ? p : p.substr(slash + 1);
  if (leaf.empty() || leaf == "." || leaf == "..") return Walk(p);
  const std::string folder_name = slash == std::string::npos ? std::string() : slash == 0 ? std::string("/") : p.substr(0, slash);
  const Resolved folder = Resolve_Folder(folder_name);
  Resolved r;
  r.exact = folder.exact;
  r.path = Join(folder.path, leaf);
  if (!folder.found) return r;
  r.folder_found = true;
  r.have_folder = folder.have_folder;
  r.folder_st = folder.folder_st;
  if (folder.have_folder) {
    std::lock_guard<std::mutex> lock(Folder_Mutex);
    auto it = Folder_Cache.find(FolderKey{folder.folder_st.st_dev, folder.folder_st.st_ino});
    if (it != Folder_Cache.end() && Same_Time(it->second.mtime, folder.folder_st.st_mtim) &&
        Settled(folder.folder_st.st_mtim, it->second.scanned_at)) {
      if (it->second.exact.count(leaf) != 0) {
        r.found = true;
      } else if (auto other = it->second.names.find(Lower_Copy(leaf)); other != it->second.names.end()) {
        r.path = Join(folder.path, other->second);
        r.found = true;
        r.exact = false;
      }
      return r;
    }
  }
  struct stat st;
  if (lstat(r.path.c_str(), &st) == 0) {
    r.found = true;
    return r;
  }
  const std::string found = Folder_Lookup(folder.path.empty() ? std::string(".") : folder.path, leaf);
  if (!found.empty()) {
    r.path = Join(folder.path, found);
    r.found = true;
    r.exact = false;
  }
  return r;
}

// One spelling per file for the share table: the identity of its folder and its name there. Empty
// when the folder does not exist. `folder_st`, when given, describes the folder already.
std::string Entry_Id(const std::string& path, const struct stat* folder_st = nullptr) {
  struct stat st;
  if (folder_st == nullptr) {
    if (stat(Split_Leaf(path).first.c_str(), &st) != 0) return {};
    folder_st = &st;
  }
  return std::to_string(folder_st->st_dev) + ":" + std::to_string(folder_st->st_ino) + "/" + Split_Leaf(path).second;
}

// ---------------------------------------------------------------------------------------------
// Open files and their share modes.

struct OpenFile {
  int rights = 0;
  bool has_id = false;
  dev_t dev = 0;
  ino_t ino = 0;
  std::string canonical;  // the name the file is open under (Entry_Id)
  std::string final_path;  // rights 2: where the temporary file goes at close
  std::string temp_path;
  bool write_failed = false;  // a write came up short: the temporary file is never renamed into place
};

std::mutex Share_Mutex;
std::unordered_map<FileHandle, OpenFile> Open_Files;
std::atomic<unsigned> Temp_Counter{0};

// With Share_Mutex held: whether a file (by name, and by identity when it exists) is open in a
// way that forbids the wanted access. `reading_only` = the new open only reads.
bool Share_Conflict(const std::string& canonical, const struct stat* st, bool reading_only) {
  for (const auto& [handle, f] : Open_Files) {
    const bool same = f.canonical == canonical || (st != nullptr && f.has_id && f.dev == st->st_dev && f.ino == st->st_ino);
    if (!same) continue;
    if (!reading_only || f.rights != FILE_RIGHT_READ) return true;
  }
  return false;
}

bool Any_Open(const std::string& canonical, const struct stat* st) {
  return Share_Conflict(canonical, st, false);
}

// The temporary files ".<leaf>.tmp<pid>-<n>" in the folder whose writing process is gone (this
// process's own are checked against its open files when they are removed).
std::vector<std::string> Stale_Temporaries(const std::string& dir, const std::string& leaf) {
  std::vector<std::string> stale;
  const std::string prefix = "." + leaf + ".tmp";
  DIR* folder = opendir(dir.c_str());
  if (folder == nullptr) return stale;
  while (const dirent* entry = readdir(folder)) {
    const std::string entry_name = entry->d_name;
    if (entry_name.compare(0, prefix.size(), prefix) != 0) continue;
    char* end = nullptr;
    const long pid = std::strtol(entry_name.c_str() + prefix.size(), &end, 10);
    if (end == entry_name.c_str() + prefix.size() || *end != '-' || pid <= 0) continue;
    const bool alive = pid != getpid() && (kill(pid_t(pid), 0) == 0 || errno == EPERM);
    if (!alive) stale.push_back(Join(dir, entry_name));
  }
  closedir(folder);
  return stale;
}

// With Share_Mutex held: removes the listed temporaries that no open file of this process writes.
int Remove_Temporaries_Locked(const std::vector<std::string>& stale) {
  int removed = 0;
  for (const std::string& temp : stale) {
    bool open_here = false;
    for (const auto& [handle, info] : Open_Files) open_here = open_here || info.temp_path == temp;
    if (!open_here && unlink(temp.c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace

std::string Resolve_Path(std::string_view name) { return Resolve(name).path; }

void Forget_Folder_Cache() {
  std::lock_guard<std::mutex> lock(Folder_Mutex);
  Folder_Cache.clear();
  Resolved_Folders.clear();
}

FileHandle Open_File(std::string_view name, int rights) {
  if (rights != FILE_RIGHT_READ && rights != FILE_RIGHT_WRITE && rights != FILE_RIGHT_READ_WRITE) {
    errno = EINVAL;
    return INVALID_FILE;
  }
  const Resolved resolved = Resolve(name);
  const std::string& path = resolved.path;
  if (path.empty()) {
    errno = ENOENT;
    return INVALID_FILE;
  }
  if (rights == FILE_RIGHT_READ && !resolved.found) {
    // Nothing to read. A new file being written is not there yet either, but it counts as open.
    const std::string id = resolved.folder_found ? Entry_Id(path, resolved.have_folder ? &resolved.folder_st : nullptr)
                                                 : std::string();
    std::lock_guard<std::mutex> lock(Share_Mutex);
    errno = !id.empty() && Share_Conflict(id, nullptr, true) ? EACCES : ENOENT;
    return INVALID_FILE;
  }
  const std::string canonical = Entry_Id(path, resolved.have_folder ? &resolved.folder_st : nullptr);
  if (canonical.empty()) {
    errno = ENOENT;
    return INVALID_FILE;
  }
  std::lock_guard<std::mutex> lock(Share_Mutex);
  if (rights == FILE_RIGHT_READ) {
    // Reading creates nothing, so the file is opened first and its share checked on what opened.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return INVALID_FILE;
    struct stat fst{};
    int err = 0;
    if (fstat(fd, &fst) != 0 || !S_ISREG(fst.st_mode)) {
      err = S_ISDIR(fst.st_mode) ? EISDIR : EACCES;
    } else if (Share_Conflict(canonical, &fst, true)) {
      err = EACCES;
    }
    if (err != 0) {
      close(fd);
      errno = err;
      return INVALID_FILE;
    }
    OpenFile info;
    info.rights = rights;
    info.canonical = canonical;
    info.has_id = true;
    info.dev = fst.st_dev;
    info.ino = fst.st_ino;
    Open_Files[fd] = std::move(info);
    return fd;
  }
  struct stat st;
  const bool exists = stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return INVALID_FILE;
  }
  if (Share_Conflict(canonical, exists ? &st : nullptr, rights == FILE_RIGHT_READ)) {
    errno = EACCES;
    return INVALID_FILE;
  }

  OpenFile info;
  info.rights = rights;
  info.canonical = canonical;
  int fd = -1;
  if (rights == FILE_RIGHT_READ) {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } else if (rights == FILE_RIGHT_READ_WRITE) {
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0 && !exists) Forget_Folder_Of(path);
  } else {
    // Written whole: into a temporary file beside the target, renamed over it at close.
    const auto [dir, leaf] = Split_Leaf(path);
    // What an earlier write of this name left when its process died goes first.
    if (Remove_Temporaries_Locked(Stale_Temporaries(dir, leaf)) > 0) Forget_Folder_Of(path);
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      const std::string temp = Join(dir, "." + leaf + ".tmp" + std::to_string(getpid()) + "-" +
                                             std::to_string(Temp_Counter.fetch_add(1)));
      fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        info.temp_path = temp;
      } else if (errno != EEXIST) {
        break;
      }
    }
    if (fd >= 0) {
      info.final_path = path;
      if (exists) fchmod(fd, st.st_mode & 07777);
    }
  }
  if (fd < 0) return INVALID_FILE;

  struct stat fst{};
  if (fstat(fd, &fst) != 0 || !S_ISREG(fst.st_mode)) {
    const int err = S_ISDIR(fst.st_mode) ? EISDIR : EACCES;
    close(fd);
    if (!info.temp_path.empty()) unlink(info.temp_path.c_str());
    errno = err;
    return INVALID_FILE;
  }
  if (info.temp_path.empty()) {
    info.has_id = true;
    info.dev = fst.st_dev;
    info.ino = fst.st_ino;
  }
  Open_Files[fd] = std::move(info);
  return fd;
}

bool Close_File(FileHandle handle) {
  std::lock_guard<std::mutex> lock(Share_Mutex);
  auto it = Open_Files.find(handle);
  if (it == Open_Files.end()) {
    errno = EBADF;  // not a handle of ours: never close it
    return false;
  }
  const OpenFile info = std::move(it->second);
  Open_Files.erase(it);
  if (info.temp_path.empty()) return close(handle) == 0;
  // The rename happens under the lock, so that nobody opens the name in between.
  bool ok = !info.write_failed;
  ok = (fdatasync(handle) == 0) && ok;
  ok = (close(handle) == 0) && ok;
  if (ok) ok = rename(info.temp_path.c_str(), info.final_path.c_str()) == 0;
  if (!ok) {
    const int err = errno;
    unlink(info.temp_path.c_str());
    errno = err;
  }
  Forget_Folder_Of(info.final_path);
  return ok;
}

int64_t Read_File(FileHandle handle, void* buffer, int64_t count) {
  if (count <= 0) return 0;
  char* p = static_cast<char*>(buffer);
  int64_t total = 0;
  while (total < count) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(count - total, INT_MAX));
    const ssize_t got = read(handle, p + total, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      return total > 0 ? total : -1;
    }
    if (got == 0) break;
    total += got;
  }
  return total;
}

int64_t Read_File_At(FileHandle handle, void* buffer, int64_t count, int64_t offset) {
  if (count <= 0) return 0;
  if (offset < 0) {
    errno = EINVAL;
    return -1;
  }
  char* p = static_cast<char*>(buffer);
  int64_t total = 0;
  while (total < count) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(count - total, INT_MAX));
    const ssize_t got = pread(handle, p + total, want, static_cast<off_t>(offset + total));
    if (got < 0) {
      if (errno == EINTR) continue;
      return total > 0 ? total : -1;
    }
    if (got == 0) break;
    total += got;
  }
  return total;
}

int64_t Write_File(FileHandle handle, const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const char* p = static_cast<const char*>(buffer);
  int64_t total = 0;
  while (total < count) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(count - total, INT_MAX));
    const ssize_t put = write(handle, p + total, want);
    if (put < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (put == 0) break;
    total += put;
  }
  if (total < count) {
    // A whole-file write that lost bytes must not replace the old file at close.
    std::lock_guard<std::mutex> lock(Share_Mutex);
    auto it = Open_Files.find(handle);
    if (it != Open_Files.end()) it->second.write_failed = true;
  }
  return total > 0 ? total : -1;
}

int64_t Seek_File(FileHandle handle, int64_t offset, int origin) {
  int whence;
  switch (origin) {
    case FILE_SEEK_START: whence = SEEK_SET; break;
    case FILE_SEEK_CURRENT: whence = SEEK_CUR; break;
    case FILE_SEEK_END: whence = SEEK_END; break;
    default: errno = EINVAL; return -1;
  }
  const off_t r = lseek(handle, static_cast<off_t>(offset), whence);
  return r < 0 ? -1 : static_cast<int64_t>(r);
}

int64_t File_Size(FileHandle handle) {
  struct stat st;
  if (fstat(handle, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

uint32_t Get_File_Dos_Date_Time(FileHandle handle) {
  struct stat st;
  if (fstat(handle, &st) != 0) return 0;
  return Dos_Date_Time_From_Time(st.st_mtime);
}

bool Set_File_Dos_Date_Time(FileHandle handle, uint32_t dos_date_time) {
  const time_t t = Time_From_Dos_Date_Time(dos_date_time);
  if (t == static_cast<time_t>(-1)) {
    errno = EINVAL;
    return false;
  }
  const timespec times[2] = {{t, 0}, {t, 0}};
  return futimens(handle, times) == 0;
}

bool File_Exists(std::string_view name) {
  const std::string path = Resolve_Path(name);
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Folder_Exists(std::string_view name) {
  const std::string path = Resolve_Path(name);
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Create_Folder(std::string_view name) {
  const std::string path = Resolve_Path(name);
  if (path.empty()) return false;
  if (mkdir(path.c_str(), 0755) == 0) Forget_Folder_Of(path);
  return Folder_Exists(name);
}

bool Create_Folders(std::string_view name) {
  const std::string path = Resolve_Path(name);
  if (path.empty()) return false;
  // Each folder from the top down; the ones that exist are passed by.
  for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
    const std::string folder = slash == std::string::npos ? path : path.substr(0, slash);
    if (!folder.empty() && mkdir(folder.c_str(), 0755) == 0) Forget_Folder_Of(folder);
    if (slash == std::string::npos) break;
  }
  return Folder_Exists(name);
}

int Remove_Stale_Temporaries(std::string_view name) {
  const std::string path = Resolve_Path(name);
  if (path.empty()) return 0;
  const auto [dir, leaf] = Split_Leaf(path);
  const std::vector<std::string> stale = Stale_Temporaries(dir, leaf);
  if (stale.empty()) return 0;
  int removed = 0;
  {
    std::lock_guard<std::mutex> lock(Share_Mutex);
    removed = Remove_Temporaries_Locked(stale);
  }
  if (removed > 0) Forget_Folder_Of(path);
  return removed;
}

std::string Program_Folder() {
  std::vector<char> path(4096);
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length <= 0) return std::string();
  const std::string text(path.data(), static_cast<size_t>(length));
  const size_t cut = text.find_last_of('/');
  return cut == std::string::npos ? std::string() : text.substr(0, cut + 1);
}

std::string User_Home_Folder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 4096);
  passwd entry;
  passwd* found = nullptr;
  int failed = 0;
  while ((failed = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (size_t(1) << 20))
    buffer.resize(buffer.size() * 2);
  if (failed != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') return std::string();
  return found->pw_dir;
}

std::string User_Xdg_Folder(const char* variable, const char* home_relative) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return value;
  const std::string home = User_Home_Folder();
  return home.empty() ? std::string() : home + "/" + home_relative;
}

bool Delete_File(std::string_view name) {
  const std::string path = Resolve_Path(name);
  std::lock_guard<std::mutex> lock(Share_Mutex);
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) {
    errno = ENOENT;
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  if (Any_Open(Entry_Id(path), &st)) {
    errno = EACCES;
    return false;
  }
  if (unlink(path.c_str()) != 0) return false;
  Forget_Folder_Of(path);
  return true;
}

bool Rename_File(std::string_view from, std::string_view to) {
  const std::string src = Resolve_Path(from);
  const std::string dst = Resolve_Path(to);
  std::lock_guard<std::mutex> lock(Share_Mutex);
  struct stat sst;
  if (src.empty() || dst.empty() || stat(src.c_str(), &sst) != 0) {
    errno = ENOENT;
    return false;
  }
  struct stat dst_st;
  const bool dst_exists = stat(dst.c_str(), &dst_st) == 0;
  if (Any_Open(Entry_Id(src), &sst) || Any_Open(Entry_Id(dst), dst_exists ? &dst_st : nullptr)) {
    errno = EACCES;
    return false;
  }
  if (rename(src.c_str(), dst.c_str()) != 0) return false;
  Forget_Folder_Of(src);
  Forget_Folder_Of(dst);
  return true;
}

bool Match_Pattern_No_Case(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0;
  size_t star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::vector<std::string> List_Folder(std::string_view folder, std::string_view pattern) {
  std::string dir = Resolve_Path(folder);
  if (dir.empty()) dir = ".";
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (const dirent* de = readdir(d)) {
    const std::string_view name = de->d_name;
    if (name == "." || name == "..") continue;
    if (Match_Pattern_No_Case(pattern, name)) names.emplace_back(name);
  }
  closedir(d);
  std::sort(names.begin(), names.end(), Less_No_Case);
  return names;
}

uint32_t Dos_Date_Time_From_Time(time_t t) {
  tm lt{};
  if (localtime_r(&t, &lt) == nullptr) return 0;
  const int year = lt.tm_year + 1900;
  if (year < 1980 || year > 2107) return 0;
  const uint32_t date = (uint32_t(year - 1980) << 9) | (uint32_t(lt.tm_mon + 1) << 5) | uint32_t(lt.tm_mday);
  const uint32_t time = (uint32_t(lt.tm_hour) << 11) | (uint32_t(lt.tm_min) << 5) | uint32_t(std::min(lt.tm_sec, 59) / 2);
  return (date << 16) | time;
}

time_t Time_From_Dos_Date_Time(uint32_t dos_date_time) {
  const uint32_t date = dos_date_time >> 16;
  const uint32_t time = dos_date_time & 0xFFFFu;
  const int day = int(date & 31u), month = int((date >> 5) & 15u), year = int(date >> 9) + 1980;
  const int sec = int(time & 31u) * 2, minute = int((time >> 5) & 63u), hour = int(time >> 11);
  if (day < 1 || month < 1 || month > 12 || hour > 23 || minute > 59 || sec > 59) return static_cast<time_t>(-1);
  tm lt{};
  lt.tm_year = year - 1900;
  lt.tm_mon = month - 1;
  lt.tm_mday = day;
  lt.tm_hour = hour;
  lt.tm_min = minute;
  lt.tm_sec = sec;
  lt.tm_isdst = -1;
  const time_t t = mktime(&lt);
  // mktime moves an impossible day (31 February) into the next month: refuse it.
  if (t == static_cast<time_t>(-1) || lt.tm_mday != day || lt.tm_mon != month - 1) return static_cast<time_t>(-1);
  return t;
}

}  // namespace plat
