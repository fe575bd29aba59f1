// The tree's pose updates that take animations: one animation, a blend of two, or a combo.

#include "engine/models/hanim.h"
#include "engine/models/hcombo.h"
#include "engine/models/htree.h"

namespace {

Vector3 Scaled(const Vector3& v, float k) { return Vector3(v.x * k, v.y * k, v.z * k); }

// Appends translation(t) then rotation(q) to m.
void Append_Motion(Matrix3x4& m, const Vector3& t, const Quaternion& q) { m = m * Matrix3x4(q, t); }

}  // namespace

// World transforms build up as parent * base * motion, then control, which must come before later
// slots are reached so that children inherit it. Pivot 0 takes the root transform alone; the
// animation's pivot 0 is not sampled.
void HTreeClass::Update_Pivots_Animated(const Matrix3x4& root, const HAnimClass& anim, float frame) {
  if (NumPivots <= 0) return;
  Pivots[0].WorldTransform = root;
  Pivots[0].IsVisible = true;
  const int n = anim.Get_Pivot_Count();
  for (int i = 1; i < NumPivots; ++i) {
    HTreePivotClass& pivot = Pivots[i];
    pivot.WorldTransform = Parent_World(pivot, root) * pivot.BaseTransform;
    if (i < n) {
      Vector3 t;
      Quaternion q;
      anim.Get_Translation(t, i, frame);
      anim.Get_Orientation(q, i, frame);
      // Animation offsets are in the tree's unscaled size: with a ScaleFactor of 2, an offset of 1
      // moves the pivot by 2.
      Append_Motion(pivot.WorldTransform, Scaled(t, ScaleFactor), q);
      pivot.IsVisible = anim.Get_Visibility(i, frame);
    }
    if (pivot.IsControlled) {
      pivot.Apply_Control();
      pivot.IsVisible = true;
    }
  }
}

void HTreeClass::Update_Pivots_Blended(const Matrix3x4& root, const HAnimClass& anim0, float frame0,
                                       const HAnimClass& anim1, float frame1, float percentage) {
  if (NumPivots <= 0) return;
  Pivots[0].WorldTransform = root;
  Pivots[0].IsVisible = true;
  const int n0 = anim0.Get_Pivot_Count();
  const int n1 = anim1.Get_Pivot_Count();
  // Only pivots that both animations cover are blended: with 20 and 15 pivots, slots 15 and up
  // keep their bind offset.
  const int n = n0 < n1 ? n0 : n1;
  const float p = percentage;
  for (int i = 1; i < NumPivots; ++i) {
    HTreePivotClass& pivot = Pivots[i];
    pivot.WorldTransform = Parent_World(pivot, root) * pivot.BaseTransform;
    if (i < n) {
      Vector3 t0, t1;
      Quaternion q0, q1;
      anim0.Get_Translation(t0, i, frame0);
      anim1.Get_Translation(t1, i, frame1);
      anim0.Get_Orientation(q0, i, frame0);
      anim1.Get_Orientation(q1, i, frame1);
      // With p at 0.25, x offsets of 4 and 8 give 0.75 * 4 + 0.25 * 8 = 5.
      const Vector3 t((1.0f - p) * t0.x + p * t1.x, (1.0f - p) * t0.y + p * t1.y, (1.0f - p) * t0.z + p * t1.z);
      Append_Motion(pivot.WorldTransform, Scaled(t, ScaleFactor), Fast_Slerp(q0, q1, p));
      // The percentage does not count here: even at 0 the second animation can show the pivot.
      pivot.IsVisible = anim0.Get_Visibility(i, frame0) || anim1.Get_Visibility(i, frame1);
    }
    if (pivot.IsControlled) {
      pivot.Apply_Control();
      pivot.IsVisible = true;
    }
  }
}

void HTreeClass::Update_Pivots_Combo(const Matrix3x4& root, const HAnimComboClass& combo) {
  if (NumPivots <= 0) return;
  Pivots[0].WorldTransform = root;
  Pivots[0].IsVisible = true;
  const int n = combo.Min_Pivot_Count();
  const int entries = combo.Get_Num_Anims();
  for (int i = 1; i < NumPivots; ++i) {
    HTreePivotClass& pivot = Pivots[i];
    pivot.WorldTransform = Parent_World(pivot, root) * pivot.BaseTransform;
    if (i < n) {
      float total = 0.0f;
      Vector3 sum(0, 0, 0);
      Quaternion r;
      int used = 0;
      for (int k = 0; k < entries; ++k) {
        const HAnimComboDataClass* entry = combo.Peek_Entry(k);
        const HAnimClass* anim = entry->Peek_Motion();
        if (!anim) continue;
        float w = entry->Weight;
        // A pivot weight scales the entry's own weight, so 0.5 with 0.5 gives 0.25. An entry that
        // comes to 0 is skipped, leaving the running total and the count of used entries
        // untouched.
        if (const PivotWeightMapClass* map = entry->Peek_Pivot_Weights()) w *= map->Get(i);
        if (w == 0.0f) continue;
        ++used;
        Vector3 t;
        anim->Get_Translation(t, i, entry->Frame);
        const Vector3 wt = Scaled(Scaled(t, w), ScaleFactor);
        sum = Vector3(sum.x + wt.x, sum.y + wt.y, sum.z + wt.z);
        total += w;
        Quaternion q;
        anim->Get_Orientation(q, i, entry->Frame);
        // Rotations are folded in one by one, each by its share of the weight so far. Weights 0.5,
        // 0.25 and 0.25 take the first whole, then blend by 0.25 / 0.75 = 1/3 and by 0.25 / 1 =
        // 0.25. The order of the entries can change the result.
        r = used == 1 ? q : Fast_Slerp(r, q, w / total);
      }
      // The translations are summed, not averaged: the weights are meant to add up to 1.
      if (total != 0.0f) Append_Motion(pivot.WorldTransform, sum, r);
      // Weights are ignored: the first entry whose animation shows the pivot settles it, even at
      // weight 0.
      bool visible = false;
      for (int k = 0; k < entries && !visible; ++k) {
        const HAnimComboDataClass* entry = combo.Peek_Entry(k);
        if (entry->Peek_Motion()) visible = entry->Peek_Motion()->Get_Visibility(i, entry->Frame);
      }
      pivot.IsVisible = visible;
    }
    if (pivot.IsControlled) {
      pivot.Apply_Control();
      pivot.IsVisible = true;
    }
  }
}

bool HTreeClass::Evaluate_Pivot(const HAnimClass* anim, int index, float frame, const Matrix3x4& object,
                                Matrix3x4& out) const {
  out.Make_Identity();
  if (!anim || index < 0 || index >= NumPivots) return false;
  // Chains as the bind-pose overload does, with each pivot's motion after its bind transform:
  // pivot 5 under 2 under 0 gives object * base2 * a2 * base5 * a5. Bone control is left out, so
  // the result can differ from the stored world transform of a controlled pivot.
  for (const HTreePivotClass* p = &Pivots[index]; p->Parent; p = p->Parent) {
    Matrix3x4 a;
    anim->Get_Transform(a, p->Index, frame);
    a.Set_Translation(Scaled(a.Get_Translation(), ScaleFactor));
    out = p->BaseTransform * a * out;
  }
  out = object * out;
  return true;
}
