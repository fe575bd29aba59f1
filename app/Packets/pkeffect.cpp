/*
 * Turns effect messages from raw payload into fields and back. A constructor takes the fields out
 * of the raw packet, Process_Packet hands the filled object to one session operation,
 * Build_Raw_Packet writes the fields into a new raw packet, and Describe prints a line of text
 * about them. The payload holds bare values without names or tags, so a constructor and its writer
 * must keep the same field order and widths, and the payload size must agree with both. The four
 * effects that start from a source object share a base class, which handles the fields before and
 * after those of the concrete class.
 */
#include "app/Packets/pkeffect.h"

#include "app/Packets/pk_fields.h"

namespace {

// The %f conversion takes a double; this spells out the widening from float, which changes no
// value.
double D(float value) { return static_cast<double>(value); }

}  // namespace

// ---- Object_Effect ----

ObjectEffectPacketClass::ObjectEffectPacketClass(RawPacketClass& raw) {
  // A constructor has no result to return, so whoever makes the object must ask the raw packet
  // whether a read failed.
  raw.Read_Long(EffectID);
  Read_Unsigned(raw, TimeStamp);
  raw.Read_Long(GameID);
  raw.Read_Short(Duration);
  raw.Read_Short(EffectDescID);
  raw.Read_Float(Scale);
  Read_Vector3(raw, HSVShift);
}

// The writes add up to the 32 bytes that Get_Payload_Size answers: 4 + 4 + 4 + 2 + 2 + 4 + 12. A
// field added here is also needed in the constructor and in that constant.
std::unique_ptr<RawPacketClass> ObjectEffectPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  // With no raw packet there is nothing to write into; the null goes on to the caller, who must
  // test for it.
  if (!raw) return nullptr;
  raw->Write_Long(EffectID);
  Write_Unsigned(*raw, TimeStamp);
  raw->Write_Long(GameID);
  raw->Write_Short(Duration);
  raw->Write_Short(EffectDescID);
  raw->Write_Float(Scale);
  Write_Vector3(*raw, HSVShift);
  // Ownership passes on here, so raw must not be used after the move.
  return Finish_Raw_Packet(std::move(raw));
}

bool ObjectEffectPacketClass::Process_Packet(PacketSessionClass* instance) {
  return pkfield::Hand_To(instance, *this, &PacketSessionClass::On_Object_Effect);
}

int32_t ObjectEffectPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(
      buffer, size,
      "%s {EffectID=%d TimeStamp=%u GameID=%d Duration=%hd EffectDescID=%hdw Scale=%f HSVShift=%f %f %f}",
      "Object_Effect", EffectID, TimeStamp, GameID, Duration, EffectDescID, D(Scale), D(HSVShift.x), D(HSVShift.y),
      D(HSVShift.z));
}

// ---- Point_Effect ----

PointEffectPacketClass::PointEffectPacketClass(RawPacketClass& raw) {
  raw.Read_Long(EffectID);
  Read_Unsigned(raw, TimeStamp);
  // Location stands where Object_Effect has GameID and takes 12 bytes instead of 4, which makes
  // this payload 40 bytes rather than 32.
  Read_Vector3(raw, Location);
  raw.Read_Short(Duration);
  raw.Read_Short(EffectDescID);
  raw.Read_Float(Scale);
  Read_Vector3(raw, HSVShift);
}

std::unique_ptr<RawPacketClass> PointEffectPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(EffectID);
  Write_Unsigned(*raw, TimeStamp);
  Write_Vector3(*raw, Location);
  raw->Write_Short(Duration);
  raw->Write_Short(EffectDescID);
  raw->Write_Float(Scale);
  Write_Vector3(*raw, HSVShift);
  return Finish_Raw_Packet(std::move(raw));
}

bool PointEffectPacketClass::Process_Packet(PacketSessionClass* instance) {
  return pkfield::Hand_To(instance, *this, &PacketSessionClass::On_Point_Effect);
}

int32_t PointEffectPacketClass::Describe(char* buffer, int32_t size) {
  // The conversions must match the arguments in order and width: TimeStamp is unsigned and goes
  // with %u, the int16 fields go with %hd.
  return Describe_Text(
      buffer, size,
      "%s {EffectID=%d TimeStamp=%u Location=%f %f %f Duration=%hd EffectDescID=%hd Scale=%f HSVShift=%f %f %f}",
      "Point_Effect", EffectID, TimeStamp, D(Location.x), D(Location.y), D(Location.z), Duration, EffectDescID,
      D(Scale), D(HSVShift.x), D(HSVShift.y), D(HSVShift.z));
}

// ---- Effects that start at a piece of an object ----

SourcedEffectPacketClass::SourcedEffectPacketClass(int16_t type, RawPacketClass& raw) : Type(type) {
  // Only the fields ahead of the concrete class's own are read here. While a base constructor
  // runs, a virtual call cannot reach the derived class, so each derived constructor reads its
  // middle fields itself and then calls Read_Trailing_Fields.
  raw.Read_Long(EffectID);
  Read_Unsigned(raw, TimeStamp);
  raw.Read_Long(SourceGameID);
  // A missing text leaves the whole object as the source; the fields after it then find no payload.
  if (std::unique_ptr<char[]> text = raw.Read_String()) SourceLego.Set(text.get());
}

// Must run after the derived constructor has taken its own fields, because reading goes on from
// where the last read stopped. Called earlier, it would take middle bytes for Scale.
void SourcedEffectPacketClass::Read_Trailing_Fields(RawPacketClass& raw) {
  raw.Read_Float(Scale);
  Read_Vector3(raw, HSVShift);
  raw.Read_Float(Speedup);
}

// Within one class only the text varies in length. A SourceLego text of four characters in an
// Object_To_Object_Effect gives 12 + 5 + 25 + 20 = 62 bytes.
int32_t SourcedEffectPacketClass::Get_Payload_Size() {
  // EffectID, TimeStamp, SourceGameID; the text and its zero; Scale, HSVShift, Speedup.
  return 12 + C_String_Size(SourceLego.To_String().Peek_Buffer()) + Get_Middle_Size() + 20;
}

// Serves the derived classes alike: Type, kept from the constructor, gives the message number, and
// Write_Middle fills the gap between the shared fields.
std::unique_ptr<RawPacketClass> SourcedEffectPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(Type);
  if (!raw) return nullptr;
  raw->Write_Long(EffectID);
  Write_Unsigned(*raw, TimeStamp);
  raw->Write_Long(SourceGameID);
  // Get_Payload_Size measures this same conversion of SourceLego; if one of the two used another
  // form of the text, the size and the bytes written would drift apart.
  raw->Write_String(SourceLego.To_String().Peek_Buffer());
  // The object is complete by now, so the virtual call reaches the concrete class. It must write
  // exactly Get_Middle_Size bytes.
  Write_Middle(*raw);
  raw->Write_Float(Scale);
  Write_Vector3(*raw, HSVShift);
  raw->Write_Float(Speedup);
  return Finish_Raw_Packet(std::move(raw));
}

// ---- Object_To_Object_Effect ----

ObjectToObjectEffectPacketClass::ObjectToObjectEffectPacketClass(RawPacketClass& raw)
    : SourcedEffectPacketClass(TYPE, raw) {
  // The base constructor has already consumed everything up to SourceLego, so reading resumes at
  // the target.
  raw.Read_Long(TargetGameID);
  raw.Read_Short(Duration);
  raw.Read_Short(EffectDescID);
  Read_Vector3(raw, TargetOffset);
  raw.Read_Short(ArcHeight);
  raw.Read_Short(ArcAngle);
  raw.Read_Byte(OutsideTargetRadius);
  Read_Trailing_Fields(raw);
}

// Writes 4 + 2 + 2 + 12 + 2 + 2 + 1 = 25 bytes, the number Get_Middle_Size answers; a change here
// has to be made there and in the constructor too.
void ObjectToObjectEffectPacketClass::Write_Middle(RawPacketClass& raw) const {
  raw.Write_Long(TargetGameID);
  raw.Write_Short(Duration);
  raw.Write_Short(EffectDescID);
  Write_Vector3(raw, TargetOffset);
  raw.Write_Short(ArcHeight);
  raw.Write_Short(ArcAngle);
  raw.Write_Byte(OutsideTargetRadius);
}

bool ObjectToObjectEffectPacketClass::Process_Packet(PacketSessionClass* instance) {
  return pkfield::Hand_To(instance, *this, &PacketSessionClass::On_Object_To_Object_Effect);
}

int32_t ObjectToObjectEffectPacketClass::Describe(char* buffer, int32_t size) {
  // ArcHeight and ArcAngle are carried in the message but not printed. OutsideTargetRadius is a
  // uint8 that promotes to int, hence %d.
  return Describe_Text(buffer, size,
                       "%s {EffectID=%d TimeStamp=%u SourceGameID=%d TargetGameID=%d Duration=%hd EffectDescID=%hd "
                       "OutsideTargetRadius=%d TargetOffset=%f %f %f Scale=%f HSVShift=%f %f %f Speedup=%f}",
                       "Object_To_Object_Effect", EffectID, TimeStamp, SourceGameID, TargetGameID, Duration,
                       EffectDescID, OutsideTargetRadius, D(TargetOffset.x), D(TargetOffset.y), D(TargetOffset.z),
                       D(Scale), D(HSVShift.x), D(HSVShift.y), D(HSVShift.z), D(Speedup));
}

// ---- Object_To_Object_Duration_Linked_Effect ----

ObjectToObjectDurationLinkedEffectPacketClass::ObjectToObjectDurationLinkedEffectPacketClass(RawPacketClass& raw)
    : SourcedEffectPacketClass(TYPE, raw) {
  raw.Read_Long(TargetGameID);
  // This id has the place and width of Duration in Object_To_Object_Effect, so the two layouts are
  // identical and only the type number tells them apart. Reading one as the other would raise no
  // error, just give the number a wrong meaning.
  raw.Read_Short(DurationLinkedEffectDescID);
  raw.Read_Short(EffectDescID);
  Read_Vector3(raw, TargetOffset);
  raw.Read_Short(ArcHeight);
  raw.Read_Short(ArcAngle);
  raw.Read_Byte(OutsideTargetRadius);
  Read_Trailing_Fields(raw);
}

void ObjectToObjectDurationLinkedEffectPacketClass::Write_Middle(RawPacketClass& raw) const {
  raw.Write_Long(TargetGameID);
  raw.Write_Short(DurationLinkedEffectDescID);
  raw.Write_Short(EffectDescID);
  Write_Vector3(raw, TargetOffset);
  raw.Write_Short(ArcHeight);
  raw.Write_Short(ArcAngle);
  raw.Write_Byte(OutsideTargetRadius);
}

bool ObjectToObjectDurationLinkedEffectPacketClass::Process_Packet(PacketSessionClass* instance) {
  return pkfield::Hand_To(instance, *this, &PacketSessionClass::On_Object_To_Object_Duration_Linked_Effect);
}

int32_t ObjectToObjectDurationLinkedEffectPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size,
                       "%s {EffectID=%d TimeStamp=%u SourceGameID=%d TargetGameID=%d DurationLinkedEffectDescID=%hd "
                       "EffectDescID=%hd OutsideTargetRadius=%d TargetOffset=%f %f %f Scale=%f HSVShift=%f %f %f "
                       "Speedup=%f}",
                       "Object_To_Object_Duration_Linked_Effect", EffectID, TimeStamp, SourceGameID, TargetGameID,
                       DurationLinkedEffectDescID, EffectDescID, OutsideTargetRadius, D(TargetOffset.x),
                       D(TargetOffset.y), D(TargetOffset.z), D(Scale), D(HSVShift.x), D(HSVShift.y), D(HSVShift.z),
                       D(Speedup));
}

// ---- Object_To_Effect_Effect ----

ObjectToEffectEffectPacketClass::ObjectToEffectEffectPacketClass(RawPacketClass& raw)
    : SourcedEffectPacketClass(TYPE, raw) {
  raw.Read_Long(TargetGameID);
  raw.Read_Short(Duration);
  raw.Read_Short(EffectDescID);
  Read_Vector3(raw, TargetOffset);
  raw.Read_Short(ArcHeight);
  raw.Read_Short(ArcAngle);
  // Scale's group follows ArcAngle directly, as this message has no OutsideTargetRadius. Reading
  // that byte here would shift each later field by one.
  Read_Trailing_Fields(raw);
}

// One byte less than the object-to-object effects: 4 + 2 + 2 + 12 + 2 + 2 = 24.
void ObjectToEffectEffectPacketClass::Write_Middle(RawPacketClass& raw) const {
  raw.Write_Long(TargetGameID);
  raw.Write_Short(Duration);
  raw.Write_Short(EffectDescID);
  Write_Vector3(raw, TargetOffset);
  raw.Write_Short(ArcHeight);
  raw.Write_Short(ArcAngle);
}

bool ObjectToEffectEffectPacketClass::Process_Packet(PacketSessionClass* instance) {
  return pkfield::Hand_To(instance, *this, &PacketSessionClass::On_Object_To_Effect_Effect);
}

int32_t ObjectToEffectEffectPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size,
                       "%s {EffectID=%d TimeStamp=%u SourceGameID=%d TargetGameID=%d Duration=%hd EffectDescID=%hd "
                       "TargetOffset=%f %f %f Scale=%f HSVShift=%f %f %f Speedup=%f}",
                       "Object_To_Effect_Effect", EffectID, TimeStamp, SourceGameID, TargetGameID, Duration,
                       EffectDescID, D(TargetOffset.x), D(TargetOffset.y), D(TargetOffset.z), D(Scale),
                       D(HSVShift.x), D(HSVShift.y), D(HSVShift.z), D(Speedup));
}

// ---- Object_To_Point_Effect ----

ObjectToPointEffectPacketClass::ObjectToPointEffectPacketClass(RawPacketClass& raw)
    : SourcedEffectPacketClass(TYPE, raw) {
  // The point replaces both the target id and its offset, and there are no arc fields, so the
  // middle part is 12 + 2 + 2 = 16 bytes.
  Read_Vector3(raw, TargetPoint);
  raw.Read_Short(Duration);
  raw.Read_Short(EffectDescID);
  Read_Trailing_Fields(raw);
}

void ObjectToPointEffectPacketClass::Write_Middle(RawPacketClass& raw) const {
  Write_Vector3(raw, TargetPoint);
  raw.Write_Short(Duration);
  raw.Write_Short(EffectDescID);
}

bool ObjectToPointEffectPacketClass::Process_Packet(PacketSessionClass* instance) {
  return pkfield::Hand_To(instance, *this, &PacketSessionClass::On_Object_To_Point_Effect);
}

int32_t ObjectToPointEffectPacketClass::Describe(char* buffer, int32_t size) {
  // The point itself is not printed.
  return Describe_Text(buffer, size,
                       "%s {EffectID=%d TimeStamp=%u SourceGameID=%d TargetPoint={...} Duration=%hd EffectDescID=%hd "
                       "Scale=%f HSVShift=%f %f %f Speedup=%f}",
                       "Object_To_Point_Effect", EffectID, TimeStamp, SourceGameID, Duration, EffectDescID, D(Scale),
                       D(HSVShift.x), D(HSVShift.y), D(HSVShift.z), D(Speedup));
}

// ---- Remove_Effect ----

RemoveEffectPacketClass::RemoveEffectPacketClass(RawPacketClass& raw) { raw.Read_Long(EffectID); }

std::unique_ptr<RawPacketClass> RemoveEffectPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  // The id is the whole payload; the receiver has nothing else to find the effect by.
  raw->Write_Long(EffectID);
  return Finish_Raw_Packet(std::move(raw));
}

bool RemoveEffectPacketClass::Process_Packet(PacketSessionClass* instance) {
  return pkfield::Hand_To(instance, *this, &PacketSessionClass::On_Remove_Effect);
}

int32_t RemoveEffectPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {EffectID=%d}", "Remove_Effect", EffectID);
}

// ---- Colorization ----

ColorizationPacketClass::ColorizationPacketClass(RawPacketClass& raw) {
  raw.Read_Long(GameID);
  int16_t count = 0;
  // Stops with Regions empty, since a count that could not be read says nothing about what
  // follows.
  if (!raw.Read_Short(count)) return;
  // The count is signed on the wire; converted to size_t for the resize below, -1 would become an
  // enormous size.
  if (count < 0) {
    raw.Fail_Read("negative region count");
    return;
  }
  // Nothing is set aside for regions the payload does not hold.
  if (count > raw.Remaining() / ColorizationRegionStruct::WIRE_SIZE) {
    // The integer division counts whole regions: with 70 bytes left, 70 / 32 is 2, so a count of 2
    // passes and 3 ends here.
    raw.Fail_Read("region count larger than the payload");
    return;
  }
  // A count of zero is valid and leaves Regions empty, with no pass through the loop.
  Regions.resize(static_cast<size_t>(count));
  for (ColorizationRegionStruct& region : Regions) {
    // A region takes 4 + 12 + 4 + 12 = 32 bytes. This must stay equal to WIRE_SIZE, because the
    // check above relies on it.
    raw.Read_Long(region.PrimaryMaterial);
    Read_Vector3(raw, region.PrimaryColor);
    raw.Read_Long(region.SecondaryMaterial);
    Read_Vector3(raw, region.SecondaryColor);
  }
}

int32_t ColorizationPacketClass::Get_Payload_Size() {
  // The 6 is GameID plus the int16 count, so three regions give 6 + 96 = 102. The largest count
  // that can be sent, 32767, gives 1048550, which fits an int32.
  return 6 + static_cast<int32_t>(Regions.size()) * ColorizationRegionStruct::WIRE_SIZE;
}

std::unique_ptr<RawPacketClass> ColorizationPacketClass::Build_Raw_Packet() {
  // 0x7FFF is the largest int16. A count of 32768 would be cast to -32768, which the constructor
  // rejects as negative. The test comes before a raw packet is begun, so no partly written one is
  // left.
  if (Regions.size() > 0x7FFF) {
    DEBUG_WARN("packet", "colorization of %zu regions cannot be sent", Regions.size());
    return nullptr;
  }
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(GameID);
  raw->Write_Short(static_cast<int16_t>(Regions.size()));
  for (const ColorizationRegionStruct& region : Regions) {
    raw->Write_Long(region.PrimaryMaterial);
    Write_Vector3(*raw, region.PrimaryColor);
    raw->Write_Long(region.SecondaryMaterial);
    Write_Vector3(*raw, region.SecondaryColor);
  }
  return Finish_Raw_Packet(std::move(raw));
}

bool ColorizationPacketClass::Process_Packet(PacketSessionClass* instance) {
  return pkfield::Hand_To(instance, *this, &PacketSessionClass::On_Colorization);
}

int32_t ColorizationPacketClass::Describe(char* buffer, int32_t size) {
  // Prints how many regions there are, not their contents; the cast is there because %d takes an
  // int and size() gives a size_t.
  return Describe_Text(buffer, size, "%s {GameID=%d NumRegions=%d}", "Colorization", GameID,
                       static_cast<int>(Regions.size()));
}
