#pragma once
// The main view's diagnostic texts over the 3D frame, switched by the space client's statistics switch
// and statistics display mode: a one-line budget report (mode 1) and a table of the frame profiler's
// timings (mode 3), through which the player walks with the profile iterator. Both are drawn after the
// interface with the client's 2D text drawer. Main thread only (the profiler records only that thread).

#include <cstdint>
#include <string>

class Draw2DTextClass;
class ProfileIteratorClass;
class ProfileNodeClass;
class SpaceClientClass;

// The table text of the profiler's node: the heading with the node's name, a line per child and the
// time the children leave unaccounted, from the seconds and frames counted since the profiler's clock
// was restarted. Without frames or elapsed time only the heading. The text grows to what it holds.
void Build_Profile_Table(const ProfileNodeClass& parent, double elapsed_seconds, int32_t frames, std::string& out);

// The profile table's cursor and drawing. The table text and the time of its last rebuild are kept for
// the whole program, so a new view shows the last text until the next rebuild.
class MainViewProfileClass {
 public:
  static constexpr uint32_t REBUILD_INTERVAL_MS = 250;
  static constexpr uint32_t TABLE_COLOR = 0xFF00FF00;

  MainViewProfileClass() = default;
  ~MainViewProfileClass();
  MainViewProfileClass(const MainViewProfileClass&) = delete;
  MainViewProfileClass& operator=(const MainViewProfileClass&) = delete;

  // The cursor on the profiler's tree, from its root (after the profiler is reset); Shutdown releases it.
  void Init();
  void Shutdown();
  // The cursor enters the child of that index (a negative index does nothing) or returns to the parent.
  void Enter_Child(int index);
  void Enter_Parent();

  // In display mode 3: the last table text, and a rebuild when 250 ms of the engine's frame clock
  // (QF3D::Sync) have passed since the last one.
  void Draw_Profile(Draw2DTextClass* text, int32_t display_mode);

  ProfileIteratorClass* Peek_Profile_Iterator() const { return ProfileIterator; }
  // The program's table text.
  static const std::string& Get_Table_Text();
  // Forgets the table and its rebuild time (tests).
  static void Reset_Table();

 private:
  ProfileIteratorClass* ProfileIterator = nullptr;
};

// The budgets the main view shows in display mode 1.
struct MainViewBudgets {
  int32_t PolyBudget = 0;
  int32_t LandBudget = 0;
  int32_t LandLOD = 0;
};
constexpr uint32_t BUDGET_LINE_COLOR = 0xFFFF0000;

// The statistics overlays of the view's overlay pass: with the switch on, the client's audio sample
// listing (display mode 2), the profile table (mode 3), the budget line with the client's star budget
// (mode 1), then the drawer renders what was queued; the drawer is reset afterwards in every case.
void Main_View_Draw_Statistics(SpaceClientClass* client, bool statistics_on, MainViewProfileClass& profile,
                               const MainViewBudgets& budgets);
