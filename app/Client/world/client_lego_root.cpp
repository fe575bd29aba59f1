/*
 * Turns changes in an object's replicated attachment record into pieces of its lego tree. Update
 * compares nothing itself: it follows the record's change flags, and Update_Attachment then
 * rebuilds a piece, swaps its asset or just passes it new data. AttachmentIDs remembers where each
 * element's piece was last put, because after a change the record holds the new place alone. The
 * flags are read here but not cleared, so one left set is applied again on the next Update.
 */
#include "app/Client/world/client_lego_root.h"

#include "app/Client/figures/client_assetmgr.h"
#include "app/Client/world/basset.h"
#include "app/Client/world/client_object.h"
#include "app/shared/auxdata/aux_data.h"
#include "app/shared/auxdata/object_trees.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"

ClientLegoRoot::ClientLegoRoot(ClientObjectClass& object) : ClientLegoImpl(LegoIdentifier(), 1), Object(object) {
  AuxRecordNode* aux = object.Peek_Aux_Data();
  if (aux == nullptr) return;  // kinds without a tree carry no attachments
  // The record is borrowed from the object, which has to create its aux data before this root and
  // free it after.
  AuxData = Find_Delta<LegosRecord>(aux, "Legos");
  if (AuxData != nullptr && AuxData->Attachments != nullptr)
    AttachmentIDs.resize(size_t(AuxData->Attachments->Get_Count()));
}

ClientLegoRoot::~ClientLegoRoot() {
  std::vector<LegoRef> rest;
  if (Child_Count() != 0 || !AttachmentIDs.empty()) Take_All(rest);
  rest.clear();
  AuxData = nullptr;
}

// Empties the tree while the root itself lives on, so the pieces go even if someone else still
// holds a reference to the root.
void ClientLegoRoot::Release_All() {
  std::vector<LegoRef> rest;
  Take_All(rest);
}

void ClientLegoRoot::Update() {
  if (AuxData != nullptr && AuxData->Is_Changed()) Apply_Aux_Changes();
  ClientLegoImpl::Update();
}

void ClientLegoRoot::On_Radius_Changed() { Object.Set_Radius(Get_Radius()); }

void ClientLegoRoot::Apply_Aux_Changes() {
  FAIL_IF(AuxData == nullptr);
  if (AuxData == nullptr) return;
  FAIL_IF(!AuxData->Is_Valid());
  if (!AuxData->Is_Valid()) return;
  // The scale goes first because Update_Attachment builds new models with Get_Scale().
  if (AuxData->Scale->Is_Changed()) Set_Scale(AuxData->Scale->Get());
  if (!AuxData->Attachments->Is_Changed()) return;
  for (int i = 0; i < AuxData->Attachments->Get_Count(); ++i)
    if (AuxData->Attachments->Get_Element(i)->Is_Changed()) Update_Attachment(i);
  Object.Refresh_Render_Obj_Parts();
}

void ClientLegoRoot::Update_Attachment(int index) {
  FAIL_IF(AuxData == nullptr);
  if (AuxData == nullptr) return;
  FAIL_IF(index < 0 || index >= AuxData->Attachments->Get_Count() || size_t(index) >= AttachmentIDs.size());
  if (index < 0 || index >= AuxData->Attachments->Get_Count() || size_t(index) >= AttachmentIDs.size()) return;
  LegoAttachmentRecord* e = AuxData->Attachments->Get_Element(index);
  LegoIdentifier& id = AttachmentIDs[size_t(index)];
  bool rebuild = false;
  bool data = false;
  if (e->BoneName->Is_Changed()) {
    // The old place has to be cleared before id is overwritten, or the piece there could no longer
    // be addressed.
    if (id.Get_Count() != 0) Remove(id);
    id.Set(e->BoneName->Get());
    rebuild = true;
  } else if (e->Type->Is_Changed()) {
    if (id.Get_Count() != 0) Remove(id);
    rebuild = true;
  } else if (e->Assets->Is_Changed()) {
    LegoRef piece = Find(id);
    if (!piece) {
      rebuild = true;
    } else {
      ClientObjectSessionInterface* client = Object.Peek_Client();
      FAIL_IF(client == nullptr);
      if (client == nullptr) return;
      auto [n, robj] = Create_Asset_Render(client, e->Assets->Get(), Get_Scale());
      // No model for the new asset means no piece: the place is emptied rather than left showing
      // the previous asset.
      if (robj == nullptr || n < 0) {
        Remove(id);
        return;
      }
      piece->Set_Asset(n, robj);
      robj->Release_Ref();
    }
  }
  if (e->Data->Is_Changed()) data = true;
  LegoRef piece;
  if (rebuild) {
    ClientObjectSessionInterface* client = Object.Peek_Client();
    G_ASSERT(client != nullptr);
    if (client == nullptr) return;
    piece = Create_Lego_By_Type(id, e->Type->Get(), e->Assets->Get(), client, Get_Scale());
    if (!piece) return;
    Add(piece);
    // A new piece has seen none of the element's data, so it is sent even when Data itself did not
    // change.
    data = true;
  } else {
    piece = Find(id);
  }
  if (!piece) return;
  if (data) piece->Set_Data(e->Data->Get());
}

RefPtr<ClientLegoRoot> Create_Lego_Root(ClientObjectClass& object) {
  return RefPtr<ClientLegoRoot>::Adopt(new ClientLegoRoot(object));
}

std::pair<int32_t, RenderObjClass*> Create_Asset_Render(BaseAssetClientInterface* client, int32_t base_asset_id,
                                                        float scale) {
  if (base_asset_id < 1) return {-1, nullptr};
  RenderObjClass* robj = Create_Asset_Render_Obj(base_asset_id, client, scale, HSV_NO_SHIFT);
  if (robj == nullptr) return {-1, nullptr};
  return {base_asset_id, robj};
}

LegoRef Create_Lego_By_Type(const LegoIdentifier& id, int type, int32_t base_asset_id,
                            BaseAssetClientInterface* client, float scale) {
  if (type < 1 || type > 3) return LegoRef();
  const int piece_type = type == 1 ? 1 : 2;
  // Create_Asset_Render hands over one reference, released below whether or not a piece was made.
  auto [n, robj] = Create_Asset_Render(client, base_asset_id, scale);
  if (robj == nullptr) return LegoRef();
  LegoRef piece;
  if (n >= 1) piece = Create_Lego(id, piece_type, n, robj);
  robj->Release_Ref();
  return piece;
}
