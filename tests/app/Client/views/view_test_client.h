#pragma once
// A space client for the main view's parts, with its objects entered straight into the table (no view
// to tell) and taken out again when it goes, and the windows the parts look for set by hand.

#include <memory>
#include <vector>

#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "app/shared/auxdata/delta.h"
#include "app/shared/auxdata/player_records.h"
#include "app/shared/motion/postate.h"
#include "engine/math/matrix3x4.h"

namespace viewtest {

class ViewTestClient : public SpaceClientClass {
 public:
  ViewTestClient() : SpaceClientClass(nullptr, Absent_Session_Areas()) {}
  ~ViewTestClient() override {
    for (int32_t id : Entered) delete ClientClass::Remove_Object(id);
    ChatPanel = nullptr;
    Bridge = nullptr;
  }
  using SpaceClientClass::Bridge;
  using SpaceClientClass::ChatPanel;

  // A new object of the kind at the position, entered under the id.
  ClientObjectClass* Enter(int kind, int32_t id, const Vector3& position = Vector3(0.0f, 0.0f, 0.0f),
                           float radius = 1.0f) {
    auto* object = new ClientObjectClass(Get_Object_Session(), kind, id);
    auto state = std::make_unique<ConstantPositionalStateClass>(ConstantMotionUpdate{});
    state->Transform = Matrix3x4::Identity;
    state->Transform.Set_Translation(position);
    state->Position = position;
    object->Set_Positional_State(std::move(state));
    object->Set_Radius(radius);
    ClientClass::Add_Object(object);
    Entered.push_back(id);
    return object;
  }

 private:
  std::vector<int32_t> Entered;
};

// Sets a replicated leaf of the object's data as the server's update does: it holds the value and has
// changed since the changes were last cleared.
template <class Leaf, class T>
void Set_Changed_Value(ClientObjectClass& object, const char* key, const T& value) {
  Leaf* leaf = Find_Delta<Leaf>(object.Peek_Aux_Data(), key);
  ASSERT_NE(leaf, nullptr) << key;
  leaf->Set(value);
  leaf->Set_Changed(leaf);
}

}  // namespace viewtest
