#pragma once
// The slot renderer of the manufacturing, analysis and refinery panels: the item's icon with its tech
// level as a Roman numeral written on it, the icon dimmed to half while the slot holds no items.

#include "app/Client/inventory/slot_render.h"

class InvManuRender : public SlotDataRender {
 public:
  InvManuRender();

  SlotDataRender* As_Manu_Render() override { return this; }
  const char* Get_Tool_Tip(std::string* text) override;
  void Refresh(bool force) override;
  int Set_Sort_Level(int level) override;
  TextureClass* Get_Icon_Texture() override;

  FontSys* Peek_Level_Text() const { return Level_Text; }
  // The emissive colour the last refresh gave the icon (1 with items, 0.5 without).
  float Get_Icon_Light() const { return IconLight; }

 protected:
  ~InvManuRender() override;

 private:
  void Hide_Level();

  FontSys* Level_Text = nullptr;
  float IconLight = 1.0f;
};
