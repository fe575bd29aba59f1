/*
 * Converts leaf values to and from text and implements the string leaf, which travels as one
 * length byte followed by its characters. Write_All and Read_All of the base class call Write_Self
 * and Read_Self here, and a read marks the node changed only when it succeeds. A local Set goes
 * through Child_Touched instead. For the key-value encoder the leaf hands out an accessor that
 * works on the live leaf rather than on a copy of its text.
 */
#include "app/shared/auxdata/delta_template.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "base/report/debug_report.h"

void Delta_Report_Short_Value() { G_Assert_Failed("0", TESS_SOURCE_NAME, __LINE__); }
void Delta_Report_Write_Refused() { G_Assert_Failed("0", TESS_SOURCE_NAME, __LINE__); }

// ---- Text forms ----------------------------------------------------------------------------------

const char* Delta_Int_Type_Name() { return "int"; }
const char* Delta_Hull_Preview_Status_Type_Name() { return "HullPreviewStatusEnum"; }
const char* Delta_Light_Attenuation_Type_Name() { return "QF3DLightAttenuationType"; }

char* Delta_Decimal_To_String(char* b, int s, int32_t v) {
  if (b == nullptr || s <= 0) return nullptr;
  // The size includes the closing zero, so a longer number is cut: 12345 with s = 4 gives "123".
  std::snprintf(b, static_cast<size_t>(s), "%d", v);
  return b;
}

bool Delta_String_To_Decimal(const char* t, int32_t* v) { return t && v && String_To_Int(t, v); }

bool Delta_String_To_Light_Attenuation(const char* t, int32_t* v) { return String_To_Viewer_Target(t, v); }

void KVInvSlotTraits::To_Text(char* b, int s, const InvSlotStruct& v) {
  if (b == nullptr || s <= 0) return;
  std::snprintf(b, static_cast<size_t>(s), "%d,%d,%d", v.Values[0], v.Values[1], v.Values[2]);
}

bool KVInvSlotTraits::From_Text(const char* t, InvSlotStruct* v) {
  if (t == nullptr) return false;
  int32_t a, b, c;
  // Parsing into locals leaves *v untouched when fewer than three numbers are found, as with
  // "1,2".
  if (std::sscanf(t, "%d,%d,%d", &a, &b, &c) != 3) return false;
  v->Values[0] = a;
  v->Values[1] = b;
  v->Values[2] = c;
  return true;
}

void KVProjectedDecalTraits::To_Text(char* b, int s, const ProjectedDecalClass& v) {
  if (b == nullptr || s <= 0) return;
  // "%f" prints six decimals, so finer fractions do not survive a trip through text.
  std::snprintf(b, static_cast<size_t>(s), "%f,%f,%f,%d,%f", static_cast<double>(v.X), static_cast<double>(v.Y),
                static_cast<double>(v.Z), v.ProjDecalAssetID, static_cast<double>(v.SizeScale));
}

bool KVProjectedDecalTraits::From_Text(const char* t, ProjectedDecalClass* v) {
  if (t == nullptr) return false;
  ProjectedDecalClass d;
  char rest = 0;
  // The final %c catches trailing text: "1,2,3,4,5" fills five fields and is accepted, while
  // "1,2,3,4,5x" fills six and is refused. *v is assigned only on success.
  if (std::sscanf(t, "%f,%f,%f,%d,%f%c", &d.X, &d.Y, &d.Z, &d.ProjDecalAssetID, &d.SizeScale, &rest) != 5) return false;
  *v = d;
  return true;
}

// ---- DeltaStringClass ----------------------------------------------------------------------------

int32_t DeltaStringClass::Type_Id() {
  static const int32_t id = Next_Delta_Type_Id();
  return id;
}

DeltaStringClass::DeltaStringClass(const char* name, const char* initial)
    : DeltaClass(name), String(initial ? initial : "") {
  TypeId = Type_Id();
}

bool DeltaStringClass::Write_Self(LinearBuffer& buffer) {
  const size_t length = String.size();
  // Checked before the first write, so a text that is too long puts nothing in the buffer.
  if (length > DELTA_STRING_MAX_LENGTH) {
    // One length byte cannot carry it; sending length mod 256 would cut the text without notice.
    G_Assert_Failed("String length <= 255", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  const uint8_t l = static_cast<uint8_t>(length);
  if (buffer.Write(&l, 1) != 1) {
    Delta_Report_Write_Refused();
    return false;
  }
  // An empty text is just its zero length byte.
  if (l > 0 && buffer.Write(String.data(), l) != l) {
    Delta_Report_Write_Refused();
    return false;
  }
  return true;
}

bool DeltaStringClass::Read_Self(LinearBuffer& buffer, const int64_t* /*time_ref*/) {
  uint8_t l = 0;
  if (buffer.Read(&l, 1) != 1) {
    Delta_Report_Short_Value();
    return false;
  }
  std::string text(l, '\0');
  // All l bytes are consumed even if a zero comes early, which keeps the buffer in step for the
  // next node: length 5 with a zero in third place still takes five bytes and keeps two
  // characters. A short read returns before String is replaced.
  if (l > 0 && buffer.Read(text.data(), l) != l) {
    Delta_Report_Short_Value();
    return false;
  }
  // Texts end at their first zero, as they do on the sender's side.
  text.resize(std::strlen(text.c_str()));
  String = std::move(text);
  return true;
}

namespace {

// Holds a plain pointer, and Clone copies that pointer, so the leaf must outlive the accessor and
// its clones.
class DeltaStringAccessor : public KVTextAccessor {
 public:
  explicit DeltaStringAccessor(DeltaStringClass* leaf) : Leaf(leaf) {}
  const char* Get() override { return Leaf->Get(); }
  void Set(const char* text) override { Leaf->Set(text); }
  std::unique_ptr<KVTextAccessor> Clone() const override { return std::make_unique<DeltaStringAccessor>(Leaf); }

 private:
  DeltaStringClass* Leaf;
};

}  // namespace

void DeltaStringClass::Encode_KV(KVEncoderBase& encoder) {
  encoder.Add_Pair(static_cast<int>(AccessMask), Name.Get_Text(), std::make_unique<DeltaStringAccessor>(this));
}

void DeltaStringClass::Set(const char* text) {
  if (text == nullptr) G_Assert_Failed("s", TESS_SOURCE_NAME, __LINE__);
  String = text ? text : "";
  // Runs even when the text is the same as before, so each Set raises the State of the leaf and
  // its ancestors.
  Child_Touched(this);
}
