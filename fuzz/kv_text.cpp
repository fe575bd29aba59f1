// Key/value text: "key=value" lines set members of the character records through their key/value
// descriptions (a key "#n" names the n-th pair). Every pair's printed value must then parse back to
// the same printed value.

#include <cstdlib>
#include <string>

#include "app/shared/avatar_desc.h"
#include "app/shared/kv_encoder.h"
#include "app/shared/shipcust_desc.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The records are declared before the list, so they are destroyed after it and outlive the pairs
  // that set their members.
  AvatarDescClass desc;
  ShipCustomizationClass ship;
  CharacterInfoClass info;
  KVList list;
  {
    KVEncoderBase encoder(list);
    encoder.Add_Object(KV_ALL_ACCESS, "avatar", &desc);
    encoder.Add_Object(KV_ALL_ACCESS, "ship", &ship);
    encoder.Add_Object(KV_ALL_ACCESS, "info", &info);
  }
  // A filled list is also what keeps the remainder by Count() below from dividing by zero.
  FUZZ_CHECK(list.Count() > 0);
  for (int i = 0; i < list.Count(); ++i) list.Get(i)->Take_Snapshot();

  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a newline runs to the end of the text; start then becomes size + 1,
    // which ends the loop.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    // The split is at the first equals sign, so "a=b=c" gives key "a" and value "b=c".
    const std::string key = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    KVPair* pair = list.Find(key.c_str());
    // A real key wins over the numbered form. With 5 pairs, "#7" picks pair 2, and "#x" picks pair
    // 0 because atoi yields 0.
    if (pair == nullptr && key.size() > 1 && key[0] == '#') pair = list.Get(std::atoi(key.c_str() + 1) % list.Count());
    if (pair != nullptr) pair->Set_Value_Text(value.c_str());
  }

  char printed[512], again[512];
  for (int i = 0; i < list.Count(); ++i) {
    KVPair* pair = list.Get(i);
    pair->Is_Changed();
    FUZZ_CHECK(pair->Get_Value_Text(printed, int(sizeof(printed))) != nullptr);
    // Texts are compared rather than stored values, so digits lost in the first printing are
    // accepted as long as the second printing matches it.
    FUZZ_CHECK(pair->Set_Value_Text(printed));
    pair->Get_Value_Text(again, int(sizeof(again)));
    if (std::string(printed) != again) {
      std::fprintf(stderr, "%s (%s): \"%s\" reads back as \"%s\"\n", pair->Get_Key(), pair->Type_Name(), printed, again);
      FUZZ_CHECK(false);
    }
  }
  return 0;
}
