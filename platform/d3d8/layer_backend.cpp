// Layers drawn again only where they change: the backend in front of the drawing one. Outside a layer
// every call goes straight through. Inside one, clears and draws are held back with a copy of the
// device state they were made in (and of the vertices handed over in user memory), while a running
// fingerprint of everything that decides their pixels is taken after each call: the calls' arguments,
// the states, the bound textures (identity, level in use and a version that moves with their pixels)
// and the bytes of the vertices and indices each draw reads. At the layer's end the fingerprints are
// compared with the slot's: the longest beginning of calls that the slot's kept copy of the target
// shows is put back from it, and the calls after it are drawn in their order. The beginning that came
// out as in the layer before is kept for the next time.

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/d3d8/d3d8_device.h"

namespace plat::d3d8 {

namespace {

constexpr int LAYER_SLOTS = 8;
// A kept copy stands for at least a clear and a draw: a clear alone is cheaper than the copy.
constexpr size_t MIN_KEPT_CALLS = 2;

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
    return {s.Drawn, s.Reused, s.LastDrawn, s.LastReused};
  }
  void Enable_Reuse(bool on) {
    Reuse = on;
    if (!on)
      for (SlotState& s : Slots) s.Kept = false, s.Last.clear();
  }

  // ---- the backend ----
  bool Create(HWND window, const D3DPRESENT_PARAMETERS& pp) override { return Inner->Create(window, pp); }
  bool Reset(const D3DPRESENT_PARAMETERS& pp) override {
    // The targets go: nothing held back can be drawn, nothing kept can be put back.
    Drop_Held();
    Recording = false;
    for (SlotState& s : Slots) s.Kept = false, s.Last.clear();
    return Inner->Reset(pp);
  }
  void Texture_Created(TexCommon& tex) override { Inner->Texture_Created(tex); }
  void Texture_Destroyed(TexCommon& tex) override {
    if (Uses_Texture(&tex)) Spill();
    Inner->Texture_Destroyed(tex);
  }
  void Upload_Level(TexCommon& tex, UINT face, UINT level) override {
    if (Uses_Texture(&tex)) Spill();
    ++tex.Version;
    Inner->Upload_Level(tex, face, level);
  }
  void Surface_Created(SurfaceImpl& s) override { Inner->Surface_Created(s); }
  void Surface_Destroyed(SurfaceImpl& s) override {
    if (Uses_Surface(&s)) Spill();
    Inner->Surface_Destroyed(s);
  }
  void Read_Surface(SurfaceImpl& s) override {
    if (Uses_Surface(&s)) Spill();
    Inner->Read_Surface(s);
  }
  void Upload_Surface(SurfaceImpl& s) override {
    if (Uses_Surface(&s)) Spill();
    Touch(&s);
    Inner->Upload_Surface(s);
  }
  void Buffer_Destroyed(BufCommon& b) override {
    if (Uses_Buffer(&b, 0, SIZE_MAX)) Spill();
    Inner->Buffer_Destroyed(b);
  }
  void Upload_Buffer(BufCommon& b, UINT off, UINT size, bool discard) override {
    // New bytes where a held draw reads (or the whole buffer renewed) would change what it draws.
    if (Uses_Buffer(&b, discard ? 0 : off, discard ? SIZE_MAX : size_t(off) + size)) Spill();
    Inner->Upload_Buffer(b, off, size, discard);
  }
  void Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override {
    if (!Holding()) {
      Inner->Clear(count, rects, flags, color, z, stencil);
      Touch(D.S.Target);
      return;
    }
    Op& op = Hold();
    op.IsClear = true;
    if (count > 0 && rects != nullptr) op.Rects.assign(rects, rects + count);
    op.Flags = flags;
    op.Color = color;
    op.Z = z;
    op.Stencil = stencil;
    Print.Add_Value(uint32_t(0xC1EA));
    Print.Add_Value(count);
    if (!op.Rects.empty()) Print.Add(op.Rects.data(), op.Rects.size() * sizeof(D3DRECT));
    Print.Add_Value(flags);
    Print.Add_Value(color);
    Print.Add_Value(z);
    Print.Add_Value(stencil);
    Print_Targets(op.State);
    Print.Add_Value(D.S.Viewport);
    Prints.push_back(Print.Value());
    // What a clear leaves for the next draw to send again (as the drawing backend's clear does).
    D.S.Dirty |= DIRTY_RASTER | DIRTY_DEPTH | DIRTY_STENCIL;
  }
  void Draw(D3DPRIMITIVETYPE type, UINT start, UINT prim_count, bool indexed, UINT min_index, UINT num_vertices,
            const UserData* user) override {
    if (!Holding()) {
      Inner->Draw(type, start, prim_count, indexed, min_index, num_vertices, user);
      Touch(D.S.Target);
      return;
    }
    Op& op = Hold();
    op.Type = type;
    op.Start = start;
    op.PrimCount = prim_count;
    op.Indexed = indexed;
    op.MinIndex = min_index;
    op.NumVertices = num_vertices;
    Print.Add_Value(uint32_t(0xD4A3));
    const uint32_t words[6] = {uint32_t(type), start, prim_count, uint32_t(indexed), min_index, num_vertices};
    Print.Add(words, sizeof(words));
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
      Print.Add_Value(op.UserStride);
      Print.Add_Value(op.Index32);
      Print.Add(op.UserVertices.data(), op.UserVertices.size());
      Print.Add(op.UserIndices.data(), op.UserIndices.size());
    }
    Print_State(op, user != nullptr);
    Prints.push_back(Print.Value());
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
  };
  // The bytes of a buffer a held draw reads.
  struct Range {
    const BufCommon* Buffer;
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
    uint32_t Drawn = 0, Reused = 0, LastDrawn = 0, LastReused = 0;
  };

  bool Holding() const { return Recording && !Spilled && !Dropping; }

  // A new held call with the state it is made in; the resources it names are held with it.
  Op& Hold() {
    Ops.emplace_back();
    Op& op = Ops.back();
    op.State = D.S;
    DeviceState& s = op.State;
    for (IDirect3DBaseTexture8* t : s.Textures)
      if (t != nullptr) t->AddRef();
    for (VertexBufferImpl* v : s.Stream)
      if (v != nullptr) v->AddRef();
    if (s.Indices != nullptr) s.Indices->AddRef();
    if (s.Target != nullptr) s.Target->AddRef();
    if (s.DepthTarget != nullptr) s.DepthTarget->AddRef();
    return op;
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
    Ranges.clear();
    Prints.clear();
    Dropping = false;
  }

  // Draws the held calls [first, end) in their order, each in the state it was made in, and keeps a
  // copy of the target once the first `keep` calls are done (0: none).
  void Replay(size_t first, size_t keep) {
    if (first >= Ops.size()) return;
    DeviceState live = D.S;
    for (size_t n = first; n < Ops.size(); ++n) {
      Op& op = Ops[n];
      D.S = op.State;
      // The first call drawn finds the card as the calls before it did not leave it: it sends all.
      if (n == first) D.S.Dirty = DIRTY_ALL;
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
      Touch(D.S.Target);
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
    size_t first = 0;
    if (Reuse && kept_fits && Inner->Restore_Layer(Slot, *Ops.front().State.Target, *Ops.front().State.DepthTarget)) {
      first = slot.KeptCalls;
      SurfaceImpl* target = Ops.front().State.Target;
      Touch(target);
      target->GpuNewer = true;
    }
    const size_t keep = Reuse && same >= MIN_KEPT_CALLS && same > first ? same : 0;
    Replay(first, keep);
    slot.Reused += uint32_t(first);
    slot.Drawn += uint32_t(Ops.size() - first);
    slot.LastReused = uint32_t(first);
    slot.LastDrawn = uint32_t(Ops.size() - first);
    slot.Last.assign(Prints.begin(), Prints.begin() + std::ptrdiff_t(keepable));
    D.S.Dirty = DIRTY_ALL;
    Drop_Held();
  }

  // Something is about to change what the held calls would draw: they are done with now, and the rest
  // of the layer goes straight through.
  void Spill() {
    if (!Holding()) return;
    Resolve();
    Spilled = true;
  }

  bool Uses_Texture(const TexCommon* tex) const {
    if (!Holding()) return false;
    for (const Op& op : Ops)
      for (IDirect3DBaseTexture8* t : op.State.Textures)
        if (t != nullptr && Tex_Of(t) == tex) return true;
    return false;
  }
  bool Uses_Surface(const SurfaceImpl* s) const {
    if (!Holding()) return false;
    for (const Op& op : Ops) {
      if (op.State.Target == s || op.State.DepthTarget == s) return true;
      for (IDirect3DBaseTexture8* t : op.State.Textures)
        if (t != nullptr && s->Tex != nullptr && Tex_Of(t) == s->Tex) return true;
    }
    return false;
  }
  bool Uses_Buffer(const BufCommon* b, size_t lo, size_t hi) const {
    if (!Holding()) return false;
    return std::any_of(Ranges.begin(), Ranges.end(),
                       [&](const Range& r) { return r.Buffer == b && r.Lo < hi && lo < r.Hi; });
  }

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
    Print.Add_Value(s.Target != nullptr ? s.Target->Id : 0u);
    Print.Add_Value(s.DepthTarget != nullptr ? s.DepthTarget->Id : 0u);
  }

  // Adds a buffer's bytes [lo, hi) to the fingerprint and notes that the held draw reads them.
  void Print_Bytes(const BufCommon& b, size_t lo, size_t hi) {
    hi = std::min(hi, b.Mem.size());
    Print.Add_Value(b.Id);
    if (lo >= hi) return;
    Print.Add(b.Mem.data() + lo, hi - lo);
    Ranges.push_back({&b, lo, hi});
  }

  void Print_State(const Op& op, bool user) {
    const DeviceState& s = op.State;
    Print.Add(s.RS, sizeof(s.RS));
    Print.Add(s.TSS, sizeof(s.TSS));
    Print.Add_Value(s.World);
    Print.Add_Value(s.View);
    Print.Add_Value(s.Proj);
    Print.Add(s.TexM, sizeof(s.TexM));
    Print.Add_Value(s.Viewport);
    Print.Add_Value(s.Material);
    for (const auto& [index, light] : s.Lights) {
      Print.Add_Value(index);
      Print.Add_Value(light.Light);
      Print.Add_Value(uint8_t(light.Enabled));
    }
    for (IDirect3DBaseTexture8* t : s.Textures) {
      const TexCommon* tex = t != nullptr ? Tex_Of(t) : nullptr;
      Print.Add_Value(tex != nullptr ? tex->Id : 0u);
      Print.Add_Value(tex != nullptr ? tex->Version : 0u);
      Print.Add_Value(tex != nullptr ? tex->Lod : 0u);
    }
    Print.Add_Value(s.VertexShader);
    Print.Add_Value(s.PixelShader);
    if (DeviceImpl::Is_Shader_Handle(s.VertexShader)) {
      Print.Add_Value(static_cast<const void*>(D.Find_Shader(s.VertexShader)));
      Print.Add(s.VSConst, sizeof(s.VSConst));
    }
    if (s.PixelShader != 0) {
      Print.Add_Value(static_cast<const void*>(D.Find_Shader(s.PixelShader)));
      Print.Add(s.PSConst, sizeof(s.PSConst));
    }
    Print_Targets(s);
    if (user) return;
    // The vertices the draw reads from every bound stream, and its indices.
    const uint64_t first = op.Indexed ? uint64_t(s.BaseVertex) + op.MinIndex : op.Start;
    const uint64_t count = op.Indexed ? op.NumVertices : Elements_Of(op.Type, op.PrimCount);
    Print.Add_Value(s.BaseVertex);
    for (int n = 0; n < 8; ++n) {
      Print.Add_Value(s.Stride[n]);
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
  Fingerprint Print;
  std::vector<uint64_t> Prints;  // the fingerprint after each held call
  std::vector<Op> Ops;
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

ReusedLayerCounts Get_Reused_Layer_Counts(IDirect3DDevice8* device, int slot) {
  auto* d = static_cast<DeviceImpl*>(device);
  return d != nullptr && d->Layers != nullptr ? d->Layers->Counts(slot) : ReusedLayerCounts{};
}

void Enable_Layer_Reuse(IDirect3DDevice8* device, bool on) {
  auto* d = static_cast<DeviceImpl*>(device);
  if (d != nullptr && d->Layers != nullptr) d->Layers->Enable_Reuse(on);
}

}  // namespace plat::d3d8
