/*
 * Turns a view mode into a newly made front-end screen. The appearance and ship editors go through
 * factory functions of their own, which also receive the mode; the other screens are constructed
 * directly. No pointer is kept here.
 */
#include "app/Client/screens/game_screens.h"

#include "app/Client/figures/charview.h"
#include "app/Client/screens/ui_avatr.h"
#include "app/Client/screens/ui_avsel.h"
#include "app/Client/screens/ui_class.h"
#include "app/Client/screens/ui_login.h"
#include "app/Client/screens/ui_popupmsg.h"
#include "app/Client/screens/ui_shard.h"
#include "app/Client/screens/ui_shipcust.h"

InterfaceClass* Create_Game_Screen(CharacterViewClass* view, int mode, const LayerClass& layer) {
  // The screens are built around the view, so without one none is made.
  if (view == nullptr) return nullptr;
  switch (mode) {
    case CHARACTER_POPUP_MESSAGE: return new PopupMessageInterface(view, layer);
    case CHARACTER_LOGIN: return new LoginInterface(view, layer);
    case CHARACTER_SELECTION: return new AvatarSelectionInterface(view, layer);
    case CHARACTER_CLASS_SELECT: return new ClassSelectInterface(view, layer);
    case CHARACTER_CREATION: return Create_Avatar_Creation_Screen(view, mode, layer);
    case CHARACTER_SHARD_SELECT: return new ShardSelectInterface(view, layer);
    case CHARACTER_SHIP_CUSTOMIZE: return Create_Ship_Customize_Screen(view, mode, layer);
    default: return nullptr;
  }
}
