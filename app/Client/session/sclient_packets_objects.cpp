// The space client's reactions to the messages that start a sector, create, change and remove client
// objects, keep the item templates and carry replicated data. Each handler runs in its own profile
// scope and consumes its message whatever happens; an id without an object changes nothing.

#include <memory>
#include <string>

#include "Qflib/profile.h"
#include "app/Client/figures/shiputils.h"
#include "app/Client/session/client_item.h"
#include "app/Client/session/sclient.h"
#include "app/Client/world/basset.h"
#include "app/Client/world/bone_aimer.h"
#include "app/Client/world/client_object.h"
#include "app/Client/world/client_proximity.h"
#include "app/Client/world/nebula_influence.h"
#include "app/Packets/pkstarbase.h"
#include "app/Packets/pkauxdata.h"
#include "app/Packets/pkchatstream.h"
#include "app/Packets/pkcommand.h"
#include "app/Packets/pkdialog.h"
#include "app/Packets/pkeffect.h"
#include "app/Packets/pkitem.h"
#include "app/Packets/pklifecycle.h"
#include "app/Packets/pknote_decal.h"
#include "app/Packets/pk_sub_parts.h"
#include "app/Packets/pkserverparams.h"
#include "app/Packets/pktime.h"
#include "app/shared/auxdata/aux_data.h"
#include "app/shared/auxdata/player_records.h"
#include "app/shared/linear_buffer.h"
#include "base/report/debug_report.h"
#include "engine/core/light.h"
#include "engine/core/nullobj.h"

namespace {

// The main view as the nebulae change it.
class SessionNebulaView : public NebulaViewInterface {
 public:
  // The view holds a plain reference to its client, so it must not outlive it. On_Create makes one
  // when the first nebula arrives and hands that same one to every later nebula.
  explicit SessionNebulaView(SpaceClientClass& client) : Client(client) {}
  SceneClass* Peek_Fog_Scene() override {
    // The main view is asked for at each call and not kept, so a view that comes, goes or is
    // replaced between calls leaves no stale pointer here. With no main view there is no fog scene
    // and the caller gets null.
    SessionMainView* view = Client.Peek_Main_View();
    return view != nullptr ? view->Peek_Scene() : nullptr;
  }
  void Show_Nebula_Sky(RenderObjClass* sky, int backdrop) override {
    if (SessionMainView* view = Client.Peek_Main_View()) view->Show_Nebula(sky, backdrop);
  }

 private:
  SpaceClientClass& Client;
};

constexpr float PLAYER_LOD_BIAS = 1000000000.0f;
constexpr float KIND_2_LOD_BIAS = 0.1f;
constexpr int AUX_GROW_STEP = 1024;

// Applies one aux-data update to a tree; a short or damaged update is reported (what it wrote before
// the damage stays, as every decoded value is whole).
void Apply_Update(DeltaContainerClass* tree, const std::vector<uint8_t>& data, int16_t size, const int64_t* correction) {
  // The declared size is bounded by the bytes that really came, and a negative one counts as
  // nothing. A size of 200 over 120 bytes gives 120; a size of -5 gives 0, which is reported below
  // and leaves the tree untouched.
  const int length = std::min<int>(std::max<int>(size, 0), static_cast<int>(data.size()));
  if (length <= 0) {
    FAIL_IF(length <= 0);
    return;
  }
  // The buffer's constructor takes a mutable pointer, hence the cast. The message is const for its
  // handler, so nothing reached from here may write through the buffer.
  LinearBuffer buffer(const_cast<uint8_t*>(data.data()), length, AUX_GROW_STEP, false);
  if (!Apply_Aux_Data(tree, buffer, correction)) Fail_If_Reported("!Apply_Aux_Data", TESS_SOURCE_NAME, __LINE__);
}

}  // namespace

void SpaceClientClass::On_Start(const StartPacketClass& message) {
  ProfileScopeClass scope("StartPacketClass::Process_Packet()");
  Set_Request_Player_ID(message.PlayerID);
  if (LoadingView != nullptr) LoadingView->Stop();
  Mark_Started();
  // The clock is asked for once at the start. The answer arrives in On_Set_Client_Time, which sets
  // the clock correction and restarts the drift filter.
  RequestTimePacketClass request;
  Send_Packet(&request);
}

void SpaceClientClass::On_Logoff_Confirmation(const LogoffConfirmationPacketClass&) {
  ProfileScopeClass scope("LogoffConfirmationPacketClass::Process_Packet()");
  Confirm_Logoff();
}

void SpaceClientClass::On_Client_Avatar(const ClientAvatarPacketClass& message) {
  ProfileScopeClass scope("ClientAvatarPacketClass::Process_Packet()");
  Set_Player_ID(message.AvatarID);
  // The server may name the player's object before creating it (or create it without a render
  // object); the id is kept and the bias waits for nothing then.
  ClientObjectClass* player = Get_Player_Object();
  RenderObjClass* robj = player != nullptr ? player->Peek_Render_Obj() : nullptr;
  if (robj != nullptr) robj->Set_LOD_Bias(PLAYER_LOD_BIAS);
}

void SpaceClientClass::On_Client_Ship(const ClientShipPacketClass& message) {
  ProfileScopeClass scope("ClientShipPacketClass::Process_Packet()");
  Set_Second_Object_ID(message.ShipID);
}

// The render object is made first and this method holds the reference it was born with. The client
// object and, for a nebula, the influence volume are given it in between, and the last line gives
// the reference back. A new early return after the creation has to release it too.
void SpaceClientClass::On_Create(const CreatePacketClass& message) {
  ProfileScopeClass scope("CreatePacketClass::Process_Packet()");
  const int kind = message.Type;
  RenderObjClass* robj = kind == 8 ? new LightClass(LightClass::POINT)
                                   : Create_Asset_Render_Obj(message.BaseAsset, Get_Object_Session(), message.Scale,
                                                             message.HSV);
  // An object that cannot be drawn is not entered: every later message for its id is then ignored.
  if (robj == nullptr) {
    G_ASSERT(robj);
    return;
  }
  // The object stays with the unique pointer until its render object and mount points are set, so
  // what Add_Object receives is complete. After the release the session owns it, and the bare
  // pointer is kept just for the nebula step.
  std::unique_ptr<ClientObjectClass> object = Make_Client_Object(Get_Object_Session(), kind, message.GameID);
  if (kind == 2) robj->Set_LOD_Bias(KIND_2_LOD_BIAS);
  object->Set_Render_Obj(robj, message.BaseAsset, message.Scale);
  object->Setup_Mount_Points(message.BaseAsset);
  ClientObjectClass* entered = object.release();
  Add_Object(entered);
  if (kind == 10) {
    // A nebula draws through its influence volume; the object itself keeps a placeholder.
    if (NebulaView == nullptr) NebulaView = std::make_unique<SessionNebulaView>(*this);
    // The influence volume gets the render object before the placeholder takes its place on the
    // client object. The reference still held by this method keeps it alive through that exchange.
    auto* nebula = new NebulaInfluenceClass(Get_Object_Session(), Next_Proximity_ID(), robj, NebulaView.get());
    nebula->Set_Object(message.GameID);
    Add_Proximity_Object(nebula);
    auto* placeholder = new NullRenderObjClass("NULL");
    entered->Set_Render_Obj(placeholder, -1, 1.0f);
    placeholder->Release_Ref();
  }
  robj->Release_Ref();
}

void SpaceClientClass::On_Avatar_Desc(const AvatarDescPacketClass& message) {
  ProfileScopeClass scope("AvatarDescPacketClass::Process_Packet()");
  Set_Avatar_Description(message.GameID, message.AvatarDesc);
}

void SpaceClientClass::On_Change_Base_Asset(const ChangeBaseAssetPacketClass& message) {
  ProfileScopeClass scope("ChangeBaseAssetPacketClass::Process_Packet()");
  ClientObjectClass* object = Find_Object(message.GameID);
  if (object == nullptr) return;
  const Vector3 hsv(message.HSVShift[0], message.HSVShift[1], message.HSVShift[2]);
  RenderObjClass* robj = Create_Asset_Render_Obj(message.BaseAsset, Get_Object_Session(), message.Scale, hsv);
  // Unlike in On_Create, a render object that could not be made does not end the handler: null is
  // passed on and the object stays registered. Handlers such as On_Decals and On_Name_Decal
  // therefore have to test Peek_Render_Obj.
  object->Set_Render_Obj(robj, message.BaseAsset, message.Scale);
  if (robj != nullptr) robj->Release_Ref();
}

void SpaceClientClass::On_Remove(const RemovePacketClass& message) {
  ProfileScopeClass scope("RemovePacketClass::Process_Packet()");
  if (!In_Starbase_View()) Remove_Avatar(message.GameID);
  // Remove_Object takes the object out of the session and hands it over, so it is this method's to
  // delete. A null result skips the dismounting, and deleting null does nothing.
  ClientObjectClass* object = Remove_Object(message.GameID);
  // What is mounted on the object goes with it.
  if (object != nullptr) object->Dismount_All();
  delete object;
}

void SpaceClientClass::On_Set_Target(const SetTargetPacketClass& message) {
  ProfileScopeClass scope("SetTargetPacketClass::Process_Packet()");
  if (message.GameID == -1) return;
  ClientObjectClass* aimer = Find_Object(message.GameID);
  if (aimer == nullptr || !aimer->Takes_Target_Updates()) return;
  // Two conditions must hold: the object says that it takes target updates and it really is a bone
  // aimer. The cast yields null for any other type, which is then passed over without a report.
  // The target's id is handed on without a lookup.
  if (auto* bone_aimer = dynamic_cast<BoneAimerObject*>(aimer)) bone_aimer->Set_Target(message.TargetID);
}

void SpaceClientClass::On_Create_Attachment(const CreateAttachmentPacketClass& message) {
  ProfileScopeClass scope("CreateAttachmentPacketClass::Process_Packet()");
  ClientObjectClass* parent = Find_Object(message.Parent_ID);
  ClientObjectClass* child = Find_Object(message.Child_ID);
  // A mount needs both objects at this moment. When one of them is not there yet, the message is
  // dropped and not kept for a later try.
  if (parent == nullptr || child == nullptr) return;
  parent->Mount(child, message.MountSlot, 0);
}

void SpaceClientClass::On_Decals(const DecalPacketClass& message) {
  ProfileScopeClass scope("DecalPacketClass::Process_Packet()");
  ClientObjectClass* object = Find_Object(message.GameID);
  if (object == nullptr || object->Peek_Render_Obj() == nullptr) return;
  Apply_Ship_Decals(object->Peek_Render_Obj(), message.Decals, DecalManager);
}

void SpaceClientClass::On_Sub_Parts(const SubPartsPacket& message) {
  ProfileScopeClass scope("SubPartsPacket::Process_Packet(void * instance)");
  ClientObjectClass* obj = Find_Object(message.GameID);
  if (!obj) {
    FAIL_IF(!obj);
    return;
  }
  std::vector<ClientSubPart> parts;
  parts.reserve(message.SubParts.size());
  for (const SubPartEntry& entry : message.SubParts) parts.push_back(ClientSubPart{entry.Identifier.c_str(), entry.Value});
  obj->Set_Sub_Parts(parts);
}

void SpaceClientClass::On_Colorization(const ColorizationPacketClass& message) {
  ProfileScopeClass scope("ColorizationPacketClass::Process_Packet()");
  ClientObjectClass* object = Find_Object(message.GameID);
  if (object == nullptr) return;
  std::vector<ColorizationRegion>& regions = object->Get_Colour_Regions();
  // The message carries the whole set, so the old regions go first; an empty message leaves the
  // object with none, and the colours are applied again even then. The order of the regions is
  // kept.
  regions.clear();
  for (const ColorizationRegionStruct& r : message.Regions) {
    ColorizationRegion region;
    region.Material = r.PrimaryMaterial;
    region.A[0] = r.PrimaryColor.x;
    region.A[1] = r.PrimaryColor.y;
    region.A[2] = r.PrimaryColor.z;
    region.Value = r.SecondaryMaterial;
    region.B[0] = r.SecondaryColor.x;
    region.B[1] = r.SecondaryColor.y;
    region.B[2] = r.SecondaryColor.z;
    regions.push_back(region);
  }
  Apply_Colour_Regions(*object);
}

void SpaceClientClass::On_Name_Decal(const NameDecalPacketClass& message) {
  ProfileScopeClass scope("NameDecalPacketClass::Process_Packet()");
  ClientObjectClass* object = Find_Object(message.GameID);
  if (object == nullptr) return;
  object->Set_Name_Text(message.Name);
  if (object->Peek_Render_Obj() != nullptr)
    Set_Ship_Name_Texture(object->Peek_Render_Obj(), message.Name, Vector3(message.RGB[0], message.RGB[1], message.RGB[2]));
}

void SpaceClientClass::On_Item_Base(const ItemBasePacketClass& message) {
  ProfileScopeClass scope("ItemBasePacketClass::Process_Packet()");
  ClientItemClass* known = Find_Item(message.ItemTemplateID);
  if (known != nullptr) {
    // A template is described once; a repeat keeps the first record.
    G_ASSERT(message.ItemType == known->Get_Item_Type());
    G_ASSERT(message.Name == std::string(known->Get_Name()));
    return;
  }
  Add_Item(new ClientItemClass(message.ItemTemplateID, message.Category, message.Subcategory, message.ItemInfo.Peek(),
                               message.GameBasset, message.IconBaseAsset, message.ItemType, message.TechLevel,
                               message.Cost, message.MaxStack, message.EffectUsage, static_cast<int32_t>(message.Flags),
                               message.Name.c_str(), message.ExtraText1.c_str(), message.ExtraText2.c_str()));
}

void SpaceClientClass::On_Aux_Data(const AuxDataPacketClass& message) {
  ProfileScopeClass scope("AuxDataPacketClass::Process_Packet()");
  DeltaContainerClass* tree = nullptr;
  // Id 0 stands for the player's own record and every other id for the tree of a client object. A
  // missing object or an object without a tree ends the handler quietly, before the size of the
  // data is looked at.
  if (message.GameID == 0) {
    tree = PlayerData.get();
  } else {
    ClientObjectClass* object = Find_Object(message.GameID);
    if (object == nullptr) return;
    tree = object->Peek_Aux_Data();
  }
  if (tree == nullptr) return;
  Apply_Update(tree, message.Data, message.Size, &ClockCorrection);
}

ShipRecordClass* SpaceClientClass::Peek_Player_Var_Tree(int32_t index) const { return index == 0 ? ShipData.get() : nullptr; }

// GameID is an index here, not the id of an object: 0 selects the ship record, while 7, or any
// other value, finds no tree and is reported. In On_Aux_Data the same 0 selects the player's
// record.
void SpaceClientClass::On_Aux_Data_Player_Var(const AuxDataPlayerVarPacketClass& message) {
  ProfileScopeClass scope("AuxDataPlayerVarPacketClass::Process_Packet()");
  // The table has one entry; an update for any other index is refused.
  ShipRecordClass* tree = Peek_Player_Var_Tree(message.GameID);
  if (tree == nullptr) {
    FAIL_IF(tree == nullptr);
    return;
  }
  Apply_Update(tree, message.Data, message.Size, &ClockCorrection);
}
