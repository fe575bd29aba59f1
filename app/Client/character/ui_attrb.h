#pragma once
// AttribSummaryInterface: the character summary panel of the attributes page (model "TSI12A", hung on the
// page model's bone "CHAR_ATTRIB"): name, class, total level, the three skill levels, rank, credits and
// experience debt, the experience bars and a picture of the player's avatar. Main thread only.

#include <memory>

#include "app/Client/interface/interface_view.h"

class AvatarPIPClass;
class ExperienceBarsClass;
class FontSys;
class SessionHudClient;
class SpaceClientClass;

class AttribSummaryInterface : public InterfaceClass {
 public:
  AttribSummaryInterface(SpaceClientClass* client, RenderObjClass* host_model);

  void Init();
  void Activate() override;
  void Deactivate() override;
  void Think() override;
  bool Handle_Command(uint32_t) override { return false; }

  void Show_Player_Avatar();
  void Show_Name_And_Class();
  void Show_Levels(bool force);
  void Show_Money(bool force);
  void Show_Rank(bool force);
  void Show_Debt(bool force);

  RenderObjClass* Peek_Model() const { return Model; }
  ExperienceBarsClass* Peek_Experience_Bars() const { return Experience_Bars.get(); }
  AvatarPIPClass* Peek_PIP() const { return PIP.get(); }

 protected:
  ~AttribSummaryInterface() override;

 private:
  void Write(const char* name, const char* text);
  static void Write(FontSys* text_object, const char* text);

  SpaceClientClass* Client;
  RenderObjClass* Host_Model = nullptr;
  RenderObjClass* Model = nullptr;
  std::unique_ptr<ExperienceBarsClass> Experience_Bars;
  FontSys* Name_Text = nullptr;
  FontSys* Level_Text = nullptr;
  FontSys* Class_Text = nullptr;
  FontSys* Rank_Text = nullptr;
  FontSys* Money_Text = nullptr;
  FontSys* Debt_Text = nullptr;
  std::unique_ptr<SessionHudClient> Hud;
  std::unique_ptr<AvatarPIPClass> PIP;
  bool Texts_Loaded = false;
};
