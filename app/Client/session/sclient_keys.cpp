// The key commands of the session. The key tables and the debug keys come with the key commands'
// own work; until then no key is taken here, and the bridge view has nothing to follow.

#include "app/Client/session/sclient.h"

bool SpaceClientClass::Key_Commands(const InputEvent&) { return false; }

bool SpaceClientClass::Debug_Keys(const InputEvent&) { return false; }

void SpaceClientClass::Update_Bridge_View() {}
