/*
 * Builds a skeleton from chunk data or as a lone root, and works out bind-pose world transforms
 * from it. Pivots sit in one array with a parent in an earlier slot than its children, so one
 * forward pass finds the parent's world transform ready. Load sizes the array from the header and
 * Read_Pivots fills it, refusing records that break this order. Bone control is only stored by its
 * setters and takes effect in the next pose update.
 */
#include "engine/models/htree.h"

#include <cstring>
#include <strings.h>

#include "Qflib/chunkio.h"
#include "base/report/debug_report.h"
#include "engine/math/quaternion.h"
#include "platform/kernel/byte_order.h"

namespace {

// A 16-byte name field into a zero-ended name of at most 15 characters.
void Copy_Name(char (&dst)[16], const uint8_t* src) {
  std::memcpy(dst, src, 16);
  if (dst[15] != '\0') {
    DEBUG_WARN("HTree", "name without an ending zero is cut to 15 characters");
    dst[15] = '\0';
  }
}

}  // namespace

void HTreePivotClass::Apply_Control() {
  if (!ControlInWorldSpace) {
    WorldTransform = WorldTransform * ControlTransform;
    return;
  }
  // With its translation stripped, the rotation turns the pivot about its own origin; the offset
  // is then added along world axes. A pivot at (1,0,0) with a control offset of (0,2,0) ends at
  // (1,2,0) whichever way it faces.
  Matrix3x4 rotation = ControlTransform;
  rotation.Set_Translation(Vector3(0, 0, 0));
  WorldTransform = WorldTransform * rotation;
  const Vector3 t = WorldTransform.Get_Translation();
  const Vector3 c = ControlTransform.Get_Translation();
  WorldTransform.Set_Translation(Vector3(t.x + c.x, t.y + c.y, t.z + c.z));
}

HTreeClass::HTreeClass(const HTreeClass& source) : NumPivots(source.NumPivots), ScaleFactor(source.ScaleFactor) {
  std::memcpy(Name, source.Name, sizeof(Name));
  if (NumPivots > 0) {
    Pivots = new HTreePivotClass[size_t(NumPivots)];
    for (int i = 0; i < NumPivots; ++i) {
      Pivots[i] = source.Pivots[i];
      // The assignment copied a pointer into the source's array. The parent's Index equals its
      // slot, so it leads to the matching pivot of this copy, which then no longer depends on the
      // source.
      Pivots[i].Parent = source.Pivots[i].Parent ? &Pivots[source.Pivots[i].Parent->Index] : nullptr;
    }
  }
}

void HTreeClass::Free() {
  delete[] Pivots;
  Pivots = nullptr;
  NumPivots = 0;
  ScaleFactor = 1.0f;
}

void HTreeClass::Make_Root() {
  HTreePivotClass& root = Pivots[0];
  root = HTreePivotClass();
  std::strncpy(root.Name, ROOT_NAME, sizeof(root.Name) - 1);
}

void HTreeClass::Init_Default() {
  Free();
  NumPivots = 1;
  Pivots = new HTreePivotClass[1];
  Make_Root();
  Name[0] = '\0';
}

int HTreeClass::Load(ChunkReaderClass& reader) {
  Free();
  if (!reader.Open_Chunk()) return LOAD_ERROR;
  uint8_t header[HEADER_SIZE];
  const bool good = reader.Cur_Chunk_ID() == CHUNK_HEADER && reader.Read(header, HEADER_SIZE) == HEADER_SIZE;
  reader.Close_Chunk();
  if (!good) return LOAD_ERROR;

  const bool add_root = bytes::Get_LE32(header) < ROOT_PIVOT_VERSION;
  Copy_Name(Name, header + 4);
  const uint32_t file_pivots = bytes::Get_LE32(header + 20);
  // At most 4095 file pivots pass, which leaves room for a generated root within the 4096 limit.
  if (file_pivots >= uint32_t(MAX_PIVOTS)) {
    DEBUG_WARN("HTree", "tree %s: %u pivots, more than a tree can hold", Name, file_pivots);
    return LOAD_ERROR;
  }
  NumPivots = int(file_pivots) + (add_root ? 1 : 0);
  if (NumPivots > 0) {
    Pivots = new HTreePivotClass[size_t(NumPivots)];
    for (int i = 0; i < NumPivots; ++i) Pivots[i].Index = i;
  }

  while (reader.Open_Chunk()) {
    if (reader.Cur_Chunk_ID() == CHUNK_PIVOTS && !Read_Pivots(reader, add_root)) {
      reader.Close_Chunk();
      Free();
      return LOAD_ERROR;
    }
    reader.Close_Chunk();
  }
  return LOAD_OK;
}

bool HTreeClass::Read_Pivots(ChunkReaderClass& reader, bool add_root) {
  if (NumPivots <= 0) return true;
  if (add_root) Make_Root();
  // With a generated root in slot 0, the first file record lands in slot 1 and file parent 2 means
  // slot 3.
  for (int j = add_root ? 1 : 0; j < NumPivots; ++j) {
    uint8_t rec[PIVOT_RECORD_SIZE];
    if (reader.Read(rec, PIVOT_RECORD_SIZE) != PIVOT_RECORD_SIZE) {
      DEBUG_WARN("HTree", "tree %s: pivot record %d is short", Name, j);
      return false;
    }
    HTreePivotClass& pivot = Pivots[j];
    Copy_Name(pivot.Name, rec);
    pivot.Index = j;
    const Vector3 t(bytes::Get_LE_Float(rec + 20), bytes::Get_LE_Float(rec + 24), bytes::Get_LE_Float(rec + 28));
    const Quaternion q(bytes::Get_LE_Float(rec + 44), bytes::Get_LE_Float(rec + 48), bytes::Get_LE_Float(rec + 52),
                       bytes::Get_LE_Float(rec + 56));
    pivot.BaseTransform = Matrix3x4(q, t);
    uint32_t parent = bytes::Get_LE32(rec + 16);
    if (add_root) parent += 1;  // 0xFFFFFFFF becomes 0, the generated root
    if (parent == 0xFFFFFFFFu) {
      // Only the root may stand alone: the pose updates hang every other pivot from its parent.
      if (j != 0) {
        DEBUG_WARN("HTree", "tree %s: pivot %d has no parent", Name, j);
        return false;
      }
      pivot.Parent = nullptr;
    } else if (parent >= uint32_t(j)) {
      // An earlier parent is what lets the pose updates run in one pass, and it rules out loops in
      // the walks up to the root.
      DEBUG_WARN("HTree", "tree %s: pivot %d names parent %u, not an earlier pivot", Name, j, parent);
      return false;
    } else {
      pivot.Parent = &Pivots[parent];
    }
  }
  Pivots[0].WorldTransform.Make_Identity();
  Pivots[0].IsVisible = true;
  return true;
}

bool HTreeClass::Valid_Index(int index) const {
  if (REPORT_IF(index < 0 || index >= NumPivots)) return false;
  return true;
}

// The first match wins, ignoring case. A null or unknown name gives 0, the same answer as for
// pivot 0 itself.
int HTreeClass::Get_Bone_Index(const char* name) const {
  if (!name) return 0;
  for (int i = 0; i < NumPivots; ++i) {
    if (strcasecmp(Pivots[i].Name, name) == 0) return i;
  }
  return 0;
}

const char* HTreeClass::Get_Bone_Name(int index) const { return Valid_Index(index) ? Pivots[index].Name : ""; }

int HTreeClass::Get_Parent_Index(int index) const {
  if (!Valid_Index(index)) return 0;
  return Pivots[index].Parent ? Pivots[index].Parent->Index : 0;
}

void HTreeClass::Update_Pivots(const Matrix3x4& root) {
  if (NumPivots <= 0) return;
  Pivots[0].WorldTransform = root;
  Pivots[0].IsVisible = true;
  // Pivot 0 takes the root transform as it is, without its base transform or control. Control is
  // applied before later slots are reached, so children inherit it.
  for (int i = 1; i < NumPivots; ++i) {
    HTreePivotClass& pivot = Pivots[i];
    // A tree read without its pivot records has pivots without parents: they hang from the root.
    const Matrix3x4& parent = pivot.Parent ? pivot.Parent->WorldTransform : root;
    pivot.WorldTransform = parent * pivot.BaseTransform;
    if (pivot.IsControlled) pivot.Apply_Control();
    pivot.IsVisible = true;
  }
}

bool HTreeClass::Evaluate_Pivot(int index, const Matrix3x4& object, Matrix3x4& out) const {
  out.Make_Identity();
  if (index < 0 || index >= NumPivots) return false;
  // Walks upward, putting each ancestor's bind transform on the left, and stops at the parentless
  // pivot without using its own. Pivot 5 under 2 under 0 gives object * base2 * base5. Bone
  // control plays no part.
  for (const HTreePivotClass* p = &Pivots[index]; p->Parent; p = p->Parent) out = p->BaseTransform * out;
  out = object * out;
  return true;
}

void HTreeClass::Take_Bone_Control(int index) {
  if (Valid_Index(index)) Pivots[index].IsControlled = true;
}

void HTreeClass::Release_Bone_Control(int index) {
  if (Valid_Index(index)) Pivots[index].IsControlled = false;
}

bool HTreeClass::Is_Bone_Controlled(int index) const { return Valid_Index(index) && Pivots[index].IsControlled; }

// Only stores the override: it shows after Take_Bone_Control and the next pose update. Releasing
// control leaves it stored.
void HTreeClass::Set_Controlled_Bone_Transform(int index, const Matrix3x4& transform, bool world_space) {
  if (!Valid_Index(index)) return;
  Pivots[index].ControlInWorldSpace = world_space;
  Pivots[index].ControlTransform = transform;
}

// Scales bind offsets and leaves rotations alone. ScaleFactor gathers the product so that animated
// offsets grow alike: scaling by 2 and then 3 turns an offset of 1 into 6 and multiplies the
// factor by 6.
void HTreeClass::Scale(float factor) {
  if (factor == 1.0f) return;
  for (int i = 0; i < NumPivots; ++i) {
    Matrix3x4& m = Pivots[i].BaseTransform;
    const Vector3 t = m.Get_Translation();
    m.Set_Translation(Vector3(t.x * factor, t.y * factor, t.z * factor));
  }
  ScaleFactor *= factor;
}

HTreeClass* HTreeClass::Clone_Scaled(const HTreeClass& source, const Vector3& scale) {
  static const char* const arm_names[] = {" RIGHTFOREARM", " RIGHTHAND",   " LEFTFOREARM", " LEFTHAND",
                                          "RIGHTINDEX",    "RIGHTFINGERS", "RIGHTTHUMB",   "LEFTINDEX",
                                          "LEFTFINGERS",   "LEFTTHUMB"};
  HTreeClass* result = new HTreeClass(source);
  for (int i = 0; i < source.NumPivots; ++i) {
    const HTreePivotClass& pivot = source.Pivots[i];
    if (!pivot.Parent) continue;
    // Arm names must match exactly, leading spaces and case included. With scale (1, 2, 3) a y
    // offset of 1 becomes 3 on an arm pivot and 2 elsewhere.
    float m = scale.y;
    for (const char* arm : arm_names) {
      if (std::strcmp(pivot.Name, arm) == 0) m = scale.z;
    }
    const Vector3 c = pivot.WorldTransform.Get_Translation();
    const Vector3 p = pivot.Parent->WorldTransform.Get_Translation();
    const Vector3 d((c.x - p.x) * scale.x, (c.y - p.y) * m, (c.z - p.z) * scale.z);
    // The offset was scaled along world axes, but a bind translation is relative to the parent, so
    // the parent's rotation is undone. The copy's world transforms keep the source's pose until
    // its own next update.
    result->Pivots[i].BaseTransform.Set_Translation(pivot.Parent->WorldTransform.Inverse_Rotate_Vector(d));
  }
  return result;
}
