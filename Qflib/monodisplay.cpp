#include "Qflib/monodisplay.h"

MonoDisplayClass* MonoDisplayClass::Current = nullptr;
bool MonoEnabled = false;

namespace {
MonoDisplayClass TheMonoDisplay;
}  // namespace

MonoDisplayClass::MonoDisplayClass() : Handle(-1) {
  if (Current == nullptr) Current = this;
}

MonoDisplayClass::~MonoDisplayClass() {
  if (Current == this) Current = nullptr;
}

// This platform has no device (Handle stays -1), so whether or not MonoEnabled is on there is
// nothing to position, format or write.
void MonoDisplayClass::Set_Cursor(int, int) {}

void MonoDisplayClass::Printf(const char*, ...) {}

void MonoDisplayClass::Print_At(const char*, int, int, int) {}
