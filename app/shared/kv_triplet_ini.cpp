/*
 * Adapts an INI database to the section view that the shared loader reads, then hands the loading
 * to that loader. The view gathers pointers to the sections and entries once, in linked-list
 * order, so that the loader can reach them by index.
 */
#include "Qflib/ini.h"
#include "base/report/debug_report.h"
#include "app/shared/kv_triplet.h"

#include <vector>

namespace {

// The sections and entries of an INI database, taken once in file order.
class INISectionView : public KVSectionSource {
 public:
  // Only pointers are kept, so the database must outlive the view and must not lose sections or
  // entries while it is in use.
  explicit INISectionView(const INIClass& ini) {
    for (INISectionClass* section = ini.First_Section(); section != nullptr; section = section->Next_Section()) {
      SectionEntries entries;
      for (INIEntryClass* entry = section->First_Entry(); entry != nullptr; entry = entry->Next_Entry())
        entries.push_back(entry);
      Sections.push_back({section, std::move(entries)});
    }
  }

  int Section_Count() const override { return static_cast<int>(Sections.size()); }
  const char* Section_Name(int s) const override { return Sections[static_cast<size_t>(s)].first->Get_Name(); }
  int Entry_Count(int s) const override { return static_cast<int>(Sections[static_cast<size_t>(s)].second.size()); }
  const char* Entry_Name(int s, int e) const override { return Entry(s, e)->Get_Key(); }
  const char* Entry_Value(int s, int e) const override { return Entry(s, e)->Get_Value(); }

 private:
  using SectionEntries = std::vector<const INIEntryClass*>;
  const INIEntryClass* Entry(int s, int e) const {
    return Sections[static_cast<size_t>(s)].second[static_cast<size_t>(e)];
  }
  std::vector<std::pair<const INISectionClass*, SectionEntries>> Sections;
};

}  // namespace

bool KV_Read_Sections(KVTripletList& list, const INIClass* ini, const char* section_base) {
  if (ini == nullptr) {
    G_ASSERT(ini);
    return false;
  }
  const INISectionView view(*ini);
  // The view converts to KVSectionSource, so this picks the other overload and does not recurse.
  return KV_Read_Sections(list, view, section_base);
}
