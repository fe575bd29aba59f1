// Fuzz entry for the chat files the client reads: the input is read as "symbolchatdef.ini" (the symbol
// chat's symbols, every choice taken into a 32-character buffer) and as "chat.ini" (the quick messages
// of a character's section).
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library app_client_social. The tests compile this file
// with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Chat_Files.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Qflib/bytesource.h"
#include "Qflib/ini.h"
#include "app/Client/social/ui_symbolchat.h"

extern "C" int Tess_Fuzz_Chat_Files(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  INIClass ini;
  BufferSourceClass source(data, static_cast<int>(size));
  ini.Load(source);

  SymbolChatInterface* symbols = new SymbolChatInterface(nullptr);
  symbols->Load_Symbols(ini);
  for (const auto& option : symbols->Get_Options()) {
    symbols->Handle_Command(option.Id);
    char asset[32];
    bool context = false;
    if (symbols->Take_Choice(asset, sizeof(asset), &context) != option.Id) __builtin_trap();
    if (std::strlen(asset) > SymbolChatInterface::MAX_ASSET) __builtin_trap();
  }
  symbols->Release_Ref();

  // The quick messages of the first section, as the chat entry reads them.
  if (INISectionClass* section = ini.First_Section()) {
    for (int n = 1; n <= 9; ++n) {
      char key[16];
      std::snprintf(key, sizeof(key), "MSG_%d", n);
      char text[256];
      ini.Get_String(section->Get_Name(), key, "", text, sizeof(text));
      if (std::strlen(text) >= sizeof(text)) __builtin_trap();
    }
  }
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Chat_Files(data, size); }
#endif
