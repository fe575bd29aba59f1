/*
 * Runs a text script that drives repeated analyze or manufacture work in the client and logs what
 * happens, one script line per Next_Command call. Start, reached through the two toggles, opens a
 * log, marks one mode as running and loads the script into Lines. The modes share the log, the
 * item file and the script position, so starting one stops the other. Next_Command offers a copy
 * of the current line to the command objects, and the one whose name begins it sends packets,
 * raises a flag, sets a wait or moves through the script. The end of the item file ends the run.
 */
#include "app/Client/movies/qa/qa_automation.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/Common/connect.h"
#include "app/Packets/pkclientchat.h"
#include "app/Packets/pkitem.h"
#include "platform/kernel/kernel.h"

namespace {

// Seconds since 1970 that never step (the kernel's steady calendar): the waits of a script are measured on
// it, so that a correction of the system's clock neither holds a script back nor cuts a wait short.
time_t System_Now() { return static_cast<time_t>(plat::Steady_Calendar_Ms() / 1000); }
bool System_Local(time_t when, struct tm* out) { return localtime_r(&when, out) != nullptr; }

// Reads one line of at most 255 characters without its line end. An overlong line is consumed to its
// end and reported through *too_long; false at the end of the file.
bool Read_Line(FILE* file, char* out, int size, bool* too_long) {
  *too_long = false;
  if (fgets(out, size, file) == nullptr) return false;
  size_t length = strlen(out);
  // fgets keeps the newline when the whole line fitted. Without one, and not at the end of the
  // file, the buffer filled up first, so the rest is read away and the next call starts on a fresh
  // line.
  if (length > 0 && out[length - 1] == '\n') {
    out[--length] = 0;
  } else if (!feof(file)) {
    *too_long = true;
    int c;
    while ((c = fgetc(file)) != EOF && c != '\n') {}
  }
  // Drops the carriage return that a file with CRLF line ends leaves behind; otherwise it would
  // end up in arguments and file names.
  if (length > 0 && out[length - 1] == '\r') out[--length] = 0;
  return true;
}

enum class Kind {
  GET_NEXT_ITEM, ITEM_SLASH, SLASH, MOVE_TO_ANALYZE, ANALYZE, STORE_ANALYZED, WAIT, STAR_WAIT, DESTROY_CARGO,
  MANUFACTURE, SELECT_RECIPE, SELECT_FIRST_RECIPE, LOOP_BEGIN, LOOP_BACK, CLOSE_STAR, VERBOSE_OFF,
  FAILURE_RETRIES, RETRY_BEGIN,
};

// One class serves all built-in commands and tells them apart by Kind. Owner is a plain back
// pointer to the automation whose Commands list owns this object, so it stays valid as long as
// that automation keeps its address.
class BuiltinCommand : public QAScriptCommandClass {
 public:
  BuiltinCommand(QAAutomationClass* owner, const char* name, Kind kind)
      : QAScriptCommandClass(name), Owner(owner), What(kind) {}

  int32_t Execute(char* line, const char* item) override {
    char argument[QAAutomationClass::LINE_SIZE];
    // CONTINUE is returned both for a line that belongs to another command and for one handled
    // here. After a match Take has emptied the line, so no later command in the list takes it too.
    if (!Take(line, argument, sizeof(argument))) return CONTINUE;
    const char* name = Get_Name();
    QAAutomationClass& qa = *Owner;
    switch (What) {
      case Kind::GET_NEXT_ITEM:
        // The one case that passes on a status of its own: STOP when the item file can't be opened
        // and END_OF_ITEMS when it runs out, both of which make Next_Command end the run.
        return qa.Next_Item(argument);
      case Kind::ITEM_SLASH: {
        // Argument and item hold at most LINE_SIZE - 1 characters each, so with the blank and the
        // final zero the text just fits.
        char text[2 * QAAutomationClass::LINE_SIZE];
        snprintf(text, sizeof(text), "%s %s", argument, item);
        if (qa.Send_Chat(text)) qa.Log_Verbose("%s %s\n", name, text);
        break;
      }
      case Kind::SLASH:
        if (qa.Send_Chat(argument)) qa.Log_Verbose("%s %s\n", name, argument);
        break;
      case Kind::MOVE_TO_ANALYZE:
        if (qa.Send_Inventory(QAAutomationClass::CARGO_INVENTORY, 0, QAAutomationClass::LAB_TARGET_INVENTORY, 0, 1))
          qa.Log_Verbose("%s %s \n", name, item);
        break;
      // Raises a request flag and sends no packet itself, like the other flag commands below.
      // Start clears all these flags, so a request from an earlier run does not carry over.
      case Kind::ANALYZE: qa.AnalyzeGo = true; qa.Log_Verbose("%s\n", name); break;
      case Kind::STORE_ANALYZED: qa.AnalyzeReturnItem = true; qa.Log_Verbose("%s\n", name); break;
      case Kind::WAIT:
        qa.Wait(argument);
        qa.Log_Verbose("%s %s \n", name, argument);
        break;
      case Kind::STAR_WAIT:
        qa.Log("\n**");
        qa.Wait(argument);
        qa.Log_Verbose("%s %s", name, argument);
        break;
      case Kind::DESTROY_CARGO: {
        bool sent = true;
        // One request for each of cargo slots 0 to 7. The loop ends at the first failed send, so a
        // lost connection is logged once and not eight times.
        for (int32_t slot = 0; slot < 8 && sent; ++slot)
          sent = qa.Send_Inventory(QAAutomationClass::CARGO_INVENTORY, slot, QAAutomationClass::DESTROY_INVENTORY, 0, 99);
        if (sent) qa.Log_Verbose("%s \n", name);
        break;
      }
      case Kind::MANUFACTURE: qa.ManufactureGo = true; qa.Log_Verbose("%s\n", name); break;
      case Kind::SELECT_RECIPE: qa.ManufactureRefresh = true; qa.Log_Verbose("%s\n", name); break;
      case Kind::SELECT_FIRST_RECIPE: qa.ManufactureFirstRecipe = true; qa.Log_Verbose("%s\n", name); break;
      case Kind::LOOP_BEGIN: qa.Set_Loop_Line(); qa.Log_Verbose("%s\n", name); break;
      case Kind::LOOP_BACK: qa.Loop_Back(); qa.Log_Verbose("%s\n", name); break;
      case Kind::CLOSE_STAR: qa.Log("**\n"); break;
      // Logged before the switch, since Log_Verbose writes nothing once Verbose is false.
      case Kind::VERBOSE_OFF: qa.Log_Verbose("%s\n", name); qa.Set_Verbose(false); break;
      case Kind::FAILURE_RETRIES:
        qa.Set_Retry_Maximum(atoi(argument));
        qa.Log_Verbose("%s %s\n", name, argument);
        break;
      case Kind::RETRY_BEGIN: qa.Set_Retry_Line(); qa.Log_Verbose("%s\n", name); break;
    }
    return CONTINUE;
  }

 private:
  QAAutomationClass* Owner;
  Kind What;
};

const char* const CONNECTION_LOST = "Error: Lost Connection Channel : Unable to send packets\n";

}  // namespace

QAScriptCommandClass::QAScriptCommandClass(const char* name) { snprintf(Name, sizeof(Name), "%s", name); }

// Matches by prefix, ignoring case: "waitseconds 5" against "WaitSeconds" skips 11 characters and
// one separator and leaves "5". The separator may be any character, and further blanks stay in the
// argument. A new command whose name extends an existing one must stand before it in the table, or
// the shorter name takes its lines.
bool QAScriptCommandClass::Take(char* line, char* argument, int argument_size) const {
  const size_t length = strlen(Name);
  argument[0] = 0;
  if (length == 0 || strncasecmp(line, Name, length) != 0) return false;
  const char* rest = line + length;
  if (*rest != 0) ++rest;  // the separator
  snprintf(argument, size_t(argument_size), "%s", rest);
  // Marks the line as used. This writes into the caller's buffer, which is why Next_Command passes
  // a copy and not the stored script line.
  line[0] = 0;
  return true;
}

QAAutomationClass::Clock QAAutomationClass::System_Clock() { return Clock{&System_Now, &System_Local}; }

QAAutomationClass::QAAutomationClass(Clock clock) : Clocks(clock) {
  // Either function may be left null and is then replaced by the system one. This has to come
  // before the first use of the clock, in setting WaitTime.
  if (Clocks.Now == nullptr) Clocks.Now = &System_Now;
  if (Clocks.Local == nullptr) Clocks.Local = &System_Local;
  WaitTime = Clocks.Now();
  static const struct { const char* Name; Kind What; } TABLE[] = {
      {"GetNextItemFromFile", Kind::GET_NEXT_ITEM}, {"ItemSlashCommand", Kind::ITEM_SLASH},
      {"SlashCommand", Kind::SLASH}, {"MoveInventoryToAnalyze", Kind::MOVE_TO_ANALYZE},
      {"Analyze", Kind::ANALYZE}, {"StoreAnalyzedInventory", Kind::STORE_ANALYZED},
      {"WaitSeconds", Kind::WAIT}, {"StarStarWaitSeconds", Kind::STAR_WAIT},
      {"DestroyCargo", Kind::DESTROY_CARGO}, {"Manufacture", Kind::MANUFACTURE},
      {"SelectRecipe", Kind::SELECT_RECIPE}, {"SelectFirstRecipe", Kind::SELECT_FIRST_RECIPE},
      {"LoopBegin", Kind::LOOP_BEGIN}, {"LoopBackToBegin", Kind::LOOP_BACK},
      {"CloseStarStar", Kind::CLOSE_STAR}, {"VerboseOff", Kind::VERBOSE_OFF},
      {"FailureRetries", Kind::FAILURE_RETRIES}, {"RetryBegin", Kind::RETRY_BEGIN},
  };
  for (const auto& entry : TABLE) Commands.push_back(std::make_unique<BuiltinCommand>(this, entry.Name, entry.What));
}

QAAutomationClass::~QAAutomationClass() {
  if (LogFile != nullptr) fclose(LogFile);
  if (ItemFile != nullptr) fclose(ItemFile);
}

void QAAutomationClass::Log(const char* format, ...) {
  if (LogFile == nullptr) return;
  va_list args;
  va_start(args, format);
  vfprintf(LogFile, format, args);
  va_end(args);
  // Flushed after each entry so that the log is up to date while the run goes on, and keeps its
  // last entries if the client dies.
  fflush(LogFile);
}

void QAAutomationClass::Log_Verbose(const char* format, ...) {
  if (LogFile == nullptr || !Verbose) return;
  va_list args;
  va_start(args, format);
  vfprintf(LogFile, format, args);
  va_end(args);
  fflush(LogFile);
}

void QAAutomationClass::Stamp(const char* format, char* out, size_t size) {
  struct tm local = {};
  // Leaves an empty string when the local time can't be had, so callers can print the result
  // either way.
  out[0] = 0;
  if (Clocks.Local(Clocks.Now(), &local)) strftime(out, size, format, &local);
}

bool QAAutomationClass::Send_Chat(const char* text) {
  if (Connection == nullptr) {
    Log("%s", CONNECTION_LOST);
    return false;
  }
  ClientChatPacketClass packet(PlayerID, text, uint8_t(CHAT_SLASH_COMMAND), nullptr);
  Connection->Send_Packet(&packet);
  return true;
}

bool QAAutomationClass::Send_Inventory(int32_t from_inv, int32_t from_slot, int32_t to_inv, int32_t to_slot,
                                       int32_t count) {
  if (Connection == nullptr) {
    Log("%s", CONNECTION_LOST);
    return false;
  }
  InventoryPacketClass packet(PlayerID, from_inv, from_slot, to_inv, to_slot, count);
  Connection->Send_Packet(&packet);
  return true;
}

// Next_Command needs a time strictly after WaitTime: a wait of 5 set at second 100 gives 105, and
// the next line runs at 106 at the earliest. Text that is no number waits as for 0.
void QAAutomationClass::Wait(const char* seconds) { WaitTime = Clocks.Now() + atoi(seconds); }

int32_t QAAutomationClass::Next_Item(const char* file_name) {
  // The name counts only while no item file is open. Later calls go on reading the open file, so a
  // looping script gets one item per pass.
  if (ItemFile == nullptr) {
    Log("QA Automation : Opening Item File %s\n\n\n", file_name);
    ItemFile = fopen(file_name, "r");
    if (ItemFile == nullptr) {
      Log("Error : Cannot Open item list file %s\n", file_name);
      return QAScriptCommandClass::STOP;
    }
  }
  char item[LINE_SIZE];
  bool too_long = false;
  while (Read_Line(ItemFile, item, sizeof(item), &too_long)) {
    if (too_long) {
      Log("Error : Item name longer than %d characters skipped: %s\n", LINE_SIZE - 1, item);
      continue;
    }
    snprintf(CurrentItem, sizeof(CurrentItem), "%s", item);
    Log("\n----------- Processing item... : %s \n", CurrentItem);
    // Each new item starts with the full number of retries.
    RetryCount = 0;
    return QAScriptCommandClass::CONTINUE;
  }
  fclose(ItemFile);
  ItemFile = nullptr;
  return QAScriptCommandClass::END_OF_ITEMS;
}

void QAAutomationClass::Log_Game_Result(const char* text) { Log(" >>>>>> GAME_RESULT : %s\n", text); }

// Sends the script back to the retry line, so the next Next_Command call goes on from there. With
// the maximum of 10 set by Start, the retries are logged as 0 to 9; after that the script just
// runs on.
void QAAutomationClass::Retry_On_Failure() {
  if (RetryCount >= RetryMaximum) return;
  Log(" ----- Failure Retry : %d\n", RetryCount);
  ++RetryCount;
  CurrentLine = RetryLine;
}

void QAAutomationClass::Stop(bool analyze, const char* reason) {
  char stamp[64];
  Stamp("%m-%d %H:%M:%S ", stamp, sizeof(stamp));
  // The closing entry must be written before the log is closed, as Log does nothing without an
  // open file.
  Log(analyze ? "\n\nStop_Analyze : %s %s\n" : "Stop_Manufacture : %s %s\n", reason, stamp);
  (analyze ? AnalyzeRunning : ManufactureRunning) = false;
  if (LogFile != nullptr) fclose(LogFile);
  LogFile = nullptr;
  if (ItemFile != nullptr) fclose(ItemFile);
  ItemFile = nullptr;
}

void QAAutomationClass::Stop_Analyze(const char* reason) { Stop(true, reason); }
void QAAutomationClass::Stop_Manufacture(const char* reason) { Stop(false, reason); }

void QAAutomationClass::Start(bool analyze, int32_t player_id, ConnectionClass* connection) {
  // Asking for the mode that is already running stops it and starts nothing new.
  if (analyze ? AnalyzeRunning : ManufactureRunning) {
    Stop(analyze, analyze ? "User Toggled Stop Analyze" : "User Toggled Stop Manufacture");
  } else {
    // The other mode must end before the log is opened below: Stop writes its last entry to the
    // shared LogFile and closes it.
    if (analyze && ManufactureRunning) Stop(false, "User Started Analyze");
    if (!analyze && AnalyzeRunning) Stop(true, "User Started to Manufacture");
    AnalyzeGo = AnalyzeReturnItem = ManufactureRefresh = ManufactureGo = ManufactureFirstRecipe = false;
    Verbose = true;
    RetryMaximum = 10;
    RetryCount = 0;
    WaitTime = Clocks.Now();
    if (ItemFile != nullptr) fclose(ItemFile);
    ItemFile = nullptr;
    Lines.clear();
    CurrentLine = LoopLine = RetryLine = 0;
    char stamp[64];
    Stamp("%m_%d_%H_%M_%S ", stamp, sizeof(stamp));
    char log_name[128];
    snprintf(log_name, sizeof(log_name), analyze ? "QA_AnalyzeLog%s.txt" : "QA_ManufactureLog%s.txt", stamp);
    LogFile = fopen(log_name, "w");
    // Without a log no run starts. The running flag is set before Load_Script because that method
    // uses it to tell which mode to stop when the script can't be opened.
    if (LogFile != nullptr) {
      (analyze ? AnalyzeRunning : ManufactureRunning) = true;
      Load_Script(analyze ? "Analyze_Automation_Script.txt" : "Manufacture_Automation_Script.txt");
    }
  }
  PlayerID = player_id;
  Connection = connection;
}

void QAAutomationClass::Toggle_Analyze(int32_t player_id, ConnectionClass* connection) {
  Start(true, player_id, connection);
}

void QAAutomationClass::Toggle_Manufacture(int32_t player_id, ConnectionClass* connection) {
  Start(false, player_id, connection);
}

void QAAutomationClass::Load_Script(const char* file_name) {
  Log("-------- Zeltrane QA Automation Log... Running Script Command file: %s\n\n", file_name);
  FILE* file = fopen(file_name, "r");
  if (file == nullptr) {
    Log("ERROR : Cannot open Automation scripts file : %s\n", file_name);
    if (AnalyzeRunning) Stop(true, "Error: Cannot Open Auotmation Scripts");
    if (ManufactureRunning) Stop(false, "Error: Cannot Open Auotmation Scripts");
    return;
  }
  char line[LINE_SIZE];
  bool too_long = false;
  int32_t number = 0;
  bool full_reported = false;
  while (Read_Line(file, line, sizeof(line), &too_long)) {
    // Counts skipped lines as well, so the numbers in the log match those in the script file.
    ++number;
    if (too_long) {
      Log("ERROR : Script line %d longer than %d characters skipped\n", number, LINE_SIZE - 1);
      continue;
    }
    if (strncmp(line, "//", 2) == 0 || strlen(line) < 1) continue;
    if (int32_t(Lines.size()) >= MAX_LINES) {
      // Logged once, though the loop still reads on to the end of the file.
      if (!full_reported) Log("ERROR : Script longer than %d lines; line %d and after ignored\n", MAX_LINES, number);
      full_reported = true;
      continue;
    }
    // Stores the final zero too, so that Next_Command can read the line as a string.
    Lines.emplace_back(line, line + strlen(line) + 1);
  }
  fclose(file);
  CurrentLine = 0;
}

void QAAutomationClass::Next_Command() {
  if (!AnalyzeRunning && !ManufactureRunning) return;
  if (!(Clocks.Now() > WaitTime)) return;
  if (Lines.empty()) return;
  if (CurrentLine < 0 || CurrentLine >= int32_t(Lines.size())) CurrentLine = 0;
  char line[LINE_SIZE];
  snprintf(line, sizeof(line), "%s", Lines[size_t(CurrentLine)].data());
  // The position moves on before the command runs, so a jump made by the command is not
  // overwritten. After the last line it wraps to 0, and the script repeats until something stops
  // it.
  CurrentLine = (CurrentLine + 1) % int32_t(Lines.size());
  // A copy, because Next_Item overwrites CurrentItem while the commands are being run.
  char item[LINE_SIZE];
  snprintf(item, sizeof(item), "%s", CurrentItem);
  for (auto& command : Commands) {
    const int32_t status = command->Execute(line, item);
    if (status == QAScriptCommandClass::STOP || status == QAScriptCommandClass::END_OF_ITEMS) {
      if (AnalyzeRunning) Stop(true, "Close File");
      else if (ManufactureRunning) Stop(false, "Close File");
      return;
    }
  }
}

// The shared instance is built on the first call, with the default clock.
QAAutomationClass& QA_Automation() {
  static QAAutomationClass instance;
  return instance;
}

// The variable must be exactly "1"; unset, empty or "true" gives false.
bool QA_Tools_Allowed() {
  const char* value = std::getenv("TESSIVAL_DEVELOPER");
  return value != nullptr && std::strcmp(value, "1") == 0;
}
