#pragma once
// The leaves that hold values: DeltaTemplateClass<T> for numbers, flags, enumerations and small fixed
// structures (the value's bytes on the wire), and DeltaStringClass for texts (a length byte and the
// bytes). A value set locally through a key/value accessor counts as received once and as changed
// after that (Child_Touched).

#include <memory>
#include <string>

#include "app/shared/auxdata/delta.h"
#include "app/shared/auxdata/delta_values.h"
#include "app/shared/linear_buffer.h"

// Reports of the leaves (shared by every instance).
void Delta_Report_Short_Value();
void Delta_Report_Write_Refused();

template <class T>
class DeltaTemplateClass : public DeltaClass {
 public:
  using Traits = DeltaValueTraits<T>;

  explicit DeltaTemplateClass(const char* name) : DeltaTemplateClass(name, Traits::Default()) {}
  DeltaTemplateClass(const char* name, const T& value) : DeltaClass(name), Value(value) { TypeId = Type_Id(); }

  static int32_t Type_Id() {
    static const int32_t id = Next_Delta_Type_Id();
    return id;
  }

  // The value is read whole into a temporary first, so a short buffer leaves it intact.
  bool Read_Self(LinearBuffer& buffer, const int64_t* /*time_ref*/) override {
    uint8_t bytes[Traits::Size];
    if (buffer.Read(bytes, Traits::Size) != Traits::Size) {
      Delta_Report_Short_Value();
      return false;
    }
    Traits::Take(bytes, Value);
    return true;
  }
  bool Write_Self(LinearBuffer& buffer) override {
    uint8_t bytes[Traits::Size];
    Traits::Put(bytes, Value);
    if (buffer.Write(bytes, Traits::Size) != Traits::Size) {
      Delta_Report_Write_Refused();
      return false;
    }
    return true;
  }

  class Accessor : public KVValueAccessor<T> {
   public:
    explicit Accessor(DeltaTemplateClass* leaf) : Leaf(leaf) {}
    T Get() const override { return Leaf->Value; }
    void Set(const T& value) override {
      Leaf->Value = value;
      Leaf->Child_Touched(Leaf);
    }
    std::unique_ptr<KVValueAccessor<T>> Clone() const override { return std::make_unique<Accessor>(Leaf); }

   private:
    DeltaTemplateClass* Leaf;
  };

  void Encode_KV(KVEncoderBase& encoder) override {
    encoder.Add_Typed<typename Traits::KV>(static_cast<int>(AccessMask), Name.Get_Text(), std::make_unique<Accessor>(this));
  }

  const T& Get() const { return Value; }
  // Sets the value as a local setting (through the accessor's rule).
  void Set(const T& value) { Accessor(this).Set(value); }

  T Value;
};

class DeltaStringClass : public DeltaClass {
 public:
  explicit DeltaStringClass(const char* name, const char* initial = "");

  static int32_t Type_Id();

  // A text of 256 bytes or more cannot be sent (its length is one byte): refused with a report.
  bool Write_Self(LinearBuffer& buffer) override;
  bool Read_Self(LinearBuffer& buffer, const int64_t* time_ref) override;
  void Encode_KV(KVEncoderBase& encoder) override;

  const char* Get() const { return String.c_str(); }
  // A local setting: null counts as the empty text (with a report); then Child_Touched.
  void Set(const char* text);

 private:
  std::string String;
};

constexpr int DELTA_STRING_MAX_LENGTH = 255;
