/*
 * Swaps extra material passes into the render context around the drawing of an object. Entries
 * hold a counted reference to their pass; Pre_Render pushes the front one with its override flags,
 * and Post_Render undoes that push, even when effects edit the list between the two calls. Pushes
 * and pops must nest like a stack.
 */
#include "app/Client/world/client_render_hook.h"

#include "base/report/debug_report.h"
#include "engine/core/qf3d.h"
#include "engine/core/rinfo.h"
#include "engine/device/matpass.h"
#include "engine/mesh/shader.h"

RenderHookPassEntry::RenderHookPassEntry(MaterialPassClass* pass, bool hide_base_mesh)
    : Pass(pass), HideBaseMesh(hide_base_mesh) {
  if (Pass != nullptr) Pass->Add_Ref();
}

RenderHookPassEntry::RenderHookPassEntry(const RenderHookPassEntry& other)
    : RenderHookPassEntry(other.Pass, other.HideBaseMesh) {}

RenderHookPassEntry& RenderHookPassEntry::operator=(const RenderHookPassEntry& other) {
  // Taken before the old pass is released, so assigning an entry to itself cannot drop the last
  // reference in between.
  if (other.Pass != nullptr) other.Pass->Add_Ref();
  if (Pass != nullptr) Pass->Release_Ref();
  Pass = other.Pass;
  HideBaseMesh = other.HideBaseMesh;
  return *this;
}

RenderHookPassEntry::~RenderHookPassEntry() {
  if (Pass != nullptr) Pass->Release_Ref();
}

void ClientRenderHookClass::Add_Pass(MaterialPassClass* pass, bool hide) {
  // Pre_Render reads the front pass's shader unchecked, so a null pass must not enter the list.
  if (REPORT_IF(pass == nullptr)) return;
  Passes.emplace_front(pass, hide);
}

void ClientRenderHookClass::Remove_Pass(MaterialPassClass* pass) {
  for (auto it = Passes.begin(); it != Passes.end(); ++it) {
    if (it->Pass == pass) {
      Passes.erase(it);
      return;
    }
  }
}

bool ClientRenderHookClass::Pre_Render(RenderObjClass* object, RenderContextClass& context) {
  if (Passes.empty()) return true;
  const RenderHookPassEntry& front = Passes.front();
  context.Push_Material_Pass(front.Pass);
  // Starts from the flags in force, so an enclosing override still holds.
  uint32_t flags = context.Current_Override_Flags();
  if (front.HideBaseMesh) flags |= RenderContextClass::OVERRIDE_MATERIAL_PASSES_ONLY;
  context.Push_Override_Flags(flags);
  ++Pushed;
  if (front.HideBaseMesh && QF3D::Are_Static_Sort_Lists_Enabled()) {
    const ShaderClass shader(front.Pass->Peek_Shader());
    if (shader.Get_Dest_Blend() != ShaderClass::DSTBLEND_ZERO) {
      QF3D::Add_To_Static_Sort_List(object, unsigned(shader.Guess_Sort_Level()));
      return false;
    }
  }
  return true;
}

void ClientRenderHookClass::Post_Render(RenderObjClass* /*object*/, RenderContextClass& context) {
  if (Pushed == 0) return;
  --Pushed;
  context.Pop_Override_Flags();
  context.Pop_Material_Pass();
}
