/*
 * Records which meshes carry which decal, so that a decal can later be taken off them. A generator
 * gathers meshes between Begin_Decal and End_Decal; DecalSystemClass then files them in a table of
 * rows and slots and frees the generator. The decal id is the key to that table: its upper 16 bits
 * choose the row and its lower 16 bits the slot.
 */
#include "engine/core/decal.h"

#include <new>

#include "base/report/debug_report.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "engine/device/matpass.h"
#include "engine/device/texture.h"

DecalGeneratorClass::DecalGeneratorClass(uint32_t id, DecalSystemBaseClass* system)
    : System(system), DecalID(id), Material(new MaterialPassClass) {}

DecalGeneratorClass::~DecalGeneratorClass() { Material->Release_Ref(); }

void DecalGeneratorClass::Set_Mesh_Transform(const Matrix3x4& mesh_transform) {
  const Matrix4 view_to_clip = Source_To_Clip(mesh_transform);
  if (!QF3D::Is_Texturing_Enabled()) return;
  // A texture whose size is not known yet (width 0) sizes like none.
  float size = 64.0f;
  // Without a texture, or with one of another class, the cast gives null and the size stays 64.
  if (auto* texture = dynamic_cast<TextureClass*>(Material->Peek_Texture(0)))
    if (texture->Get_Width() > 0) size = float(texture->Get_Width());
  Mapper->Set_Texture_Transform(view_to_clip, size);
}

void DecalGeneratorClass::Add_Mesh(RenderObjClass* mesh) { MeshList.Add(mesh, true); }

// ---------------------------------------------------------------------------------------------

DecalGeneratorClass* DecalSystemBaseClass::Begin_Decal() { return new DecalGeneratorClass(Next_Decal_Id(), this); }

void DecalSystemBaseClass::End_Decal(DecalGeneratorClass* generator) { delete generator; }

uint32_t DecalSystemBaseClass::Next_Decal_Id() { return DecalIdCounter++; }

// ---------------------------------------------------------------------------------------------

DecalSystemClass::DecalSystemClass(int row_count, const int* entry_counts) {
  if (row_count <= 0 || entry_counts == nullptr) return;
  Rows = new RowStruct[size_t(row_count)];
  RowCount = row_count;
  for (int i = 0; i < row_count; ++i) {
    const int count = entry_counts[i] > 0 ? entry_counts[i] : 0;
    Rows[i].Count = count;
    // A row with a count of 0 or less stays in the table without entries, so later rows keep their
    // numbers.
    Rows[i].Entries = count > 0 ? new MultiLinkListClass[size_t(count)] : nullptr;
  }
}

DecalSystemClass::~DecalSystemClass() {
  for (int i = RowCount - 1; i >= 0; --i) delete[] Rows[i].Entries;
  delete[] Rows;
}

MultiLinkListClass* DecalSystemClass::Slot(uint32_t decal_id) const {
  if (RowCount == 0) return nullptr;
  uint32_t row = decal_id >> 16, index = decal_id & 0xFFFF;
  // Numbers past the end are clamped, not refused: with two rows, id 0x00050003 lands in row 1.
  // Null comes back only for an empty table or row.
  if (row >= uint32_t(RowCount)) row = uint32_t(RowCount - 1);
  const RowStruct& r = Rows[row];
  if (r.Count == 0) return nullptr;
  if (index >= uint32_t(r.Count)) index = uint32_t(r.Count - 1);
  return &r.Entries[index];
}

const MultiLinkListClass* DecalSystemClass::Peek_Slot(uint32_t decal_id) const { return Slot(decal_id); }

// Each mesh leaves the list before it is told to drop the decal, so the loop does not depend on
// the mesh removing itself.
void DecalSystemClass::Clear_Slot(MultiLinkListClass& slot, uint32_t decal_id) {
  while (MultiLinkObjectClass* obj = slot.Remove_Head()) static_cast<RenderObjClass*>(obj)->Delete_Decal(decal_id);
}

DecalGeneratorClass* DecalSystemClass::Begin_Decal() {
  const uint32_t id = Next_Decal_Id();
  if (MultiLinkListClass* slot = Slot(id)) Clear_Slot(*slot, id);
  return new DecalGeneratorClass(id, this);
}

void DecalSystemClass::End_Decal(DecalGeneratorClass* generator) {
  if (generator == nullptr) return;
  const uint32_t id = generator->Get_Decal_ID();
  if (MultiLinkListClass* slot = Slot(id)) {
    // The slot was emptied in Begin_Decal, but another decal sharing it may have ended since then.
    Clear_Slot(*slot, id);
    for (MultiListIteratorClass it(generator->Get_Mesh_List()); !it.Is_Done(); it.Next())
      slot->Add_Tail(it.Get_Obj(), true);
  }
  // The meshes must be copied to the slot before this, since the generator's list goes with it.
  delete generator;
}

void DecalSystemClass::Mesh_Removed(uint32_t decal_id, RenderObjClass* mesh) {
  if (MultiLinkListClass* slot = Slot(decal_id)) slot->Remove(mesh);
}

void DecalSystemClass::Remove_Decal(uint32_t row, uint32_t index) {
  // The row is tested first, so Rows[row] is read only when it exists.
  if (REPORT_IF(row >= uint32_t(RowCount) || index >= uint32_t(Rows[row].Count))) return;
  // The id is rebuilt from its parts: row 2, index 5 gives 0x00020005.
  Clear_Slot(Rows[row].Entries[index], (row << 16) | index);
}

void DecalSystemClass::Remove_Decal_Row(uint32_t row) {
  if (REPORT_IF(row >= uint32_t(RowCount))) return;
  for (int i = 0; i < Rows[row].Count; ++i) Clear_Slot(Rows[row].Entries[i], (row << 16) | uint32_t(i));
}
