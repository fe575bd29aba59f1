#pragma once
// The render hook that every render object of a client object carries. It keeps a list of extra
// material passes, each with a switch that hides the object's own meshes; effects add a pass when they
// start and remove it when they stop. Only the front entry (the one added last) is drawn: removing it
// brings the one before it back.
//
// While the front entry hides the object's own meshes and its pass blends, the object is handed to the
// static sort list (when those are in use) and drawn from there later, after the opaque world.

#include <cstddef>
#include <list>

#include "engine/core/rendobj.h"

class MaterialPassClass;

struct RenderHookPassEntry {
  RenderHookPassEntry(MaterialPassClass* pass, bool hide_base_mesh);
  RenderHookPassEntry(const RenderHookPassEntry& other);
  RenderHookPassEntry& operator=(const RenderHookPassEntry& other);
  ~RenderHookPassEntry();

  MaterialPassClass* Pass = nullptr;  // one reference
  bool HideBaseMesh = false;
};

class ClientRenderHookClass : public RenderHookClass {
 public:
  ClientRenderHookClass() = default;
  ClientRenderHookClass(const ClientRenderHookClass&) = delete;
  ClientRenderHookClass& operator=(const ClientRenderHookClass&) = delete;
  // Erases every entry, releasing its pass.
  ~ClientRenderHookClass() override = default;

  // True when the object is to be drawn now. With an entry, its pass and the override flags (with
  // "material passes only" for a hiding entry) are pushed on the context; Post_Render pops them.
  bool Pre_Render(RenderObjClass* object, RenderContextClass& context) override;
  void Post_Render(RenderObjClass* object, RenderContextClass& context) override;

  // Puts an entry for the pass in front; a pass listed already gets a second entry.
  void Add_Pass(MaterialPassClass* pass, bool hide);
  // Takes out the frontmost entry of that pass; nothing when none lists it.
  void Remove_Pass(MaterialPassClass* pass);

  size_t Pass_Count() const { return Passes.size(); }
  // The entry drawn, or null with an empty list.
  const RenderHookPassEntry* Peek_Front() const { return Passes.empty() ? nullptr : &Passes.front(); }

 private:
  std::list<RenderHookPassEntry> Passes;
  // Pushes of Pre_Render that Post_Render has yet to pop (the list may change in between).
  int Pushed = 0;
};

// The hook the client objects install on their render objects.
using MaterialPassHookClass = ClientRenderHookClass;
