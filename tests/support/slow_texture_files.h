#pragma once
// A reading file factory over another that slows the texture loader's thread, as a busy machine or a
// slow disk does: every picture file (".tga", ".dds") asked for from any thread but the device thread
// waits first, and a held picture waits until it is let go. The device thread is never slowed, so what
// the frames show while loads wait is what a player sees on such a machine. Both threads' pictures are
// noted, in the order they were asked for.
//
// A run keeps the loader in step with its frames (tests/support/loader_step.h), so a wait in real time
// (`delay_ms`) changes only how long the run takes, never what its frames show. A run that looks at
// pictures coming in over many frames holds each one back by frames instead (Pace): the driver counts
// the frames, and the loader's thread waiting there for a later frame counts as settled, so every
// machine shows the same frames. A held picture, once let go, is paced as the others.
//
//   SlowTextureFiles slow(TheFileFactory);
//   slow.Pace(10);                       // each picture comes in ten frames after it was asked for
//   slow.Hold("fe_backdrop");            // by key: the name without its extension, any letter case
//   TheFileFactory = &slow;              // before the loader starts, or while it has no job
//   ... slow.Wait_Until_Held(5000) ... screen shot ... slow.Let_Go();

#include <strings.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "Qflib/ffactory.h"
#include "engine/device/textureloader.h"
#include "tests/support/loader_step.h"

class SlowTextureFiles : public FileFactoryClass, public loaderstep::Pacer {
 public:
  explicit SlowTextureFiles(FileFactoryClass* inner, unsigned delay_ms = 0) : Inner(inner), DelayMs(delay_ms) {
    loaderstep::Current_Pacer() = this;
  }
  ~SlowTextureFiles() override {
    Let_Go();
    if (loaderstep::Current_Pacer() == this) loaderstep::Current_Pacer() = nullptr;
  }
  SlowTextureFiles(const SlowTextureFiles&) = delete;
  SlowTextureFiles& operator=(const SlowTextureFiles&) = delete;

  FileClass* Get_File(const char* name) override {
    if (name != nullptr && Is_Picture(name)) {
      if (!TextureLoader::Is_Device_Thread()) {
        Slow_Down(name);
      } else {
        std::lock_guard<std::mutex> hold(Lock);
        ReadAtOnceNames.push_back(name);
      }
    }
    return Inner != nullptr ? Inner->Get_File(name) : nullptr;
  }
  void Return_File(FileClass* file) override {
    if (Inner != nullptr) Inner->Return_File(file);
  }

  // Every picture the loader's thread asks for from now on waits until `frames` frames have begun
  // after it asked (0: none).
  void Pace(unsigned frames) {
    std::lock_guard<std::mutex> hold(Lock);
    PaceFrames = frames;
  }
  // The driver's count of frames (creatortest::DriverTask, each cycle).
  void Frame_Begins() override {
    std::lock_guard<std::mutex> hold(Lock);
    ++Frame;
    Changed.notify_all();
  }
  // The loader's thread waits here for a later frame, or at the held picture until it is let go.
  bool Loader_Parked() const override {
    std::lock_guard<std::mutex> hold(Lock);
    return (Waiting && Holding) || (PacedWaiting && PacedUntil > Frame);
  }

  // The picture of that key waits, when the loader's thread asks for it, until Let_Go (or, so that no
  // run can hang on it, `limit_ms` of real time: a hang guard, as long as the paced waits' own, since a
  // sanitized run on a busy machine can take many seconds to draw and look at the frames it holds for).
  void Hold(const std::string& key, unsigned limit_ms = PACE_LIMIT_MS) {
    std::lock_guard<std::mutex> hold(Lock);
    HeldKey = Key_Of(key.c_str());
    HoldLimitMs = limit_ms;
    Holding = true;
    Waiting = false;
  }
  // True once the loader's thread waits at the held picture (false after `ms` of real time).
  bool Wait_Until_Held(unsigned ms) {
    std::unique_lock<std::mutex> hold(Lock);
    return Changed.wait_for(hold, std::chrono::milliseconds(ms), [this] { return Waiting; });
  }
  void Let_Go() {
    std::lock_guard<std::mutex> hold(Lock);
    Holding = false;
    Changed.notify_all();
  }
  // The pictures the loader's thread asked for so far, in order, and whether a hold or a paced wait ran
  // into its time limit.
  std::vector<std::string> Slowed() const {
    std::lock_guard<std::mutex> hold(Lock);
    return SlowedNames;
  }
  // The pictures the device thread asked for so far (read at once, never slowed), in order.
  std::vector<std::string> Read_At_Once() const {
    std::lock_guard<std::mutex> hold(Lock);
    return ReadAtOnceNames;
  }
  bool Hold_Timed_Out() const {
    std::lock_guard<std::mutex> hold(Lock);
    return TimedOut;
  }

  // A name's key: without its last four characters (the extension with its dot), in lower case.
  static std::string Key_Of(const char* name) {
    std::string key = name;
    const size_t dot = key.size() >= 4 && key[key.size() - 4] == '.' ? key.size() - 4 : key.size();
    key.resize(dot);
    for (char& c : key) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return key;
  }

 private:
  // However long a run takes, a paced or held picture is let go after this much real time.
  static constexpr unsigned PACE_LIMIT_MS = 120000;

  static bool Is_Picture(const char* name) {
    const size_t n = std::char_traits<char>::length(name);
    return n > 4 && (strcasecmp(name + n - 4, ".tga") == 0 || strcasecmp(name + n - 4, ".dds") == 0);
  }
  void Slow_Down(const char* name) {
    std::unique_lock<std::mutex> hold(Lock);
    SlowedNames.push_back(name);
    if (Holding && Key_Of(name) == HeldKey) {
      Waiting = true;
      Changed.notify_all();
      if (!Changed.wait_for(hold, std::chrono::milliseconds(HoldLimitMs), [this] { return !Holding; })) TimedOut = true;
      Waiting = false;
      Holding = false;
    }
    if (PaceFrames > 0) {
      PacedUntil = Frame + PaceFrames;
      PacedWaiting = true;
      if (!Changed.wait_for(hold, std::chrono::milliseconds(PACE_LIMIT_MS), [this] { return Frame >= PacedUntil; }))
        TimedOut = true;
      PacedWaiting = false;
    }
    if (DelayMs > 0) Changed.wait_for(hold, std::chrono::milliseconds(DelayMs), [] { return false; });
  }

  FileFactoryClass* Inner;
  unsigned DelayMs;
  mutable std::mutex Lock;
  std::condition_variable Changed;
  std::string HeldKey;
  unsigned HoldLimitMs = 0;
  bool Holding = false;
  bool Waiting = false;
  bool TimedOut = false;
  unsigned PaceFrames = 0;
  unsigned long Frame = 0;
  unsigned long PacedUntil = 0;
  bool PacedWaiting = false;
  std::vector<std::string> SlowedNames;
  std::vector<std::string> ReadAtOnceNames;
};
