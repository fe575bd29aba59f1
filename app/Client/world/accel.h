#pragma once
// AccelClass: a value that glides toward a target at a fixed rate instead of jumping. The owner sets a
// target and a rate and calls Update with the elapsed time every frame while the value is active; the
// rate is in units per unit of that time (per millisecond for the camera users).

class AccelClass {
 public:
  // Differences up to this count as arrived.
  static constexpr float ARRIVED = 0.0001f;

  AccelClass() = default;

  void Start(float current, float target, float rate);
  // A target of exactly 0 that is already reached makes the value exactly 0.
  void Set_Target_And_Rate(float target, float rate);
  void Set_Target(float target);
  // Jumps to the value and stops; with stop_rate the rate becomes 0 as well.
  void Set_Value(float value, bool stop_rate);
  // Moves by elapsed × rate toward the target and returns the new value; reaching or passing the
  // target ends the motion there. Called on a stopped value it reports and still moves.
  float Update(float elapsed);

  bool Is_Active() const { return IsActive; }
  float Get_Target() const { return Target; }
  float Get_Rate() const { return Rate; }
  float Get_Current() const { return Current; }

 private:
  bool IsActive = false;
  float Target = 0.0f;
  float Rate = 0.0f;
  float Current = 0.0f;
};
