#pragma once
// ClientLegoRoot: the root piece of a client object's lego tree. It shows the object's own base asset
// and render object (handed over with Set_Asset whenever the render object changes) and builds the rest
// of the tree from the object's replicated "Legos" record: one piece per element of "Attachments"
// (BoneName: the place, Type: 1 or 2 build a piece of that type, 3 one of type 2, Assets: the base
// asset, Data: passed to the piece). Changes are applied once per frame: "Scale" first, then the changed
// elements in index order. The root's radius becomes the object's radius.

#include <cstdint>
#include <utility>
#include <vector>

#include "app/Client/world/client_lego.h"

class ClientObjectClass;
class LegosRecord;
class BaseAssetClientInterface;

class ClientLegoRoot : public ClientLegoImpl {
 public:
  explicit ClientLegoRoot(ClientObjectClass& object);
  ~ClientLegoRoot() override;

  void Update() override;
  void On_Radius_Changed() override;
  void Release_All();
  void Apply_Aux_Changes();
  void Update_Attachment(int index);

  const std::vector<LegoIdentifier>& Peek_Attachment_IDs() const { return AttachmentIDs; }
  LegosRecord* Peek_Aux_Data() const { return AuxData; }

 private:
  ClientObjectClass& Object;
  LegosRecord* AuxData = nullptr;
  std::vector<LegoIdentifier> AttachmentIDs;
};

RefPtr<ClientLegoRoot> Create_Lego_Root(ClientObjectClass& object);
// A piece of the type (1, 2; 3 builds type 2; others none) showing the asset, or null.
LegoRef Create_Lego_By_Type(const LegoIdentifier& id, int type, int32_t base_asset_id,
                            BaseAssetClientInterface* client, float scale);
// {id, render object with one reference} of the asset; {-1, null} for an id below 1 or no model.
std::pair<int32_t, RenderObjClass*> Create_Asset_Render(BaseAssetClientInterface* client, int32_t base_asset_id,
                                                        float scale);
