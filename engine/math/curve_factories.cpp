// The persist factories of every curve kind (curve.h and tangent_curves.h).
//
// Each factory is a function-local static: it is made, and enters the registry, the first time
// anything asks for it, whether that is a curve's Get_Factory or Register_Curve_Factories. Both reach
// the same object, so a factory is never entered twice.

#include "engine/math/curve.h"
#include "engine/math/tangent_curves.h"

namespace {

using LinearCurve1DFactoryClass = SimplePersistFactoryClass<LinearCurve1DClass, 0x80000>;
using HermiteCurve1DFactoryClass = SimplePersistFactoryClass<HermiteCurve1DClass, 0x80001>;
using CatmullRomCurve1DFactoryClass = SimplePersistFactoryClass<CatmullRomCurve1DClass, 0x80002>;
using CardinalCurve1DFactoryClass = SimplePersistFactoryClass<CardinalCurve1DClass, 0x80003>;
using LinearCurve3DFactoryClass = SimplePersistFactoryClass<LinearCurve3DClass, 0x80100>;
using HermiteCurve3DFactoryClass = SimplePersistFactoryClass<HermiteCurve3DClass, 0x80101>;
using CatmullRomCurve3DFactoryClass = SimplePersistFactoryClass<CatmullRomCurve3DClass, 0x80102>;
using CardinalCurve3DFactoryClass = SimplePersistFactoryClass<CardinalCurve3DClass, 0x80103>;
using TCBCurve3DFactoryClass = SimplePersistFactoryClass<TCBCurve3DClass, 0x80104>;

template <class FactoryClass>
const PersistFactoryClass* The_Factory() {
  static FactoryClass factory;
  return &factory;
}

template <class... FactoryClasses>
void Register_All() {
  (The_Factory<FactoryClasses>(), ...);
}

// A program that has this file has the factories from start-up on, as it had when each factory was a
// static object of its own; Register_Curve_Factories makes sure of them where that is not enough.
[[maybe_unused]] const bool RegisteredAtStartUp = (Register_Curve_Factories(), true);

}  // namespace

void Register_Curve_Factories() {
  Register_All<LinearCurve1DFactoryClass, HermiteCurve1DFactoryClass, CatmullRomCurve1DFactoryClass,
               CardinalCurve1DFactoryClass, LinearCurve3DFactoryClass, HermiteCurve3DFactoryClass,
               CatmullRomCurve3DFactoryClass, CardinalCurve3DFactoryClass, TCBCurve3DFactoryClass>();
}

const PersistFactoryClass* LinearCurve1DClass::Get_Factory() const { return The_Factory<LinearCurve1DFactoryClass>(); }
const PersistFactoryClass* HermiteCurve1DClass::Get_Factory() const { return The_Factory<HermiteCurve1DFactoryClass>(); }
const PersistFactoryClass* CatmullRomCurve1DClass::Get_Factory() const {
  return The_Factory<CatmullRomCurve1DFactoryClass>();
}
const PersistFactoryClass* CardinalCurve1DClass::Get_Factory() const {
  return The_Factory<CardinalCurve1DFactoryClass>();
}
const PersistFactoryClass* LinearCurve3DClass::Get_Factory() const { return The_Factory<LinearCurve3DFactoryClass>(); }
const PersistFactoryClass* HermiteCurve3DClass::Get_Factory() const { return The_Factory<HermiteCurve3DFactoryClass>(); }
const PersistFactoryClass* CatmullRomCurve3DClass::Get_Factory() const {
  return The_Factory<CatmullRomCurve3DFactoryClass>();
}
const PersistFactoryClass* CardinalCurve3DClass::Get_Factory() const {
  return The_Factory<CardinalCurve3DFactoryClass>();
}
const PersistFactoryClass* TCBCurve3DClass::Get_Factory() const { return The_Factory<TCBCurve3DFactoryClass>(); }
