// Layers drawn again only where they change: the backend in front of the drawing one. Outside a layer
// every call goes straight through. Inside one, clears and draws are held back with a copy of the
// device state they were made in (and of the vertices handed over in user memory), with a fingerprint
// of everything that decides each call's pixels (the call's arguments, the states, the bound textures
// (identity, level in use and a version that moves with their pixels) and the bytes of the vertices
// and indices it reads) and the rectangle of the target it can change, and a running fingerprint of
// the calls so far. At the layer's end the fingerprints are compared with the slot's last layer's: the
// longest beginning of calls that the slot's kept copy of the target shows is put back from it, and the
// calls after it are drawn in their order. The beginning that came out as in the layer before is kept
// for the next time. Where the calls that changed lie in a part of the target, only that part is drawn
// again: the rest is put back from a copy of the target as the last layer left it.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/d3d8/d3d8_device.h"

namespace plat::d3d8 {

namespace {

constexpr int LAYER_SLOTS = 8;
// A kept copy stands for at least a clear and a draw: a clear alone is cheaper than the copy.
constexpr size_t MIN_KEPT_CALLS = 2;
// Pixels around a draw's computed extent it may still touch (pixel centres, rounding).
constexpr long AREA_MARGIN = 2;

struct PixelRect {
  long X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;  // right and bottom excluded
  bool Empty() const { return X1 <= X0 || Y1 <= Y0; }
  long Pixels() const { return Empty() ? 0 : (X1 - X0) * (Y1 - Y0); }
  void Join(const PixelRect& a) {
    if (a.Empty()) return;
    if (Empty()) {
      *this = a;
      return;
    }
    X0 = std::min(X0, a.X0), Y0 = std::min(Y0, a.Y0), X1 = std::max(X1, a.X1), Y1 = std::max(Y1, a.Y1);
  }
  PixelRect Within(const PixelRect& a) const {
    return {std::max(X0, a.X0), std::max(Y0, a.Y0), std::min(X1, a.X1), std::min(Y1, a.Y1)};
  }
  RECT Rect() const { return {LONG(X0), LONG(Y0), LONG(X1), LONG(Y1)}; }
};

PixelRect Viewport_Area(const D3DVIEWPORT8& vp) {
  return {long(vp.X), long(vp.Y), long(vp.X) + long(vp.Width), long(vp.Y) + long(vp.Height)};
}

// A 64-bit fingerprint, fed with words and bytes.
class Fingerprint {
 public:
  void Add(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size >= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      Mix(w);
      p += 8;
      size -= 8;
    }
    uint64_t tail = size;
    for (size_t i = 0; i < size; ++i) tail = (tail << 8) | p[i];
    Mix(tail ^ 0x9E3779B97F4A7C15ull);
  }
  template <class T>
  void Add_Value(const T& v) {
    Add(&v, sizeof(v));
  }
  uint64_t Value() const { return H; }

 private:
  void Mix(uint64_t w) {
    w *= 0x87C37B91114253D5ull;
    w = (w << 31) | (w >> 33);
    w *= 0x4CF5AD432745937Full;
    H ^= w;
    H = ((H << 27) | (H >> 37)) * 5 + 0x52DCE729;
  }
  uint64_t H = 0x2545F4914F6CDD1Dull;
};

// A surface's pixels changed: its version moves on, and its texture's when it is a level of one.
void Touch(SurfaceImpl* s) {
  if (s == nullptr) return;
  ++s->Version;
  if (s->Tex != nullptr) ++s->Tex->Version;
}

// A call was drawn into the targets of `s`: a clear changes the colour target with D3DCLEAR_TARGET and
// the depth target with a depth or stencil flag; a draw (all flags) may change both.
void Touch_Targets(const DeviceState& s, DWORD flags = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL) {
  if (flags & D3DCLEAR_TARGET) Touch(s.Target);
  if (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) Touch(s.DepthTarget);
}

// A lock has the buffer's bytes open for writing.
bool Open_For_Writing(const BufCommon& b) { return b.Locked && !(b.LockFlags & D3DLOCK_READONLY); }

}  // namespace

class LayerBackend final : public Backend {
 public:
  LayerBackend(DeviceImpl& d, std::unique_ptr<Backend> drawing) : D(d), Inner(std::move(drawing)) {}
  ~LayerBackend() override { Drop_Held(); }

  void Begin_Layer(int slot) {
    if (Recording) End_Layer();
    if (slot < 0 || slot >= LAYER_SLOTS) return;
    Recording = true;
    Spilled = false;
    Slot = slot;
    Print = Fingerprint();
    Prints.clear();
  }

  void End_Layer() {
    if (!Recording) return;
    if (!Spilled) Resolve();
    Recording = false;
  }

  ReusedLayerCounts Counts(int slot) const {
    if (slot < 0 || slot >= LAYER_SLOTS) return {};
    const SlotState& s = Slots[size_t(slot)];
    return {s.Drawn, s.Reused, s.LastDrawn, s.LastReused, s.LastPixels};
  }
  void Enable_Reuse(bool on) {
    Reuse = on;
    if (!on)
      for (SlotState& s : Slots) s.Forget();
  }

  // ---- the backend ----
  bool Create(HWND window, const D3DPRESENT_PARAMETERS& pp) override { return Inner->Create(window, pp); }
  bool Reset(const D3DPRESENT_PARAMETERS& pp) override {
    // The targets go: nothing kept can be put back. What the layer held was drawn and let go before
    // the device counted its resources (Draw_Held).
    Drop_Held();
    Recording = false;
    for (SlotState& s : Slots) s.Forget();
    return Inner->Reset(pp);
  }
  void Draw_Held() override {
    // Each held call keeps references to what it names, its target among them: a render target of
    // the default pool, or one of the swap chain's that a reset makes anew. With no layer the calls
    // were drawn as they came and kept nothing.
    Spill();
  }
  void Let_Go_Held() override {
    // The device goes: what its last layer holds is never shown. Letting go of the held calls'
    // references may free what the application released (through the device, which is whole still).
    Drop_Held();
    Recording = false;
  }
  void Texture_Created(TexCommon& tex) override { Inner->Texture_Created(tex); }
  // Whatever changes or reads a resource that a held call names (Held_Uses) has the held calls
  // drawn first, as they would have been with no layer.
  void Texture_Destroyed(TexCommon& tex) override {
    if (Held_Uses(tex.Id)) Spill();
    Inner->Texture_Destroyed(tex);
  }
  void Upload_Level(TexCommon& tex, UINT face, UINT level) override {
    // New pixels for a texture a held call samples, or draws into (which drawn later would cover them).
    if (Held_Uses(tex.Id)) Spill();
    ++tex.Version;
    Inner->Upload_Level(tex, face, level);
  }
  void Texture_Lod_Changing(TexCommon& tex) override {
    // The held calls would be drawn with the new limit, which their fingerprints do not show.
    if (Held_Uses(tex.Id)) Spill();
    Inner->Texture_Lod_Changing(tex);
  }
  void Surface_Created(SurfaceImpl& s) override { Inner->Surface_Created(s); }
  void Surface_Destroyed(SurfaceImpl& s) override {
    if (Held_Uses(Id_Of(s))) Spill();
    Inner->Surface_Destroyed(s);
  }
  void Read_Surface(SurfaceImpl& s) override {
    if (Held_Uses(Id_Of(s))) Spill();
    Inner->Read_Surface(s);
  }
  void Upload_Surface(SurfaceImpl& s) override {
    if (Held_Uses(Id_Of(s))) Spill();
    Touch(&s);
    Inner->Upload_Surface(s);
  }
  void Buffer_Destroyed(BufCommon& b) override {
    if (Held_Uses(b.Id)) Spill();
    Inner->Buffer_Destroyed(b);
  }
  void Buffer_Changing(BufCommon& b, UINT off, UINT size, bool discard) override {
    // The drawing backend makes a buffer's card copy from its bytes when a draw first reads it: a held
    // draw that reads bytes about to change is drawn now, from the bytes it read.
    if (Held_Reads(b, off, size, discard)) Spill();
    Inner->Buffer_Changing(b, off, size, discard);
  }
  void Upload_Buffer(BufCommon& b, UINT off, UINT size, bool discard) override {
    // New bytes where a held draw reads (or the whole buffer renewed) would change what it draws.
    if (Held_Reads(b, off, size, discard)) Spill();
    Inner->Upload_Buffer(b, off, size, discard);
  }
  void Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override {
    if (!Holding()) {
      Inner->Clear(count, rects, flags, color, z, stencil);
      Touch_Targets(D.S, flags);
      return;
    }
    Call = Fingerprint();
    Op& op = Hold();
    op.IsClear = true;
    if (count > 0 && rects != nullptr) op.Rects.assign(rects, rects + count);
    op.Flags = flags;
    op.Color = color;
    op.Z = z;
    op.Stencil = stencil;
    Call.Add_Value(uint32_t(0xC1EA));
    Call.Add_Value(count);
    if (!op.Rects.empty()) Call.Add(op.Rects.data(), op.Rects.size() * sizeof(D3DRECT));
    Call.Add_Value(flags);
    Call.Add_Value(color);
    Call.Add_Value(z);
    Call.Add_Value(stencil);
    Print_Targets(op.State);
    Call.Add_Value(D.S.Viewport);
    op.Area = Clear_Area(op);
    End_Call(op);
    // What a clear leaves for the next draw to send again (as the drawing backend's clear does).
    D.S.Dirty |= DIRTY_RASTER | DIRTY_DEPTH | DIRTY_STENCIL;
  }
  void Draw(D3DPRIMITIVETYPE type, UINT start, UINT prim_count, bool indexed, UINT min_index, UINT num_vertices,
            const UserData* user) override {
    // A draw from a buffer that a lock has open for writing reads the bytes as they are now (the card
    // copy may be made from them now): it is drawn as it comes, after what is held.
    if (Holding() && user == nullptr && Reads_Open_Buffer(D.S, indexed)) Spill();
    if (!Holding()) {
      Inner->Draw(type, start, prim_count, indexed, min_index, num_vertices, user);
      Touch_Targets(D.S);
      return;
    }
    Call = Fingerprint();
    Op& op = Hold();
    op.Type = type;
    op.Start = start;
    op.PrimCount = prim_count;
    op.Indexed = indexed;
    op.MinIndex = min_index;
    op.NumVertices = num_vertices;
    Call.Add_Value(uint32_t(0xD4A3));
    const uint32_t words[6] = {uint32_t(type), start, prim_count, uint32_t(indexed), min_index, num_vertices};
    Call.Add(words, sizeof(words));
    if (user != nullptr) {
      op.HasUser = true;
      op.UserStride = user->Stride;
      op.Index32 = user->Index32;
      const auto* v = static_cast<const uint8_t*>(user->Vertices);
      op.UserVertices.assign(v, v + user->VertexBytes);
      if (user->Indices != nullptr) {
        const auto* i = static_cast<const uint8_t*>(user->Indices);
        op.UserIndices.assign(i, i + user->IndexBytes);
      }
      Call.Add_Value(op.UserStride);
      Call.Add_Value(op.Index32);
      Call.Add(op.UserVertices.data(), op.UserVertices.size());
      Call.Add(op.UserIndices.data(), op.UserIndices.size());
    }
    Print_State(op, user != nullptr);
    op.Area = Draw_Area(op);
    End_Call(op);
    // The drawing backend takes every pending change with a draw; held, the draw takes them along.
    op.State.Dirty = D.S.Dirty;
    D.S.Dirty = 0;
  }
  void Present() override {
    Spill();
    Inner->Present();
  }
  void Read_Front(uint32_t* argb, UINT width, UINT height) override {
    Spill();
    Inner->Read_Front(argb, width, height);
  }
  bool Read_Back(uint32_t* argb, UINT width, UINT height) override {
    Spill();
    return Inner->Read_Back(argb, width, height);
  }
  void Keep_Under_Overlay() override {
    Spill();
    Inner->Keep_Under_Overlay();
  }
  bool Read_Front_Under_Overlay(uint32_t* argb, UINT width, UINT height) override {
    Spill();
    return Inner->Read_Front_Under_Overlay(argb, width, height);
  }
  void Set_Gamma(const D3DGAMMARAMP* ramp) override { Inner->Set_Gamma(ramp); }
  bool Gamma_On_Display() const override { return Inner->Gamma_On_Display(); }
  void Shader_Deleted(DWORD handle) override {
    if (Holding() && std::any_of(Ops.begin(), Ops.end(), [handle](const Op& op) {
          return op.State.VertexShader == handle || op.State.PixelShader == handle;
        }))
      Spill();
    Inner->Shader_Deleted(handle);
  }
  void Window_Size(UINT* w, UINT* h) override { Inner->Window_Size(w, h); }
  void Client_Rect(RECT* r) override { Inner->Client_Rect(r); }

 private:
  struct Op {
    DeviceState State;
    bool IsClear = false;
    std::vector<D3DRECT> Rects;
    DWORD Flags = 0;
    D3DCOLOR Color = 0;
    float Z = 1.0f;
    DWORD Stencil = 0;
    D3DPRIMITIVETYPE Type = D3DPT_TRIANGLELIST;
    UINT Start = 0, PrimCount = 0, MinIndex = 0, NumVertices = 0;
    bool Indexed = false;
    bool HasUser = false;
    UINT UserStride = 0;
    bool Index32 = false;
    std::vector<uint8_t> UserVertices, UserIndices;
    // The call's own fingerprint, and the target's pixels it can change.
    uint64_t Own = 0;
    PixelRect Area;
  };
  // What a call of a slot's last layer was, for the next.
  struct CallMark {
    uint64_t Own;
    PixelRect Area;
  };
  // The bytes [Lo, Hi) of the buffer `Id` that a held draw reads.
  struct Range {
    uint32_t Id;
    size_t Lo, Hi;
  };
  struct SlotState {
    // The backend holds a copy of the target as the slot's first KeptCalls calls left it, whose
    // fingerprint (of those calls) was KeptPrint.
    bool Kept = false;
    size_t KeptCalls = 0;
    uint64_t KeptPrint = 0;
    uint32_t Target = 0, Depth = 0;
    // The fingerprints after each call of the slot's last layer.
    std::vector<uint64_t> Last;
    // Each call of the slot's last layer, and whether the backend holds a copy of the target as that
    // layer left it (its end copy, kept under the slot's number + LAYER_SLOTS).
    std::vector<CallMark> Calls;
    bool EndKept = false;
    uint32_t EndTarget = 0, EndDepth = 0;
    uint32_t Drawn = 0, Reused = 0, LastDrawn = 0, LastReused = 0, LastPixels = 0;
    void Forget() {
      Kept = EndKept = false;
      Last.clear();
      Calls.clear();
    }
  };

  bool Holding() const { return Recording && !Spilled && !Dropping; }

  // A new held call with the state it is made in; the resources it names are held with it, and its
  // textures and targets noted (the bytes of buffers as a draw reads them, Print_Bytes).
  Op& Hold() {
    Ops.emplace_back();
    Op& op = Ops.back();
    op.State = D.S;
    DeviceState& s = op.State;
    for (IDirect3DBaseTexture8* t : s.Textures)
      if (t != nullptr) {
        t->AddRef();
        if (const TexCommon* tex = Tex_Of(t)) Note(tex->Id);
      }
    for (VertexBufferImpl* v : s.Stream)
      if (v != nullptr) v->AddRef();
    if (s.Indices != nullptr) s.Indices->AddRef();
    for (SurfaceImpl* target : {s.Target, s.DepthTarget})
      if (target != nullptr) {
        target->AddRef();
        Note(Id_Of(*target));
      }
    return op;
  }
  void Note(uint32_t id) {
    if (std::find(Named.begin(), Named.end(), id) == Named.end()) Named.push_back(id);
  }

  void Let_Go(Op& op) {
    DeviceState& s = op.State;
    for (IDirect3DBaseTexture8*& t : s.Textures)
      if (t != nullptr) t->Release(), t = nullptr;
    for (VertexBufferImpl*& v : s.Stream)
      if (v != nullptr) v->Release(), v = nullptr;
    if (s.Indices != nullptr) s.Indices->Release(), s.Indices = nullptr;
    if (s.Target != nullptr) s.Target->Release(), s.Target = nullptr;
    if (s.DepthTarget != nullptr) s.DepthTarget->Release(), s.DepthTarget = nullptr;
  }

  // Forgets the held calls (after they were drawn or made needless). Letting go of a resource may
  // destroy it, which comes back here while nothing is held any more.
  void Drop_Held() {
    Dropping = true;
    for (Op& op : Ops) Let_Go(op);
    // The room stays for the next layer's calls.
    Ops.clear();
    Named.clear();
    Ranges.clear();
    Prints.clear();
    Dropping = false;
  }

  // Draws the held calls [first, end) in their order, each in the state it was made in, and keeps a
  // copy of the target once the first `keep` calls are done (0: none).
  void Replay(size_t first, size_t keep) {
    if (first >= Ops.size()) return;
    DeviceState live = D.S;
    // The first call drawn finds the card as the calls before it did not leave it: it sends all.
    D.S.Dirty = DIRTY_ALL;
    for (size_t n = first; n < Ops.size(); ++n) {
      Op& op = Ops[n];
      // Each call in the state it was made in, with what was pending then and what is pending now:
      // the marks the drawing backend set while drawing the calls before (a texture of its own on a
      // unit, a framebuffer or program dropped) and those a clear leaves for the next draw to take.
      const uint32_t pending = D.S.Dirty;
      D.S = op.State;
      D.S.Dirty |= pending;
      if (op.IsClear) {
        Inner->Clear(DWORD(op.Rects.size()), op.Rects.empty() ? nullptr : op.Rects.data(), op.Flags, op.Color, op.Z,
                     op.Stencil);
      } else if (op.HasUser) {
        UserData user;
        user.Vertices = op.UserVertices.data();
        user.VertexBytes = UINT(op.UserVertices.size());
        user.Stride = op.UserStride;
        user.Indices = op.UserIndices.empty() ? nullptr : op.UserIndices.data();
        user.IndexBytes = UINT(op.UserIndices.size());
        user.Index32 = op.Index32;
        Inner->Draw(op.Type, op.Start, op.PrimCount, op.Indexed, op.MinIndex, op.NumVertices, &user);
      } else {
        Inner->Draw(op.Type, op.Start, op.PrimCount, op.Indexed, op.MinIndex, op.NumVertices, nullptr);
      }
      if (op.IsClear)
        Touch_Targets(D.S, op.Flags);
      else
        Touch_Targets(D.S);
      if (n + 1 == keep) Keep(keep);
    }
    D.S = std::move(live);
  }

  // Keeps a copy of the target as the first `calls` held calls leave it.
  void Keep(size_t calls) {
    SlotState& slot = Slots[size_t(Slot)];
    SurfaceImpl* target = Ops.front().State.Target;
    SurfaceImpl* depth = Ops.front().State.DepthTarget;
    slot.Kept = Inner->Save_Layer(Slot, *target, *depth);
    slot.KeptCalls = calls;
    slot.KeptPrint = Prints[calls - 1];
    slot.Target = target->Id;
    slot.Depth = depth->Id;
  }

  // The held calls are done with: the longest beginning of them that the slot's kept copy shows is put
  // back from it, the rest drawn. A beginning that came out as in the slot's last layer is kept (when it
  // holds more than a clear), for the next time.
  void Resolve() {
    SlotState& slot = Slots[size_t(Slot)];
    const size_t keepable = Keepable_Calls();
    // The calls that came out as in the last layer.
    size_t same = 0;
    while (same < keepable && same < slot.Last.size() && Prints[same] == slot.Last[same]) ++same;
    // The kept copy shows this layer's first calls: the same calls, into the same surfaces.
    const bool kept_fits = slot.Kept && slot.KeptCalls <= keepable && Prints[slot.KeptCalls - 1] == slot.KeptPrint &&
                           slot.Target == Ops.front().State.Target->Id &&
                           slot.Depth == Ops.front().State.DepthTarget->Id;
    if (!kept_fits) slot.Kept = false;
    // A layer held whole into one target (as it is from its clear on), with as many calls as the last
    // one, can instead be drawn again only inside the rectangle where its calls changed: the rest is
    // put back from the copy of the target as the last layer left it (its end copy), and inside it the
    // kept beginning, as far as it fits, before the calls after it are drawn. That is done where it
    // draws fewer pixels than drawing the calls after the kept beginning in full.
    const bool whole = !Ops.empty() && keepable == Ops.size();
    const bool comparable = Reuse && whole && slot.Calls.size() == Ops.size();
    SurfaceImpl* target = whole ? Ops.front().State.Target : nullptr;
    SurfaceImpl* depth = whole ? Ops.front().State.DepthTarget : nullptr;
    PixelRect changed;
    bool patch_cheaper = false;
    if (comparable) {
      changed = Changed_Area(slot);
      long patch = 0, from_first = 0;
      for (size_t n = kept_fits ? slot.KeptCalls : 0; n < Ops.size(); ++n) {
        patch += Ops[n].Area.Within(changed).Pixels();
        from_first += Ops[n].Area.Pixels();
      }
      patch_cheaper = patch < from_first;
    }
    if (patch_cheaper && slot.EndKept && slot.EndTarget == target->Id && slot.EndDepth == depth->Id &&
        Inner->Restore_Layer(Slot + LAYER_SLOTS, *target, *depth)) {
      Touch(target);
      Touch(depth);
      target->GpuNewer = true;
      uint32_t unchanged = 0;
      for (size_t n = 0; n < Ops.size(); ++n)
        if (Ops[n].Own == slot.Calls[n].Own) ++unchanged;
      if (!changed.Empty()) {
        const RECT clip = changed.Rect();
        size_t first = 0;
        if (kept_fits && Inner->Restore_Layer_Part(Slot, *target, *depth, clip)) first = slot.KeptCalls;
        Inner->Clip_To(&clip);
        Replay(first, 0);
        Inner->Clip_To(nullptr);
        slot.EndKept = Inner->Update_Layer(Slot + LAYER_SLOTS, *target, *depth, clip);
      }
      Count(slot, unchanged, uint32_t(changed.Pixels()));
    } else {
      size_t first = 0;
      if (Reuse && kept_fits && Inner->Restore_Layer(Slot, *Ops.front().State.Target, *Ops.front().State.DepthTarget)) {
        first = slot.KeptCalls;
        Touch(Ops.front().State.Target);
        Touch(Ops.front().State.DepthTarget);
        Ops.front().State.Target->GpuNewer = true;
      }
      const size_t keep = Reuse && same >= MIN_KEPT_CALLS && same > first ? same : 0;
      Replay(first, keep);
      const uint32_t drawn_pixels = first == Ops.size() ? 0u
                                    : whole ? uint32_t(target->Width * target->Height)
                                            : uint32_t(Viewport_Area(Ops[first].State.Viewport).Pixels());
      Count(slot, uint32_t(first), drawn_pixels);
      // A layer that drawing in part would have cost less, drawn from its first change for want of an
      // end copy, keeps one for the next. One whose calls all came out as in the last layer leaves the
      // target as that did: the end copy still shows it.
      slot.EndKept = slot.EndKept && comparable && changed.Empty();
      if (patch_cheaper && !slot.EndKept) {
        slot.EndKept = Inner->Save_Layer(Slot + LAYER_SLOTS, *target, *depth);
        slot.EndTarget = target->Id;
        slot.EndDepth = depth->Id;
      }
    }
    slot.Last.assign(Prints.begin(), Prints.begin() + std::ptrdiff_t(keepable));
    slot.Calls.clear();
    if (whole)
      for (const Op& op : Ops) slot.Calls.push_back({op.Own, op.Area});
    D.S.Dirty = DIRTY_ALL;
    Drop_Held();
  }

  // The last layer's counts: `reused` of its calls put back, the others drawn, into `pixels` pixels.
  void Count(SlotState& slot, uint32_t reused, uint32_t pixels) {
    const uint32_t drawn = uint32_t(Ops.size()) - reused;
    slot.Reused += reused;
    slot.Drawn += drawn;
    slot.LastReused = reused;
    slot.LastDrawn = drawn;
    slot.LastPixels = pixels;
  }

  // The part of the target where this layer's calls differ from the slot's last layer's (same number
  // of calls): where the changed calls drew then and where they draw now.
  PixelRect Changed_Area(const SlotState& slot) const {
    PixelRect changed;
    for (size_t n = 0; n < Ops.size(); ++n) {
      if (Ops[n].Own == slot.Calls[n].Own) continue;
      changed.Join(Ops[n].Area);
      changed.Join(slot.Calls[n].Area);
    }
    return changed;
  }

  void End_Call(Op& op) {
    op.Own = Call.Value();
    Print.Add_Value(op.Own);
    Prints.push_back(Print.Value());
  }

  // The pixels a clear changes: its rectangles within the viewport.
  static PixelRect Clear_Area(const Op& op) {
    const PixelRect viewport = Viewport_Area(op.State.Viewport);
    if (op.Rects.empty()) return viewport;
    PixelRect all;
    for (const D3DRECT& r : op.Rects) all.Join(PixelRect{r.x1, r.y1, r.x2, r.y2}.Within(viewport));
    return all;
  }

  // The pixels a draw can change: from where its vertices land, within the viewport; the whole
  // viewport where that cannot be told (a vertex program, points with their sizes, a vertex at or
  // behind the eye, vertices that are not there).
  PixelRect Draw_Area(const Op& op) const {
    const DeviceState& s = op.State;
    const PixelRect viewport = Viewport_Area(s.Viewport);
    if (DeviceImpl::Is_Shader_Handle(s.VertexShader) || op.Type == D3DPT_POINTLIST) return viewport;
    const uint8_t* bytes = nullptr;
    size_t size = 0, stride = 0, first = 0, count = 0;
    if (op.HasUser) {
      // Every vertex handed over (the indices are checked against their end only).
      bytes = op.UserVertices.data();
      size = op.UserVertices.size();
      stride = op.UserStride;
      count = op.Indexed ? (stride > 0 ? size / stride : 0) : Elements_Of(op.Type, op.PrimCount);
    } else {
      // The vertices the indices name (the device passes their range).
      if (s.Stream[0] == nullptr) return viewport;
      bytes = s.Stream[0]->B.Mem.data();
      size = s.Stream[0]->B.Mem.size();
      stride = s.Stride[0];
      first = op.Indexed ? size_t(s.BaseVertex) + op.MinIndex : op.Start;
      count = op.Indexed ? op.NumVertices : Elements_Of(op.Type, op.PrimCount);
    }
    const bool screen = (s.VertexShader & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    const size_t position = screen ? 16 : 12;
    if (count == 0) return {};
    if (stride < position || first + count > size / stride || (first + count - 1) * stride + position > size)
      return viewport;
    // Row vectors, as the fixed pipeline takes them: clip = v * World * View * Proj.
    double m[4][4] = {};
    if (!screen) {
      double wv[4][4] = {};
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
          for (int k = 0; k < 4; ++k) wv[i][j] += double(s.World.m[i][k]) * double(s.View.m[k][j]);
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
          for (int k = 0; k < 4; ++k) m[i][j] += wv[i][k] * double(s.Proj.m[k][j]);
    }
    const D3DVIEWPORT8& vp = s.Viewport;
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (size_t n = first; n < first + count; ++n) {
      float v[4] = {};
      std::memcpy(v, bytes + n * stride, position);
      double x, y;
      if (screen) {
        // Placed where x and y say only with a positive w (1 / rhw; 1 where rhw is 0) that the card
        // can carry: a vertex behind the eye (a negative rhw) has its triangles drawn through
        // infinity, outside the rectangle of their vertices.
        if (!Screen_Vertex_Bounded(v, vp)) return viewport;
        x = v[0];
        y = v[1];
      } else {
        double c[4];
        for (int j = 0; j < 4; ++j) c[j] = v[0] * m[0][j] + v[1] * m[1][j] + v[2] * m[2][j] + m[3][j];
        if (!(c[3] > 1e-6)) return viewport;
        x = double(vp.X) + (c[0] / c[3] + 1.0) * 0.5 * double(vp.Width);
        y = double(vp.Y) + (1.0 - c[1] / c[3]) * 0.5 * double(vp.Height);
      }
      if (!std::isfinite(x) || !std::isfinite(y)) return viewport;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    // Far outside the target: clamp before turning to whole pixels.
    const double lo = -1e6, hi = 1e6;
    x0 = std::clamp(x0, lo, hi), y0 = std::clamp(y0, lo, hi), x1 = std::clamp(x1, lo, hi), y1 = std::clamp(y1, lo, hi);
    const PixelRect reach{long(std::floor(x0)) - AREA_MARGIN, long(std::floor(y0)) - AREA_MARGIN,
                          long(std::ceil(x1)) + AREA_MARGIN + 1, long(std::ceil(y1)) + AREA_MARGIN + 1};
    return reach.Within(viewport);
  }

  // Whether a screen-space vertex lands where its x and y say, as the card computes it: with a w
  // (1 / rhw, or 1 where rhw is 0) that is positive, and a clip position that stays finite.
  static bool Screen_Vertex_Bounded(const float v[4], const D3DVIEWPORT8& vp) {
    const float rhw = v[3];
    if (!std::isfinite(rhw) || rhw < 0.0f) return false;
    const float w = rhw != 0.0f ? 1.0f / rhw : 1.0f;
    if (!std::isfinite(w) || !(w > 0.0f)) return false;
    const float width = float(std::max<DWORD>(vp.Width, 1)), height = float(std::max<DWORD>(vp.Height, 1));
    const float nx = (v[0] + 0.5f - float(vp.X)) / width * 2.0f - 1.0f;
    const float ny = (v[1] + 0.5f - float(vp.Y)) / height * 2.0f - 1.0f;
    const float nz = v[2] * 2.0f - 1.0f;
    return std::isfinite(nx * w) && std::isfinite(ny * w) && std::isfinite(nz * w);
  }

  // Something is about to change what the held calls would draw: they are done with now, and the rest
  // of the layer goes straight through.
  void Spill() {
    if (!Holding()) return;
    Resolve();
    Spilled = true;
  }

  // Whether a held call names the resource `id` (ids are unique among a device's resources of every
  // kind): samples it or draws into it (a texture, whichever of its levels or faces, or a standalone
  // colour or depth surface), or reads it (a buffer: its bytes [lo, hi)).
  bool Held_Uses(uint32_t id, size_t lo = 0, size_t hi = SIZE_MAX) const {
    if (!Holding()) return false;
    return std::find(Named.begin(), Named.end(), id) != Named.end() ||
           std::any_of(Ranges.begin(), Ranges.end(), [&](const Range& r) { return r.Id == id && r.Lo < hi && lo < r.Hi; });
  }
  // Whether a held draw reads bytes of `b` in [off, off + size) (anywhere with discard).
  bool Held_Reads(const BufCommon& b, UINT off, UINT size, bool discard) const {
    return Held_Uses(b.Id, discard ? 0 : off, discard ? SIZE_MAX : size_t(off) + size);
  }
  // Whether a draw in the state `s` reads a buffer that a lock has open for writing (as Print_State
  // reads them: every stream with a stride, and the indices of an indexed draw).
  static bool Reads_Open_Buffer(const DeviceState& s, bool indexed) {
    for (int n = 0; n < 8; ++n)
      if (s.Stream[n] != nullptr && s.Stride[n] != 0 && Open_For_Writing(s.Stream[n]->B)) return true;
    return indexed && s.Indices != nullptr && Open_For_Writing(s.Indices->B);
  }
  // A surface as the held calls name it: a texture's level (a cube face's too) by its texture.
  static uint32_t Id_Of(const SurfaceImpl& s) { return s.Tex != nullptr ? s.Tex->Id : s.Id; }

  // How many of the held calls, from the first, a kept copy can stand for: the first clears the whole
  // target (colour, depth and, when the depth surface has one, stencil), and the calls up to the first
  // that draws into other surfaces. None when the first call is no such clear.
  size_t Keepable_Calls() const {
    if (Ops.empty() || !Ops.front().IsClear || !Ops.front().Rects.empty()) return 0;
    const Op& first = Ops.front();
    SurfaceImpl* target = first.State.Target;
    SurfaceImpl* depth = first.State.DepthTarget;
    if (target == nullptr || depth == nullptr) return 0;
    DWORD need = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER;
    if (const FormatInfo* f = Find_Format(depth->Format); f != nullptr && f->Stencil) need |= D3DCLEAR_STENCIL;
    if ((first.Flags & need) != need) return 0;
    const D3DVIEWPORT8& vp = first.State.Viewport;
    if (vp.X != 0 || vp.Y != 0 || vp.Width != target->Width || vp.Height != target->Height) return 0;
    if (depth->Width != target->Width || depth->Height != target->Height) return 0;
    size_t n = 0;
    while (n < Ops.size() && Ops[n].State.Target == target && Ops[n].State.DepthTarget == depth) ++n;
    return n;
  }

  void Print_Targets(const DeviceState& s) {
    Call.Add_Value(s.Target != nullptr ? s.Target->Id : 0u);
    Call.Add_Value(s.DepthTarget != nullptr ? s.DepthTarget->Id : 0u);
  }

  // Adds a buffer's bytes [lo, hi) to the fingerprint and notes that the held draw reads them.
  void Print_Bytes(const BufCommon& b, size_t lo, size_t hi) {
    hi = std::min(hi, b.Mem.size());
    Call.Add_Value(b.Id);
    if (lo >= hi) return;
    Call.Add(b.Mem.data() + lo, hi - lo);
    Ranges.push_back({b.Id, lo, hi});
  }

  void Print_State(const Op& op, bool user) {
    const DeviceState& s = op.State;
    Call.Add(s.RS, sizeof(s.RS));
    Call.Add(s.TSS, sizeof(s.TSS));
    Call.Add_Value(s.World);
    Call.Add_Value(s.View);
    Call.Add_Value(s.Proj);
    Call.Add(s.TexM, sizeof(s.TexM));
    Call.Add_Value(s.Viewport);
    Call.Add_Value(s.Material);
    for (const auto& [index, light] : s.Lights) {
      Call.Add_Value(index);
      Call.Add_Value(light.Light);
      Call.Add_Value(uint8_t(light.Enabled));
    }
    for (IDirect3DBaseTexture8* t : s.Textures) {
      const TexCommon* tex = t != nullptr ? Tex_Of(t) : nullptr;
      Call.Add_Value(tex != nullptr ? tex->Id : 0u);
      Call.Add_Value(tex != nullptr ? tex->Version : 0u);
      Call.Add_Value(tex != nullptr ? tex->Lod : 0u);
    }
    Call.Add_Value(s.VertexShader);
    Call.Add_Value(s.PixelShader);
    if (DeviceImpl::Is_Shader_Handle(s.VertexShader)) {
      Call.Add_Value(static_cast<const void*>(D.Find_Shader(s.VertexShader)));
      Call.Add(s.VSConst, sizeof(s.VSConst));
    }
    if (s.PixelShader != 0) {
      Call.Add_Value(static_cast<const void*>(D.Find_Shader(s.PixelShader)));
      Call.Add(s.PSConst, sizeof(s.PSConst));
    }
    Print_Targets(s);
    if (user) return;
    // The vertices the draw reads from every bound stream, and its indices.
    const uint64_t first = op.Indexed ? uint64_t(s.BaseVertex) + op.MinIndex : op.Start;
    const uint64_t count = op.Indexed ? op.NumVertices : Elements_Of(op.Type, op.PrimCount);
    Call.Add_Value(s.BaseVertex);
    for (int n = 0; n < 8; ++n) {
      Call.Add_Value(s.Stride[n]);
      if (s.Stream[n] == nullptr || s.Stride[n] == 0) continue;
      Print_Bytes(s.Stream[n]->B, size_t(first * s.Stride[n]), size_t((first + count) * s.Stride[n]));
    }
    if (op.Indexed && s.Indices != nullptr) {
      const size_t size = s.Indices->B.Format == D3DFMT_INDEX32 ? 4 : 2;
      Print_Bytes(s.Indices->B, size_t(op.Start) * size, (size_t(op.Start) + Elements_Of(op.Type, op.PrimCount)) * size);
    }
  }

  DeviceImpl& D;
  std::unique_ptr<Backend> Inner;
  bool Recording = false;
  bool Spilled = false;
  bool Dropping = false;
  bool Reuse = true;
  int Slot = 0;
  Fingerprint Print;  // of the layer's calls so far
  Fingerprint Call;   // of the call being held
  std::vector<uint64_t> Prints;  // the fingerprint after each held call
  std::vector<Op> Ops;
  std::vector<uint32_t> Named;  // the textures and standalone surfaces the held calls sample or draw into
  std::vector<Range> Ranges;
  std::array<SlotState, LAYER_SLOTS> Slots{};
};

std::unique_ptr<Backend> Make_Layer_Backend(DeviceImpl& dev, std::unique_ptr<Backend> drawing, LayerBackend** layers) {
  auto backend = std::make_unique<LayerBackend>(dev, std::move(drawing));
  if (layers != nullptr) *layers = backend.get();
  return backend;
}

void Begin_Reused_Layer(IDirect3DDevice8* device, int slot) {
  auto* d = static_cast<DeviceImpl*>(device);
  if (d != nullptr && d->Layers != nullptr) d->Layers->Begin_Layer(slot);
}

void End_Reused_Layer(IDirect3DDevice8* device) {
  auto* d = static_cast<DeviceImpl*>(device);
  if (d != nullptr && d->Layers != nullptr) d->Layers->End_Layer();
}

void Keep_Frame_Under_Overlay(IDirect3DDevice8* device) {
  auto* d = static_cast<DeviceImpl*>(device);
  if (d != nullptr && d->B != nullptr) d->B->Keep_Under_Overlay();
}

ReusedLayerCounts Get_Reused_Layer_Counts(IDirect3DDevice8* device, int slot) {
  auto* d = static_cast<DeviceImpl*>(device);
  return d != nullptr && d->Layers != nullptr ? d->Layers->Counts(slot) : ReusedLayerCounts{};
}

void Enable_Layer_Reuse(IDirect3DDevice8* device, bool on) {
  auto* d = static_cast<DeviceImpl*>(device);
  if (d != nullptr && d->Layers != nullptr) d->Layers->Enable_Reuse(on);
}

}  // namespace plat::d3d8
