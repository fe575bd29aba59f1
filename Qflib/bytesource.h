#pragma once
// Byte sources and sinks: the plumbing that INI files (Qflib/ini.h) and other text readers read and
// write through.
//
// Sources form chains: each link pulls bytes from the link before it (a memory block, a file, a
// buffering stage). Sinks form chains the other way: each link pushes bytes to the next one, finally
// to a file. Every link knows both neighbours, so destroying a link in the middle of a chain joins
// the two links beside it.
//
//   BufferClass          a block of bytes, either the caller's or one allocated (and owned) here.
//   DataSourceClass      the base source: Get forwards to the source this one reads from.
//   BufferSourceClass    delivers the bytes of a memory block once.
//   FileSourceClass      delivers the bytes of a file, opening it on the first Get when it is closed
//                        (and closing it again when destroyed).
//   BufferedSourceClass  reads its source in blocks of its buffer's size and hands the bytes out in
//                        whatever pieces are asked for.
//   DataSinkClass        the base sink: Put forwards to the next sink (or takes everything when there
//                        is none); End ends the output (flush, and close what was opened).
//   FileSinkClass        writes to a file, opening it for writing on the first Put when it is closed.
//   Read_Line            one line of text from a source.
//
// Lengths are signed 32-bit byte counts; a negative or zero length delivers or takes nothing.

#include <cstdint>

class FileClass;

// What Read_Line_Checked saw of the line beyond its text.
struct LineReadInfo {
  int Dropped = 0;       // characters read past the buffer and dropped
  bool HasZero = false;  // the stored characters hold a zero byte (the text ends at the first one)
};

class BufferClass {
 public:
  // Uses the caller's block; with a null data pointer and a size of at least 1 the block is
  // allocated here and owned (freed by the destructor).
  BufferClass(void* data, int size);
  // Allocates and owns a block when the size is above 0; else holds nothing.
  explicit BufferClass(int size);
  ~BufferClass();
  BufferClass(const BufferClass&) = delete;
  BufferClass& operator=(const BufferClass&) = delete;

  char* Get_Buffer() const { return Data; }
  int Get_Size() const { return Size; }
  bool Is_Valid() const { return Data != nullptr; }
  bool Is_Owned() const { return Owned; }

 private:
  char* Data = nullptr;
  int32_t Size = 0;
  bool Owned = false;
};

class DataSourceClass {
 public:
  DataSourceClass() = default;
  DataSourceClass(const DataSourceClass&) = delete;
  DataSourceClass& operator=(const DataSourceClass&) = delete;
  // Joins the source this link read from to the link that read from this one.
  virtual ~DataSourceClass();

  // Makes this link read from `source` (null: from nothing). Returns the source it read from before
  // (now detached), or null when nothing changed. A source that already feeds another link is first
  // detached from it. A link that would end up reading from itself (directly or further up the
  // chain) is refused: nothing changes and null is returned.
  virtual DataSourceClass* Get_From(DataSourceClass* source);
  // Up to `length` bytes into `buffer`; returns the number delivered (0 = the data ended).
  virtual int Get(void* buffer, int length);

  DataSourceClass* Get_Source() const { return ChainTo; }
  DataSourceClass* Get_Reader() const { return ChainFrom; }

 protected:
  DataSourceClass* ChainTo = nullptr;    // the source this one reads from
  DataSourceClass* ChainFrom = nullptr;  // the source that reads from this one
};

class BufferSourceClass : public DataSourceClass {
 public:
  // Delivers the `size` bytes at `data` (not copied; the block must outlive the source). A size of 0
  // or less delivers nothing.
  BufferSourceClass(const void* data, int size);

  int Get(void* buffer, int length) override;

  int Get_Position() const { return Position; }

 private:
  BufferClass Buffer;
  int Position = 0;
};

class FileSourceClass : public DataSourceClass {
 public:
  explicit FileSourceClass(FileClass* file = nullptr) : File(file) {}
  explicit FileSourceClass(FileClass& file) : File(&file) {}
  // Closes the file when this source opened it.
  ~FileSourceClass() override;

  // When the file is closed it is opened for reading first (0 when it is not available or does not
  // open); then the file's Read.
  int Get(void* buffer, int length) override;

 private:
  FileClass* File;
  bool HasOpened = false;
};

class BufferedSourceClass : public DataSourceClass {
 public:
  static constexpr int DEFAULT_BUFFER_SIZE = 1024;

  explicit BufferedSourceClass(int size = DEFAULT_BUFFER_SIZE);

  int Get(void* buffer, int length) override;

 private:
  BufferClass Buffer;
  int ReadPosition = 0;  // of the next byte to hand out, in the buffer
  int Available = 0;     // bytes in the buffer not yet handed out

  friend int Read_Line_Checked(BufferedSourceClass& source, char* buffer, int size, bool& end_of_data,
                               LineReadInfo* info);
  friend int Read_Line_Checked(DataSourceClass& source, char* buffer, int size, bool& end_of_data,
                               LineReadInfo* info);
};

class DataSinkClass {
 public:
  DataSinkClass() = default;
  DataSinkClass(const DataSinkClass&) = delete;
  DataSinkClass& operator=(const DataSinkClass&) = delete;
  // Joins the sink that wrote to this one to the sink this one wrote to.
  virtual ~DataSinkClass();

  // Forwards to the next sink; 0 when there is none.
  virtual int Flush();
  // Ends the output; the base flushes.
  virtual int End() { return Flush(); }
  // Makes this sink write to `sink` (the mirror of DataSourceClass::Get_From). Returns the sink it
  // wrote to before (now detached), or null when nothing changed or the link would make a loop.
  virtual DataSinkClass* Put_To(DataSinkClass* sink);
  // Hands `length` bytes on; returns the number taken. With no next sink everything counts as taken.
  virtual int Put(const void* buffer, int length);

  DataSinkClass* Get_Target() const { return ChainTo; }
  DataSinkClass* Get_Writer() const { return ChainFrom; }

 protected:
  DataSinkClass* ChainTo = nullptr;    // the sink this one writes to
  DataSinkClass* ChainFrom = nullptr;  // the sink that writes to this one
};

class FileSinkClass : public DataSinkClass {
 public:
  explicit FileSinkClass(FileClass* file = nullptr) : File(file) {}
  explicit FileSinkClass(FileClass& file) : File(&file) {}
  // Closes the file when this sink opened it.
  ~FileSinkClass() override;

  // When the file is closed it is opened for writing first (created, or emptied); then the file's
  // Write. 0 when there is no file, no data or nothing to write.
  int Put(const void* buffer, int length) override;
  // Flushes, then closes the file when this sink opened it.
  int End() override;

 private:
  FileClass* File;
  bool HasOpened = false;
};

// Reads one line from `source` into `buffer` (`size` bytes, terminator included) and returns its
// length. Carriage returns are dropped, a line feed ends the line, and characters beyond size - 1
// are read and dropped. When the source runs dry `end_of_data` is set and the line ends there. The
// line is trimmed (Trim_String). A null buffer or a size below 1 reads nothing and returns 0.
int Read_Line(DataSourceClass& source, char* buffer, int size, bool& end_of_data);

// Read_Line that also tells what was dropped or cut (info may be null).
int Read_Line_Checked(DataSourceClass& source, char* buffer, int size, bool& end_of_data, LineReadInfo* info);
int Read_Line_Checked(BufferedSourceClass& source, char* buffer, int size, bool& end_of_data, LineReadInfo* info);
