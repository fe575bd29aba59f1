#pragma once
// The frame cycle's step for a frame that is not drawn because the picture stands still (QF3D::Sync
// is the step of a drawn frame): the engine clock moves as for a frame, so that the frame time of the
// screens' steps stays true, but the textures of the standing picture do not age meanwhile: they are
// still shown, and the next drawn frame finds them as the last one left them instead of dropped as
// unused.

#include <cstdint>

void QF3D_Sync_Still(uint32_t time_ms);
