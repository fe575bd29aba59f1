/*
 * Turns the position messages into raw packets and back. On arrival a constructor pulls the fields
 * in wire order through pkfield::Read_Fixed_Fields, and Process_Packet then passes the filled
 * object to its own PacketSessionClass operation. On sending, Build_Raw_Packet opens a raw packet,
 * writes the same fields in the same order and finishes it. Simple, Advanced and Component share
 * one Build_Raw_Packet and differ through the virtual Get_Type and Write_Fields. A changed field
 * therefore touches the constructor, the writer, the byte count given to the reader and
 * Get_Payload_Size together.
 */
#include "app/Packets/pkpositional.h"

#include <cmath>

#include "app/Packets/pk_fields.h"
#include "engine/math/matrix3x4.h"

namespace {

// Widens a float for the %f arguments of Describe_Text, which take a double.
double D(float value) { return static_cast<double>(value); }

// Is_Moving compares this with plain speeds and also with a squared length, so for
// ImpartedVelocity the limit on the length itself is about 0.00316.
constexpr float MOVING_EPSILON = 0.00001f;

}  // namespace

// ---- Shared by Simple, Advanced and Component ----

std::unique_ptr<RawPacketClass> MovingPositionalUpdatePacketClass::Build_Raw_Packet() {
  // The virtual Get_Type gives the number of the concrete class: a Component packet is written as
  // 66 although it derives from Simple, which is 7.
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(Get_Type());
  // Null is handed on to the caller, which must check for it; no field is written in that case.
  if (!raw) return nullptr;
  Write_Fields(*raw);
  return Finish_Raw_Packet(std::move(raw));
}

// ---- Simple ----

SimplePositionalUpdatePacketClass::SimplePositionalUpdatePacketClass(RawPacketClass& raw) {
  // 48 bytes: GameID 4, TimeStamp 4, Position 12, Orientation 16, Velocity 12. The calls in the
  // lambda run in wire order, so swapping two of them swaps the values without any error.
  pkfield::Read_Fixed_Fields(raw, 48, [this](auto& f) {
    f.Long(GameID);
    f.Unsigned(TimeStamp);
    f.Vector(Position);
    f.Quat(Orientation);
    f.Vector(Velocity);
  });
  // The checks come after the whole read and change nothing, so a reported value stays in the
  // object.
  G_ASSERT(Position.Is_Valid());
  G_ASSERT(Orientation.Is_Valid());
  G_ASSERT(Velocity.Is_Valid());
}

// Mirrors the constructor's order. Component calls this for its first 48 bytes, so a field added
// here also shifts everything Component writes after them.
void SimplePositionalUpdatePacketClass::Write_Fields(RawPacketClass& raw) {
  raw.Write_Long(GameID);
  Write_Unsigned(raw, TimeStamp);
  Write_Vector3(raw, Position);
  Write_Quaternion(raw, Orientation);
  Write_Vector3(raw, Velocity);
}

// The member pointer picks the session operation. Component overrides this, so its messages go to
// their own operation and not to the Simple one.
bool SimplePositionalUpdatePacketClass::Process_Packet(PacketSessionClass* instance) {
  return pkfield::Hand_To(instance, *this, &PacketSessionClass::On_Simple_Positional_Update);
}

int32_t SimplePositionalUpdatePacketClass::Describe(char* buffer, int32_t size) {
  // Orientation is left out of the text.
  return Describe_Text(buffer, size, "%s {GameID=%d TimeStamp=%u Position={%f %f %f} Velocity={%f %f %f}}",
                       "Simple_Positional_Update", GameID, TimeStamp, D(Position.x), D(Position.y), D(Position.z),
                       D(Velocity.x), D(Velocity.y), D(Velocity.z));
}

// ---- Component ----

ComponentPositionalUpdatePacketClass::ComponentPositionalUpdatePacketClass(RawPacketClass& raw)
    : SimplePositionalUpdatePacketClass(raw) {
  // The base constructor has already consumed the first 48 bytes, so this continues with the 16
  // that follow: two floats and two int32, 64 in all.
  pkfield::Read_Fixed_Fields(raw, 16, [this](auto& f) {
    f.Float(ImpartedDecay);
    f.Float(TractorSpeed);
    f.Long(TractorID);
    f.Long(TractorEffectID);
  });
}

void ComponentPositionalUpdatePacketClass::Write_Fields(RawPacketClass& raw) {
  // The Simple fields must go first, because the receiving constructor reads them through its base
  // class before its own.
  SimplePositionalUpdatePacketClass::Write_Fields(raw);
  raw.Write_Float(ImpartedDecay);
  raw.Write_Float(TractorSpeed);
  raw.Write_Long(TractorID);
  raw.Write_Long(TractorEffectID);
}

bool ComponentPositionalUpdatePacketClass::Process_Packet(PacketSessionClass* instance) {
  return pkfield::Hand_To(instance, *this, &PacketSessionClass::On_Component_Positional_Update);
}

int32_t ComponentPositionalUpdatePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size,
                       "%s GameID=%d TimeStamp=%u Position=%f %f %f ImpartedDecay=%f TractorSpeed=%f TractorID=%d "
                       "TractorEffectID=%d",
                       "Component_Positional_Update", GameID, TimeStamp, D(Position.x), D(Position.y),
                       D(Position.z), D(ImpartedDecay), D(TractorSpeed), TractorID, TractorEffectID);
}

// ---- Advanced ----

AdvancedPositionalUpdatePacketClass::AdvancedPositionalUpdatePacketClass(RawPacketClass& raw) {
  // Zeroed before the read, so that if no quaternion arrives the products below are all zero and
  // Velocity comes out as zero.
  Orientation.Set(0.0f, 0.0f, 0.0f, 0.0f);
  // 96 bytes: 36 up to the end of Orientation, seven floats (28), ImpartedVelocity (12), three
  // more floats (12) and two uint32 (8).
  pkfield::Read_Fixed_Fields(raw, 96, [this](auto& f) {
    f.Long(GameID);
    f.Unsigned(TimeStamp);
    f.Vector(Position);
    f.Quat(Orientation);
    f.Float(Acceleration);
    f.Float(DesiredY);
    f.Float(DesiredZ);
    f.Float(CurrentSpeed);
    f.Float(SetSpeed);
    f.Float(RotY);
    f.Float(RotZ);
    f.Vector(ImpartedVelocity);
    f.Float(ImpartedSpin);
    f.Float(ImpartedRoll);
    f.Float(ImpartedPitch);
    f.Unsigned(MovementID);
    f.Unsigned(UpdatePeriod);
  });

  // q (s, 0, 0) q* written out; q is taken as it came, without normalising.
  const float x = Orientation.x, y = Orientation.y, z = Orientation.z, w = Orientation.w;
  // Example: a quarter turn about Z has z = w = 0.7071 and x = y = 0. With s = 2 this gives x = 2
  // * (0.5 - 0.5) = 0, y = 2 * (2 * 0.5) = 2 and z = 0, so +X has become +Y. The result grows with
  // the square of the quaternion's length: a length of 1.1 gives 1.21 times the speed.
  const float s = CurrentSpeed;
  Velocity.x = s * (w * w + x * x - y * y - z * z);
  Velocity.y = s * (2.0f * x * y + 2.0f * z * w);
  Velocity.z = s * (2.0f * x * z - 2.0f * y * w);

  // These run after Velocity is computed, so a CurrentSpeed reported here has already gone into
  // Velocity.
  G_ASSERT(ImpartedVelocity.Is_Valid());
  G_ASSERT(QFMath::Is_Valid_Float(ImpartedSpin));
  G_ASSERT(QFMath::Is_Valid_Float(ImpartedRoll));
  G_ASSERT(QFMath::Is_Valid_Float(ImpartedPitch));
  G_ASSERT(QFMath::Is_Valid_Float(RotZ));
  G_ASSERT(QFMath::Is_Valid_Float(RotY));
  G_ASSERT(QFMath::Is_Valid_Float(Acceleration));
  G_ASSERT(QFMath::Is_Valid_Float(CurrentSpeed));
  G_ASSERT(QFMath::Is_Valid_Float(SetSpeed));
}

// Follows the wire order, which is not the order of the members in the class. Velocity is not
// sent; the receiver works it out again from Orientation and CurrentSpeed.
void AdvancedPositionalUpdatePacketClass::Write_Fields(RawPacketClass& raw) {
  raw.Write_Long(GameID);
  Write_Unsigned(raw, TimeStamp);
  Write_Vector3(raw, Position);
  Write_Quaternion(raw, Orientation);
  raw.Write_Float(Acceleration);
  raw.Write_Float(DesiredY);
  raw.Write_Float(DesiredZ);
  raw.Write_Float(CurrentSpeed);
  raw.Write_Float(SetSpeed);
  raw.Write_Float(RotY);
  raw.Write_Float(RotZ);
  Write_Vector3(raw, ImpartedVelocity);
  raw.Write_Float(ImpartedSpin);
  raw.Write_Float(ImpartedRoll);
  raw.Write_Float(ImpartedPitch);
  Write_Unsigned(raw, MovementID);
  Write_Unsigned(raw, UpdatePeriod);
}

bool AdvancedPositionalUpdatePacketClass::Is_Moving() const {
  // fabs lets a negative speed count, and SetSpeed counts even while CurrentSpeed is still zero.
  // An ImpartedVelocity of (0.003, 0, 0) has a squared length of 0.000009 and does not count,
  // while a CurrentSpeed of 0.003 does. RotY and RotZ are not looked at, so turning on the spot is
  // not moving.
  return std::fabs(CurrentSpeed) > MOVING_EPSILON || std::fabs(SetSpeed) > MOVING_EPSILON ||
         ImpartedVelocity.Length2() > MOVING_EPSILON;
}

bool AdvancedPositionalUpdatePacketClass::Process_Packet(PacketSessionClass* instance) {
  return pkfield::Hand_To(instance, *this, &PacketSessionClass::On_Advanced_Positional_Update);
}

int32_t AdvancedPositionalUpdatePacketClass::Describe(char* buffer, int32_t size) {
  // The orientation as its rotations about X, Y and Z, in radians.
  const Matrix3x4 rotation(Orientation, Vector3(0.0f, 0.0f, 0.0f));
  // The arguments follow the text, not the wire: each rotation stands beside its desired value. A
  // field added to the format needs its argument at the same place.
  return Describe_Text(buffer, size,
                       "%s {GameID=%d TimeStamp=%u Position={%f %f %f} Orientation={%f %f %f} CurrentSpeed=%f "
                       "SetSpeed=%f Acceleration=%f RotY=%f DesiredY=%f RotZ=%f DesiredZ=%f ImpartedVelocity={%f %f "
                       "%f) ImpartedSpin=%f ImpartedRoll=%f ImpartedPitch=%f MovementID=%u UpdatePeriod=%u}",
                       "Advanced_Positional_Update", GameID, TimeStamp, D(Position.x), D(Position.y), D(Position.z),
                       D(rotation.Get_X_Rotation()), D(rotation.Get_Y_Rotation()), D(rotation.Get_Z_Rotation()),
                       D(CurrentSpeed), D(SetSpeed), D(Acceleration), D(RotY), D(DesiredY), D(RotZ), D(DesiredZ),
                       D(ImpartedVelocity.x), D(ImpartedVelocity.y), D(ImpartedVelocity.z), D(ImpartedSpin),
                       D(ImpartedRoll), D(ImpartedPitch), MovementID, UpdatePeriod);
}

// ---- Planet ----

PlanetPositionalUpdatePacketClass::PlanetPositionalUpdatePacketClass(RawPacketClass& raw) {
  // 48 bytes: GameID, TimeStamp, Position (12), OrbitID and six floats (24).
  pkfield::Read_Fixed_Fields(raw, 48, [this](auto& f) {
    f.Long(GameID);
    f.Unsigned(TimeStamp);
    f.Vector(Position);
    f.Long(OrbitID);
    f.Float(OrbitDist);
    f.Float(OrbitAngle);
    f.Float(OrbitRate);
    f.Float(RotateAngle);
    f.Float(RotateRate);
    f.Float(TiltAngle);
  });
}

std::unique_ptr<RawPacketClass> PlanetPositionalUpdatePacketClass::Build_Raw_Packet() {
  // This class does not derive from the moving base, so it writes its fields here without a
  // Write_Fields step.
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(Get_Type());
  if (!raw) return nullptr;
  raw->Write_Long(GameID);
  Write_Unsigned(*raw, TimeStamp);
  Write_Vector3(*raw, Position);
  raw->Write_Long(OrbitID);
  raw->Write_Float(OrbitDist);
  raw->Write_Float(OrbitAngle);
  raw->Write_Float(OrbitRate);
  raw->Write_Float(RotateAngle);
  raw->Write_Float(RotateRate);
  raw->Write_Float(TiltAngle);
  return Finish_Raw_Packet(std::move(raw));
}

bool PlanetPositionalUpdatePacketClass::Process_Packet(PacketSessionClass* instance) {
  return pkfield::Hand_To(instance, *this, &PacketSessionClass::On_Planet_Positional_Update);
}

int32_t PlanetPositionalUpdatePacketClass::Describe(char* buffer, int32_t size) {
  // Position is left out; the text shows the orbit values instead.
  return Describe_Text(buffer, size,
                       "%s {GameID=%d TimeStamp=%u OrbitID=%d OrbitDist=%f OrbitAngle=%f OrbitRate=%f RotateAngle=%f "
                       "RotateRate=%f TiltAngle=%f}",
                       "Planet_Positional_Update", GameID, TimeStamp, OrbitID, D(OrbitDist), D(OrbitAngle),
                       D(OrbitRate), D(RotateAngle), D(RotateRate), D(TiltAngle));
}

// ---- Constant ----

ConstantPositionalUpdatePacketClass::ConstantPositionalUpdatePacketClass(RawPacketClass& raw) {
  // 32 bytes: GameID 4, Position 12, Orientation 16. There is no TimeStamp, unlike in the moving
  // messages.
  pkfield::Read_Fixed_Fields(raw, 32, [this](auto& f) {
    f.Long(GameID);
    f.Vector(Position);
    f.Quat(Orientation);
  });
}

std::unique_ptr<RawPacketClass> ConstantPositionalUpdatePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(Get_Type());
  if (!raw) return nullptr;
  raw->Write_Long(GameID);
  Write_Vector3(*raw, Position);
  Write_Quaternion(*raw, Orientation);
  return Finish_Raw_Packet(std::move(raw));
}

bool ConstantPositionalUpdatePacketClass::Process_Packet(PacketSessionClass* instance) {
  return pkfield::Hand_To(instance, *this, &PacketSessionClass::On_Constant_Positional_Update);
}

int32_t ConstantPositionalUpdatePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {GameID=%d Position={%f %f %f}}", "Constant_Positional_Update", GameID,
                       D(Position.x), D(Position.y), D(Position.z));
}

// ---- Formation ----

FormationPositionalUpdatePacketClass::FormationPositionalUpdatePacketClass(RawPacketClass& raw) {
  // 20 bytes: two int32 and the three floats of Offset.
  pkfield::Read_Fixed_Fields(raw, 20, [this](auto& f) {
    f.Long(GameID);
    f.Long(LeaderID);
    f.Vector(Offset);
  });
}

std::unique_ptr<RawPacketClass> FormationPositionalUpdatePacketClass::Build_Raw_Packet() {
  // Uses TYPE directly because this class has no Get_Type; a class derived from it would need its
  // own Build_Raw_Packet to send another number.
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(GameID);
  raw->Write_Long(LeaderID);
  Write_Vector3(*raw, Offset);
  return Finish_Raw_Packet(std::move(raw));
}

bool FormationPositionalUpdatePacketClass::Process_Packet(PacketSessionClass* instance) {
  return pkfield::Hand_To(instance, *this, &PacketSessionClass::On_Formation_Positional_Update);
}

int32_t FormationPositionalUpdatePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {GameID=%d LeaderID=%d Offset={%f %f %f}}", "FormationPositionalUpdate",
                       GameID, LeaderID, D(Offset.x), D(Offset.y), D(Offset.z));
}
