#pragma once
// The thumbnail store of the sample data: the program's thumbnail file "global.th6" with a thumbnail
// of every texture the sets hold (Targa and DDS pictures), built by the engine's own thumbnail code, so
// that a texture shows a small copy of its picture from its first frame while its file loads.

#include <string>
#include <vector>

#include "sample_gen/byte_writer.h"
#include "sample_gen/sample_set.h"

// Where the program looks for the store: "..\data\client\mixfiles\global.th6" from its working folder,
// the set's root (relative to it, '/' between folders).
constexpr const char* THUMBNAIL_STORE = "../data/client/mixfiles/global.th6";

// Whether the set's file is a texture picture the program loads through its texture loader.
bool Is_Texture_File(const std::string& name);

// The store's bytes for the textures of the sets. A name held by two sets must hold the same picture in
// both (the store has one entry a name). False with the reason (naming the picture) when a texture
// gives no thumbnail.
bool Build_Thumbnail_Store(const std::vector<const SampleSet*>& sets, ByteVector& store, std::string* error);

// The store of the textures of the creator's set and the session's set, added beside the creator's
// set at THUMBNAIL_STORE; a failure becomes the set's error.
bool Add_Thumbnail_Store(SampleSet& set, const SampleSet& session);
