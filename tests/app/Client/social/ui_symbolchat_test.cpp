// The popups: symbols of "symbolchatdef.ini" numbered over the groups, the scan stopping at the first
// missing section, over-long assets left out, choices taken once, rebuilds refused while open; and the
// fuzz entry of the chat files over its seed and cuts of it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Qflib/bytesource.h"
#include "Qflib/ini.h"
#include "app/Client/social/ui_symbolchat.h"
#include "tests/support/report_capture.h"

extern "C" int Tess_Fuzz_Chat_Files(const uint8_t* data, size_t size);

namespace {

void Load(INIClass& ini, const std::string& text) {
  BufferSourceClass source(text.data(), static_cast<int>(text.size()));
  ini.Load(source);
}

TEST(SymbolChat, SymbolsAreNumberedOverTheGroups) {
  INIClass ini;
  Load(ini,
       "[GENERIC_INFO_0]\nSymbolString=Attack\nSymbolAsset=G_ATTACK\n"
       "[GENERIC_INFO_1]\nSymbolString=Hold\nSymbolAsset=G_HOLD\n"
       "[TEAM_INFO_1]\nSymbolString=Skipped\n"
       "[CONTEXT_INFO_0]\nSymbolString=Target\nSymbolAsset=G_TARGET\n"
       "[CONTEXT_INFO_1]\nSymbolString=Long\nSymbolAsset=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456\n");
  auto* chat = new SymbolChatInterface(nullptr);
  ReportCapture reports;
  ASSERT_TRUE(chat->Load_Symbols(ini));
  ASSERT_EQ(chat->Get_Options().size(), 3u);
  EXPECT_EQ(chat->Get_Options()[2].Id, 3u);
  EXPECT_EQ(chat->Get_Options()[2].Text, "Target");
  // The 33-character asset (the window styles of this bare test have no "dynawin.ini" to come from).
  int long_assets = 0;
  for (const std::string& text : reports.Texts()) long_assets += text.find("31 characters") != std::string::npos;
  EXPECT_EQ(long_assets, 1);
  EXPECT_TRUE(chat->Handle_Command(3));
  char asset[32] = {};
  bool context = false;
  EXPECT_EQ(chat->Take_Choice(asset, sizeof(asset), &context), 3u);
  EXPECT_STREQ(asset, "G_TARGET");
  EXPECT_TRUE(context);
  EXPECT_EQ(chat->Take_Choice(asset, sizeof(asset), &context), 0u);
  EXPECT_FALSE(chat->Handle_Command(0));
  // A click outside closes it without a choice; the press that opened it, still held, does not.
  chat->Open_At(0.5f, 0.5f);
  chat->Handle_Command(1);
  chat->Update_Click(false, true);
  EXPECT_TRUE(chat->Is_Open()) << "the opening press";
  chat->Update_Click(false, false);
  chat->Update_Click(true, true);
  EXPECT_TRUE(chat->Is_Open());
  chat->Update_Click(false, true);
  EXPECT_FALSE(chat->Is_Open());
  EXPECT_EQ(chat->Popup_Take_Choice(), 0u);
  chat->Release_Ref();
}

TEST(SymbolChat, MissingFileGivesNoSymbols) {
  INIClass ini;
  auto* chat = new SymbolChatInterface(nullptr);
  ReportCapture reports;
  EXPECT_FALSE(chat->Load_Symbols(ini));
  EXPECT_TRUE(chat->Get_Options().empty());
  EXPECT_FALSE(reports.Texts().empty());
  chat->Release_Ref();
}

TEST(OptionPopup, OptionsKeepWhileOpen) {
  auto* popup = new OptionPopupInterface(nullptr);
  popup->Set_Options({"Vex", "Ann"});
  popup->Open_At(1.0f, 0.0f);
  EXPECT_FLOAT_EQ(popup->Get_X(), 320.0f);
  EXPECT_FLOAT_EQ(popup->Get_Y(), 240.0f);
  popup->Set_Options({"Other"});
  ASSERT_EQ(popup->Get_Options().size(), 2u);
  EXPECT_EQ(popup->Get_Options()[1].Id, 2u);
  popup->Close();
  popup->Handle_Command(2);
  EXPECT_EQ(popup->Popup_Take_Choice(), 2u);  // the choice survives the close until taken
  popup->Release_Ref();
  auto* actions = new PlayerActionPopupInterface(nullptr);
  actions->Rebuild();
  ASSERT_EQ(actions->Get_Options().size(), 3u);
  EXPECT_EQ(actions->Get_Options()[2].Text, "Trade");
  actions->Release_Ref();
}

TEST(ChatFilesFuzz, SeedAndCuts) {
  std::ifstream in(std::string(TESS_TEST_DATA) + "/../../fuzz/corpus/chat_files/seed_0", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string seed = bytes.str();
  ASSERT_FALSE(seed.empty());
  ReportCapture reports;
  for (size_t cut = 0; cut < seed.size(); cut += 7)
    EXPECT_EQ(Tess_Fuzz_Chat_Files(reinterpret_cast<const uint8_t*>(seed.data()), cut), 0);
  EXPECT_EQ(Tess_Fuzz_Chat_Files(reinterpret_cast<const uint8_t*>(seed.data()), seed.size()), 0);
}

}  // namespace
