// The fuzz entry of the item properties runs over its seeds (updates of the player's ship written by
// the update writer) and their cuts and changed bytes.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "app/shared/auxdata/object_trees.h"
#include "tests/support/aux_update_writer.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/report_capture.h"

extern "C" int Tess_Fuzz_Item_Properties(const uint8_t* data, size_t size);

namespace {

// The server's ship: cargo with two items and an empty slot, an equipped item with its own values.
std::map<std::string, Bytes> Item_Seeds() {
  ShipAuxData ship(101);
  ship.Attach_As_Root();
  AuxUpdateWriter writer;
  const int32_t cargo_ids[] = {0, 1, -1};
  for (int s = 0; s < 3; ++s) {
    ItemRecord* item = ship.Inventory->Cargo->Get_Element(s);
    item->ItemTemplateID->Value = cargo_ids[s];
    item->Quality->Value = s == 0 ? -1.0f : 0.8f;
    item->Structure->Value = 0.5f;
    item->InstanceInfo->Set(s == 1 ? "5:30^9:1.5^18:3^17:1^40:2" : "");
    writer.Send(item);
  }
  EquippedItemRecord* equipped = ship.Inventory->Equipped->Get_Element(0);
  equipped->ItemTemplateID->Value = 2;
  equipped->Quality->Value = 1.5f;
  equipped->Structure->Value = 1.0f;
  equipped->InstanceInfo->Set("34:2.0^21:1.5^28:4");
  equipped->InstanceActivatedEffectInfo->Set("3^4,5");
  equipped->InstanceEquipEffectInfo->Set("7^8");
  equipped->BuilderName->Set("Vessa");
  equipped->ItemState->Value = static_cast<ItemStateEnum>(0x2000);
  writer.Send(equipped);
  InvSlotStruct mount;
  mount.Values[1] = 0x3;
  ship.Inventory->Mounts->Get_Element(0)->Value = mount;
  writer.Send(ship.Inventory->Mounts);
  return {{"seed_indexed", writer.Indexed()}, {"seed_tree", writer.Tree(&ship)}};
}

const std::filesystem::path Corpus() { return std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "item_properties"; }

TEST(ItemPropertiesFuzz, SeedsAreTheWritersUpdates) {
  if (std::getenv("TESS_WRITE_SEEDS") != nullptr) std::filesystem::create_directories(Corpus());
  fuzzseeds::Expect_Seeds_Match(Corpus(), Item_Seeds());
}

TEST(ItemPropertiesFuzz, EntryRunsOverItsSeedsAndTheirVariants) {
  ReportCapture reports;
  fuzzseeds::Run_Seeds_And_Variants(Corpus(), [](const uint8_t* data, size_t size) {
    EXPECT_EQ(Tess_Fuzz_Item_Properties(data, size), 0);
  }, 7);
}

}  // namespace
