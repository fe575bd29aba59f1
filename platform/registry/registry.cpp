#include "platform/registry/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/report/debug_report.h"
#include "platform/kernel/files.h"

namespace plat {
namespace {

std::mutex StoreMutex;
std::string StorePathOverride;
// The store text whose unreadable lines were last reported, so that they are reported once and
// not at every call.
std::string LastReportedStore;

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool Same_No_Case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

// True when `key` is `path` or one of its parents (both in canonical form).
bool Is_Key_Or_Parent(std::string_view key, std::string_view path) {
  if (key.empty()) return true;
  if (key.size() > path.size()) return false;
  if (!Same_No_Case(key, path.substr(0, key.size()))) return false;
  return key.size() == path.size() || path[key.size()] == '\\';
}

// Components separated by "\", empty ones dropped, joined again by single "\"; a leading
// HKEY_LOCAL_MACHINE component is dropped too, so that the store's lines and the calls name a key
// alike.
std::string Canonical_Key_Path(std::string_view path) {
  std::string result;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) {
      if (!result.empty()) result += '\\';
      result.append(path.substr(start, end - start));
    }
    start = end + 1;
  }
  constexpr std::string_view root = "HKEY_LOCAL_MACHINE";
  if (!result.empty() && Is_Key_Or_Parent(root, result)) {
    result = result.size() == root.size() ? std::string() : result.substr(root.size() + 1);
  }
  return result;
}

// Empty when the user has no folder of its own to keep the store in: the store is then kept in memory.
std::string Store_Path_Locked() {
  if (!StorePathOverride.empty()) return StorePathOverride;
  const std::string config = plat::User_Xdg_Folder("XDG_CONFIG_HOME", ".config");
  return config.empty() ? std::string() : config + "/tessival/registry.ini";
}

std::string Parent_Folder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// ---------------------------------------------------------------------------------------------
// The store in memory: its lines in file order, each kept as it was read unless it changed.

struct StoreLine {
  enum Kind { RAW, KEY, VALUE } Type = RAW;
  std::string Text;     // as read; empty for a new or changed line, which is written afresh
  std::string KeyPath;  // KEY: canonical path; VALUE: the key it belongs to
  std::string Name;     // VALUE
  RegValue Value;       // VALUE
};

struct Store {
  std::vector<StoreLine> Lines;
};

// The store of a user without a folder of its own to keep it in: it lasts until the program ends.
Store MemoryStore;
bool SaidMemoryStore = false;

enum class LoadResult { LOADED, MISSING, UNREADABLE };

bool Is_Blank(char c) { return c == ' ' || c == '\t'; }

int Hex_Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted text starting at the opening quote; moves pos past the closing quote.
std::optional<std::string> Parse_Quoted(std::string_view line, size_t& pos) {
  if (pos >= line.size() || line[pos] != '"') return std::nullopt;
  std::string text;
  for (size_t i = pos + 1; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      pos = i + 1;
      return text;
    }
    if (c == '\0') return std::nullopt;
    if (c != '\\') {
      text += c;
      continue;
    }
    if (i + 1 >= line.size()) return std::nullopt;
    const char e = line[++i];
    if (e == '\\' || e == '"') {
      text += e;
    } else if (e == 'x' && i + 2 < line.size() && Hex_Digit(line[i + 1]) >= 0 && Hex_Digit(line[i + 2]) >= 0) {
      const int byte = Hex_Digit(line[i + 1]) * 16 + Hex_Digit(line[i + 2]);
      if (byte == 0) return std::nullopt;
      text += static_cast<char>(byte);
      i += 2;
    } else {
      return std::nullopt;
    }
  }
  return std::nullopt;  // no closing quote
}

std::string Quote(std::string_view text) {
  static const char digits[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 32 || u == 127) {
      out += "\\x";
      out += digits[u >> 4];
      out += digits[u & 15];
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

std::string Format_Value_Line(const StoreLine& line) {
  std::string out = line.Name.empty() ? std::string("@") : Quote(line.Name);
  out += '=';
  if (line.Value.Type == REG_TYPE_DWORD) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "dword:%08x", static_cast<unsigned>(line.Value.Dword));
    out += hex;
  } else {
    out += Quote(line.Value.Text);
  }
  return out;
}

// A value line: name, "=", data. False when the line is not one.
bool Parse_Value_Line(std::string_view line, std::string& name, RegValue& value) {
  size_t pos = 0;
  if (line[0] == '@') {
    name.clear();
    pos = 1;
  } else {
    std::optional<std::string> quoted = Parse_Quoted(line, pos);
    if (!quoted) return false;
    name = std::move(*quoted);
  }
  while (pos < line.size() && Is_Blank(line[pos])) ++pos;
  if (pos >= line.size() || line[pos] != '=') return false;
  ++pos;
  while (pos < line.size() && Is_Blank(line[pos])) ++pos;
  const std::string_view data = line.substr(pos);
  value = RegValue{};
  if (data.size() >= 6 && Same_No_Case(data.substr(0, 6), "dword:")) {
    size_t i = 6;
    uint32_t number = 0;
    int digits = 0;
    for (; i < data.size() && Hex_Digit(data[i]) >= 0; ++i, ++digits) {
      if (digits == 8) return false;
      number = number * 16 + static_cast<uint32_t>(Hex_Digit(data[i]));
    }
    if (digits == 0 || i != data.size()) return false;
    value.Type = REG_TYPE_DWORD;
    value.Dword = number;
    return true;
  }
  size_t qpos = pos;
  std::optional<std::string> text = Parse_Quoted(line, qpos);
  if (!text || qpos != line.size()) return false;
  value.Type = REG_TYPE_SZ;
  value.Text = std::move(*text);
  return true;
}

void Parse_Store(const std::string& path, const std::string& content, Store& store) {
  const bool report = content != LastReportedStore;
  std::string current_key;
  bool in_key = false;
  size_t start = 0;
  int number = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    ++number;
    StoreLine line;
    line.Text = content.substr(start, end - start);
    start = end + 1;

    std::string_view body = line.Text;
    while (!body.empty() && (body.back() == '\r' || Is_Blank(body.back()))) body.remove_suffix(1);
    while (!body.empty() && Is_Blank(body.front())) body.remove_prefix(1);

    bool understood = true;
    if (body.empty() || body[0] == '#' || body[0] == ';') {
      line.Type = StoreLine::RAW;
    } else if (body[0] == '[' && body.back() == ']') {
      const std::string key = Canonical_Key_Path(body.substr(1, body.size() - 2));
      line.Type = StoreLine::KEY;
      line.KeyPath = key;
      current_key = key;
      in_key = true;
    } else if (in_key && Parse_Value_Line(body, line.Name, line.Value)) {
      line.Type = StoreLine::VALUE;
      line.KeyPath = current_key;
    } else {
      line.Type = StoreLine::RAW;
      understood = false;
    }
    if (!understood && report) {
      LastReportedStore = content;
      DEBUG_WARN("registry", "%s line %d is not understood and is kept as it is", path.c_str(), number);
    }
    store.Lines.push_back(std::move(line));
  }
}

void Remove_Stale_Store_Temporaries(const std::string& path);

LoadResult Load_Store(const std::string& path, Store& store, int& error) {
  store.Lines.clear();
  error = 0;
  if (path.empty()) {
    if (!SaidMemoryStore) {
      SaidMemoryStore = true;
      DEBUG_WARN("registry",
                 "there is no home folder (HOME is not set and the password database gives none), so the "
                 "registry is kept in memory only and not written; it is lost when the program ends");
    }
    store = MemoryStore;
    return LoadResult::LOADED;
  }
  // The first look at a store in this process also clears what a save that died left beside it.
  static std::set<std::string> cleaned;
  if (cleaned.insert(path).second) Remove_Stale_Store_Temporaries(path);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    // A folder on the way that is a file leaves no store either.
    return (error == ENOENT || error == ENOTDIR) ? LoadResult::MISSING : LoadResult::UNREADABLE;
  }
  std::string content;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      ::close(fd);
      return LoadResult::UNREADABLE;
    }
    if (n == 0) break;
    content.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  Parse_Store(path, content, store);
  return LoadResult::LOADED;
}

LONG Unreadable_Result(int error) { return error == EACCES ? REG_RESULT_ACCESS_DENIED : REG_RESULT_CANTREAD; }

bool Make_Folders(const std::string& folder) {
  if (folder.empty() || folder == "/" || folder == ".") return true;
  struct stat st;
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  if (!Make_Folders(Parent_Folder(folder))) return false;
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// Whether a write of the store could succeed: the file (when it exists) and its folder, or the
// nearest existing folder above it, are writable.
bool Store_Writable(const std::string& path) {
  if (path.empty()) return true;  // the store in memory
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    return S_ISREG(st.st_mode) && ::access(path.c_str(), W_OK) == 0 &&
           ::access(Parent_Folder(path).c_str(), W_OK | X_OK) == 0;
  }
  std::string folder = Parent_Folder(path);
  for (;;) {
    if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) && ::access(folder.c_str(), W_OK | X_OK) == 0;
    if (folder == "/" || folder == ".") return false;
    folder = Parent_Folder(folder);
  }
}

bool Write_All(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Removes the temporary files that saves of the store left when their process died: those named by
// the pid of their process (".<store>.tmp<pid>-<n>"), and the older "<store>.XXXXXX" ones once they
// are a minute old (no save takes that long).
void Remove_Stale_Store_Temporaries(const std::string& path) {
  plat::Remove_Stale_Temporaries(path);
  const std::string folder = Parent_Folder(path);
  const std::string leaf = path.substr(path.find_last_of('/') + 1);
  for (const std::string& name : plat::List_Folder(folder, leaf + ".??????")) {
    if (name.size() != leaf.size() + 7 || name.compare(0, leaf.size(), leaf) != 0) continue;
    const std::string temp = folder + "/" + name;
    struct stat st;
    if (::lstat(temp.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_mtime + 60 < ::time(nullptr))
      ::unlink(temp.c_str());
  }
}

// Writes the store to a temporary file beside it and renames that over the store.
bool Save_Store(const std::string& path, const Store& store) {
  std::string text;
  for (const StoreLine& line : store.Lines) {
    if (!line.Text.empty()) {
      text += line.Text;
    } else if (line.Type == StoreLine::KEY) {
      text += "[" + line.KeyPath + "]";
    } else if (line.Type == StoreLine::VALUE) {
      text += Format_Value_Line(line);
    }
    text += '\n';
  }
  if (path.empty()) {
    MemoryStore = store;
    return true;
  }
  if (!Make_Folders(Parent_Folder(path))) return false;
  Remove_Stale_Store_Temporaries(path);
  // Named by this process, so that a later save can tell it from one still being written.
  const std::string leaf = path.substr(path.find_last_of('/') + 1);
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = Parent_Folder(path) + "/." + leaf + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return false;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
  const bool written = Write_All(fd, text) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

bool Is_Shell_Folders_Key_Or_Parent(std::string_view key) {
  return Is_Key_Or_Parent(key, Canonical_Key_Path(SHELL_FOLDERS_KEY));
}

bool Key_Exists(const Store& store, std::string_view key) {
  if (Is_Shell_Folders_Key_Or_Parent(key)) return true;
  for (const StoreLine& line : store.Lines) {
    if (line.Type == StoreLine::KEY && Is_Key_Or_Parent(key, line.KeyPath)) return true;
  }
  return false;
}

// The line of a value; the last one wins when a value is given twice.
StoreLine* Find_Value(Store& store, std::string_view key, std::string_view name) {
  StoreLine* found = nullptr;
  for (StoreLine& line : store.Lines) {
    if (line.Type == StoreLine::VALUE && Same_No_Case(line.KeyPath, key) && Same_No_Case(line.Name, name)) {
      found = &line;
    }
  }
  return found;
}

// Where a new value of the key goes: after the last line of the key's last block, before the
// blank lines that end it. The end of the file when the key has no block.
size_t Insert_Position(const Store& store, std::string_view key, bool& has_block) {
  has_block = false;
  size_t block = store.Lines.size();
  for (size_t i = 0; i < store.Lines.size(); ++i) {
    if (store.Lines[i].Type == StoreLine::KEY && Same_No_Case(store.Lines[i].KeyPath, key)) block = i;
  }
  if (block == store.Lines.size()) return block;
  has_block = true;
  size_t end = block + 1;
  while (end < store.Lines.size() && store.Lines[end].Type != StoreLine::KEY) ++end;
  while (end > block + 1) {
    const StoreLine& last = store.Lines[end - 1];
    std::string_view text = last.Text;
    while (!text.empty() && (text.back() == '\r' || Is_Blank(text.back()))) text.remove_suffix(1);
    if (last.Type != StoreLine::RAW || !text.empty()) break;
    --end;
  }
  return end;
}

void Append_Key(Store& store, const std::string& key) {
  if (!store.Lines.empty()) {
    const StoreLine& last = store.Lines.back();
    if (last.Type != StoreLine::RAW || !last.Text.empty()) {
      StoreLine blank;
      blank.Text.clear();
      store.Lines.push_back(blank);
    }
  }
  StoreLine line;
  line.Type = StoreLine::KEY;
  line.KeyPath = key;
  store.Lines.push_back(std::move(line));
}

}  // namespace

void Set_Registry_Store_Path(std::string path) {
  std::lock_guard<std::mutex> lock(StoreMutex);
  StorePathOverride = std::move(path);
}

std::string Get_Registry_Store_Path() {
  std::lock_guard<std::mutex> lock(StoreMutex);
  return Store_Path_Locked();
}

std::string Common_App_Data_Folder() { return plat::User_Xdg_Folder("XDG_DATA_HOME", ".local/share"); }

LONG Reg_Open_Key(std::string_view path, RegAccess access, RegKey& key) {
  key = RegKey{};
  std::lock_guard<std::mutex> lock(StoreMutex);
  const std::string store_path = Store_Path_Locked();
  const std::string canonical = Canonical_Key_Path(path);
  Store store;
  int error = 0;
  if (Load_Store(store_path, store, error) == LoadResult::UNREADABLE) return Unreadable_Result(error);
  if (!Key_Exists(store, canonical)) return REG_RESULT_NOT_FOUND;
  if (access == RegAccess::WRITE && !Store_Writable(store_path)) return REG_RESULT_ACCESS_DENIED;
  key.Path = canonical;
  key.Access = access;
  key.Open = true;
  return REG_RESULT_SUCCESS;
}

LONG Reg_Create_Key(std::string_view path, RegKey& key) {
  key = RegKey{};
  std::lock_guard<std::mutex> lock(StoreMutex);
  const std::string store_path = Store_Path_Locked();
  const std::string canonical = Canonical_Key_Path(path);
  Store store;
  int error = 0;
  if (Load_Store(store_path, store, error) == LoadResult::UNREADABLE) return Unreadable_Result(error);
  if (!Store_Writable(store_path)) return REG_RESULT_ACCESS_DENIED;
  if (!Key_Exists(store, canonical)) {
    Append_Key(store, canonical);
    if (!Save_Store(store_path, store)) return REG_RESULT_CANTWRITE;
  }
  key.Path = canonical;
  key.Access = RegAccess::WRITE;
  key.Open = true;
  return REG_RESULT_SUCCESS;
}

void Reg_Close_Key(RegKey& key) { key = RegKey{}; }

LONG Reg_Query_Value(const RegKey& key, std::string_view name, RegValue& value) {
  if (!key.Open) return REG_RESULT_INVALID_HANDLE;
  std::lock_guard<std::mutex> lock(StoreMutex);
  const std::string store_path = Store_Path_Locked();
  Store store;
  int error = 0;
  if (Load_Store(store_path, store, error) == LoadResult::UNREADABLE) return Unreadable_Result(error);
  if (const StoreLine* line = Find_Value(store, key.Path, name)) {
    value = line->Value;
    return REG_RESULT_SUCCESS;
  }
  if (Same_No_Case(key.Path, Canonical_Key_Path(SHELL_FOLDERS_KEY)) && Same_No_Case(name, COMMON_APP_DATA_VALUE)) {
    // Without a home there is no data folder of the user's own: the value is not given.
    std::string folder = Common_App_Data_Folder();
    if (folder.empty()) return REG_RESULT_NOT_FOUND;
    value = RegValue{};
    value.Type = REG_TYPE_SZ;
    value.Text = std::move(folder);
    return REG_RESULT_SUCCESS;
  }
  return REG_RESULT_NOT_FOUND;
}

LONG Reg_Set_Value(const RegKey& key, std::string_view name, const RegValue& value) {
  if (!key.Open) return REG_RESULT_INVALID_HANDLE;
  if (key.Access != RegAccess::WRITE) return REG_RESULT_ACCESS_DENIED;
  if (value.Type != REG_TYPE_DWORD && value.Type != REG_TYPE_SZ) return REG_RESULT_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(StoreMutex);
  const std::string store_path = Store_Path_Locked();
  Store store;
  int error = 0;
  if (Load_Store(store_path, store, error) == LoadResult::UNREADABLE) return Unreadable_Result(error);
  if (!Store_Writable(store_path)) return REG_RESULT_ACCESS_DENIED;

  RegValue stored = value;
  if (stored.Type == REG_TYPE_SZ) {
    stored.Text = stored.Text.substr(0, stored.Text.find('\0'));
  } else {
    stored.Text.clear();
  }
  if (StoreLine* existing = Find_Value(store, key.Path, name)) {
    existing->Value = stored;
    existing->Text.clear();  // written afresh
  } else {
    bool has_block = false;
    size_t at = Insert_Position(store, key.Path, has_block);
    if (!has_block) {
      Append_Key(store, key.Path);
      at = store.Lines.size();
    }
    StoreLine line;
    line.Type = StoreLine::VALUE;
    line.KeyPath = key.Path;
    line.Name = std::string(name.substr(0, name.find('\0')));
    line.Value = stored;
    store.Lines.insert(store.Lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
  }
  return Save_Store(store_path, store) ? REG_RESULT_SUCCESS : REG_RESULT_CANTWRITE;
}

}  // namespace plat
