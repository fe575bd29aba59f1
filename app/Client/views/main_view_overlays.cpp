/*
 * Formats the frame profiler's timings into a text table and queues that table, or a one-line
 * budget report, on the client's 2D text drawer. Main_View_Draw_Statistics is the entry for a
 * frame: it chooses the output by display mode, then renders and resets the drawer. The table text
 * and its rebuild time are shared by all MainViewProfileClass objects, while each object holds its
 * own iterator from Init to Shutdown.
 */
#include "app/Client/views/main_view_overlays.h"

#include <cstdarg>
#include <cstdio>

#include "Qflib/profile.h"
#include "app/Client/session/sclient.h"
#include "engine/core/qf3d.h"
#include "engine/device/draw2d.h"

namespace {

std::string TableText;
uint32_t LastRebuild = 0;

// Appends the formatted text, however long it is.
__attribute__((format(printf, 2, 3))) void Append_Format(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // Measuring uses up args, so the second vsnprintf needs its own copy, taken before the first one
  // runs.
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length > 0) {
    const size_t at = out.size();
    // The extra byte takes the terminating zero that vsnprintf writes, and the last resize drops
    // it. With 5 characters in out and 3 to add, the size goes from 5 to 9 to 8.
    out.resize(at + size_t(length) + 1);
    std::vsnprintf(out.data() + at, size_t(length) + 1, format, again);
    out.resize(at + size_t(length));
  }
  va_end(again);
}

}  // namespace

void Build_Profile_Table(const ProfileNodeClass& parent, double elapsed_seconds, int32_t frames, std::string& out) {
  out.clear();
  const double total = parent.Get_Seconds();
  Append_Format(out, "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\nPROFILE DATA for %s\n\n",
                parent.Get_Name() != nullptr ? parent.Get_Name() : "");
  Append_Format(out, "   Name                      %%parent  %%total  ms/f   ms/call   calls/f\n\n");
  // Guards the divisions by frames and elapsed time below. The negated comparison also turns away
  // a NaN.
  if (frames < 1 || !(elapsed_seconds > 0.0)) return;
  double remaining = total;
  int i = 0;
  for (const ProfileNodeClass* child = parent.Get_First_Child(); child != nullptr; child = child->Get_Next_Sibling(), ++i) {
    const double t = child->Get_Seconds();
    const int32_t c = child->Get_Calls();
    Append_Format(out, "%-2d %-25s", i, child->Get_Name() != nullptr ? child->Get_Name() : "");
    // The first figure is the share of the parent, the second the share of all elapsed time: a
    // child of 2 s under a parent of 8 s, with 10 s elapsed, prints 25.00 and 20.00.
    if (total != 0.0) Append_Format(out, " %-6.2f   %-6.2f", t * 100.0 / total, t * 100.0 / elapsed_seconds);
    else Append_Format(out, "   --     %-6.2f", t * 100.0 / elapsed_seconds);
    Append_Format(out, "  %-6.2f", t * 1000.0 / frames);
    // Calls per frame is an integer division, so 250 calls in 100 frames print 2; the bracket
    // gives the full count.
    if (c >= 1) Append_Format(out, " %-6.2f    %-4d (%4d)\n", t * 1000.0 / c, c / frames, c);
    else Append_Format(out, "   --       -- \n");
    remaining -= t;
  }
  // What the children leave over: a parent of 8 s with children of 2 s and 5 s misses 1 s, or
  // 12.50 percent.
  if (total > 0.0) {
    Append_Format(out, "   %-25s %-6.2f   %-6.2f  %-6.2f\n", "MISSING TIME", remaining * 100.0 / total,
                  remaining * 100.0 / elapsed_seconds, remaining * 1000.0 / frames);
  }
}

MainViewProfileClass::~MainViewProfileClass() { Shutdown(); }

void MainViewProfileClass::Init() {
  // A repeated Init would otherwise lose the iterator it already holds without releasing it.
  Shutdown();
  ProfileIterator = Profile_Get_Iterator();
}

void MainViewProfileClass::Shutdown() {
  if (ProfileIterator != nullptr) Profile_Release_Iterator(ProfileIterator);
  ProfileIterator = nullptr;
}

void MainViewProfileClass::Enter_Child(int index) {
  if (ProfileIterator != nullptr && index >= 0) ProfileIterator->Enter_Child(index);
}

void MainViewProfileClass::Enter_Parent() {
  if (ProfileIterator != nullptr) ProfileIterator->Enter_Parent();
}

void MainViewProfileClass::Draw_Profile(Draw2DTextClass* text, int32_t display_mode) {
  if (display_mode != 3) return;
  // The stored text is drawn before the rebuild, so a new table first shows on the next call.
  if (text != nullptr) text->Draw_Text(TableText.c_str(), TABLE_COLOR);
  const uint32_t now = QF3D::Get_Sync_Time();
  // The unsigned difference stays right when the clock wraps: from 0xFFFFFFF0 to 0x100 it is 272
  // ms.
  if (now - LastRebuild < REBUILD_INTERVAL_MS) return;
  LastRebuild = now;
  if (ProfileIterator == nullptr || ProfileIterator->Get_Parent() == nullptr) {
    TableText.clear();
    return;
  }
  Build_Profile_Table(*ProfileIterator->Get_Parent(), Profile_Elapsed_Seconds(), Profile_Get_Frame_Count(), TableText);
}

const std::string& MainViewProfileClass::Get_Table_Text() { return TableText; }

void MainViewProfileClass::Reset_Table() {
  TableText.clear();
  LastRebuild = 0;
}

void Main_View_Draw_Statistics(SpaceClientClass* client, bool statistics_on, MainViewProfileClass& profile,
                               const MainViewBudgets& budgets) {
  Draw2DTextClass* text = client != nullptr ? client->Peek_Text_Renderer() : nullptr;
  if (client == nullptr || text == nullptr) return;
  if (statistics_on) {
    const int32_t mode = client->Get_Debug_Display_Mode();
    if (mode == 2) client->Draw_Sound_Samples(false);
    profile.Draw_Profile(text, mode);
    if (mode == 1) {
      std::string line;
      Append_Format(line, "PB=%d SB=%d LB=%d LOD=%d\n", budgets.PolyBudget, client->StarBudget, budgets.LandBudget,
                    budgets.LandLOD);
      text->Draw_Text(line.c_str(), BUDGET_LINE_COLOR);
    }
    text->Render();
  }
  // Reached with the switch off as well; only a missing client or drawer skips it.
  text->Reset();
}
