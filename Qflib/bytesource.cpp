/*
 * Implements the links through which bytes are pulled from a block or file, or pushed towards a
 * file, and the line reader on top of them. A request travels along the chain by each link calling
 * its neighbour until one has bytes of its own or the chain ends. Each link holds a pointer to
 * both neighbours, and relinking changes the two sides together, so that destroying a link can
 * join those beside it. File links remember whether they did the opening and close only in that
 * case. The line reader has a fast path that scans the buffering link's block directly and a
 * byte-by-byte path for other sources.
 */
#include "Qflib/bytesource.h"

#include <algorithm>
#include <cstring>

#include "Qflib/wwfile.h"

// ---------------------------------------------------------------------------------------------
// BufferClass

BufferClass::BufferClass(void* data, int size) : Data(static_cast<char*>(data)), Size(size) {
  // The bytes of a block allocated here are not initialised. A caller's block is kept with
  // whatever size was given, so it can be valid and still have a size of 0.
  if (Data == nullptr && size >= 1) {
    Data = new char[static_cast<size_t>(size)];
    Owned = true;
  }
}

BufferClass::BufferClass(int size) : Size(size) {
  if (size > 0) {
    Data = new char[static_cast<size_t>(size)];
    Owned = true;
  } else {
    Size = 0;
  }
}

BufferClass::~BufferClass() {
  if (Owned) delete[] Data;
  Data = nullptr;
  Size = 0;
  Owned = false;
}

// ---------------------------------------------------------------------------------------------
// DataSourceClass

DataSourceClass::~DataSourceClass() {
  // Copied first, because the relinking below clears this link's own pointers. With A feeding B
  // feeding C, destroying B makes C call Get_From(A), which detaches B from A and then from C
  // before joining the two.
  DataSourceClass* upstream = ChainTo;
  DataSourceClass* reader = ChainFrom;
  if (reader != nullptr) {
    // The reader takes over this link's source (or reads from nothing).
    reader->Get_From(upstream);
  } else if (upstream != nullptr) {
    upstream->ChainFrom = nullptr;
  }
  ChainTo = nullptr;
  ChainFrom = nullptr;
}

DataSourceClass* DataSourceClass::Get_From(DataSourceClass* source) {
  // Null is also returned when the change was made but there was no source before, so a caller who
  // must know the outcome should ask Get_Source.
  if (ChainTo == source) return nullptr;
  // Reading from itself, directly or further up, would make Get call itself without end.
  for (DataSourceClass* link = source; link != nullptr; link = link->ChainTo) {
    if (link == this) return nullptr;
  }
  // Done only after the loop check, so a refused call leaves both chains as they were. The former
  // reader is left without a source and delivers 0 from then on.
  if (source != nullptr && source->ChainFrom != nullptr) source->ChainFrom->Get_From(nullptr);
  DataSourceClass* previous = ChainTo;
  if (previous != nullptr) previous->ChainFrom = nullptr;
  ChainTo = source;
  if (source != nullptr) source->ChainFrom = this;
  return previous;
}

int DataSourceClass::Get(void* buffer, int length) {
  if (ChainTo == nullptr) return 0;
  return ChainTo->Get(buffer, length);
}

// ---------------------------------------------------------------------------------------------
// BufferSourceClass

BufferSourceClass::BufferSourceClass(const void* data, int size)
    // A null block is no block: the source never makes up bytes of its own.
    : Buffer(data != nullptr ? const_cast<void*>(data) : nullptr, data != nullptr ? std::max(size, 0) : 0) {}

int BufferSourceClass::Get(void* buffer, int length) {
  if (!Buffer.Is_Valid() || buffer == nullptr || length < 1) return 0;
  // A block without a size has no bytes that are known to be readable.
  length = std::min(length, Buffer.Get_Size() - Position);
  // Reached when the block is used up: with 10 bytes and Position 8, a request for 5 delivers 2
  // and the next one 0.
  if (length <= 0) return 0;
  std::memcpy(buffer, Buffer.Get_Buffer() + Position, static_cast<size_t>(length));
  Position += length;
  return length;
}

// ---------------------------------------------------------------------------------------------
// FileSourceClass

FileSourceClass::~FileSourceClass() {
  if (HasOpened && File != nullptr) File->Close();
  HasOpened = false;
}

int FileSourceClass::Get(void* buffer, int length) {
  if (File == nullptr || buffer == nullptr || length < 1) return 0;
  if (!File->Is_Open()) {
    // Set before the opening is tried, so the destructor calls Close even after a failed attempt.
    // A file that was already open never sets it and is left open for its owner.
    HasOpened = true;
    if (!File->Is_Available() || !File->Open(FileClass::READ)) return 0;
  }
  // A negative result from the file is turned into 0, which readers take as the end of the data.
  return std::max(File->Read(buffer, length), 0);
}

// ---------------------------------------------------------------------------------------------
// BufferedSourceClass

BufferedSourceClass::BufferedSourceClass(int size) : Buffer(size) {}

// Alternates between copying what is buffered and refilling until the request is met or the source
// runs dry. With a 4-byte buffer and 6 bytes in the source, a request for 5 copies 4, refills with
// 2, copies 1 and keeps 1 for the next call.
int BufferedSourceClass::Get(void* buffer, int length) {
  if (!Buffer.Is_Valid() || buffer == nullptr) return 0;
  char* out = static_cast<char*>(buffer);
  int total = 0;
  while (length > 0) {
    const int take = std::min(Available, length);
    if (take > 0) {
      std::memcpy(out + total, Buffer.Get_Buffer() + ReadPosition, static_cast<size_t>(take));
      ReadPosition += take;
      Available -= take;
      total += take;
      length -= take;
    }
    if (length > 0) {
      // The base version is named outright because it reads from the upstream link; a plain Get
      // would call this method again. The buffer is empty whenever this point is reached, so
      // nothing unread is overwritten.
      const int got = DataSourceClass::Get(Buffer.Get_Buffer(), Buffer.Get_Size());
      ReadPosition = 0;
      // Keeps the count within the block whatever the source reports.
      Available = std::clamp(got, 0, Buffer.Get_Size());
      if (Available == 0) break;
    }
  }
  return total;
}

// ---------------------------------------------------------------------------------------------
// DataSinkClass

DataSinkClass::~DataSinkClass() {
  DataSinkClass* downstream = ChainTo;
  DataSinkClass* writer = ChainFrom;
  if (writer != nullptr) {
    writer->Put_To(downstream);
  } else if (downstream != nullptr) {
    downstream->ChainFrom = nullptr;
  }
  ChainTo = nullptr;
  ChainFrom = nullptr;
}

int DataSinkClass::Flush() {
  if (ChainTo == nullptr) return 0;
  return ChainTo->Flush();
}

// Follows the same order as DataSourceClass::Get_From: refuse loops first, detach the sink's
// former writer, then change both sides of the link.
DataSinkClass* DataSinkClass::Put_To(DataSinkClass* sink) {
  if (ChainTo == sink) return nullptr;
  for (DataSinkClass* link = sink; link != nullptr; link = link->ChainTo) {
    if (link == this) return nullptr;
  }
  if (sink != nullptr && sink->ChainFrom != nullptr) sink->ChainFrom->Put_To(nullptr);
  DataSinkClass* previous = ChainTo;
  if (previous != nullptr) previous->ChainFrom = nullptr;
  ChainTo = sink;
  if (sink != nullptr) sink->ChainFrom = this;
  return previous;
}

int DataSinkClass::Put(const void* buffer, int length) {
  if (ChainTo == nullptr) return std::max(length, 0);
  return ChainTo->Put(buffer, length);
}

// ---------------------------------------------------------------------------------------------
// FileSinkClass

FileSinkClass::~FileSinkClass() {
  if (HasOpened && File != nullptr) File->Close();
  HasOpened = false;
}

int FileSinkClass::Put(const void* buffer, int length) {
  if (File == nullptr || buffer == nullptr || length < 1) return 0;
  if (!File->Is_Open()) {
    HasOpened = true;
    if (!File->Open(FileClass::WRITE)) return 0;
  }
  // A short write is passed back as a smaller count, and the caller has to compare it with the
  // length.
  return std::max(File->Write(buffer, length), 0);
}

int FileSinkClass::End() {
  // Flushing comes before closing, while the file is still open. The value returned is that of the
  // flush and says nothing about the close.
  const int result = Flush();
  if (HasOpened && File != nullptr) {
    File->Close();
    HasOpened = false;
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// Lines

namespace {

// Appends `count` bytes to the line, leaving out carriage returns; what does not fit is dropped.
inline void Append_Run(const char* run, int count, char* buffer, int limit, int& stored, int& dropped) {
  // Copies the stretches between carriage returns, which do not count as dropped. For "ab\rcd"
  // with a limit of 3, the first round stores 2; the second stores "c" and counts "d" as dropped.
  while (count > 0) {
    const char* cr = static_cast<const char*>(std::memchr(run, '\r', static_cast<size_t>(count)));
    const int plain = cr != nullptr ? static_cast<int>(cr - run) : count;
    const int fits = std::min(plain, limit - stored);
    if (fits > 0) {
      std::memcpy(buffer + stored, run, static_cast<size_t>(fits));
      stored += fits;
    }
    dropped += plain - std::max(fits, 0);
    if (cr == nullptr) return;
    run = cr + 1;
    count -= plain + 1;
  }
}

}  // namespace

namespace {

// Ends the line read so far: cut at a zero byte, trimmed as Trim_String does, terminated. Returns the
// length.
int Finish_Line(char* buffer, int stored, int dropped, LineReadInfo* info) {
  int length = stored;
  if (const void* zero = std::memchr(buffer, 0, static_cast<size_t>(stored))) {
    length = static_cast<int>(static_cast<const char*>(zero) - buffer);
  }
  if (info != nullptr) {
    info->Dropped = dropped;
    // Compared before trimming, since trimming changes the length too. For two spaces, "a", a zero
    // byte and "b", 5 are stored, the cut leaves 3 and the trim leaves "a".
    info->HasZero = length != stored;
  }
  int first = 0;
  while (first < length && static_cast<unsigned char>(buffer[first]) <= 32) ++first;
  while (length > first && static_cast<unsigned char>(buffer[length - 1]) <= 32) --length;
  length -= first;
  // The two ranges may overlap, which rules out memcpy.
  if (first > 0 && length > 0) std::memmove(buffer, buffer + first, static_cast<size_t>(length));
  buffer[length] = 0;
  return length;
}

}  // namespace

int Read_Line_Checked(BufferedSourceClass& source, char* buffer, int size, bool& end_of_data, LineReadInfo* info) {
  if (buffer == nullptr || size < 1) return 0;
  // The cast selects the other overload, which comes back here only for a valid buffer, so the two
  // cannot call each other without end.
  if (!source.Buffer.Is_Valid()) {
    return Read_Line_Checked(static_cast<DataSourceClass&>(source), buffer, size, end_of_data, info);
  }
  const int limit = size - 1;
  int stored = 0;
  int dropped = 0;
  // Scan the buffered bytes directly; the same bytes are consumed as by reading one at a time.
  for (;;) {
    if (source.Available <= 0) {
      const int got = source.DataSourceClass::Get(source.Buffer.Get_Buffer(), source.Buffer.Get_Size());
      source.ReadPosition = 0;
      source.Available = std::clamp(got, 0, source.Buffer.Get_Size());
      if (source.Available == 0) {
        // The flag is only ever set, never cleared, so the caller must start it at false. A last
        // line without a line feed arrives together with the flag: for "a\nb" the second call
        // returns 1 and sets it.
        end_of_data = true;
        break;
      }
    }
    const char* run = source.Buffer.Get_Buffer() + source.ReadPosition;
    const char* lf = static_cast<const char*>(std::memchr(run, '\n', static_cast<size_t>(source.Available)));
    const int length = lf != nullptr ? static_cast<int>(lf - run) : source.Available;
    Append_Run(run, length, buffer, limit, stored, dropped);
    // The line feed is consumed but not stored, so the next call starts on the following line.
    const int consumed = length + (lf != nullptr ? 1 : 0);
    source.ReadPosition += consumed;
    source.Available -= consumed;
    if (lf != nullptr) break;
  }
  return Finish_Line(buffer, stored, dropped, info);
}

int Read_Line_Checked(DataSourceClass& source, char* buffer, int size, bool& end_of_data, LineReadInfo* info) {
  if (buffer == nullptr || size < 1) return 0;
  // This also catches classes derived from BufferedSourceClass; their own Get would be bypassed on
  // this path.
  if (auto* buffered = dynamic_cast<BufferedSourceClass*>(&source); buffered != nullptr && buffered->Buffer.Is_Valid()) {
    return Read_Line_Checked(*buffered, buffer, size, end_of_data, info);
  }
  const int limit = size - 1;
  int stored = 0;
  int dropped = 0;
  for (;;) {
    char c = 0;
    if (source.Get(&c, 1) < 1) {
      end_of_data = true;
      break;
    }
    if (c == '\r') continue;
    if (c == '\n') break;
    if (stored < limit) {
      buffer[stored++] = c;
    } else {
      ++dropped;
    }
  }
  return Finish_Line(buffer, stored, dropped, info);
}

int Read_Line(DataSourceClass& source, char* buffer, int size, bool& end_of_data) {
  return Read_Line_Checked(source, buffer, size, end_of_data, nullptr);
}
