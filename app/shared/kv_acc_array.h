#pragma once
// KVArrayAccessor: a fixed array of floats seen as one text, for a "char *" key/value pair.
//
// The text is every element in "%f" form, each followed by the separator (the last one as well):
// five weights 1, 0, 0, 0, 0 read "1.000000,0.000000,0.000000,0.000000,0.000000,".
// Setting a text first zeroes every element, then stores one element for each separator, from the
// characters before it (a text that is no number gives 0). Characters after the last separator are
// ignored, so a text without any separator leaves all elements 0. More separators than elements are
// reported; the elements stored until then stay.

#include <memory>
#include <string>

#include "app/shared/kv_encoder.h"

class KVArrayAccessor : public KVTextAccessor {
 public:
  // The accessor over capacity floats from first; it does not own them.
  KVArrayAccessor(float* first, int capacity, char separator);

  const char* Get_Text();
  void Set_Text(const char* text);

  // The text-accessor interface of the pairs.
  const char* Get() override { return Get_Text(); }
  void Set(const char* text) override { Set_Text(text); }
  std::unique_ptr<KVTextAccessor> Clone() const override;

  int Get_Capacity() const { return Capacity; }
  char Get_Separator() const { return Separator; }

 private:
  float* Elements;
  int Capacity;
  char Separator;
  std::string Text;
};
