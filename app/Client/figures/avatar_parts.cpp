// AvatarClass: the body, the head with its merged attachments, the weapons, the collision box and
// the shadow.

#include <algorithm>

#include "app/Client/figures/avatar.h"
#include "app/Client/figures/avatar_assets.h"
#include "base/report/debug_report.h"
#include "app/shared/ro_funcs.h"
#include "engine/core/assetmgr.h"
#include "engine/core/scene.h"
#include "engine/models/hanim.h"
#include "engine/models/hmorph.h"

using namespace avatar_assets;

namespace {

// For example, kind 2 with the text "WEAPBAK" and number 5 gives "aWEAPBAK05", which needs neither
// gender nor race.
struct WeaponSlot {
  const char* Text;  // part text
  const char* Bone;
  int Kind;          // 0 "<g><r><text><nn>", 1 "a<r><text><nn>", 2 "a<text><nn>"
};
// The unique weapon's text and bone depend on gender; see Weapon_Bone and Set_Weapon.
constexpr WeaponSlot HIP_WEAPON = {"WEAPHIP", "WEAPON02", 0};
constexpr WeaponSlot BACK_WEAPON = {"WEAPBAK", "WEAPON03", 2};
// The first entry is for gender 0, the second for any other value.
constexpr WeaponSlot UNIQUE_WEAPON[2] = {{"WEAPLEG", "WEAPON01", 0}, {"WEAPARM", "WEAPON04", 0}};

constexpr const char* HEAD_BONE = "K_HEAD";
constexpr const char* ROOT_BONE = "skel_reference";

}  // namespace

// The null checks here and in Attach_To_Body let callers pass parts that were not made yet, or
// call before there is a body.
void AvatarClass::Detach_From_Body(RenderObjClass* object) {
  if (BodyObj != nullptr && object != nullptr) BodyObj->Remove_Sub_Object(object);
}

void AvatarClass::Attach_To_Body(RenderObjClass* object, const char* bone) {
  if (BodyObj != nullptr && object != nullptr) BodyObj->Attach_To_Bone(object, bone);
}

const char* AvatarClass::Weapon_Bone(int type) const {
  switch (type) {
    case WEAPON_UNIQUE: return UNIQUE_WEAPON[Desc.gender == 0 ? 0 : 1].Bone;
    case WEAPON_HIP: return HIP_WEAPON.Bone;
    default: return BACK_WEAPON.Bone;
  }
}

// ---------------------------------------------------------------- model

void AvatarClass::Build_Model() {
  Build_Body(Desc.body_type, Desc.pants_type, false);
  CollisionObj = Create("avcollision", false);
  if (CollisionObj != nullptr) {
    Make_Unique(CollisionObj);
    Attach_To_Body(CollisionObj, ROOT_BONE);
  }
  Set_Head_Type(Desc.head_type);
  Load_Head_Anim();
  if (!Is_Player()) return;
  Build_Weapons();
  Set_Hair(Desc.hair_num, false);
  Set_Hair_Color(Desc.hair_color, false);
  Set_Ears(Desc.ear_num, false);
  Set_Goggles(Desc.goggle_num, false);
  Set_Beard(Desc.beard_num, false);
  Set_Beard_Color(Desc.beard_color, false);
  Rebuild_Head();
}

// The head needs all three poses. The loop stops at the first one missing, those already loaded
// are released, and HeadAnim stays null.
void AvatarClass::Load_Head_Anim() {
  if (HeadAnim != nullptr) HeadAnim->Release_Ref();
  HeadAnim = nullptr;
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  const char* g = Gender_Prefix(Desc.gender);
  HAnimClass* poses[3] = {nullptr, nullptr, nullptr};
  bool all = assets != nullptr && g != nullptr;
  for (int i = 0; i < 3 && all; ++i) {
    poses[i] = assets->Get_HAnim(Format("%sHSKEL.%sHANIM%02d", g, g, i).c_str());
    all = poses[i] != nullptr;
  }
  if (!all) {
    for (HAnimClass* pose : poses)
      if (pose != nullptr) pose->Release_Ref();
    DEBUG_WARN(CREATION, "Missing required Anim files for Avatar head");
    return;
  }
  HeadAnim = new HMorphAnimClass;
  HeadAnim->Create(3, poses);
}

// ---------------------------------------------------------------- body

void AvatarClass::Build_Body(int body_type, int pants_type, bool apply_morph) {
  Desc.body_type = int8_t(body_type);
  Desc.pants_type = int8_t(pants_type);
  if (BodyObj != nullptr) {
    Detach_From_Body(HeadObj);
    for (int type : {WEAPON_HIP, WEAPON_UNIQUE, WEAPON_BACK}) Detach_From_Body(Weapon[type]);
    Detach_From_Body(CollisionObj);
    Detach_From_Body(ShadowObj);
    // Update_Head_Motion may have taken over this bone, so it is given back before the body goes.
    BodyObj->Release_Bone_Control(BodyObj->Get_Bone_Index("K_Head"));
    BodyObj->Remove();
    Release(BodyObj);
  }
  Release(BodySource);

  std::string name;
  if (!Is_Player()) {
    // Number 7 gives "ANPCBODY007". For a player, body 2 with pants 11 ends in "BODY0211" after
    // the gender and race letters.
    name = Format("ANPCBODY%03d", body_type);
  } else if (Gender_Prefix(Desc.gender) && Race_Letter(Desc.race)) {
    name = Format("%s%sBODY%02d%02d", Gender_Prefix(Desc.gender), Race_Letter(Desc.race), body_type, pants_type);
  } else {
    DEBUG_WARN(CREATION, "No body for gender %d and race %d", int(Desc.gender), int(Desc.race));
    return;
  }
  BodySource = Create(name, true);
  // On a failed load BodyObj stays null. The parts stay detached but are still held, and
  // Update_Animation gives up early until a body is there.
  if (BodySource == nullptr) {
    DEBUG_WARN(CREATION, "Error loading up the body asset %s", name.c_str());
    return;
  }
  Make_Unique(BodySource);
  // The copy keeps later changes to the shown body away from the source.
  BodyObj = BodySource->Clone();
  if (BodyObj == nullptr) {
    DEBUG_WARN(CREATION, "Error loading up the body asset %s", name.c_str());
    Release(BodySource);
    return;
  }
  Make_Unique(BodyObj);
  Set_LOD_To_Max_Recursive(BodyObj);
  // A figure already in a scene tells its new body, as it told the old one when it was added.
  if (SceneClass* scene = Peek_Scene()) BodyObj->Notify_Added(scene);
  Set_Name(BodyObj->Get_Name());
  Set_Base_Model_Name(BodyObj->Get_Base_Model_Name());
  Refresh_Local_Bounds();

  Attach_To_Body(HeadObj, HEAD_BONE);
  Attach_To_Body(Weapon[WEAPON_HIP], Weapon_Bone(WEAPON_HIP));
  Attach_To_Body(Weapon[WEAPON_BACK], Weapon_Bone(WEAPON_BACK));
  Attach_To_Body(CollisionObj, ROOT_BONE);
  Attach_To_Body(ShadowObj, ROOT_BONE);
  Attach_To_Body(Weapon[WEAPON_UNIQUE], Weapon_Bone(WEAPON_UNIQUE));
  Refresh_Head_Height();
  if (apply_morph) Update_Body_Morph(true, 0);
}

// Taking the difference of the two bones removes the figure's own height in the world: a head at
// 11.7 over a root at 10.0 gives 1.7.
void AvatarClass::Refresh_Head_Height() {
  if (BodyObj == nullptr) return;
  const float head = BodyObj->Get_Bone_Transform(HEAD_BONE).Get_Translation().z;
  const float root = BodyObj->Get_Bone_Transform(ROOT_BONE).Get_Translation().z;
  HeadHeight = head - root;
}

// ---------------------------------------------------------------- weapons

void AvatarClass::Build_Weapons() {
  if (BodyObj == nullptr) return;
  // The type is used as the index, so this order has to follow the WEAPON_ values. The number 0
  // means no weapon in that place.
  const int numbers[WEAPON_COUNT] = {Desc.weapon_unique_num, Desc.weapon_hip_num, Desc.weapon_back_num};
  for (int type = 0; type < WEAPON_COUNT; ++type) {
    if (numbers[type] != 0) Set_Weapon(type, numbers[type]);
  }
}

// The old weapon goes first, so a number without an asset leaves the slot empty instead of keeping
// the old one.
void AvatarClass::Set_Weapon(int type, int number) {
  Detach_From_Body(Weapon[type]);
  Release(Weapon[type]);
  const WeaponSlot& slot = type == WEAPON_UNIQUE ? UNIQUE_WEAPON[Desc.gender == 0 ? 0 : 1] : type == WEAPON_HIP ? HIP_WEAPON : BACK_WEAPON;
  const char* g = Gender_Prefix(Desc.gender);
  const char* r = Race_Letter(Desc.race);
  std::string name;
  switch (slot.Kind) {
    case 0:
      // Without a known gender or race the name stays empty, nothing is loaded, and the report
      // below is made.
      if (g && r) name = Format("%s%s%s%02d", g, r, slot.Text, number);
      break;
    case 1:
      if (r) name = Format("a%s%s%02d", r, slot.Text, number);
      break;
    default: name = Format("a%s%02d", slot.Text, number); break;
  }
  if (!name.empty()) Weapon[type] = Create(name, false);
  if (Weapon[type] == nullptr) {
    Debug_Say(CREATION, "info", TESS_SOURCE_NAME, __LINE__, "Avatar asset file does not exists %s", name.c_str());
    return;
  }
  Attach_To_Body(Weapon[type], slot.Bone);
}

// ---------------------------------------------------------------- head

void AvatarClass::Set_Head_Type(int head_type) {
  Desc.head_type = int8_t(head_type);
  if (BodyObj == nullptr) return;
  if (HeadSource != nullptr) {
    for (int type = 0; type < ATTACH_COUNT; ++type) Unmerge_Attachment(type);
  }
  Release(HeadSource);
  std::string name;
  if (!Is_Player()) {
    name = Format("ANPCHEAD%03d", head_type);
  } else if (Gender_Prefix(Desc.gender) && Race_Letter(Desc.race)) {
    name = Format("%s%sHEAD%02d", Gender_Prefix(Desc.gender), Race_Letter(Desc.race), head_type);
  }
  if (!name.empty()) HeadSource = Create(name, true);
  if (HeadSource == nullptr) {
    DEBUG_WARN(CREATION, "Error loading up the head asset %s", name.c_str());
    return;
  }
  Make_Unique(HeadSource);
  // The attachment sources outlive the old head, so hair, ears, goggles and beard are merged again
  // into the new one.
  for (int type = 0; type < ATTACH_COUNT; ++type) {
    if (AttachmentSource[type] != nullptr) Merge_Attachment(type);
  }
  // Each new head gives the beard the hair's colour. The colouring is done on the source before
  // the rebuild, so the clone carries it.
  Desc.beard_color = Desc.hair_color;
  Color_Part_Meshes(HeadSource, "HAIR", 0, Desc.hair_color);
  Color_Part_Meshes(HeadSource, "BEARD", 0, Desc.hair_color);
  Rebuild_Head();
}

void AvatarClass::Set_Hair(int n, bool rebuild_head) { Set_Attachment(ATTACH_HAIR, n, rebuild_head); }
void AvatarClass::Set_Ears(int n, bool rebuild_head) { Set_Attachment(ATTACH_EAR, n, rebuild_head); }
void AvatarClass::Set_Goggles(int n, bool rebuild_head) { Set_Attachment(ATTACH_GOGGLE, n, rebuild_head); }
void AvatarClass::Set_Beard(int n, bool rebuild_head) { Set_Attachment(ATTACH_BEARD, n, rebuild_head); }

// The number is stored first, then the old meshes are taken out of the head source, and the new
// ones are loaded and merged in. The change shows only after Rebuild_Head, so callers that set
// several parts pass false until the last.
void AvatarClass::Set_Attachment(int type, int n, bool rebuild_head) {
  // The type is the index here too, so the order has to follow the ATTACH_ values.
  int8_t* numbers[ATTACH_COUNT] = {&Desc.hair_num, &Desc.ear_num, &Desc.goggle_num, &Desc.beard_num};
  *numbers[type] = int8_t(n);
  if (HeadSource == nullptr) {
    FAIL_IF(!HeadSource);
    return;
  }
  Unmerge_Attachment(type);
  Release(AttachmentSource[type]);
  const char* g = Gender_Prefix(Desc.gender);
  const char* r = Race_Letter(Desc.race);
  // A negative number loads nothing, which is how an attachment is taken off.
  if (g && r && n >= 0) {
    // A number that names no asset leaves the slot empty.
    RenderObjClass* loaded = Create(Format("%s%s%s%02d", g, r, Attachment_Text(type), n), true);
    if (loaded != nullptr) {
      // The slot keeps a clone, and the loaded object is released at once.
      AttachmentSource[type] = loaded->Clone();
      loaded->Release_Ref();
    }
  }
  if (AttachmentSource[type] != nullptr) {
    Make_Unique(AttachmentSource[type]);
    Merge_Attachment(type);
  }
  // The colour goes onto the meshes just merged.
  if (type == ATTACH_HAIR) Set_Hair_Color(Desc.hair_color, false);
  if (type == ATTACH_BEARD) Set_Beard_Color(Desc.beard_color, false);
  if (rebuild_head) Rebuild_Head();
}

// Copies each mesh whose name is the attachment's text plus a digit onto the bone of the same
// index in the head source. This relies on both having their bones in the same order. The
// attachment source itself stays whole and can be merged again into another head.
void AvatarClass::Merge_Attachment(int type) {
  RenderObjClass* source = AttachmentSource[type];
  if (source == nullptr || HeadSource == nullptr) return;
  const char* text = Attachment_Text(type);
  for (int digit = 0; digit < PART_DIGITS; ++digit) {
    const std::string name = Format("%s%d", text, digit);
    for (int bone = 0; bone < source->Get_Num_Bones(); ++bone) {
      for (int i = 0; i < source->Get_Num_Sub_Objects_On_Bone(bone); ++i) {
        RenderObjClass* sub = source->Get_Bone_Sub_Object(i, bone);
        if (sub == nullptr) continue;
        if (Is_Mesh(sub) && Name_Matches(sub->Get_Name(), name.c_str())) {
          RenderObjClass* copy = sub->Clone();
          if (copy != nullptr) {
            Make_Unique(copy);
            // The clone is cut loose from any container before it is attached to the head.
            copy->Set_Container(nullptr);
            HeadSource->Attach_To_Bone(copy, bone);
            // The head source holds the copy from here on, so the reference from the clone is
            // given up.
            copy->Release_Ref();
          }
        }
        sub->Release_Ref();
      }
    }
  }
  Make_Unique(HeadSource);
}

void AvatarClass::Unmerge_Attachment(int type) {
  if (HeadSource == nullptr) return;
  const char* text = Attachment_Text(type);
  for (int digit = 0; digit < PART_DIGITS; ++digit) {
    const std::string name = Format("%s%d", text, digit);
    // Several meshes can have the same name, so the search repeats until none is found.
    while (RenderObjClass* sub = HeadSource->Get_Sub_Object_By_Name(name.c_str())) {
      const bool removed = HeadSource->Remove_Sub_Object(sub);
      sub->Release_Ref();
      // If a mesh cannot be removed, the search would find it again without end, so this name is
      // given up.
      if (!removed) break;
    }
  }
}

// Replaces the head on the body with a fresh clone of HeadSource. Anything changed only on the old
// HeadObj is lost, so lasting changes have to go onto the source.
void AvatarClass::Rebuild_Head() {
  if (!HeadSource || !BodyObj) {
    FAIL_IF(!HeadSource || !BodyObj);
    return;
  }
  Detach_From_Body(HeadObj);
  Release(HeadObj);
  HeadObj = HeadSource->Clone();
  // Without a clone the body has no head, and Update_Animation stops early because it needs both.
  if (HeadObj == nullptr) return;
  Make_Unique(HeadObj);
  Set_LOD_To_Max_Recursive(HeadObj);
  if (Is_Player()) Apply_Player_Head_Looks();
  Attach_To_Body(HeadObj, HEAD_BONE);
}

// ---------------------------------------------------------------- sources and shadow

void AvatarClass::Release_Morph_Sources() {
  for (int type = 0; type < ATTACH_COUNT; ++type) {
    if (AttachmentSource[type] == nullptr) continue;
    Unmerge_Attachment(type);
    Release(AttachmentSource[type]);
  }
  Release(HeadSource);
  Release(BodySource);
  MorphSourcesHeld = false;
}

bool AvatarClass::Is_Body_Hidden() const { return BodyObj != nullptr && BodyObj->Is_Hidden(); }

// Any shadow already there is removed first, so repeated calls do not pile up shadows. Build_Body
// moves the shadow to a new body, so it need not be shown again after a change.
void AvatarClass::Show_Shadow(bool on) {
  if (ShadowObj != nullptr) {
    Detach_From_Body(ShadowObj);
    ShadowObj->Remove();
    Release(ShadowObj);
  }
  if (!on) return;
  ShadowObj = Create("avatar_shadow", false);
  if (ShadowObj == nullptr) return;
  Make_Unique(ShadowObj);
  Attach_To_Body(ShadowObj, ROOT_BONE);
}
