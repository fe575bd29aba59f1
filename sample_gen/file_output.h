#pragma once
// Whole-file writes that never leave a partial file: the bytes go to a temporary file beside the
// target, which is flushed to disk and then renamed over it. Missing folders are made on the way.

#include <string>

#include "sample_gen/byte_writer.h"

// False with the reason (naming the file) when the folder cannot be made or the file cannot be
// written; the target is then left as it was and no temporary file stays behind.
bool Write_File_Atomic(const std::string& path, const ByteVector& data, std::string* error);
