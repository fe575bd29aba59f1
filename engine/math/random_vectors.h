#pragma once
// Random vector sources: the volumes in which particle emitters place and launch their particles.
// Each kind produces one random point per call, reports its size, scales and copies itself.
//
//   kind                        id  size                    point
//   BoxRandomVectorClass        0   Extents (half sizes)    uniform in the box around the origin
//   SphereRandomVectorClass     1   Radius                  uniform in the solid ball
//   ShellRandomVectorClass      2   Radius                  on the sphere's surface
//   CylinderRandomVectorClass   3   Height, Radius          x uniform in [-Height, Height), (y, z) in the disc
//
// Every size is clamped when set: a value that is not greater than 0 (NaN included) becomes 0.
// Scale clamps its factor the same way, and the scaled size again (0 times infinity is NaN, which
// would keep the sphere's and cylinder's draw loops from ever accepting a point).
//
// All kinds draw from one shared pseudo-DES generator (seed 0, counter 0 at start-up), so a fresh
// program produces the same points on every run. A draw is the generator's next value read as a
// signed 32-bit integer times 2^-31, which lies in [-1, 1]. Main thread only: the generator is not
// locked.

#include <cstdint>
#include <memory>

#include "Qflib/random.h"
#include "engine/math/vector3.h"

class RandomVectorClass {
 public:
  enum : uint32_t { CLASSID_BOX = 0, CLASSID_SPHERE = 1, CLASSID_SHELL = 2, CLASSID_CYLINDER = 3 };

  virtual ~RandomVectorClass() = default;
  virtual uint32_t Class_ID() const = 0;
  virtual void Get_Vector(Vector3& out) = 0;
  virtual float Get_Maximum_Extent() const = 0;
  virtual void Scale(float s) = 0;
  virtual std::unique_ptr<RandomVectorClass> Clone() const = 0;

  // Builds a source from an emitter record (class id, then three floats a, b, c): 0 a box with
  // extents (a, b, c), 1 a sphere of radius a, 2 a shell of radius a, 3 a cylinder of height a and
  // radius b. Any other id builds nothing.
  static std::unique_ptr<RandomVectorClass> Create(uint32_t class_id, float a, float b, float c);

  // The generator shared by every source.
  static PseudoDESRandomClass Randomizer;
  // One draw from the shared generator, in [-1, 1].
  static float Draw();

 protected:
  RandomVectorClass() = default;
  RandomVectorClass(const RandomVectorClass&) = default;
  RandomVectorClass& operator=(const RandomVectorClass&) = default;

  // A size as it is stored: not greater than 0 (NaN included) becomes 0.
  static float Clamp_Size(float value) { return value > 0.0f ? value : 0.0f; }
};

// 2^-31: turns a signed 32-bit value into [-1, 1].
constexpr float RANDOM_VECTOR_DRAW_SCALE = 1.0f / 2147483648.0f;

class BoxRandomVectorClass : public RandomVectorClass {
 public:
  explicit BoxRandomVectorClass(const Vector3& extents);

  uint32_t Class_ID() const override { return CLASSID_BOX; }
  void Get_Vector(Vector3& out) override;
  float Get_Maximum_Extent() const override;
  void Scale(float s) override;
  std::unique_ptr<RandomVectorClass> Clone() const override;
  const Vector3& Get_Extents() const { return Extents; }

 private:
  Vector3 Extents;
};

// What the sphere and the shell share: their size is a radius.
class RoundRandomVectorClass : public RandomVectorClass {
 public:
  float Get_Maximum_Extent() const override { return Radius; }
  void Scale(float s) override;
  float Get_Radius() const { return Radius; }

 protected:
  explicit RoundRandomVectorClass(float radius) : Radius(Clamp_Size(radius)) {}

 private:
  float Radius;
};

class SphereRandomVectorClass : public RoundRandomVectorClass {
 public:
  explicit SphereRandomVectorClass(float radius) : RoundRandomVectorClass(radius) {}

  uint32_t Class_ID() const override { return CLASSID_SPHERE; }
  void Get_Vector(Vector3& out) override;
  std::unique_ptr<RandomVectorClass> Clone() const override;
};

class ShellRandomVectorClass : public RoundRandomVectorClass {
 public:
  explicit ShellRandomVectorClass(float radius) : RoundRandomVectorClass(radius) {}

  uint32_t Class_ID() const override { return CLASSID_SHELL; }
  void Get_Vector(Vector3& out) override;
  std::unique_ptr<RandomVectorClass> Clone() const override;
};

// The cylinder's axis is x.
class CylinderRandomVectorClass : public RandomVectorClass {
 public:
  CylinderRandomVectorClass(float height, float radius);

  uint32_t Class_ID() const override { return CLASSID_CYLINDER; }
  void Get_Vector(Vector3& out) override;
  float Get_Maximum_Extent() const override;
  void Scale(float s) override;
  std::unique_ptr<RandomVectorClass> Clone() const override;
  float Get_Radius() const { return Radius; }
  float Get_Height() const { return Height; }

 private:
  float Height;
  float Radius;
};
