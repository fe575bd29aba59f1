/*
 * Checks the texts a client object derives from its aux data: its name, titled display name,
 * combat level suffix and guild label with colour, along with the rescue beacon flag. Each test
 * pairs an object with a sender tree of the same kind and id. A value is set on a sender leaf,
 * written out as update bytes and applied to the object's own tree, so the getters under test see
 * it as a received update. The session finds objects by id, and the object with id 1 is the local
 * player against whom guild labels are judged.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "app/Client/world/client_object.h"
#include "app/shared/auxdata/aux_data.h"
#include "app/shared/auxdata/object_trees.h"
#include "app/shared/linear_buffer.h"
#include "tests/support/aux_update_writer.h"

namespace {

// A session that knows the objects of the test by id; the local player is id 1.
class NameSession : public ClientObjectSessionInterface {
 public:
  // Uses find rather than operator[], so asking for an unknown id gives null and leaves no empty
  // entry behind.
  ClientObjectInterface* Find_Object(int32_t id) override {
    auto it = Objects.find(id);
    return it == Objects.end() ? nullptr : it->second;
  }
  bool Remove_Object(int32_t) override { return false; }
  uint32_t Get_Client_Time() const override { return 1000; }
  uint32_t Get_Frame_Elapsed_Ms() const override { return 100; }
  int32_t Get_Player_Game_ID() const override { return 1; }
  bool Get_Sector_Bounds(Vector3&, Vector3&) const override { return false; }
  RenderStateListTableClass* Get_Render_State_Table() override { return nullptr; }
  bool Is_Overbright_On() const override { return false; }
  std::map<int32_t, ClientObjectClass*> Objects;
};

// An object whose tree receives updates written from a sender tree of the same shape.
struct Named {
  // The sender tree is made with the object's kind and id, which keeps the two trees the same
  // shape. Registering the object lets others reach it through the session, as the guild test
  // needs for the local player.
  Named(NameSession& session, int kind, int32_t id)
      : Object(std::make_unique<ClientObjectClass>(&session, kind, id)), Sender(Create_Aux_Data(kind, id)) {
    session.Objects[id] = Object.get();
  }
  template <class T>
  T* Leaf(const char* key) {
    // Searches the sender tree, not the object's: a value set on the leaf stays unseen by the
    // object until Send carries it over.
    return Find_Delta<T>(Sender.get(), key);
  }
  void Set_Text(const char* key, const char* text) {
    DeltaStringClass* leaf = Leaf<DeltaStringClass>(key);
    // A failed ASSERT leaves this helper only; the calling test goes on.
    ASSERT_NE(leaf, nullptr) << key;
    leaf->Set(text);
    Send(leaf);
  }
  void Send(DeltaClass* node) {
    AuxUpdateWriter w;
    w.Send(node);
    auto bytes = w.Tree(Sender.get());
    // The buffer is built over the storage of bytes, so bytes has to stay alive until the update
    // has been applied.
    LinearBuffer in(bytes.data(), int(bytes.size()), 16, false);
    ASSERT_TRUE(Apply_Aux_Data(Object->Peek_Aux_Data(), in, nullptr));
  }
  // Name and rank travel as two updates. In between, the object has the new guild with the old
  // rank, so labels are read only after both.
  void Set_Guild(const char* guild, int32_t rank) {
    Set_Text("GuildName", guild);
    auto* leaf = Leaf<DeltaTemplateClass<GuildRankType>>("GuildRank");
    ASSERT_NE(leaf, nullptr);
    leaf->Set(static_cast<GuildRankType>(rank));
    Send(leaf);
  }
  std::string Name() {
    // Starting from "junk" shows that the getter replaces the text, even when the result is empty.
    StringClass s("junk");
    Object->Get_Name(s);
    return s.Peek_Buffer();
  }
  std::string Display() {
    StringClass s("junk");
    Object->Get_Display_Name(s);
    return s.Peek_Buffer();
  }
  std::string Label() {
    StringClass s("junk");
    Object->Get_Guild_Label(s);
    return s.Peek_Buffer();
  }
  std::unique_ptr<ClientObjectClass> Object;
  std::unique_ptr<AuxRecordNode> Sender;
};

// In each half the fallback value is set first and the preferred one second, so the later check
// proves that the preferred value displaces one already shown.
TEST(ObjectNames, NameFallsBackByKindAndToUnknown) {
  NameSession session;
  Named player(session, 1, 1);
  Named npc(session, 0, 7);
  EXPECT_EQ(player.Name(), "Unknown");
  EXPECT_EQ(npc.Name(), "Unknown");
  // A player's ship without an owner goes by its name.
  player.Set_Text("Name", "Corvette");
  EXPECT_EQ(player.Name(), "Corvette");
  player.Set_Text("Owner", "Ayla");
  EXPECT_EQ(player.Name(), "Ayla");
  // Other ships prefer the name.
  npc.Set_Text("Owner", "Pirate Lord");
  EXPECT_EQ(npc.Name(), "Pirate Lord");
  npc.Set_Text("Name", "Raider");
  EXPECT_EQ(npc.Name(), "Raider");
}

TEST(ObjectNames, DisplayNameTakesTitleThenRank) {
  NameSession session;
  Named ship(session, 1, 1);
  ship.Set_Text("Owner", "Ayla");
  EXPECT_EQ(ship.Display(), "Ayla");
  // An empty title counts as no title, so the rank is used. Once the title is "Admiral" it
  // replaces "Captain" instead of joining it.
  ship.Set_Text("Title", "");
  ship.Set_Text("Rank", "Captain");
  EXPECT_EQ(ship.Display(), "Captain Ayla");
  ship.Set_Text("Title", "Admiral");
  EXPECT_EQ(ship.Display(), "Admiral Ayla");
}

TEST(ObjectNames, UpdateDisplayNameOnlyOnChange) {
  NameSession session;
  Named ship(session, 1, 1);
  ship.Set_Text("Owner", "Ayla");
  StringClass text("before");
  EXPECT_TRUE(ship.Object->Update_Display_Name(text));
  EXPECT_STREQ(text.Peek_Buffer(), "Ayla");
  // The answer depends on the marked aux changes: once they are cleared the call returns false and
  // leaves the caller's text alone, until the next update marks the tree again.
  ship.Object->Clear_Aux_Changes();
  text = "kept";
  EXPECT_FALSE(ship.Object->Update_Display_Name(text));
  EXPECT_STREQ(text.Peek_Buffer(), "kept");
  ship.Set_Text("Title", "Doctor");
  EXPECT_TRUE(ship.Object->Update_Display_Name(text));
  EXPECT_STREQ(text.Peek_Buffer(), "Doctor Ayla");
}

TEST(ObjectNames, CombatLevelSuffix) {
  NameSession session;
  Named ship(session, 0, 7);
  StringClass text;
  ship.Object->Get_Combat_Level_Text(text);
  EXPECT_STREQ(text.Peek_Buffer(), "") << "no level from the server, no suffix";
  IntLeaf* level = ship.Leaf<IntLeaf>("CombatLevel");
  ASSERT_NE(level, nullptr);
  level->Set(12);
  ship.Send(level);
  ship.Object->Get_Combat_Level_Text(text);
  // The suffix brings its own leading space.
  EXPECT_STREQ(text.Peek_Buffer(), " (Combat Lvl 12)");
}

TEST(ObjectNames, GuildLabelsAndColoursByMembership) {
  NameSession session;
  Named player(session, 1, 1);
  Named other(session, 0, 7);
  // The local player's guild is the reference: members of Nightfall get a label with their rank
  // title, members of other guilds get the guild name alone.
  player.Set_Guild("Nightfall", 4);
  EXPECT_EQ(player.Label(), "[Nightfall Officer]");
  EXPECT_EQ(other.Label(), "");  // rank 0: no label
  EXPECT_FALSE(other.Object->Has_Guild_Rank() && other.Object->Get_Guild_Rank() != 0);

  struct Case {
    const char* Guild;
    int32_t Rank;
    const char* Label;
    bool Coloured;
    Vector3 Colour;
  };
  const Case cases[] = {
      {"Nightfall", 1, "[Nightfall Recruit]", true, Vector3(0.66f, 0.0f, 0.0f)},
      {"Nightfall", 2, "[Nightfall Member]", true, Vector3(0.66f, 0.0f, 0.66f)},
      {"Nightfall", 5, "[Nightfall Leader]", true, Vector3(1.0f, 1.0f, 1.0f)},
      {"Dawnguard", 3, "[Dawnguard]", true, Vector3(0.31f, 1.0f, 0.0f)},
      {"Dawnguard", 2, "[Dawnguard]", false, Vector3()},
      // Names that differ only in case are different guilds.
      {"NIGHTFALL", 4, "[NIGHTFALL]", false, Vector3()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Guild) + " " + std::to_string(c.Rank));
    other.Set_Guild(c.Guild, c.Rank);
    // The change is tied to the update, not to the resulting text: going from Dawnguard rank 3 to
    // rank 2 leaves the label at "[Dawnguard]" and still counts.
    EXPECT_TRUE(other.Object->Guild_Label_Changed());
    EXPECT_EQ(other.Label(), c.Label);
    EXPECT_EQ(other.Object->Get_Guild_Rank(), c.Rank);
    // No expected colour has a negative part, so -1 reveals a write made when the call returns
    // false.
    Vector3 colour(-1.0f, -1.0f, -1.0f);
    EXPECT_EQ(other.Object->Get_Guild_Label_Colour(colour), c.Coloured);
    if (c.Coloured) {
      EXPECT_FLOAT_EQ(colour.x, c.Colour.x);
      EXPECT_FLOAT_EQ(colour.y, c.Colour.y);
      EXPECT_FLOAT_EQ(colour.z, c.Colour.z);
    } else {
      EXPECT_FLOAT_EQ(colour.x, -1.0f);  // untouched
    }
    other.Object->Clear_Aux_Changes();
    EXPECT_FALSE(other.Object->Guild_Label_Changed());
  }
}

TEST(ObjectNames, TheRescueBeaconIsAShipsAuxValue) {
  NameSession session;
  Named ship(session, 0, 30);
  EXPECT_FALSE(ship.Object->Is_Rescue_Beacon_Active());
  auto* beacon = ship.Leaf<DeltaTemplateClass<bool>>("IsRescueBeaconActive");
  ASSERT_NE(beacon, nullptr);
  beacon->Set(true);
  ship.Send(beacon);
  EXPECT_TRUE(ship.Object->Is_Rescue_Beacon_Active());
  beacon->Set(false);
  ship.Send(beacon);
  EXPECT_FALSE(ship.Object->Is_Rescue_Beacon_Active());
  Named planet(session, 3, 41);
  EXPECT_FALSE(planet.Object->Is_Rescue_Beacon_Active());
  // The bound effects are the object's watcher list, made on first use.
  EXPECT_EQ(ship.Object->Get_Bound_Effects(), ship.Object->Get_Watcher_List());
  EXPECT_NE(ship.Object->Get_Bound_Effects(), nullptr);
}

TEST(ObjectNames, NonShipsHaveNoGuild) {
  NameSession session;
  Named planet(session, 3, 40);
  EXPECT_FALSE(planet.Object->Has_Guild_Rank());
  EXPECT_EQ(planet.Object->Get_Guild_Rank(), 0);
  // A kind without guild data empties the text it is given instead of leaving "junk" in it.
  EXPECT_EQ(planet.Label(), "");
  Vector3 colour;
  EXPECT_FALSE(planet.Object->Get_Guild_Label_Colour(colour));
}

}  // namespace
