#pragma once
// The screen-shot and movie-capture side of QF3D (declared in qf3d.h, built in screenshot.cpp):
// the capture object that holds one AVI movie while QF3D records the window frame by frame.

#include <cstdint>
#include <vector>

#include "Qflib/aviwriter.h"

class MovieCaptureClass {
 public:
  enum : int { STATE_STOPPED = 0, STATE_RECORDING = 1 };

  // Opens the movie; Is_Recording() tells whether it did (failures are reported).
  MovieCaptureClass(const char* file_name, int width, int height, int frames_per_second);
  // Closes the stream: the index and the final header are written.
  virtual ~MovieCaptureClass();
  MovieCaptureClass(const MovieCaptureClass&) = delete;
  MovieCaptureClass& operator=(const MovieCaptureClass&) = delete;

  bool Is_Recording() const { return State == STATE_RECORDING; }
  int Get_Width() const { return Stream.Get_Width(); }
  int Get_Height() const { return Stream.Get_Height(); }
  int Get_Row_Size() const { return Stream.Row_Size(); }
  int Get_Frame_Index() const { return FrameIndex; }

  // The frame the next Write_Frame takes: rows of Get_Row_Size() bytes, bottom row first, pixels
  // blue, green, red, the bytes after each row's pixels zero.
  uint8_t* Get_Frame_Buffer() { return FrameBuffer.data(); }

  // Writes the buffer as the next frame while recording. A failed write is reported and ends the
  // recording (the writer gives the movie up); later frames are not written.
  void Write_Frame(const uint8_t* buffer);

 private:
  int State = STATE_STOPPED;
  int FrameIndex = 0;
  AviWriterClass Stream;
  std::vector<uint8_t> FrameBuffer;
  int FrameSize = 0;
};
