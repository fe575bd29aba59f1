/*
 * Builds connections to servers and carries framed messages over them. The factory functions at
 * the end pick host, port and transport from network.ini, the command line and a table of hooks,
 * then put optional log and statistics wrappers around the result. A stream connection gathers
 * transport bytes in a ring until a whole message is there, and queues what the transport does not
 * take on sending. Wrappers own their inner connection and forward to it, adding one thing each.
 * The hooks, the local identity, the INI and the log folder are state shared by the whole program.
 */
#include "app/Common/connect.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "Qflib/cmdline.h"
#include "Qflib/ini.h"
#include "app/dbgmgr/debug_manager.h"
#include "base/report/debug_report.h"
#include "app/dbgmgr/program_clock.h"
#include "platform/kernel/files.h"
#include "platform/net/net.h"

namespace {

// A static inside the function is built on first use, so hooks can be set even while other static
// objects are still being constructed.
ConnectionFactoryHooks& Hooks() {
  static ConnectionFactoryHooks hooks;
  return hooks;
}

constexpr int MAX_HOST_LENGTH = 255;

// Null on either side is no match, which lets callers pass an absent switch or server name
// straight in.
bool Same_Text_No_Case(const char* a, const char* b) { return a != nullptr && b != nullptr && strcasecmp(a, b) == 0; }

bool Is_One_Of(const char* name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (Same_Text_No_Case(name, n)) return true;
  return false;
}

// The value of a switch, or null when the switch is absent or has no value.
const char* Switch_Value(const char* switch_text) {
  CommandLineClass command_line;
  const char* value = command_line.Find_Value(switch_text);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

bool Has_Switch(const char* switch_text) {
  CommandLineClass command_line;
  return command_line.Find(switch_text) != nullptr;
}

std::string Dotted(uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", (address >> 24) & 0xFF, (address >> 16) & 0xFF,
                (address >> 8) & 0xFF, address & 0xFF);
  return text;
}

struct LocalIdentity {
  // Set once a look-up was tried or an identity was given, even if the strings stayed empty.
  bool Known = false;
  std::string HostName;
  std::string Address;  // dotted; empty when the look-up failed
};

LocalIdentity& Local() {
  static LocalIdentity identity;
  return identity;
}

void Look_Up_Local_Identity(LocalIdentity& identity) {
  // Marked before the outcome is known, so a failed look-up is not repeated on each later
  // question.
  identity.Known = true;
  identity.HostName = plat::net::Host_Name();
  identity.Address.clear();
  uint32_t address = 0;
  if (!identity.HostName.empty() && plat::net::Resolve_Host(identity.HostName.c_str(), &address, nullptr))
    identity.Address = plat::net::Format_Dotted(address);
}

// Held by pointer so that Release_Network_INI can drop the object and the next use makes a fresh
// one.
std::unique_ptr<INIClass>& Network_INI_Holder() {
  static std::unique_ptr<INIClass> ini;
  return ini;
}

}  // namespace

// ---- Connection base ----

bool ConnectionClass::Get_Link_Statistics(float*, float*, float*, float*, float*, float*, int32_t*) { return false; }

// False tells the caller that this kind of connection does not handle the operation; the wrappers
// give the same answer when they have no inner connection.
bool ConnectionClass::Latency_Control(int32_t, uint32_t*) { return false; }

// ---- Stream connection ----

StreamConnectionClass::StreamConnectionClass() : Ring(RING_SIZE, nullptr), ReadChunk(new uint8_t[READ_CHUNK]) {}

StreamConnectionClass::~StreamConnectionClass() = default;

// Reads the header and puts it straight back, so the ring is unchanged. Put_Back has room because
// the Read just freed those bytes. The answer is 0 while the header is incomplete, and may be
// below PACKET_HEADER_SIZE for a damaged one.
int StreamConnectionClass::Peek_Message_Size() {
  uint8_t header_bytes[PACKET_HEADER_SIZE];
  if (Ring.Get_Bytes_Used() < PACKET_HEADER_SIZE) return 0;
  Ring.Read(header_bytes, PACKET_HEADER_SIZE);
  Ring.Put_Back(PACKET_HEADER_SIZE);
  return PacketHeaderStruct::Decode(header_bytes).Signed_Size();
}

// Moves at most one chunk from the transport to the ring and answers the bytes stored, 0 when
// there was nothing. The limit must not exceed the free space of the ring: Write stores all or
// nothing, so bytes already taken from the transport would be lost.
int StreamConnectionClass::Read_Transport(int limit) {
  limit = std::min(limit, READ_CHUNK);
  if (limit <= 0) return 0;
  int bytes_from_transport = Transport_Read(ReadChunk.get(), limit);
  if (bytes_from_transport <= 0) return 0;
  if (bytes_from_transport > limit) {
    DEBUG_WARN("network", "transport read %d bytes into a %d-byte chunk", bytes_from_transport, limit);
    bytes_from_transport = limit;
  }
  const int bytes_written = Ring.Write(ReadChunk.get(), bytes_from_transport);
  G_ASSERT(bytes_written == bytes_from_transport);
  return bytes_written == bytes_from_transport ? bytes_written : 0;
}

bool StreamConnectionClass::Message_At_Hand() {
  if (Ring.Get_Bytes_Used() < PACKET_HEADER_SIZE) return false;
  const int size = Peek_Message_Size();
  // A size too small for a header counts as at hand: more bytes cannot mend it, and Get_Packet
  // must stop reading and deal with it.
  return size < PACKET_HEADER_SIZE || Ring.Get_Bytes_Used() >= size;
}

// Writes waiting bytes in order until none are left or the transport takes no more. What was not
// taken stays at the front for the next call, and true means that new bytes may go out directly.
bool StreamConnectionClass::Flush_Pending() {
  while (!Pending.empty()) {
    const int32_t count = static_cast<int32_t>(std::min<size_t>(Pending.size(), 0x7FFFFFFF));
    int32_t written = Transport_Write(Pending.data(), count);
    if (written <= 0) break;
    written = std::min(written, count);
    Pending.erase(Pending.begin(), Pending.begin() + written);
  }
  return Pending.empty();
}

// Sends one message so that the peer sees it whole or not at all. Once its first byte is out or
// queued, the rest must follow, so whatever the transport refuses goes to Pending and the answer
// is true. True therefore means accepted, not delivered; Pending moves on with the next send or
// Get_Packet.
bool StreamConnectionClass::Send_Bytes(const uint8_t* header, const uint8_t* payload, int payload_size) {
  if (!Flush_Pending()) {
    // Earlier bytes still wait: this message queues behind them, whole.
    if (Pending.size() + PACKET_HEADER_SIZE + static_cast<size_t>(payload_size) > MAX_PENDING_BYTES) {
      DEBUG_WARN("network", "%d bytes wait for the peer; connection closed", Get_Pending_Bytes());
      Disconnect();
      return false;
    }
    Pending.insert(Pending.end(), header, header + PACKET_HEADER_SIZE);
    Pending.insert(Pending.end(), payload, payload + payload_size);
    return true;
  }
  int32_t written = Transport_Write(header, PACKET_HEADER_SIZE);
  if (written <= 0) return false;  // nothing of the message went out: the stream is still in step
  written = std::min(written, PACKET_HEADER_SIZE);
  // The header went out in part, so its remainder and the whole payload must follow before any
  // other message.
  if (written < PACKET_HEADER_SIZE) {
    Pending.insert(Pending.end(), header + written, header + PACKET_HEADER_SIZE);
    Pending.insert(Pending.end(), payload, payload + payload_size);
    return true;
  }
  if (payload_size == 0) return true;
  written = Transport_Write(payload, payload_size);
  // A failed write counts as 0 bytes here and not as an error, because the header is already out.
  // With a payload of 100 and 60 taken, the last 40 wait in Pending.
  written = std::clamp(written, 0, payload_size);
  if (written < payload_size) Pending.insert(Pending.end(), payload + written, payload + payload_size);
  return true;
}

bool StreamConnectionClass::Send_Raw_Packet(RawPacketClass* raw) {
  if (raw == nullptr) {
    G_ASSERT(raw);
    return false;
  }
  const int size = raw->Header.Signed_Size();
  // The peer frames the stream by the size in the header, so a message holding fewer bytes than it
  // announces would shift all that follow. A longer payload is allowed; only the announced part is
  // sent.
  if (size < PACKET_HEADER_SIZE || raw->Payload.Get_Size() < size - PACKET_HEADER_SIZE) {
    DEBUG_WARN("network", "message type %d announces %d bytes but holds %d payload bytes; not sent",
               raw->Header.Type, size, raw->Payload.Get_Size());
    return false;
  }
  uint8_t header[PACKET_HEADER_SIZE];
  raw->Header.Encode(header);
  return Send_Bytes(header, raw->Payload.Get_Buffer(), size - PACKET_HEADER_SIZE);
}

bool StreamConnectionClass::Send_Packet(PacketClass* message) {
  if (message == nullptr) {
    G_ASSERT(message);
    return false;
  }
  // The raw form lives only for this call; Send_Bytes copies what it has to queue.
  std::unique_ptr<RawPacketClass> raw = message->Build_Raw_Packet();
  if (!raw) return false;
  return Send_Raw_Packet(raw.get());
}

// Answers the next whole message, or null. Null has several causes: no complete message yet, a
// stream closed over a bad header, or a message that was read but could not be built. Only the
// last sets Dropped, so a caller can go on to the next message.
std::unique_ptr<PacketClass> StreamConnectionClass::Get_Packet() {
  Dropped = false;
  // Polling for messages also drives the sending side, so queued bytes leave even when nothing new
  // is sent.
  Flush_Pending();
  // A batch of what has arrived; then more, until the message that starts the ring is whole or the
  // transport has no more.
  if (Get_Ring_Free() > READ_THRESHOLD) Read_Transport(Get_Ring_Free());
  // The threshold stops the loop from reading into a nearly full ring; a read that brings nothing
  // ends it too.
  while (!Message_At_Hand() && Get_Ring_Free() > READ_THRESHOLD)
    if (Read_Transport(Get_Ring_Free()) <= 0) break;

  uint8_t header_bytes[PACKET_HEADER_SIZE];
  if (Ring.Get_Bytes_Used() < PACKET_HEADER_SIZE) return nullptr;
  Ring.Read(header_bytes, PACKET_HEADER_SIZE);
  const PacketHeaderStruct header = PacketHeaderStruct::Decode(header_bytes);
  const int size = header.Signed_Size();
  if (size < PACKET_HEADER_SIZE) {
    // The stream cannot be framed any more: close it and drop what it held.
    DEBUG_WARN("network", "message header of size %d (type %d); connection closed", size, header.Type);
    // Without a valid size there is no way to find where the next message starts. Emptying the
    // ring keeps later calls from taking the leftovers for a header.
    Disconnect();
    std::vector<uint8_t> rest(static_cast<size_t>(Ring.Get_Bytes_Used()));
    Ring.Read(rest.data(), static_cast<int>(rest.size()));
    return nullptr;
  }
  if (Ring.Get_Bytes_Used() < size - PACKET_HEADER_SIZE) {
    // With the header back in place, the next call starts again at the same message.
    Ring.Put_Back(PACKET_HEADER_SIZE);
    return nullptr;
  }

  // Incoming is a member so that its memory serves one message after another. Header and payload
  // are joined again because Packet_From_Bytes takes the message as one block.
  Incoming.resize(static_cast<size_t>(size));
  std::memcpy(Incoming.data(), header_bytes, PACKET_HEADER_SIZE);
  const int readbytes =
      PACKET_HEADER_SIZE + Ring.Read(Incoming.data() + PACKET_HEADER_SIZE, size - PACKET_HEADER_SIZE);
  G_ASSERT(readbytes == size);
  std::unique_ptr<PacketClass> packet = Packet_From_Bytes(Incoming.data(), readbytes);
  if (packet) packet->Connection = this;
  // The bytes have left the ring either way, so a message that could not be built is skipped and
  // the stream stays in step.
  Dropped = packet == nullptr;
  return packet;
}

// A closed connection is finished only when no whole message is left to fetch. One more read picks
// up bytes that arrived before the close; a partial message no longer counts.
bool StreamConnectionClass::Is_Finished() {
  if (Is_Connected()) return false;
  Read_Transport(Get_Ring_Free());
  const int size = Peek_Message_Size();
  return !(size >= PACKET_HEADER_SIZE && Ring.Get_Bytes_Used() >= size);
}

// ---- Wrappers ----

namespace {

// Reports a null connection but lets it through; the forwarding methods test Inner themselves and
// give a fixed answer without one.
std::unique_ptr<ConnectionClass> Checked_Inner(std::unique_ptr<ConnectionClass> connection) {
  G_ASSERT(connection);
  return connection;
}

}  // namespace

ConnectionWrapperClass::ConnectionWrapperClass(std::unique_ptr<ConnectionClass> connection)
    : Inner(Checked_Inner(std::move(connection))) {}

bool ConnectionWrapperClass::Send_Raw_Packet(RawPacketClass* raw) {
  if (REPORT_IF(!Inner)) return false;
  return Inner->Send_Raw_Packet(raw);
}

bool ConnectionWrapperClass::Send_Packet(PacketClass* message) {
  if (REPORT_IF(!Inner)) return false;
  return Inner->Send_Packet(message);
}

std::unique_ptr<PacketClass> ConnectionWrapperClass::Get_Packet() {
  if (!Inner) return nullptr;
  std::unique_ptr<PacketClass> packet = Inner->Get_Packet();
  // Each wrapper sets itself after its inner connection has done so, hence the outermost one wins
  // and a reply sent through the packet's Connection passes all the layers.
  if (packet) packet->Connection = this;
  return packet;
}

bool ConnectionWrapperClass::Dropped_Message() { return Inner ? Inner->Dropped_Message() : false; }

uint32_t ConnectionWrapperClass::Get_Remote_Address() { return Inner ? Inner->Get_Remote_Address() : 0; }
bool ConnectionWrapperClass::Connect(bool wait) { return Inner ? Inner->Connect(wait) : false; }
bool ConnectionWrapperClass::Is_Connected() { return Inner ? Inner->Is_Connected() : false; }
// Without an inner connection, Disconnect and Is_Finished answer true, so code waiting for the end
// does not wait for ever.
bool ConnectionWrapperClass::Disconnect() { return Inner ? Inner->Disconnect() : true; }
bool ConnectionWrapperClass::Is_Finished() { return Inner ? Inner->Is_Finished() : true; }

void ConnectionWrapperClass::Set_Flag(bool flag) {
  if (Inner) Inner->Set_Flag(flag);
}

bool ConnectionWrapperClass::Get_Flag() { return Inner ? Inner->Get_Flag() : false; }

bool ConnectionWrapperClass::Get_Link_Statistics(float* sent, float* received, float* f3, float* f4, float* f5,
                                                 float* f6, int32_t* count) {
  return Inner ? Inner->Get_Link_Statistics(sent, received, f3, f4, f5, f6, count) : false;
}

bool ConnectionWrapperClass::Latency_Control(int32_t operation, uint32_t* value) {
  return Inner ? Inner->Latency_Control(operation, value) : false;
}

LookAheadConnectionClass::LookAheadConnectionClass(std::unique_ptr<ConnectionClass> inner)
    : ConnectionWrapperClass(std::move(inner)) {}

// Fetches a message at most once and keeps it, so repeated peeks give the same one. The connection
// still owns it: the pointer holds until Get_Packet hands the message over.
PacketClass* LookAheadConnectionClass::Peek_Packet() {
  if (!Last_Packet && Inner) {
    Last_Packet = Inner->Get_Packet();
    if (Last_Packet) Last_Packet->Connection = this;
  }
  return Last_Packet.get();
}

std::unique_ptr<PacketClass> LookAheadConnectionClass::Get_Packet() {
  if (Peek_Packet() == nullptr) return nullptr;
  // Moving out leaves Last_Packet null, which makes the next peek ask the inner connection again.
  return std::move(Last_Packet);
}

// While a message is held, the last read gave one, so nothing was dropped.
bool LookAheadConnectionClass::Dropped_Message() { return !Last_Packet && ConnectionWrapperClass::Dropped_Message(); }

bool LookAheadConnectionClass::Is_Finished() {
  // A message peeked at but not yet taken has left the inner connection, which could already call
  // itself finished.
  if (Last_Packet) return false;
  return !Inner || Inner->Is_Finished();
}

// ---- Packet logs ----

LogConnectionClass::LogConnectionClass(std::unique_ptr<ConnectionClass> inner)
    : ConnectionWrapperClass(std::move(inner)) {}

LogConnectionClass::~LogConnectionClass() {
  // The log owns its file; a null LogFile means that logging is off, and the methods below then
  // only forward.
  if (LogFile != nullptr) std::fclose(LogFile);
  LogFile = nullptr;
}

void LogConnectionClass::Write_Row() {
  if (LogFile == nullptr) return;
  std::fprintf(LogFile, "%s\n", RowText);
  // Flushed row by row, so the log is complete up to the last message if the program dies.
  std::fflush(LogFile);
}

// The row is written before the send, so a message appears in the log even when sending it fails.
// The Format methods are replaced in derived logs, while this sequence stays the same.
bool LogConnectionClass::Send_Raw_Packet(RawPacketClass* raw) {
  if (LogFile != nullptr && raw != nullptr) {
    Format_Raw_Row(raw, "Sent");
    Write_Row();
  }
  return ConnectionWrapperClass::Send_Raw_Packet(raw);
}

bool LogConnectionClass::Send_Packet(PacketClass* message) {
  if (LogFile != nullptr && message != nullptr) {
    Format_Packet_Row(message, "Sent");
    Write_Row();
  }
  return ConnectionWrapperClass::Send_Packet(message);
}

std::unique_ptr<PacketClass> LogConnectionClass::Get_Packet() {
  std::unique_ptr<PacketClass> packet = ConnectionWrapperClass::Get_Packet();
  if (packet && LogFile != nullptr) {
    Format_Packet_Row(packet.get(), "Received");
    Write_Row();
  }
  return packet;
}

int LogConnectionClass::Format_Raw_Row(RawPacketClass* raw, const char* direction) {
  const int n = std::snprintf(RowText, ROW_SIZE, "%8s\t%s", direction, raw != nullptr ? raw->Description : "");
  // snprintf answers the length it wanted, or a negative number on error. The clamp turns that
  // into the length really in RowText.
  return std::clamp(n, 0, ROW_SIZE - 1);
}

int LogConnectionClass::Format_Packet_Row(PacketClass* packet, const char* direction) {
  int n = std::clamp(std::snprintf(RowText, ROW_SIZE, "%8s\t", direction), 0, ROW_SIZE - 1);
  // At this point n is at most ROW_SIZE - 1, so Describe gets at least one byte of room.
  if (packet != nullptr) n += std::clamp(packet->Describe(RowText + n, ROW_SIZE - n), 0, ROW_SIZE - 1 - n);
  return n;
}

namespace {

struct LogFolderChoice {
  // Kept apart from Folder because an empty folder is also a valid choice, meaning no logs.
  bool Chosen = false;
  std::string Folder;
};

LogFolderChoice& Log_Folder() {
  static LogFolderChoice choice;
  return choice;
}

void Make_Private(const std::filesystem::path& path, bool folder) {
  using std::filesystem::perms;
  // The error is deliberately received and not looked at: a folder whose rights cannot be changed
  // is still used.
  std::error_code error;
  std::filesystem::permissions(path, folder ? perms::owner_all : (perms::owner_read | perms::owner_write),
                               std::filesystem::perm_options::replace, error);
}

// Makes a new numbered folder beside the configured path: a base ending in glog gives glog000,
// then glog001, up to glog999. If none can be made, the logs go to the folder above. An empty
// answer means that there is no place for logs.
std::string Choose_Log_Folder() {
  namespace fs = std::filesystem;
  const std::string base = Get_Network_Log_Path();
  if (base.empty()) {
    DEBUG_WARN("network",
               "there is no state folder of the user's own (HOME is not set and the password database gives no "
               "home), so the packet logs are not written");
    return std::string();
  }
  fs::path above = fs::path(base).parent_path();
  if (above.empty()) above = ".";
  std::error_code error;
  if (!fs::is_directory(above, error)) {
    fs::create_directories(above, error);
    // Only a folder made here gets its rights narrowed; one that was there before keeps its own.
    if (!error) Make_Private(above, true);
  }
  if (fs::is_directory(above, error)) {
    for (int i = 0; i < 1000; ++i) {
      char suffix[16];
      std::snprintf(suffix, sizeof suffix, "%03d", i);
      const fs::path folder = base + suffix;
      // For a folder that exists already, create_directory answers false without an error, and the
      // loop goes on to the next number.
      if (fs::create_directory(folder, error) && !error) {
        Make_Private(folder, true);
        return folder.string();
      }
      if (error && !fs::exists(folder)) break;  // cannot be made at all
    }
  }
  return above.string();
}

}  // namespace

// Chooses once and keeps the answer, so the logs of all connections in one run land in the same
// folder.
std::string Get_Network_Log_Folder() {
  LogFolderChoice& choice = Log_Folder();
  if (!choice.Chosen) {
    choice.Folder = Choose_Log_Folder();
    choice.Chosen = true;
  }
  return choice.Folder;
}

void Forget_Network_Log_Folder() { Log_Folder() = LogFolderChoice(); }

FileLogConnectionClass::FileLogConnectionClass(std::unique_ptr<ConnectionClass> inner, const char* name)
    : LogConnectionClass(std::move(inner)), StartTime(Get_Program_Time_Ms()) {
  std::string safe_name = name != nullptr && name[0] != '\0' ? name : "netlog";
  // Path separators in the name would put the file into another folder.
  for (char& c : safe_name)
    if (c == '/' || c == '\\') c = '_';
  const std::string folder = Get_Network_Log_Folder();
  if (folder.empty()) return;  // no folder of the user's own: no log
  std::error_code error;
  // Takes the first number not in use, as in client-host.6666-000.log. When all 1000 are taken,
  // the name ending in 999 stays and that file is written anew.
  for (int i = 0; i < 1000; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%03d", i);
    FileName = folder + "/" + safe_name + "-" + number + ".log";
    if (!std::filesystem::exists(FileName, error)) break;
  }
  // Opened without following a link or waiting for a FIFO's reader; only a plain file of the user's own
  // with no other name is written (emptied first), never what someone else put in the log's place.
  const int fd = ::open(FileName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
  struct stat st;
  // The order of the tests matters: the file is emptied only after it has proved to be a plain
  // file of this user with a single name. O_TRUNC in the open call would empty it before that.
  if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1 &&
      ::ftruncate(fd, 0) == 0 && ::fchmod(fd, S_IRUSR | S_IWUSR) == 0) {
    LogFile = ::fdopen(fd, "w");
    // If fdopen fails, the descriptor still belongs to this code and must be closed here.
    if (LogFile == nullptr) ::close(fd);
    return;
  }
  // A file that cannot be opened at all (its folder not made) leaves the connection without logging.
  if (fd < 0 && errno != ELOOP && errno != ENXIO) return;
  // A link (ELOOP) and a FIFO without a reader (ENXIO) come this far without a descriptor, so
  // there may be nothing to close.
  if (fd >= 0) ::close(fd);
  DEBUG_WARN("network", "the packet log %s is not written: what lies in its place is not a plain file of the user's own",
             FileName.c_str());
}

FileLogConnectionClass::~FileLogConnectionClass() = default;

// Builds one row from either a packet, which describes itself, or a given text. Each piece is
// clamped to the room left, so a long description cuts the row short and cannot run past RowText.
int FileLogConnectionClass::Format_Row(const char* direction, uint32_t serial, int size, const char* text,
                                       PacketClass* packet) {
  const uint32_t elapsed = Get_Program_Time_Ms() - StartTime;
  // The time counts from the start of this log: 125042 ms is written as 02:05.042. There is no
  // hours field; the minutes simply grow.
  int n = std::snprintf(RowText, ROW_SIZE, "%02u:%02u.%03u\t%8s\t%8u\t%4d\t", elapsed / 60000, (elapsed / 1000) % 60,
                        elapsed % 1000, direction, serial, size);
  n = std::clamp(n, 0, ROW_SIZE - 1);
  if (packet != nullptr) {
    n += std::clamp(packet->Describe(RowText + n, ROW_SIZE - n), 0, ROW_SIZE - 1 - n);
  } else {
    n += std::clamp(std::snprintf(RowText + n, size_t(ROW_SIZE - n), "%s", text != nullptr ? text : ""), 0,
                    ROW_SIZE - 1 - n);
  }
  // The program clock itself is added so that rows from logs with different start times can be put
  // in order.
  n += std::clamp(std::snprintf(RowText + n, size_t(ROW_SIZE - n), "\t time=%u", Get_Program_Time_Ms()), 0, ROW_SIZE - 1 - n);
  return n;
}

// A raw packet is logged with serial 0, since only the built packet's Serial is read.
int FileLogConnectionClass::Format_Raw_Row(RawPacketClass* raw, const char* direction) {
  return Format_Row(direction, 0, raw != nullptr ? raw->Header.Signed_Size() : 0, raw != nullptr ? raw->Description : "",
                    nullptr);
}

int FileLogConnectionClass::Format_Packet_Row(PacketClass* packet, const char* direction) {
  return Format_Row(direction, packet != nullptr ? packet->Serial : 0,
                    packet != nullptr ? packet->Get_Payload_Size() + PACKET_HEADER_SIZE : 0, "", packet);
}

// ---- Configuration ----

INIClass& Get_Network_INI() {
  std::unique_ptr<INIClass>& ini = Network_INI_Holder();
  if (!ini) ini = std::make_unique<INIClass>();
  // Tried again on each call until a load succeeds. The reference returned stays good only until
  // Release_Network_INI.
  if (!ini->Is_Loaded()) ini->Load_File("network.ini");
  return *ini;
}

void Release_Network_INI() { Network_INI_Holder().reset(); }

// The LogPath setting comes first, then the user's state folder. The result is the beginning of a
// folder name, to which Choose_Log_Folder adds a number.
std::string Get_Network_Log_Path() {
  const StringClass path = Get_Network_INI().Get_String("Network", "LogPath", "");
  if (!path.Is_Empty()) return path.Peek_Buffer();
  const std::string state = plat::User_Xdg_Folder("XDG_STATE_HOME", ".local/state");
  return state.empty() ? std::string() : state + "/tessival/glog";
}

// Replaces the whole table, so a hook left null is switched off. The old table is returned by
// value, and passing it back restores it.
ConnectionFactoryHooks Set_Connection_Factory_Hooks(const ConnectionFactoryHooks& hooks) {
  const ConnectionFactoryHooks previous = Hooks();
  Hooks() = hooks;
  return previous;
}

const ConnectionFactoryHooks& Get_Connection_Factory_Hooks() { return Hooks(); }

HookSlotTable Connection_Hook_Slots() {
#define CONNECTION_HOOK(member, need) TESS_HOOK_MEMBER(ConnectionFactoryHooks, Hooks(), member, need)
  static constexpr std::array SLOTS = {
      CONNECTION_HOOK(Has_Local_Listener, Client), CONNECTION_HOOK(Connect_Local, Client),
      CONNECTION_HOOK(Create_TCP, Client),         CONNECTION_HOOK(Create_UDP, Client),
      CONNECTION_HOOK(Wrap_File_Log, Client),      CONNECTION_HOOK(Wrap_Statistics, Client),
  };
#undef CONNECTION_HOOK
  // Stops the build when a member is added to ConnectionFactoryHooks but not listed above.
  static_assert(Every_Member_Listed<ConnectionFactoryHooks>(SLOTS));
  return SLOTS;
}

void Set_Local_Address_Identity(const char* host_name, const char* dotted_address) {
  LocalIdentity& identity = Local();
  // A null name forgets the identity, and the next Is_Local_Address looks it up afresh. A given
  // one takes the place of the look-up.
  if (host_name == nullptr) {
    identity = LocalIdentity();
    return;
  }
  identity.Known = true;
  identity.HostName = host_name;
  identity.Address = dotted_address ? dotted_address : "";
}

// Compares text and resolves only this machine's own name, never the one asked about. Another
// alias of this machine is therefore not recognised as local.
bool Is_Local_Address(const char* name) {
  if (name == nullptr) {
    G_ASSERT(name);
    return false;
  }
  LocalIdentity& identity = Local();
  if (!identity.Known) Look_Up_Local_Identity(identity);
  if (!identity.Address.empty() && identity.Address == name) return true;
  if (!identity.HostName.empty() && Same_Text_No_Case(identity.HostName.c_str(), name)) return true;
  return Same_Text_No_Case(name, "localhost") || std::strcmp(name, "127.0.0.1") == 0;
}

// ---- Factory ----

std::unique_ptr<ConnectionClass> Create_Connection(const char* name, int32_t port, bool option, bool log,
                                                   const char* server_name, bool connect_now) {
  // This check stands before the timed section begins. Any return added between its begin and end
  // would leave the section open.
  if (name == nullptr) {
    G_ASSERT(name);
    return nullptr;
  }
  const char* host = name;
  char section[300];
  // Only the low 16 bits of the port are shown: 70000 would appear as 4464.
  std::snprintf(section, sizeof section, "connecting to %s on port %d", host, port & 0xFFFF);
  Debug_Begin_Timed_Section(section);

  const char* protocol = Switch_Value("-PROTOCOL");
  // The in-memory transport is considered without a -PROTOCOL switch or with MEMORY; any other
  // value rules it out.
  bool memory_allowed = protocol == nullptr || Same_Text_No_Case(protocol, "MEMORY");
  // These two are reached by TCP whatever the command line says, even when they run in this
  // program.
  if (Is_One_Of(server_name, {"ChatServer", "GlobalServer_Client"})) {
    memory_allowed = false;
    protocol = "TCP";
  }

  const ConnectionFactoryHooks& hooks = Hooks();
  std::unique_ptr<ConnectionClass> new_connection;
  // The listener is asked only once the host has proved local. After it has answered yes, there is
  // no falling back to the network.
  if (memory_allowed && Is_Local_Address(host) && hooks.Has_Local_Listener != nullptr &&
      hooks.Has_Local_Listener(port)) {
    if (hooks.Connect_Local != nullptr) new_connection = hooks.Connect_Local(port);
    G_ASSERT(new_connection);
  } else {
    // Only UDP selects UDP. No switch, an unknown value, or MEMORY without a local listener all
    // end in TCP.
    const bool udp = Same_Text_No_Case(protocol, "UDP");
    const auto create = udp ? hooks.Create_UDP : hooks.Create_TCP;
    if (create == nullptr) {
      DEBUG_WARN("network", "no %s transport in this program; no connection to %s", udp ? "UDP" : "TCP", host);
    } else {
      new_connection = create(host, port, option);
    }
    G_ASSERT(new_connection);
    // The answer of Connect is not used, so a connection returned from here may still be
    // unconnected.
    if (new_connection && connect_now) new_connection->Connect(true);
  }

  if (new_connection && log) {
    char log_name[300];
    std::snprintf(log_name, sizeof log_name, "%s-%s.%d", server_name ? server_name : "client", host, port & 0xFFFF);
    std::unique_ptr<ConnectionClass> wrapped;
    // A unique_ptr cannot be copied, so the hook works on new_connection itself. A hook that
    // answers null must leave it in place for the connection to go on without a log.
    if (hooks.Wrap_File_Log != nullptr) wrapped = hooks.Wrap_File_Log(new_connection, log_name);
    G_ASSERT(wrapped);
    if (wrapped) new_connection = std::move(wrapped);
  }
  // Wrapped last, so the statistics layer is outermost: the caller meets it first, and the log
  // lies inside it.
  if (new_connection && Has_Switch("-PACKET_STATS")) {
    std::unique_ptr<ConnectionClass> wrapped;
    if (hooks.Wrap_Statistics != nullptr) wrapped = hooks.Wrap_Statistics(new_connection);
    G_ASSERT(wrapped);
    if (wrapped) new_connection = std::move(wrapped);
  }
  Debug_End_Timed_Section("done");
  return new_connection;
}

// Turns a server name, which is also its section in network.ini, into host and port. The command
// line overrides the host for the servers listed below; the port comes from the INI, or is 6666.
std::unique_ptr<ConnectionClass> Create_Connection_By_Name(const char* server_type, bool connect_now) {
  if (server_type == nullptr) {
    G_ASSERT(server_type);
    return nullptr;
  }
  INIClass& Network_INI = Get_Network_INI();
  G_ASSERT(Network_INI.Is_Loaded());

  std::string host;
  const char* server_addr = Switch_Value("-SERVER_ADDR");
  if (server_addr != nullptr &&
      Is_One_Of(server_type, {"MasterServer", "ChatServer", "ChatServer_Basic", "GroupServer", "GuildServer"})) {
    host = server_addr;
  } else {
    host = Network_INI.Get_String(server_type, "Name", "localhost").Peek_Buffer();
  }
  if (Is_One_Of(server_type, {"GlobalServer_Directory", "GlobalServer_Client", "GlobalServer_Parent"})) {
    const char* global_addr = Switch_Value("-GLOBAL_ADDR");
    // For these servers -GLOBAL_ADDR comes first, then -SERVER_ADDR, and the INI name only if
    // neither is given.
    if (global_addr == nullptr) global_addr = server_addr;
    if (global_addr != nullptr) host = global_addr;
  }
  // Refused here so that an empty or overlong name never reaches a transport.
  if (host.empty() || host.size() > MAX_HOST_LENGTH) {
    DEBUG_WARN("network", "host name of %d characters for %s refused", static_cast<int>(host.size()), server_type);
    return nullptr;
  }
  const int32_t port = Network_INI.Get_Int(server_type, "Port", 6666);
  return Create_Connection(host.c_str(), port, true, Has_Switch("-NET_DEBUG"), server_type, connect_now);
}

std::unique_ptr<ConnectionClass> Create_Connection_By_Address(uint32_t address, int32_t port, bool option,
                                                              bool connect_now) {
  const std::string host = Dotted(address);
  return Create_Connection(host.c_str(), port, option, Has_Switch("-NET_DEBUG"), nullptr, connect_now);
}
