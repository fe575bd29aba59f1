#pragma once
// The petition entry window of the gameplay and stuck categories: subject and description go out with
// the category.

#include <cstdint>

#include "app/Client/options/ui_petition.h"

class PetitionStuckEntryInterface : public PetitionEntryInterface {
 public:
  PetitionStuckEntryInterface(ChatPanelInterface* panel, std::shared_ptr<OptionServices> services, int32_t category)
      : PetitionEntryInterface(panel, std::move(services)), Category(category) {}
  bool Submit() override;
  int32_t Get_Category() const { return Category; }

 private:
  int32_t Category;
};
