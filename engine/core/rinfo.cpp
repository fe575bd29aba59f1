/*
 * Runs the two stacks of a render context so that pushes and pops stay paired even when a push is
 * refused. The pass stack owns one reference to each stored pass, taken on push and given back on
 * pop or in the destructor, while the flag stack holds plain words. A refused push raises a
 * counter, which later pops use up before they touch the stack.
 */
#include "engine/core/rinfo.h"

#include "base/report/debug_report.h"
#include "engine/device/matpass.h"

RenderContextClass::~RenderContextClass() {
  if (PassCount > 0) DEBUG_WARN("render context", "%d material passes still pushed at the end; released", PassCount);
  while (PassCount > 0) {
    --PassCount;
    Passes[PassCount]->Release_Ref();
    Passes[PassCount] = nullptr;
  }
}

void RenderContextClass::Push_Material_Pass(MaterialPassClass* pass) {
  if (PassCount >= MAX_STACKED_PASSES || pass == nullptr) {
    // Counted so that the matching pop stays paired.
    ++RejectedPasses;
    return;
  }
  pass->Add_Ref();
  Passes[PassCount++] = pass;
}

void RenderContextClass::Pop_Material_Pass() {
  if (RejectedPasses > 0) {
    --RejectedPasses;
    return;
  }
  if (REPORT_IF(PassCount <= 0)) return;
  --PassCount;
  Passes[PassCount]->Release_Ref();
  Passes[PassCount] = nullptr;
}

MaterialPassClass* RenderContextClass::Peek_Material_Pass(int index) const {
  if (REPORT_IF(index < 0 || index >= PassCount)) return nullptr;
  return Passes[index];
}

int RenderContextClass::Push_Override_Flags(uint32_t flags) {
  if (OverrideFlagLevel >= MAX_OVERRIDE_FLAGS - 1) {
    DEBUG_WARN("render context", "override-flag stack full: push of 0x%X ignored", flags);
    ++RejectedOverrideFlags;
    return OverrideFlagLevel;
  }
  // Slot 0 stays the base word: the first push goes to index 1, so the last pop makes slot 0
  // current again.
  OverrideFlags[++OverrideFlagLevel] = flags;
  return OverrideFlagLevel;
}

void RenderContextClass::Pop_Override_Flags() {
  if (RejectedOverrideFlags > 0) {
    --RejectedOverrideFlags;
    return;
  }
  if (REPORT_IF(OverrideFlagLevel <= 0)) return;
  --OverrideFlagLevel;
}
