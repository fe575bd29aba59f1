#pragma once
// A reading file factory over another that slows the texture loader's thread, as a busy machine or a
// slow disk does: every picture file (".tga", ".dds") asked for from any thread but the device thread
// waits DelayMs first, and a held picture waits until it is let go. The device thread is never slowed,
// so what the frames show while loads wait is what a player sees on such a machine.
//
//   SlowTextureFiles slow(TheFileFactory, 40);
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

class SlowTextureFiles : public FileFactoryClass {
 public:
  SlowTextureFiles(FileFactoryClass* inner, unsigned delay_ms) : Inner(inner), DelayMs(delay_ms) {}
  ~SlowTextureFiles() override { Let_Go(); }
  SlowTextureFiles(const SlowTextureFiles&) = delete;
  SlowTextureFiles& operator=(const SlowTextureFiles&) = delete;

  FileClass* Get_File(const char* name) override {
    if (name != nullptr && Is_Picture(name) && !TextureLoader::Is_Device_Thread()) Slow_Down(name);
    return Inner != nullptr ? Inner->Get_File(name) : nullptr;
  }
  void Return_File(FileClass* file) override {
    if (Inner != nullptr) Inner->Return_File(file);
  }

  // The picture of that key waits, when the loader's thread asks for it, until Let_Go (or, so that no
  // run can hang on it, `limit_ms` of real time).
  void Hold(const std::string& key, unsigned limit_ms = 20000) {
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
  // The pictures the loader's thread asked for so far, in order, and whether a hold ran into its time
  // limit.
  std::vector<std::string> Slowed() const {
    std::lock_guard<std::mutex> hold(Lock);
    return SlowedNames;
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
      return;
    }
    Changed.wait_for(hold, std::chrono::milliseconds(DelayMs), [] { return false; });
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
  std::vector<std::string> SlowedNames;
};
