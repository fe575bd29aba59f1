#pragma once
// Chunk files: the tree format of models, animations and saved objects.
//
// A chunk is an 8-byte header {id, size word} and a payload, all little-endian. Bits 0..30 of the
// size word are the payload size in bytes (header not counted); bit 31 says that the payload holds
// chunks. A payload holds raw bytes, nested chunks, or micro-chunks (1-byte id, 1-byte size, at most
// 255 payload bytes), or raw bytes and micro-chunks one after another. Micro-chunks do not nest and
// their 2 header bytes count toward the size of the chunk that holds them.
//
// ChunkWriterClass writes each header as a placeholder and patches its size in when the chunk ends,
// so sizes never have to be known in advance. ChunkReaderClass walks the tree, keeps every read
// inside the chunk (and micro-chunk) that is open and skips whatever a loader does not read:
//
//   while (reader.Open_Chunk()) {
//     switch (reader.Cur_Chunk_ID()) { ... reader.Read(...) or nested Open_Chunk/Close_Chunk ... }
//     reader.Close_Chunk();
//   }
//
// Both keep fixed stacks of MAX_CHUNK_DEPTH open chunks inside the object. Deeper nesting, micro-
// chunks over 255 bytes, and sizes that reach past the enclosing chunk or the end of the file are
// refused with a report; a failed read or seek leaves the reader exactly where it was.

#include <cstdint>

#include "Qflib/wwfile.h"

class ChunkWriterClass {
 public:
  static constexpr int MAX_CHUNK_DEPTH = 256;
  static constexpr uint32_t MAX_MICRO_CHUNK_SIZE = 255;

  explicit ChunkWriterClass(FileClass* file);
  ChunkWriterClass(const ChunkWriterClass&) = delete;
  ChunkWriterClass& operator=(const ChunkWriterClass&) = delete;

  // Writes a placeholder header; marks the enclosing chunk as holding chunks. A chunk whose header
  // could not be written is still open (End_Chunk closes it, as after a success).
  bool Begin_Chunk(uint32_t id);
  // Begin_Chunk for writers that stop at the first failure: a chunk whose header could not be
  // written is closed again at once, so the caller owes no End_Chunk when this returns false.
  bool Try_Begin_Chunk(uint32_t id);
  // Patches the chunk's header and adds it to the enclosing chunk's size.
  bool End_Chunk();
  bool Begin_Micro_Chunk(uint8_t id);
  bool End_Micro_Chunk();
  // Returns count, or 0 when the bytes could not all be written or do not fit.
  uint32_t Write(const void* data, uint32_t count);

  int Cur_Chunk_Depth() const { return StackIndex; }

 private:
  struct ChunkHeader {
    uint32_t ChunkType;
    uint32_t ChunkSize;
  };
  struct MicroChunkHeader {
    uint8_t ChunkType;
    uint8_t ChunkSize;
  };

  bool Write_Header_At_Current(const ChunkHeader& header);

  FileClass* File;
  int StackIndex;
  int PositionStack[MAX_CHUNK_DEPTH];
  ChunkHeader HeaderStack[MAX_CHUNK_DEPTH];
  bool InMicroChunk;
  int MicroChunkPosition;
  MicroChunkHeader MCHeader;
};

class ChunkReaderClass {
 public:
  static constexpr int MAX_CHUNK_DEPTH = 256;

  explicit ChunkReaderClass(FileClass* file);
  ChunkReaderClass(const ChunkReaderClass&) = delete;
  ChunkReaderClass& operator=(const ChunkReaderClass&) = delete;

  // Opens the next chunk inside the open one (or the next top-level chunk at depth 0). False when
  // there is none, or when its header is cut short or its size does not fit.
  bool Open_Chunk();
  // Skips what is left of the open chunk; false when no chunk is open or the skip fell short.
  bool Close_Chunk();
  uint32_t Cur_Chunk_ID() const;
  // The payload size, without the holds-chunks bit.
  uint32_t Cur_Chunk_Length() const;
  int Cur_Chunk_Depth() const { return StackIndex; }

  bool Open_Micro_Chunk();
  bool Close_Micro_Chunk();
  uint32_t Cur_Micro_Chunk_ID() const;
  uint32_t Cur_Micro_Chunk_Length() const;

  // count, or 0 (nothing consumed) when the bytes are not all inside the open chunk and micro-chunk
  // or the file gives fewer.
  uint32_t Read(void* buffer, uint32_t count);
  // Skips count bytes with the same bounds as Read.
  uint32_t Seek(uint32_t count);

 private:
  struct ChunkHeader {
    uint32_t ChunkType;
    uint32_t ChunkSize;
  };
  struct MicroChunkHeader {
    uint8_t ChunkType;
    uint8_t ChunkSize;
  };

  uint32_t Remaining() const;
  // Moves the file back by count bytes after a step that must not count.
  void Step_Back(uint32_t count);

  FileClass* File;
  int StackIndex;
  uint32_t PositionStack[MAX_CHUNK_DEPTH];
  ChunkHeader HeaderStack[MAX_CHUNK_DEPTH];
  bool InMicroChunk;
  uint32_t MicroChunkPosition;
  MicroChunkHeader MCHeader;
};
