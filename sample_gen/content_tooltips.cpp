// The tooltips of the session's windows beyond the cockpit, the option dialogs and the group window: the
// social windows (guild, guild list, friends, ignore list, group options and finder, private channels),
// the star and galaxy maps, the connection light, the verb buttons, the talk window, the shortcut bars'
// bank buttons, the cargo, vault and equipment pages, the trade screen, the terminals with their
// category icons, the character screens and the slot texts of skills. Each key is the one the window
// asks for: mostly its button's part name, else the name of the state the button shows.

#include <cctype>
#include <string>

#include "sample_gen/ini_text.h"
#include "sample_gen/sample_content.h"

namespace window_tips {

// The category tree of the manufacturing terminals' icons ("ICON_<top><second><third>"): the names the
// icons stand for in the sample set. A place the tree leaves unnamed reads "Other ..." of its parent.
struct Category {
  const char* Name;
  const char* Parts[5];
};
struct TopCategory {
  const char* Name;
  Category Seconds[5];
};
const TopCategory CATEGORIES[5] = {
    {"Ship equipment",
     {{"Weapons", {"Beam weapons", "Projectile weapons", "Missile launchers", "Ammunition", nullptr}},
      {"Devices and drones", {"Devices", "Drones", nullptr, nullptr, nullptr}},
      {"Reactors, engines and shields", {"Reactors", "Engines", "Shields", nullptr, nullptr}},
      {"Consumables", {"Consumables", nullptr, nullptr, nullptr, nullptr}},
      {"Other equipment", {}}}},
    {"Components",
     {{"Electronics", {"Software", "Electronic items", "Computers", nullptr, nullptr}},
      {"Power parts", {"Power converters", "Power couplings", "Power cores", "Power generators", nullptr}},
      {"Frames and mounts", {"Casings", "Engine frames", "Drone frames", "Mounts", nullptr}},
      {"Weapon parts", {"Firing mechanisms", "Ammunition feeders", "Beam optics", "Weapon barrels", nullptr}},
      {"Ammunition parts", {"Ammunition slugs", "Warheads", "Propellants", "Shell casings", nullptr}}}},
    {"Raw materials",
     {{"Metals", {"Metals", "Alloys", "Core metals", "Magnetic ores", nullptr}},
      {"Minerals", {"Silicates", "Gemstones", "Optic gems", "Radioactives", nullptr}},
      {"Gases and fuels", {"Gases", "Hydrocarbons", "Catalysts", nullptr, nullptr}},
      {"Conductors", {"Conductors", nullptr, nullptr, nullptr, nullptr}},
      {"Other raw materials", {}}}},
    {"Trade goods",
     {{"Food and drink", {}}, {"Medicine", {}}, {"Luxuries", {}}, {"Machinery", {}}, {"Other trade goods", {}}}},
    {"Special items",
     {{"Artifacts", {}}, {"Keys and passes", {}}, {"Mission items", {}}, {"Trophies", {}}, {"Other special items", {}}}},
};

std::string Other_Of(const char* parent) {
  std::string name = parent;
  if (name.rfind("Other ", 0) == 0) return name;
  name[0] = char(std::tolower(static_cast<unsigned char>(name[0])));
  return "Other " + name;
}

// Every icon key the terminals can name: a top category, a second level within it, a third within that.
void Put_Category_Icons(IniText& tooltips) {
  const std::string section = "UI_MANUFACTURE";
  for (int p = 0; p < 5; ++p) {
    const TopCategory& top = CATEGORIES[p];
    tooltips.Put(section, "ICON_" + std::to_string(p), top.Name);
    for (int c = 0; c < 5; ++c) {
      const Category& second = top.Seconds[c];
      const std::string path = std::to_string(p) + std::to_string(c);
      tooltips.Put(section, "ICON_" + path, second.Name);
      for (int i = 0; i < 5; ++i)
        tooltips.Put(section, "ICON_" + path + std::to_string(i), second.Parts[i] != nullptr ? second.Parts[i] : Other_Of(second.Name));
    }
  }
}

}  // namespace window_tips

void Put_Window_Tooltips(IniText& tooltips) {
  const char* const tips[][3] = {
      // The guild window, keyed by what each button does, and the list of lines it opens.
      {"UI_GUILD", "EXIT", "Close the guild window"},
      {"UI_GUILD", "RECRUIT", "Invite a player into the guild"},
      {"UI_GUILD", "REMOVE", "Remove the chosen member"},
      {"UI_GUILD", "PROMOTE", "Promote the chosen member"},
      {"UI_GUILD", "DEMOTE", "Demote the chosen member"},
      {"UI_GUILD", "DISBAND", "Disband the guild"},
      {"UI_GUILD", "TAG", "Give the chosen member a tag"},
      {"UI_GUILD", "MESSAGE", "Set the guild's message"},
      {"UI_GUILD", "MAKE_PUBLIC", "Let everyone see the guild's figures"},
      {"UI_GUILD", "MAKE_PRIVATE", "Show the guild's figures to members only"},
      {"UI_GUILD", "LEAVE", "Leave the guild"},
      {"UI_GUILD", "CONTRIBUTION", "See what the chosen member has given"},
      {"UI_GUILD", "STATS", "See the figures of a guild"},
      {"UI_GUILD_LIST", "EXIT", "Close the list"},
      {"UI_GUILD_LIST", "CLOSE", "Close the list"},
      // The friends list: every button by its part's name; the window then gives the ones that act on
      // players the fuller texts of "UI_FRIEND".
      {"UI_FRIENDS", "exit", "Close the friends list"},
      {"UI_FRIENDS", "add", "Add a friend"},
      {"UI_FRIENDS", "remove", "Remove a friend"},
      {"UI_FRIENDS", "add_target", "Add your target"},
      {"UI_FRIENDS", "send_message", "Chat with a friend"},
      {"UI_FRIENDS", "name", "Sort by name"},
      {"UI_FRIENDS", "status", "Sort by where they are"},
      {"UI_FRIENDS", "add_group", "Add your group"},
      {"UI_FRIEND", "ADD_PLAYER", "Add a friend by name"},
      {"UI_FRIEND", "REMOVE_PLAYER", "Remove the chosen friend"},
      {"UI_FRIEND", "ADD_TARGET", "Add your target as a friend"},
      {"UI_FRIEND", "CHAT_WITH", "Chat with the chosen friend"},
      {"UI_FRIEND", "ADD_GROUP", "Add everyone in your group"},
      // The ignore list.
      {"UI_PLAYEROPT", "exit", "Close the ignore list"},
      {"UI_PLAYEROPT", "button01", "Ignore a player by name"},
      {"UI_PLAYEROPT", "button02", "Stop ignoring the chosen player"},
      {"UI_PLAYEROPT", "button03", "Ignore your target"},
      {"UI_PLAYEROPT", "name00", "Choose this name"},
      {"UI_PLAYEROPT", "name01", "Choose this name"},
      {"UI_PLAYEROPT", "name02", "Choose this name"},
      {"UI_PLAYEROPT", "name03", "Choose this name"},
      {"UI_PLAYEROPT", "name04", "Choose this name"},
      {"UI_PLAYEROPT", "name05", "Choose this name"},
      {"UI_PLAYEROPT", "name06", "Choose this name"},
      // Finding and leaving a group, and the list of players looking for one.
      {"UI_FIND_LEAVE", "EXIT", "Close"},
      {"UI_FIND_LEAVE", "LOOK_FOR_GROUP", "Tell others you are looking for a group"},
      {"UI_FIND_LEAVE", "STOP_LOOKING", "Stop looking for a group"},
      {"UI_FIND_LEAVE", "AVAILABLE_RECRUITS", "List the players looking for a group"},
      {"UI_FIND_LEAVE", "CLOSE_LIST", "Close the list of players"},
      {"UI_FIND_LEAVE", "LEAVE_GROUP", "Leave your group"},
      {"UI_FIND_LEAVE", "DISBAND_GROUP", "Disband your group"},
      {"UI_FIND_LEAVE", "CLICK_TARGET", "Target this player"},
      {"UI_GROUPFIND", "exit", "Close the list"},
      {"UI_GROUPFIND", "name", "Sort by name"},
      {"UI_GROUPFIND", "rc", "Sort by race and profession"},
      {"UI_GROUPFIND", "level", "Sort by level"},
      // The private channel window: its buttons first by part, then by the label each mode gives them.
      {"UI_RADIO_MAIN", "EXIT", "Close"},
      {"UI_RADIO_MAIN", "BUTTON01", "Choose"},
      {"UI_RADIO_MAIN", "BUTTON02", "Choose"},
      {"UI_RADIO_MAIN", "BUTTON03", "Choose"},
      {"UI_RADIO_MAIN", "EMPTY", "Not in use"},
      {"UI_RADIO_MAIN", "Leave", "Leave this channel"},
      {"UI_RADIO_MAIN", "Members", "See who is in this channel"},
      {"UI_RADIO_MAIN", "Change", "Join or make another channel"},
      {"UI_RADIO_MAIN", "Cancel", "Close"},
      {"UI_RADIO_MAIN", "Join", "Join or make a private channel"},
      {"UI_RADIO_MAIN", "Existing", "Join a channel by its number"},
      {"UI_RADIO_MAIN", "New", "Make a new channel"},
      {"UI_RADIO_MAIN", "OK", "Back to the private channels"},
      {"UI_RADIO_MAIN", "No", "Keep the channel open to all"},
      {"UI_RADIO_MAIN", "Yes", "Give the channel a password"},
      {"UI_RADIO_ADMIN", "EXIT", "Close the member list"},
      {"UI_RADIO_ADMIN", "BUTTON01", "Silence the chosen member"},
      {"UI_RADIO_ADMIN", "BUTTON02", "Let the chosen member speak again"},
      {"UI_RADIO_ADMIN", "BUTTON03", "Ban the chosen member"},
      {"UI_RADIO_ADMIN", "BUTTON04", "Put the chosen member out of the channel"},
      {"UI_RADIO_ADMIN", "BUTTON05", "Make the chosen member an owner"},
      {"UI_RADIO_ADMIN", "BUTTON06", "Close the member list"},
      // The star map and the galaxy map share their buttons; the map switch names the other map.
      {"UI_STARMAP", "EXIT", "Close the map"},
      {"UI_STARMAP", "SECTOR_BTTN", "Show the galaxy map"},
      {"UI_STARMAP", "RESIZE_BTTN", "Larger or smaller map"},
      {"UI_STARMAP", "QUESTION_BTTN", "Help for the star map"},
      {"UI_STARMAP", "CENTER_BTTN", "Centre the map on your ship"},
      {"UI_STARMAP", "XYZ_BTTN", "Change the coordinates shown"},
      {"UI_STARMAP", "LABEL_BTTN", "Change which names are shown"},
      {"UI_GALAXYMAP", "EXIT", "Close the map"},
      {"UI_GALAXYMAP", "SECTOR_BTTN", "Show the star map"},
      {"UI_GALAXYMAP", "RESIZE_BTTN", "Larger or smaller map"},
      {"UI_GALAXYMAP", "QUESTION_BTTN", "Help for the galaxy map"},
      {"UI_GALAXYMAP", "CENTER_BTTN", "Centre the map on your sector"},
      {"UI_GALAXYMAP", "XYZ_BTTN", "Change the coordinates shown"},
      {"UI_GALAXYMAP", "LABEL_BTTN", "Change which names are shown"},
      // The HUD: the connection light, the verb buttons (the action's own words), the talk window and
      // the shortcut bars' bank buttons.
      {"UI_PING", "PING", "Connection quality (click for details)"},
      {"UI_VERB", "STRING", "%s"},
      {"UI_TALKTREE", "MORE", "Read on"},
      {"UI_TALKTREE", "SKILLS", "Learn skills"},
      {"UI_TALKTREE", "TRADE", "Trade"},
      {"UI_TALKTREE", "EXIT", "End the conversation"},
      {"UI_SCUT", "GROUP_0", "First set of shortcuts (click for the second)"},
      {"UI_SCUT", "GROUP_1", "Second set of shortcuts (click for the first)"},
      // The slot texts of abilities: on a shortcut bar, on a shortcut being given an ability, and in the
      // skill list (usable or not yet).
      {"GD_SLOT_DATA", "LOC_SHORTCUT", "%s"},
      {"GD_SLOT_DATA", "LOC_SHORTCUT_OPEN", "Choose an ability in the skill window"},
      {"GD_SLOT_DATA", "LOC_SKILL_LIST", "%s"},
      {"GD_SLOT_DATA", "LOC_SKILL_LIST_NA", "%s"},
      // The cargo page, the vault and the equipment page; the trade screen.
      {"UI_PDA_CARGO", "BUTTON00", "Ship equipment"},
      {"UI_PDA_CARGO", "BUTTON01", "Vault"},
      {"UI_PDA_CARGO", "EXIT", "Close the cargo page"},
      {"UI_VAULT", "EXIT", "Close the vault"},
      {"UI_PDA_EQUIP", "STATS_PANEL", "Switch the ship's figures"},
      {"UI_PDA_EQUIP", "EXIT", "Close the equipment page"},
      {"UI_PDA_EQUIP", "FUTURE_WEAPON", "A weapon mount your ship will get"},
      {"UI_PDA_EQUIP", "FUTURE_DEVICE", "A device mount your ship will get"},
      {"UI_TRADE", "COMPARE", "Compare with what you have"},
      {"UI_TRADE", "SORT_PRICE", "Sort by price"},
      {"UI_TRADE", "SORT_NAME", "Sort by name"},
      // The terminals.
      {"UI_MANUFACTURE", "ICON_DEFAULT", "Choose a category"},
      {"UI_MANUFACTURE", "ICON_RECENT", "Recently made items"},
      {"UI_MANUFACTURE", "ICON_GO", "Make the chosen item"},
      {"UI_ANALYZE", "ICON_GO", "Analyze or dismantle the item"},
      {"UI_ANALYZE", "ICON_INV", "Take the item back to your cargo"},
      {"UI_REFINE", "ICON_GO", "Refine the chosen material"},
      // The character screens.
      {"UI_CINFO", "ATTRIBUTES_MENU", "Attributes and skills"},
      {"UI_CINFO", "MISSIONS_MENU", "Missions"},
      {"UI_CINFO", "FACTION_MENU", "Factions"},
      {"UI_CINFO", "EXIT", "Close the character window"},
      {"UI_ATTRB_SKILLS", "MINIMIZE", "Shrink the skill list"},
      {"UI_ATTRB_SKILLS", "MAXIMIZE", "Enlarge the skill list"},
      {"UI_SKILL_INFO", "ABILITY", "%s"},
      {"UI_EXPERIENCE", "COMBAT", "Combat experience"},
      {"UI_EXPERIENCE", "TRADE", "Trade experience"},
      {"UI_EXPERIENCE", "EXPLORE", "Exploration experience"},
  };
  for (const auto& tip : tips) tooltips.Put(tip[0], tip[1], tip[2]);
  window_tips::Put_Category_Icons(tooltips);
}
