/*
 * Keeps observers that are told the camera's position and, for one kind, the bounding sphere of a
 * watched object. The table owns its observers through a list node embedded in each, so deleting
 * an observer also ends its node. ObjectSphereObserverClass holds a plain pointer to its object
 * and relies on its observer link to learn when that object is destroyed.
 */
#include "app/Client/world/camera_observer.h"

#include "app/Client/world/world_client.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"

void ObjectSphereObserverClass::Client_Object_Destroyed(ObjectObserverLinkClass* link) {
  if (link == &ObjectLink) Object = nullptr;
}

bool ObjectSphereObserverClass::Update_Camera_Position(const Vector3& /*camera_position*/) {
  if (Object != nullptr) Refresh_Sphere();
  return true;
}

void ObjectSphereObserverClass::Set_Object(int32_t game_id) {
  WorldClientInterface* client = Peek_Client();
  Object = client != nullptr ? client->Find_Object(game_id) : nullptr;
  // The link must follow Object: its destruction notice is what clears the pointer.
  Attach_Observer_Link(this, &ObjectLink, Object);
  if (Object != nullptr) Refresh_Sphere();
}

void ObjectSphereObserverClass::Set_Sub_Object_Name(const char* name) {
  if (name != nullptr) SubObjectName = name;
  else SubObjectName.reset();
  if (Object != nullptr) Refresh_Sphere();
}

// Object must not be null; callers check this first. Without a model the sphere keeps its last
// value, and a sub-object name that is not found falls back to the whole model.
void ObjectSphereObserverClass::Refresh_Sphere() {
  RenderObjClass* model = Object->Get_Render_Obj();
  if (REPORT_IF(model == nullptr)) return;
  if (SubObjectName) {
    if (RenderObjClass* sub = model->Get_Sub_Object_By_Name(SubObjectName->c_str())) {
      sub->Refresh_Transform();
      model->Release_Ref();
      // The sub-object's reference takes the place of the model's, so the single release at the
      // end fits both cases.
      model = sub;
    }
  }
  Sphere = model->Get_Bounding_Sphere();
  model->Release_Ref();
}

CameraObserverTableClass::~CameraObserverTableClass() {
  while (ListNodeClass* node = Nodes.First()) {
    node->Unlink();
    delete static_cast<CameraObserverNodeClass*>(node)->Peek_Observer();
  }
}

// The table owns the observer only after true; on false it remains the caller's.
bool CameraObserverTableClass::Add(CameraPositionObserverClass* observer) {
  if (REPORT_IF(observer == nullptr)) return false;
  if (REPORT_IF(observer->Is_In_Table())) return false;
  if (REPORT_IF(Find(observer->Get_ID()) != nullptr)) return false;
  Nodes.Add_Tail(&observer->Node);
  return true;
}

CameraPositionObserverClass* CameraObserverTableClass::Find(int32_t id) const {
  for (ListNodeClass* node = Nodes.First(); node != nullptr; node = node->Get_Next()) {
    CameraPositionObserverClass* observer = static_cast<CameraObserverNodeClass*>(node)->Peek_Observer();
    if (observer->Get_ID() == id) return observer;
  }
  return nullptr;
}

int CameraObserverTableClass::Count() const {
  int n = 0;
  for (ListNodeClass* node = Nodes.First(); node != nullptr; node = node->Get_Next()) ++n;
  return n;
}

void CameraObserverTableClass::Update_Camera_Position(const Vector3& camera_position) {
  ListNodeClass* node = Nodes.First();
  while (node != nullptr) {
    // Read before the update, because the node lives inside the observer and is gone once that is
    // deleted. An update must therefore not destroy the observer that follows it.
    ListNodeClass* next = node->Get_Next();
    CameraPositionObserverClass* observer = static_cast<CameraObserverNodeClass*>(node)->Peek_Observer();
    if (!observer->Update_Camera_Position(camera_position)) {
      node->Unlink();
      delete observer;
    }
    node = next;
  }
}
