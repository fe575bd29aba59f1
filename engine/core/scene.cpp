/*
 * Keeps render objects in lists and draws them in a fixed order: visibility, frame updates,
 * lights, then the objects. One object may be in the render, update, light and release lists at
 * once, and each list owns its own reference to it. Render sets the fog, calls Customized_Render
 * once or twice depending on the extra-pass mode, and ends by detaching the objects queued for
 * release. Visibility_Check may be run ahead of a draw, which then uses its result. Save and Load
 * handle only ambient light, fog and polygon mode, not the objects.
 */
#include "engine/core/scene.h"

#include <bit>
#include <cstring>

#include "Qflib/chunkio.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"
#include "engine/core/light.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "engine/core/rinfo.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/frame_motion.h"
#include "engine/math/colltest.h"
#include "platform/kernel/byte_order.h"

namespace {
// The cast is unchecked, so nothing but render objects may be put into the scene's lists.
RenderObjClass* As_Render_Obj(MultiLinkObjectClass* obj) { return static_cast<RenderObjClass*>(obj); }
}  // namespace

RenderObjClass* SceneIterator::Current_Item() { return As_Render_Obj(Iterator.Get_Obj()); }

SceneClass::~SceneClass() {
  while (MultiLinkObjectClass* head = RenderList.Peek_Head()) {
    RenderObjClass* obj = As_Render_Obj(head);
    // Notify first: a light takes itself out of the light list here.
    obj->Notify_Removed(this);
    // The notification may already have taken the object out, so the reference is dropped only if
    // Remove still found it.
    if (RenderList.Remove(obj)) obj->Release_Ref();
  }
  // Registrations hold references of their own, so an object left in several lists is released
  // once for each.
  for (MultiLinkListClass* list : {&ReleaseList, &LightList, &UpdateList, &RenderList}) {
    while (MultiLinkObjectClass* obj = list->Remove_Head()) As_Render_Obj(obj)->Release_Ref();
  }
}

// An object that comes into a scene or leaves it changes the picture.
void SceneClass::Add_Render_Object(RenderObjClass* obj) {
  if (REPORT_IF(obj == nullptr)) return;
  obj->Notify_Added(this);
  // A reference is taken only when the list accepts the object, which keeps references and list
  // entries equal in number.
  if (RenderList.Add(obj)) obj->Add_Ref();
  FrameMotionClass::Note();
}

void SceneClass::Remove_Render_Object(RenderObjClass* obj) {
  if (REPORT_IF(obj == nullptr)) return;
  obj->Notify_Removed(this);
  // The release comes last because it may destroy the object, which has to be alive for the
  // notification.
  if (RenderList.Remove(obj)) obj->Release_Ref();
  FrameMotionClass::Note();
}

void SceneClass::Remove_All_Render_Objects() {
  while (MultiLinkObjectClass* head = RenderList.Remove_Head()) {
    RenderObjClass* obj = As_Render_Obj(head);
    // The object has already left the list here, but the list's reference is still held, so it
    // stays alive through the call.
    obj->Notify_Removed(this);
    obj->Release_Ref();
  }
}

SceneIterator* SceneClass::Create_Iterator(bool /*only_visible*/) { return new SceneIterator(RenderList); }

MultiLinkListClass* SceneClass::List_Of(RegType type) {
  switch (type) {
    case ON_FRAME_UPDATE: return &UpdateList;
    case LIGHT: return &LightList;
    case RELEASE: return &ReleaseList;
  }
  return nullptr;
}

void SceneClass::Register(RenderObjClass* obj, RegType type) {
  MultiLinkListClass* list = List_Of(type);
  if (list == nullptr || obj == nullptr) return;
  // Lights go to the tail to keep their order of registration. When there are more lights than
  // device slots, Customized_Render takes those at the front.
  const bool added = type == LIGHT ? list->Add_Tail(obj) : list->Add(obj);
  if (added) obj->Add_Ref();
}

void SceneClass::Unregister(RenderObjClass* obj, RegType type) {
  MultiLinkListClass* list = List_Of(type);
  if (list == nullptr || obj == nullptr) return;
  if (list->Remove(obj)) obj->Release_Ref();
}

// ---------------------------------------------------------------------------------------------
// Rendering.

void SceneClass::Render(RenderContextClass& context) {
  Pre_Render_Processing(context);

  DX8Wrapper::Set_Fog(FogEnabled, DX8Wrapper::Convert_Color(FogColor));
  // These render states take a DWORD that holds the bits of a float, so the value is
  // reinterpreted, not converted: 1.0 is passed as 0x3F800000, not as 1.
  DX8Wrapper::Set_DX8_Render_State(D3DRS_FOGSTART, std::bit_cast<DWORD>(FogStart));
  DX8Wrapper::Set_DX8_Render_State(D3DRS_FOGEND, std::bit_cast<DWORD>(FogEnd));

  if (ExtraPassPolyRenderMode == EXTRA_PASS_DISABLE) {
    Customized_Render(context);
  } else {
    // Kept because the line pass turns texturing off and the earlier setting is put back
    // afterwards.
    const bool texturing = QF3D::Is_Texturing_Enabled();
    DX8Wrapper::Set_DX8_Render_State(D3DRS_ZBIAS, 0);
    Customized_Render(context);
    if (ExtraPassPolyRenderMode == EXTRA_PASS_LINE || ExtraPassPolyRenderMode == EXTRA_PASS_CLEAR_LINE) {
      // Wipes the colour but keeps the depth of the solid draw, so lines behind solid surfaces
      // stay hidden.
      if (ExtraPassPolyRenderMode == EXTRA_PASS_CLEAR_LINE) DX8Wrapper::Clear(true, false, Vector3(0, 0, 0), 1.0f, 0);
      QF3D::Enable_Texturing(false);
      DX8Wrapper::Set_DX8_Render_State(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
      // The depth bias pulls the lines in front of the surfaces they lie on, which have the same
      // depth and were drawn with bias 0.
      DX8Wrapper::Set_DX8_Render_State(D3DRS_ZBIAS, 7);
      Customized_Render(context);
    }
    QF3D::Enable_Texturing(texturing);
  }

  Post_Render_Processing(context);
}

void SceneClass::Customized_Render(RenderContextClass& context) {
  if (!IsVisibilityKnown) Visibility_Check(&context.Camera);
  // A visibility result serves one draw only; the next call tests again unless Visibility_Check
  // has been run before it.
  IsVisibilityKnown = false;

  for (MultiListIteratorClass it(UpdateList); !it.Is_Done(); it.Next()) As_Render_Obj(it.Get_Obj())->On_Frame_Update();

  // Every slot is emptied first, so a light from an earlier draw cannot linger when this scene has
  // fewer.
  for (unsigned i = 0; i < unsigned(DX8Wrapper::MAX_LIGHTS); ++i)
    DX8Wrapper::Set_Light(i, static_cast<const DX8LightDescClass*>(nullptr));
  unsigned slot = 0;
  for (MultiListIteratorClass it(LightList); !it.Is_Done() && slot < unsigned(DX8Wrapper::MAX_LIGHTS); it.Next()) {
    LightClass* light = dynamic_cast<LightClass*>(As_Render_Obj(it.Get_Obj()));
    // An entry that is not a light uses up no slot: light, other, light fills slots 0 and 1.
    if (light == nullptr) continue;
    const DX8LightDescClass desc = light->Get_Device_Description();
    DX8Wrapper::Set_Light(slot++, &desc);
  }

  for (MultiListIteratorClass it(RenderList); !it.Is_Done(); it.Next()) {
    RenderObjClass* obj = As_Render_Obj(it.Get_Obj());
    if (!obj->Is_Visible_In_Tree()) continue;
    if (RenderHookClass* hook = obj->Get_Render_Hook()) {
      // A hook can suppress the drawing by returning false, but its Post_Render is called either
      // way.
      if (hook->Pre_Render(obj, context)) obj->Render(context);
      hook->Post_Render(obj, context);
    } else {
      obj->Render(context);
    }
  }
}

// Without a camera, objects that are not always visible keep their previous visibility. The flag
// is set before the tree test and the registration with the detail optimizer, so both go by the
// new result.
void SceneClass::Visibility_Check(CameraClass* camera) {
  for (MultiListIteratorClass it(RenderList); !it.Is_Done(); it.Next()) {
    RenderObjClass* obj = As_Render_Obj(it.Get_Obj());
    if (obj->Is_Always_Visible()) {
      obj->Set_Visible(true);
    } else if (camera) {
      const FrustumClass& frustum = camera->Get_Frustum();
      // A sphere that is only partly inside the frustum counts as visible.
      obj->Set_Visible(CollisionTests::Overlap_Test(frustum, obj->Get_Bounding_Sphere()) != OUTSIDE);
    }
    if (obj->Is_Visible_In_Tree() && (obj->Get_Flags() & RenderObjClass::IGNORE_LOD_COST) == 0)
      obj->Register_With_LOD_Optimizer(camera);
  }
  IsVisibilityKnown = true;
}

// Works in two steps: the first loop detaches each object from its container or scene while the
// release list's reference keeps it alive, and the second drops those references. Detaching
// therefore cannot destroy an object during the walk.
void SceneClass::Post_Render_Processing(RenderContextClass& /*context*/) {
  for (MultiListIteratorClass it(ReleaseList); !it.Is_Done(); it.Next()) {
    RenderObjClass* obj = As_Render_Obj(it.Get_Obj());
    if (RenderObjClass* container = obj->Get_Container()) {
      container->Remove_Sub_Object(obj);
    } else {
      obj->Remove();
    }
  }
  while (MultiLinkObjectClass* obj = ReleaseList.Remove_Head()) As_Render_Obj(obj)->Release_Ref();
}

float SceneClass::Get_Point_Visibility(RenderContextClass& context, const Vector3& point) {
  const Vector3 start = context.Camera.Get_Position();
  CastResult result;
  RayCastTestClass test(LineSegmentClass(start, point), &result, 4);
  for (MultiListIteratorClass it(RenderList); !it.Is_Done(); it.Next()) As_Render_Obj(it.Get_Obj())->Cast_Ray(test);
  // The answer is all or nothing: the point counts as visible only if no object on the segment
  // from the camera has lowered the fraction below 1.
  return result.Fraction == 1.0f ? 1.0f : 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Saving.

namespace {

bool Write_Micro(ChunkWriterClass& writer, uint8_t id, const uint8_t* data, uint32_t size) {
  return writer.Begin_Micro_Chunk(id) && writer.Write(data, size) == size && writer.End_Micro_Chunk();
}

void Put_Vector(uint8_t* out, const Vector3& v) {
  bytes::Put_LE_Float(out, v.x);
  bytes::Put_LE_Float(out + 4, v.y);
  bytes::Put_LE_Float(out + 8, v.z);
}

Vector3 Get_Vector(const uint8_t* in) {
  return Vector3(bytes::Get_LE_Float(in), bytes::Get_LE_Float(in + 4), bytes::Get_LE_Float(in + 8));
}

}  // namespace

bool SceneClass::Save(ChunkWriterClass& writer) {
  uint8_t ambient[12], mode[4], fog_color[12], fog_on[1], start[4], end[4];
  Put_Vector(ambient, AmbientLight);
  bytes::Put_LE32(mode, uint32_t(PolyRenderMode));
  Put_Vector(fog_color, FogColor);
  fog_on[0] = FogEnabled ? 1 : 0;
  bytes::Put_LE_Float(start, FogStart);
  bytes::Put_LE_Float(end, FogEnd);
  bool ok = writer.Begin_Chunk(SCENE_CHUNK);
  ok = ok && Write_Micro(writer, 0, ambient, 12) && Write_Micro(writer, 1, mode, 4) &&
       Write_Micro(writer, 2, fog_color, 12) && Write_Micro(writer, 3, fog_on, 1) && Write_Micro(writer, 4, start, 4) &&
       Write_Micro(writer, 5, end, 4);
  // End_Chunk stands first so that it runs even after a failed write; with the operands swapped,
  // the chunk would be left open.
  ok = writer.End_Chunk() && ok;
  return ok;
}

// A chunk with another id is closed without changing anything. Within the scene chunk, unknown
// field ids are passed over, and a refused field keeps its old value without making Load fail.
bool SceneClass::Load(ChunkReaderClass& reader) {
  if (!reader.Open_Chunk()) return false;
  if (reader.Cur_Chunk_ID() == SCENE_CHUNK) {
    static constexpr uint32_t sizes[6] = {12, 4, 12, 1, 4, 4};
    while (reader.Open_Micro_Chunk()) {
      const uint32_t id = reader.Cur_Micro_Chunk_ID();
      if (id < 6) {
        uint8_t b[12];
        // The length is tested first, so a short field is not read at all: 8 bytes for field 0 are
        // refused because it needs 12. A longer field is accepted and its leading bytes are used.
        // The buffer fits the largest size in the table.
        if (reader.Cur_Micro_Chunk_Length() < sizes[id] || reader.Read(b, sizes[id]) != sizes[id]) {
          DEBUG_WARN("scene", "saved scene field %u of %u bytes refused", id, reader.Cur_Micro_Chunk_Length());
        } else {
          switch (id) {
            case 0: AmbientLight = Get_Vector(b); break;
            case 1: PolyRenderMode = int(bytes::Get_LE32(b)); break;
            case 2: FogColor = Get_Vector(b); break;
            case 3: FogEnabled = b[0] != 0; break;
            case 4: FogStart = bytes::Get_LE_Float(b); break;
            case 5: FogEnd = bytes::Get_LE_Float(b); break;
          }
        }
      }
      reader.Close_Micro_Chunk();
    }
  }
  return reader.Close_Chunk();
}
