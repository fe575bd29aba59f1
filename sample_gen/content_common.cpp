/*
 * Encodes ini texts, models and animations and adds the bytes to the set, or records a failure
 * prefixed with the file name and adds nothing.
 */
#include "sample_gen/ini_text.h"
#include "sample_gen/q3d_builder.h"
#include "sample_gen/sample_content.h"

void Add_Ini_File(SampleSet& set, const std::string& name, IniText& ini) {
  // Taken before the error check, so an error raised while producing the bytes is also seen.
  ByteVector bytes = ini.Bytes();
  if (!ini.Error().empty()) {
    set.Fail(name + ": " + ini.Error());
    return;
  }
  set.Add(name, std::move(bytes));
}

void Add_Chunk_File(SampleSet& set, const std::string& name, bool encoded, ByteVector bytes, const std::string& error) {
  if (!encoded) {
    set.Fail(name + ": " + error);
    return;
  }
  set.Add(name, std::move(bytes));
}

void Add_Model_File(SampleSet& set, const Q3DModel& model) {
  ByteVector bytes;
  std::string error;
  // Encoded in its own statement because argument evaluation order is unspecified: inside the call
  // below, bytes could be moved from before being filled.
  const bool ok = Encode_Model(model, bytes, &error);
  Add_Chunk_File(set, model.Name + ".q3d", ok, std::move(bytes), error);
}

void Add_Anim_File(SampleSet& set, const Q3DRawAnim& anim) {
  ByteVector bytes;
  std::string error;
  const bool ok = Encode_Anim(anim, bytes, &error);
  Add_Chunk_File(set, anim.Name + ".q3d", ok, std::move(bytes), error);
}
