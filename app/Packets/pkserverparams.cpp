/*
 * Turns the sector setup messages and the server stop into wire bytes and back, and hands received
 * ones to the session. A constructor reads its fields from the raw packet in wire order and the
 * matching Build_Raw_Packet writes them in that same order, so the two have to change together.
 * The Process_Packet methods here pass the whole message to one session handler, and Describe
 * renders it as a single line of text. The spline is the one message of variable length, so it
 * checks its count both before reading and before building.
 */
#include "app/Packets/pkserverparams.h"

#include "app/shared/game_def_text.h"
#include "app/Packets/packet_session.h"
#include "base/report/debug_report.h"

namespace {

// Any non-zero byte counts as true, so 1 and 255 read the same in the text, while Build_Raw_Packet
// still sends the byte as it was received.
const char* Flag_Text(uint8_t flag) { return flag != 0 ? "true" : "false"; }

}  // namespace

// ---- Server parameters ----

ServerParametersPacketClass::ServerParametersPacketClass(RawPacketClass& raw) {
  // The fields carry no tags, so position alone tells them apart. The sizes add up to 32 + 4 + 3 +
  // 12 + 1 + 12 + 2 + 4 = 70, the constant Get_Payload_Size returns; a new field has to go in
  // here, in Build_Raw_Packet and in that number.
  raw.Read_Float(ZBandMin);
  raw.Read_Float(ZBandMax);
  raw.Read_Float(XMin);
  raw.Read_Float(YMin);
  raw.Read_Float(XMax);
  raw.Read_Float(YMax);
  raw.Read_Float(FogNear);
  raw.Read_Float(FogFar);
  raw.Read_Long(DebrisMode);
  raw.Read_Byte(LightBackdrop);
  raw.Read_Byte(FogBackdrop);
  raw.Read_Byte(SwapBackdrop);
  raw.Read_Float(BackdropFogNear);
  raw.Read_Float(BackdropFogFar);
  raw.Read_Float(MaxTilt);
  raw.Read_Byte(AutoLevel);
  raw.Read_Float(ImpulseRate);
  raw.Read_Float(DecayVelocity);
  raw.Read_Float(DecaySpin);
  raw.Read_Short(BackdropBaseAsset);
  // Read_Long fills a signed value, so the unsigned sector number passes through a local: the
  // bytes of 4294967295 arrive as -1 and the cast restores them. If the read fails, SectorNum
  // keeps its 0.
  int32_t sector = 0;
  if (raw.Read_Long(sector)) SectorNum = static_cast<uint32_t>(sector);
}

std::unique_ptr<RawPacketClass> ServerParametersPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Float(ZBandMin);
  raw->Write_Float(ZBandMax);
  raw->Write_Float(XMin);
  raw->Write_Float(YMin);
  raw->Write_Float(XMax);
  raw->Write_Float(YMax);
  raw->Write_Float(FogNear);
  raw->Write_Float(FogFar);
  raw->Write_Long(DebrisMode);
  raw->Write_Byte(LightBackdrop);
  raw->Write_Byte(FogBackdrop);
  raw->Write_Byte(SwapBackdrop);
  raw->Write_Float(BackdropFogNear);
  raw->Write_Float(BackdropFogFar);
  raw->Write_Float(MaxTilt);
  raw->Write_Byte(AutoLevel);
  raw->Write_Float(ImpulseRate);
  raw->Write_Float(DecayVelocity);
  raw->Write_Float(DecaySpin);
  raw->Write_Short(BackdropBaseAsset);
  // The reverse of the cast in the constructor; the 32 bits stay the same.
  raw->Write_Long(static_cast<int32_t>(SectorNum));
  return Finish_Raw_Packet(std::move(raw));
}

bool ServerParametersPacketClass::Process_Packet(PacketSessionClass* instance) {
  // A null session is reported and the method still returns true, so the result does not tell a
  // caller whether the handler ran.
  if (instance == nullptr) {
    FAIL_IF(!instance);
    return true;
  }
  instance->On_Server_Parameters(*this);
  return true;
}

int32_t ServerParametersPacketClass::Describe(char* buffer, int32_t size) {
  // The arguments must follow the format one for one, since nothing but position links them.
  // SectorNum needs %u, or numbers above 2147483647 would print as negative.
  return Describe_Text(
      buffer, size,
      "%s { ZBandMin=%f ZBandMax=%f XMin=%f YMin = %f XMax = %f YMax = %f FogNear=%f FogFar=%f DebrisMode=%d "
      "LightBackdrop=%s FogBackdrop=%s SwapBackdrop=%s BackdropFogNear=%f BackdropFogFar=%f MaxTilt=%f "
      "AutoLevel=%s ImpulseRate=%f DecayVelocity=%f DecaySpin=%f BackdropBaseAsset=%hd SectorNum=%u}",
      "Server_Parameters", static_cast<double>(ZBandMin), static_cast<double>(ZBandMax), static_cast<double>(XMin),
      static_cast<double>(YMin), static_cast<double>(XMax), static_cast<double>(YMax), static_cast<double>(FogNear),
      static_cast<double>(FogFar), DebrisMode, Flag_Text(LightBackdrop), Flag_Text(FogBackdrop),
      Flag_Text(SwapBackdrop), static_cast<double>(BackdropFogNear), static_cast<double>(BackdropFogFar),
      static_cast<double>(MaxTilt), Flag_Text(AutoLevel), static_cast<double>(ImpulseRate),
      static_cast<double>(DecayVelocity), static_cast<double>(DecaySpin), BackdropBaseAsset, SectorNum);
}

// ---- Server stop ----

ServerStopPacketClass::ServerStopPacketClass(RawPacketClass&) {}

std::unique_ptr<RawPacketClass> ServerStopPacketClass::Build_Raw_Packet() {
  // With no fields to write, the result of Begin_Raw_Packet goes straight on to Finish_Raw_Packet,
  // a null one included.
  return Finish_Raw_Packet(Begin_Raw_Packet(TYPE));
}

int32_t ServerStopPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s", "Server_Stop");
}

// ---- Client type ----

SetClientTypePacketClass::SetClientTypePacketClass(RawPacketClass& raw) { raw.Read_Long(Type); }

std::unique_ptr<RawPacketClass> SetClientTypePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(Type);
  return Finish_Raw_Packet(std::move(raw));
}

bool SetClientTypePacketClass::Process_Packet(PacketSessionClass* instance) {
  if (instance == nullptr) {
    FAIL_IF(!instance);
    return true;
  }
  instance->On_Set_Client_Type(*this);
  return true;
}

int32_t SetClientTypePacketClass::Describe(char* buffer, int32_t size) {
  // The kind of sector is shown as text, not as its number.
  return Describe_Text(buffer, size, "%s {Type=%s}", "Set_Client_Type", Get_Sector_Type_Text(Type));
}

// ---- Spline ----

SplinePacketClass::SplinePacketClass(RawPacketClass& raw) {
  if (!raw.Read_Long(Blocksize)) return;
  // Tested before the resize below, where a negative count cast to size_t would become an enormous
  // size.
  if (Blocksize < 0) {
    raw.Fail_Read("negative spline block size");
    return;
  }
  // The four count bytes are already consumed, so Remaining covers just the block. In a payload of
  // 10 bytes a Blocksize of 6 fits and 7 is refused. The test also keeps a false count from
  // causing a large allocation.
  if (Blocksize > raw.Remaining()) {
    raw.Fail_Read("spline block longer than the payload");
    return;
  }
  Block.resize(static_cast<size_t>(Blocksize));
  // An empty block is valid and needs no read; data() of an empty vector may be null.
  if (Blocksize > 0) raw.Read(Block.data(), Blocksize);
}

std::unique_ptr<RawPacketClass> SplinePacketClass::Build_Raw_Packet() {
  // Blocksize is what gets written, but Get_Payload_Size counts Block.size(), so the two must
  // agree. Code that changes Block must set Blocksize too. A message whose size was refused on
  // reading, say -1 with an empty Block, is stopped here as well.
  if (Blocksize < 0 || static_cast<size_t>(Blocksize) != Block.size()) {
    DEBUG_WARN("packet", "spline message announces %d block bytes but holds %zu; not built", Blocksize, Block.size());
    return nullptr;
  }
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(Blocksize);
  if (Blocksize > 0) raw->Write(Block.data(), Blocksize);
  return Finish_Raw_Packet(std::move(raw));
}

bool SplinePacketClass::Process_Packet(PacketSessionClass* instance) {
  if (instance == nullptr) {
    FAIL_IF(!instance);
    return true;
  }
  instance->On_Spline(*this);
  return true;
}

int32_t SplinePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {Blocksize=%d}", "Spline", Blocksize);
}

// ---- Client avatar ----

ClientAvatarPacketClass::ClientAvatarPacketClass(RawPacketClass& raw) { raw.Read_Long(AvatarID); }

std::unique_ptr<RawPacketClass> ClientAvatarPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  // AvatarID is the whole payload; Channel stays in the object and is given out through
  // Get_Channel.
  raw->Write_Long(AvatarID);
  return Finish_Raw_Packet(std::move(raw));
}

bool ClientAvatarPacketClass::Process_Packet(PacketSessionClass* instance) {
  if (instance == nullptr) {
    FAIL_IF(!instance);
    return true;
  }
  instance->On_Client_Avatar(*this);
  return true;
}

int32_t ClientAvatarPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {AvatarID=%d}", "Client_Avatar", AvatarID);
}
