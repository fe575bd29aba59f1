#pragma once
// The placeholder texture: a 128 x 128 picture made at device creation, shown by every texture
// whose file cannot be read and by textures without a thumbnail until their picture arrives.

#include <cstdint>

#include "platform/d3d8/d3d8.h"

constexpr unsigned MISSING_TEXTURE_SIZE = 128;

void Create_Missing_Texture();
void Release_Missing_Texture();
// The placeholder with a reference for the caller; null before Create_Missing_Texture.
IDirect3DTexture8* Get_Missing_Texture();
// The same without a reference.
IDirect3DTexture8* Peek_Missing_Texture();
// A new image surface holding a copy of the placeholder's picture, with the caller's reference.
IDirect3DSurface8* Create_Missing_Surface();
// The picture itself: 128 x 128 A8R8G8B8 texels (alpha 0), top row first.
const uint32_t* Missing_Texture_Picture();
