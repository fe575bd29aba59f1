#pragma once
// A 3D marker of four corner pieces ("hud04a", bones "T", "R", "B", "L") that draws attention to one spot:
// shown large around the whole view, it closes in on its target until it frames it, then keeps turning.

class RenderObjClass;
class SceneClass;
class UIViewClass;

struct ClickTarget {
  float X, Y, Z, Radius;
};

class UserClickIndicator {
 public:
  UserClickIndicator();
  ~UserClickIndicator();
  UserClickIndicator(const UserClickIndicator&) = delete;
  UserClickIndicator& operator=(const UserClickIndicator&) = delete;

  bool Show_At(UIViewClass* view);
  bool Add_To_Scene(SceneClass* scene);
  void Update(const ClickTarget& target);
  void Hide();

  float Get_Size() const { return Size; }
  bool Is_Closing_In() const { return ClosingIn; }
  RenderObjClass* Peek_Model() const { return Indicator; }

 private:
  RenderObjClass* Indicator = nullptr;
  int Bones[4] = {0, 0, 0, 0};
  float Size = 0.0f;
  bool ClosingIn = true;
};
