#pragma once
// MonoDisplayClass: text output to a monochrome second-monitor device, for debugging.
//
// This platform has no such device: every display starts without one (Is_Present is false) and
// its operations do nothing. The first display constructed becomes Current, until it is
// destroyed; one static display exists from static initialisation on. Output would also need the
// switch MonoEnabled (off at start; slash commands of the client turn it on).

class MonoDisplayClass {
 public:
  MonoDisplayClass();
  ~MonoDisplayClass();
  MonoDisplayClass(const MonoDisplayClass&) = delete;
  MonoDisplayClass& operator=(const MonoDisplayClass&) = delete;

  void Set_Cursor(int x, int y);
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Print_At(const char* text, int x, int y, int attribute);

  bool Is_Present() const { return Handle >= 0; }

  static MonoDisplayClass* Current;

 private:
  int Handle;  // -1: no device
};

extern bool MonoEnabled;
