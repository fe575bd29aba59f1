#pragma once
// Test scripts against the manufacture and analysis terminals. A script is a text file of one command
// per line (waits, loops, retries, item lists, slash commands, inventory moves and button requests for
// the open terminal screen); what happens goes to a log file. The terminal screens drive the script
// one line a frame, read and clear the requests it leaves and report each attempt's result back.
//
// Files are opened by plain name in the working directory: the scripts
// "Analyze_Automation_Script.txt" / "Manufacture_Automation_Script.txt", the item lists they name, and
// the logs "QA_AnalyzeLog<stamp>.txt" / "QA_ManufactureLog<stamp>.txt" (the stamp ends in a blank).

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

class ConnectionClass;
class QAAutomationClass;

// One script command: acts when the line begins with its name (case ignored), takes the rest of the
// line after the name and one separator as its argument and empties the line.
class QAScriptCommandClass {
 public:
  static constexpr int NAME_SIZE = 128;
  static constexpr int32_t STOP = 0;
  static constexpr int32_t CONTINUE = 1;
  static constexpr int32_t END_OF_ITEMS = 2;

  explicit QAScriptCommandClass(const char* name);
  virtual ~QAScriptCommandClass() = default;
  // 1 to go on, 0 or 2 to stop the script. The line is the command's own copy.
  virtual int32_t Execute(char* line, const char* item) = 0;
  const char* Get_Name() const { return Name; }

 protected:
  // When the line begins with the name: copies the argument (may be empty), empties the line, true.
  bool Take(char* line, char* argument, int argument_size) const;

 private:
  char Name[NAME_SIZE] = {};
};

class QAAutomationClass {
 public:
  static constexpr int MAX_COMMANDS = 256;
  static constexpr int MAX_LINES = 256;
  static constexpr int LINE_SIZE = 256;  // 255 characters and the zero
  static constexpr int32_t CARGO_INVENTORY = 1;
  static constexpr int32_t DESTROY_INVENTORY = 11;
  static constexpr int32_t LAB_TARGET_INVENTORY = 12;
  static constexpr int32_t CHAT_SLASH_COMMAND = 4;

  // The clocks the script reads: seconds since the epoch and the local time of a moment.
  struct Clock {
    time_t (*Now)() = nullptr;
    bool (*Local)(time_t when, struct tm* out) = nullptr;
  };
  static Clock System_Clock();

  explicit QAAutomationClass(Clock clock = System_Clock());
  ~QAAutomationClass();
  QAAutomationClass(const QAAutomationClass&) = delete;
  QAAutomationClass& operator=(const QAAutomationClass&) = delete;

  // Start or stop a script of that kind (starting one stops the other).
  void Toggle_Analyze(int32_t player_id, ConnectionClass* connection);
  void Toggle_Manufacture(int32_t player_id, ConnectionClass* connection);
  // At most one script line, when a script runs and the clock is past the wait time.
  void Next_Command();
  void Log_Game_Result(const char* text);
  // After a failed attempt: back to the line after "RetryBegin" while retries are left.
  void Retry_On_Failure();
  void Stop_Analyze(const char* reason);
  void Stop_Manufacture(const char* reason);

  bool Is_Analyze_Running() const { return AnalyzeRunning; }
  bool Is_Manufacture_Running() const { return ManufactureRunning; }

  // The requests the terminal screens read and clear.
  bool AnalyzeGo = false;
  bool AnalyzeReturnItem = false;
  bool ManufactureRefresh = false;
  bool ManufactureGo = false;
  bool ManufactureFirstRecipe = false;

  // ---- for the commands ----
  void Log(const char* format, ...);
  void Log_Verbose(const char* format, ...);
  bool Send_Chat(const char* text);
  bool Send_Inventory(int32_t from_inv, int32_t from_slot, int32_t to_inv, int32_t to_slot, int32_t count);
  void Wait(const char* seconds);
  int32_t Next_Item(const char* file_name);
  void Set_Loop_Line() { LoopLine = CurrentLine; }
  void Loop_Back() { CurrentLine = LoopLine; }
  void Set_Retry_Line() { RetryLine = CurrentLine; }
  void Set_Retry_Maximum(int32_t count) { RetryMaximum = count; }
  void Set_Verbose(bool on) { Verbose = on; }

  int32_t Get_Line_Count() const { return int32_t(Lines.size()); }
  int32_t Get_Current_Line() const { return CurrentLine; }
  int32_t Get_Retry_Count() const { return RetryCount; }
  const char* Get_Current_Item() const { return CurrentItem; }
  time_t Get_Wait_Time() const { return WaitTime; }

 private:
  void Start(bool analyze, int32_t player_id, ConnectionClass* connection);
  void Stop(bool analyze, const char* reason);
  void Load_Script(const char* file_name);
  void Stamp(const char* format, char* out, size_t size);

  Clock Clocks;
  FILE* ItemFile = nullptr;
  bool Verbose = true;
  FILE* LogFile = nullptr;
  bool AnalyzeRunning = false;
  bool ManufactureRunning = false;
  time_t WaitTime = 0;
  std::vector<std::unique_ptr<QAScriptCommandClass>> Commands;
  std::vector<std::vector<char>> Lines;
  int32_t CurrentLine = 0;
  int32_t LoopLine = 0;
  int32_t RetryLine = 0;
  ConnectionClass* Connection = nullptr;
  int32_t PlayerID = 0;
  int32_t RetryMaximum = 10;
  int32_t RetryCount = 0;
  char CurrentItem[LINE_SIZE] = {};
};

// The program's one instance, made at the first use.
QAAutomationClass& QA_Automation();

// The brain and the scripts send slash commands from local files, destroy cargo and spam actions, so
// their keys work only with the developer switch (TESSIVAL_DEVELOPER=1), as the light editors' saving.
bool QA_Tools_Allowed();
