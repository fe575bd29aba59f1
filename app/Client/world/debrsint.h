#pragma once
// DebrisFieldInterface: the debris fields of the session, one per "Debris%02d" section of
// "settings.ini" (Debris00, Debris01, ... up to the first missing index), of which one at a time is
// shown in the world scene while the interface is active. The space client selects the sector's
// field, sets its opacity every frame and lets it drift at gas giants; interface commands tune the
// shown field live, and Save_Settings writes the tuned values back.
//
//   Spacing 200, Size 0.0001, MinDist 0 (negative: 0), MaxDist 900 (below 1: 1; not beyond MinDist:
//   MinDist x 1.1), R G B A 1, Additive true, FadeIn and FadeOut 0.01 (each held to 0.01..0.99;
//   FadeIn not beyond FadeOut becomes (FadeOut + 1) / 2), Primitive 0 (0..3), RowsColumnsLog2 0
//   (outside 0..4: 4), Texture (empty: none), BlurTime 0.
//
// Commands: 0 shows or hides the field; 1/2 denser/sparser; 3/4 larger/smaller; 5/6 and 7/8 the far
// and near distances up/down; 9/10 dimmer/brighter; 11 the next blending mode. An interface without
// any field leaves everything unchanged.

#include <cstdint>
#include <vector>

#include "app/Client/interface/interface_view.h"
#include "engine/math/vector3.h"

class DebrisFieldClass;
class INIClass;
class SceneClass;

class DebrisFieldInterface : public InterfaceClass {
 public:
  enum CommandType : uint32_t {
    TOGGLE = 0,
    DENSER = 1,
    SPARSER = 2,
    LARGER = 3,
    SMALLER = 4,
    FARTHER = 5,
    NEARER_FAR = 6,
    FARTHER_NEAR = 7,
    NEARER = 8,
    DIMMER = 9,
    BRIGHTER = 10,
    NEXT_BLEND = 11,
  };

  DebrisFieldInterface(ViewClass* view, SceneClass* parent, const INIClass& settings);

  void Activate() override;
  void Deactivate() override;
  bool Handle_Command(uint32_t command) override;
  void Save_Settings(INIClass& ini) const;

  void Select_Field(unsigned index);
  void Set_Opacity(float opacity);
  void Set_Drift(const Vector3& drift);

  int Get_Field_Count() const { return int(Fields.size()); }
  DebrisFieldClass* Peek_Field(int index) const { return Fields[size_t(index)]; }
  int32_t Get_Current_Field() const { return CurrentField; }
  DebrisFieldClass* Peek_Current_Field() const;

 protected:
  ~DebrisFieldInterface() override;

 private:
  SceneClass* Parent;
  std::vector<DebrisFieldClass*> Fields;  // each referenced
  int32_t CurrentField = 0;
};
