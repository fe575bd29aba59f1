#pragma once
// SceneClass: the container render objects are added to and that QF3D::Render draws through a
// camera. It keeps the scene-wide ambient light and fog, the list of its objects and three
// registration lists: objects that want On_Frame_Update every frame, the lights (in registration
// order; the first four light the frame) and objects to be taken out after the frame. The scene
// holds one reference on every entry of every list.
//
// Saved form: chunk 0x42300 with the micro-chunks 0 ambient (3 floats), 1 polygon mode (32-bit),
// 2 fog colour (3 floats), 3 fog enabled (1 byte), 4 fog start, 5 fog end (floats), little-endian.

#include <cstdint>

#include "Qflib/multilist.h"
#include "Qflib/refcount.h"
#include "engine/math/vector3.h"

class CameraClass;
class ChunkReaderClass;
class ChunkWriterClass;
class RenderContextClass;
class RenderObjClass;

class SceneIterator {
 public:
  explicit SceneIterator(const MultiLinkListClass& list) : Iterator(list) {}
  virtual ~SceneIterator() = default;
  virtual void First() { Iterator.First(); }
  virtual void Next() { Iterator.Next(); }
  virtual bool Is_Done() { return Iterator.Is_Done(); }
  // The current object, no reference added.
  virtual RenderObjClass* Current_Item();

 private:
  MultiListIteratorClass Iterator;
};

class SceneClass : public RefCountedClass {
 public:
  enum RegType { ON_FRAME_UPDATE = 0, LIGHT = 1, RELEASE = 2 };
  enum PolyRenderType { POINT = 0, LINE = 1, FILL = 2 };
  enum ExtraPassPolyRenderType { EXTRA_PASS_DISABLE = 0, EXTRA_PASS_LINE = 1, EXTRA_PASS_CLEAR_LINE = 2 };
  static constexpr uint32_t SCENE_CHUNK = 0x42300;
  static constexpr int SCENE_ID_INTERFACE = 0x10000;

  SceneClass() = default;
  SceneClass(const SceneClass&) = delete;
  SceneClass& operator=(const SceneClass&) = delete;
  ~SceneClass() override;

  virtual int Get_Scene_ID() const { return 0; }
  virtual void Add_Render_Object(RenderObjClass* obj);
  virtual void Remove_Render_Object(RenderObjClass* obj);
  virtual SceneIterator* Create_Iterator(bool only_visible = false);
  virtual void Destroy_Iterator(SceneIterator* it) { delete it; }

  virtual void Set_Ambient_Light(const Vector3& color) { AmbientLight = color; }
  virtual const Vector3& Get_Ambient_Light() const { return AmbientLight; }
  virtual void Set_Fog_Enable(bool on) { FogEnabled = on; }
  virtual bool Get_Fog_Enable() const { return FogEnabled; }
  virtual void Set_Fog_Color(const Vector3& color) { FogColor = color; }
  virtual const Vector3& Get_Fog_Color() const { return FogColor; }
  virtual void Set_Fog_Range(float start, float end) {
    FogStart = start;
    FogEnd = end;
  }
  virtual void Get_Fog_Range(float* start, float* end) const {
    if (start) *start = FogStart;
    if (end) *end = FogEnd;
  }

  virtual void Register(RenderObjClass* obj, RegType type);
  virtual void Unregister(RenderObjClass* obj, RegType type);
  // 1 when nothing of the scene lies on the segment from the context's camera to the point, else 0.
  virtual float Get_Point_Visibility(RenderContextClass& context, const Vector3& point);

  virtual bool Save(ChunkWriterClass& writer);
  virtual bool Load(ChunkReaderClass& reader);

  virtual void Customized_Render(RenderContextClass& context);
  virtual void Pre_Render_Processing(RenderContextClass& /*context*/) {}
  virtual void Post_Render_Processing(RenderContextClass& context);
  virtual int Is_Scene() const { return 1; }
  virtual void Remove_All_Render_Objects();
  virtual void Visibility_Check(CameraClass* camera);

  // The entry QF3D::Render calls.
  void Render(RenderContextClass& context);

  void Set_Polygon_Mode(int mode) { PolyRenderMode = mode; }
  int Get_Polygon_Mode() const { return PolyRenderMode; }
  void Set_Extra_Pass_Polygon_Mode(int mode) { ExtraPassPolyRenderMode = mode; }
  int Get_Extra_Pass_Polygon_Mode() const { return ExtraPassPolyRenderMode; }
  bool Is_Visibility_Known() const { return IsVisibilityKnown; }

  // Reading the lists (for the client's scenes and for tests).
  const MultiLinkListClass& Peek_Render_List() const { return RenderList; }
  const MultiLinkListClass& Peek_Update_List() const { return UpdateList; }
  const MultiLinkListClass& Peek_Light_List() const { return LightList; }
  const MultiLinkListClass& Peek_Release_List() const { return ReleaseList; }

 protected:
  MultiLinkListClass* List_Of(RegType type);

  Vector3 AmbientLight{0.5f, 0.5f, 0.5f};
  int PolyRenderMode = FILL;
  int ExtraPassPolyRenderMode = EXTRA_PASS_DISABLE;
  bool FogEnabled = false;
  Vector3 FogColor{0.0f, 0.0f, 0.0f};
  float FogStart = 0.0f;
  float FogEnd = 1000.0f;
  bool IsVisibilityKnown = false;
  MultiLinkListClass RenderList;
  MultiLinkListClass UpdateList;
  MultiLinkListClass LightList;
  MultiLinkListClass ReleaseList;
};
