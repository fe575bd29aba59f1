// The movie script: its commands' parameters, frame times, the reader's edge cases and the clock that
// fires the commands.

#include "app/Client/movies/movie_script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "Qflib/ffactory.h"
#include "recording_movie_stage.h"
#include "tests/support/report_capture.h"

namespace {

// Takes parameters until null, which uses up the command's cursor. An empty parameter comes back
// as "" and not as null, so a blank between two commas does not end the loop early.
std::vector<std::string> All_Params(ScriptCommandClass& command) {
  std::vector<std::string> out;
  while (const char* param = command.Get_Next_Param()) out.push_back(param);
  return out;
}

// Loads the text into a movie on a recording stage.
struct LoadedScript {
  explicit LoadedScript(const std::string& text) : Movie(Stage) { Movie.Load_Script_Text(text.data(), text.size()); }
  // Pairs each queued command's firing time in milliseconds with its stored text, in queue order,
  // so that one comparison checks times, upper-casing and sorting together.
  std::vector<std::pair<uint32_t, std::string>> List() const {
    std::vector<std::pair<uint32_t, std::string>> out;
    for (size_t i = 0; i < Movie.Get_Command_Count(); ++i)
      out.emplace_back(Movie.Peek_Command(i)->Time, Movie.Peek_Command(i)->Get_Text());
    return out;
  }
  // Must stay above Movie: members are built in this order and destroyed in reverse, and Movie is
  // constructed with a reference to the stage.
  RecordingMovieStage Stage;
  ScriptedMovieClass Movie;
};

}  // namespace

TEST(MovieScriptCommand, ParametersFollowTheFirstCommaAndKeepQuotedCommas) {
  struct Case {
    const char* text;
    std::vector<std::string> params;
  };
  // The opening quote is dropped, but the closing one only when it ends the parameter: "a,b" gives
  // A,B while "a,b"x gives A,B"X. Blanks and tabs around a parameter are trimmed. A comma with
  // nothing after it adds no parameter, whereas a blank between two commas gives an empty one.
  const Case cases[] = {
      {"CMD, 1, two", {"1", "TWO"}},
      {"cmd 5, a", {"A"}},  // what lies between the word and the first comma is lost
      {"CMD, \"a,b\" , c", {"A,B", "C"}},
      {"CMD, \"a,b\"x , c", {"A,B\"X", "C"}},  // text after the closing quote belongs to the parameter
      {"CMD,\t spaced \t,", {"SPACED"}},
      {"CMD, \"unterminated, quote", {"UNTERMINATED, QUOTE"}},
      {"CMD, ,x", {"", "X"}},
      {"CMD", {}},
      {"CMD WITH WORDS BUT NO COMMA", {}},
  };
  for (const Case& c : cases) {
    ScriptCommandClass command;
    command.Set_Text(c.text);
    ASSERT_TRUE(command.Is_Command("CMD")) << c.text;
    EXPECT_EQ(All_Params(command), c.params) << c.text;
  }
}

TEST(MovieScriptCommand, MatchingIsACaseInsensitivePrefixThatLeavesTheCursorOnAMiss) {
  ScriptCommandClass command;
  command.Set_Text("create_objects, 1, ship");
  EXPECT_STREQ(command.Get_Text(), "CREATE_OBJECTS, 1, SHIP");
  EXPECT_FALSE(command.Is_Command("CREATE_OBJECT_X"));
  EXPECT_FALSE(command.Is_Command("DESTROY_OBJECT"));
  // The stored word is CREATE_OBJECTS, yet the shorter name matches it. Code that tries several
  // names in turn must therefore test a longer name before any name that is its prefix.
  EXPECT_TRUE(command.Is_Command("create_object"));
  // Two misses and a match that stopped short of the final S have gone before, and the parameters
  // still start after the first comma.
  EXPECT_EQ(All_Params(command), (std::vector<std::string>{"1", "SHIP"}));
  // After Clear there is no text at all, so the calls below must answer null or false and not read
  // through a null pointer.
  command.Clear();
  EXPECT_EQ(command.Get_Text(), nullptr);
  EXPECT_EQ(command.Get_Next_Param(), nullptr);
  EXPECT_FALSE(command.Is_Command("CREATE"));
}

TEST(MovieScript, FramesBecomeMillisecondsAtThirtyFramesASecond) {
  // The result is frames * 1000 / 30 with the fraction dropped: 91 frames give 91000 / 30 = 3033.
  // Frame 4294967 is the last whose product with 1000 still fits in 32 bits; the next would give
  // 4294968000, above 4294967295.
  const std::pair<int64_t, uint32_t> cases[] = {
      {0, 0}, {1, 33}, {2, 66}, {3, 100}, {30, 1000}, {91, 3033}, {4294967, 4294967000u / 30u},
      {int64_t(1) << 40, std::numeric_limits<uint32_t>::max()},  // beyond 32 bits: never reached, not wrapped
      {-1, std::numeric_limits<uint32_t>::max()},
  };
  for (const auto& [frames, ms] : cases) EXPECT_EQ(Movie_Frame_To_Time(frames), ms) << frames;
}

TEST(MovieScript, ReaderEdgeCases) {
  using List = std::vector<std::pair<uint32_t, std::string>>;
  // The text before the filler is 20 characters long, so 491 letters make a line of exactly 511,
  // the longest one accepted. The next constant is one character longer and falls on the other
  // side of the limit.
  const std::string line511 = "1 CREATE_OBJECT, 1, " + std::string(511 - 20, 'M');
  const std::string line512 = "1 CREATE_OBJECT, 2, " + std::string(512 - 20, 'N');
  struct Case {
    const char* name;
    std::string text;
    List list;
    // In milliseconds, although the script gives it in frames: a FRAME_PAD of 90 is expected here
    // as 3000.
    uint32_t pad;
    // The soundtrack is kept apart from the queue, so its line never shows up in the list; empty
    // means that none is set.
    std::string soundtrack;
    const char* report;  // a report that must be made, or null for none at all
  };
  // Lists are given in firing order, not file order. With a pad of 90 frames, CREATE_OBJECT at
  // frame 0 stays at 0, PLAY_AUDIO at frame 0 moves to 3000 and frame 1 becomes 33 + 3000 = 3033.
  // A pad applies only to later lines, so END_MOVIE at frame 5 keeps 166 when the pad follows it.
  // A pad without a number also resets an earlier pad to 0. At equal times objects come first,
  // then ships, then lights, then the rest, so a command that names a slot finds it filled.
  const Case cases[] = {
      {"only comments and blank lines", "; nothing\n\n  \t \n;0 END_MOVIE\n", {}, 0, "", nullptr},
      {"frame pad shifts all but set-up at frame 0",
       "0 FRAME_PAD 90\n0 CREATE_OBJECT, 1, A\n1 CREATE_OBJECT, 2, B\n0 PLAY_AUDIO, S\n",
       {{0, "CREATE_OBJECT, 1, A"}, {3000, "PLAY_AUDIO, S"}, {3033, "CREATE_OBJECT, 2, B"}}, 3000, "", nullptr},
      {"frame pad holds for the lines after it", "5 END_MOVIE\n0 FRAME_PAD 30\n5 DEBUG_MODE\n",
       {{166, "END_MOVIE"}, {1166, "DEBUG_MODE"}}, 1000, "", nullptr},
      {"a minus sign is dropped", "-3 END_MOVIE\n", {{100, "END_MOVIE"}}, 0, "", nullptr},
      {"a negative pad is refused", "0 FRAME_PAD -30\n3 END_MOVIE\n", {{100, "END_MOVIE"}}, 0, "", "Negative pad"},
      {"a pad without a number", "0 FRAME_PAD 30\n0 FRAME_PAD\n3 END_MOVIE\n", {{100, "END_MOVIE"}}, 0, "",
       "Need number of frames"},
      {"creation ranks first at one frame",
       "2 CREATE_POINT_LIGHT, 0\n2 END_MOVIE\n2 CREATE_DIRECTIONAL_LIGHT_FROM_BONE, 1\n2 CREATE_SHIP_OBJECT, 2, B\n"
       "2 CREATE_OBJECT, 1, A\n1 DEBUG_MODE\n",
       {{33, "DEBUG_MODE"}, {66, "CREATE_OBJECT, 1, A"}, {66, "CREATE_SHIP_OBJECT, 2, B"}, {66, "CREATE_POINT_LIGHT, 0"},
        {66, "CREATE_DIRECTIONAL_LIGHT_FROM_BONE, 1"}, {66, "END_MOVIE"}},
       0, "", nullptr},
      {"lower case is stored upper", "1 create_object, 1, ship\n", {{33, "CREATE_OBJECT, 1, SHIP"}}, 0, "", nullptr},
      {"tabs, blanks and a carriage return", "\t4\tEND_MOVIE \r\n", {{133, "END_MOVIE"}}, 0, "", nullptr},
      {"a frame with nothing after it", "7\n   7   \n", {}, 0, "", nullptr},
      {"soundtrack with a quoted comma", "0 SOUNDTRACK, \"theme, one\"\n", {}, 0, "THEME, ONE", nullptr},
      {"a later soundtrack without a name clears it", "0 SOUNDTRACK, A\n0 SOUNDTRACK\n", {}, 0, "", nullptr},
      {"a line of 511 characters", line511 + "\n", {{33, line511.substr(2)}}, 0, "", nullptr},
      {"a line of 512 characters is skipped whole", line512 + "\n2 END_MOVIE\n", {{66, "END_MOVIE"}}, 0, "",
       "count < DEFAULT_STRING_SIZE"},
      {"text after the last line feed is read", "1 END_MOVIE\n2 debug_mode", {{33, "END_MOVIE"}, {66, "DEBUG_MODE"}},
       0, "", "Missing carriage return"},
      {"a frame beyond 32 bits is never reached", "99999999999999999999 END_MOVIE\n",
       {{std::numeric_limits<uint32_t>::max(), "END_MOVIE"}}, 0, "", nullptr},
      {"an empty file", "", {}, 0, "", nullptr},
  };
  for (const Case& c : cases) {
    // Has to exist before the script is loaded, because loading happens in the constructor on the
    // next line. A new one for each case keeps one case's reports out of the next.
    ReportCapture reports;
    LoadedScript script(c.text);
    // Holds for every case: a refused line, or a file with no lines, costs only those lines and
    // not the load.
    EXPECT_TRUE(script.Movie.Is_Loaded()) << c.name;
    EXPECT_EQ(script.List(), c.list) << c.name;
    EXPECT_EQ(script.Movie.Get_Pad_Time(), c.pad) << c.name;
    EXPECT_EQ(script.Movie.Get_Soundtrack(), c.soundtrack) << c.name;
    if (c.report != nullptr)
      EXPECT_TRUE(reports.Contains(c.report)) << c.name;
    else
      EXPECT_EQ(reports.Count(), 0u) << c.name << ": " << (reports.Count() ? reports.Texts()[0] : "");
  }
}

TEST(MovieScript, DueCommandsFireTogetherAndAFailureStopsTheRestAndEndsTheMovie) {
  // The due times are 33, 33, 66, 66 and 100 ms, and the queue keeps this order.
  LoadedScript script(
      "1 DEBUG_MODE\n1 SHOW_CURRENT_FRAME\n2 play_animation, 9, WAVE\n2 TURN_OFF_MAX_CAMERA\n3 END_MOVIE\n");
  // The argument is the time passed since the last call, not the clock itself. At 32 ms the clock
  // is one millisecond short of frame 1, so all five commands remain.
  script.Movie.Process_Commands(32);
  EXPECT_EQ(script.Movie.Get_Command_Count(), 5u);
  EXPECT_FALSE(script.Movie.Is_Debug_Mode());
  script.Movie.Process_Commands(1);  // clock 33: frame 1
  EXPECT_TRUE(script.Movie.Is_Debug_Mode());
  EXPECT_TRUE(script.Movie.Is_Showing_Current_Frame());
  EXPECT_EQ(script.Movie.Get_Command_Count(), 3u);

  ReportCapture reports;
  // The clock reaches 1033, past all three remaining times, so only the failure can keep the later
  // two from firing.
  script.Movie.Process_Commands(1000);  // everything is due; the animation has no object in slot 9
  EXPECT_TRUE(script.Movie.Is_Ended());
  EXPECT_EQ(script.Stage.ErrorBoxes, (std::vector<std::string>{"PLAY_ANIMATION, 9, WAVE"}));
  EXPECT_TRUE(reports.Contains("Invalid command.  Ending Movie"));
  EXPECT_EQ(reports.Count(), 1u);  // a lookup that finds no object has no report of its own
  EXPECT_TRUE(script.Movie.Is_Max_Camera());  // the rest did not fire
  // Commands leave the queue only after they succeed: the failed one stays at the head with the
  // two behind it. This is an ASSERT because the next line reads command 0.
  ASSERT_EQ(script.Movie.Get_Command_Count(), 3u);  // the failed command stays
  EXPECT_EQ(std::string(script.Movie.Peek_Command(0)->Get_Text()).rfind("PLAY_ANIMATION", 0), 0u);
  script.Movie.Process_Commands(1000);  // an ended movie fires nothing more
  EXPECT_EQ(script.Stage.ErrorBoxes.size(), 1u);
}

TEST(MovieScript, AnUnknownCommandShowsItsOwnBoxAndTheFiringLoops) {
  ReportCapture reports;
  LoadedScript script("0 DANCE_WILDLY, 3\n");
  // A command at time 0 is due at clock 0, so no time has to pass before it fires.
  script.Movie.Process_Commands(0);
  EXPECT_TRUE(script.Movie.Is_Ended());
  EXPECT_EQ(script.Stage.ErrorBoxes, (std::vector<std::string>{"DANCE_WILDLY, 3", "DANCE_WILDLY, 3"}));
  EXPECT_TRUE(reports.Contains("!\"User error: Unrecognized command\""));
}

TEST(MovieScript, LoadsThroughTheFileFactoryAndReportsAMissingFile) {
  DiskFileFactoryClass files;
  const std::string folder =
      (std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "movie_script").string() + "/";
  files.Set_Sub_Directory(folder.c_str());
  FileFactoryClass* previous = TheFileFactory;
  // The movies below are handed no factory, so this global has to point at the corpus folder
  // before Load_Script is called.
  TheFileFactory = &files;
  {
    RecordingMovieStage stage;
    ScriptedMovieClass movie(stage);
    movie.Load_Script("full_movie.txt");
    EXPECT_TRUE(movie.Is_Loaded());
    EXPECT_EQ(movie.Get_Soundtrack(), "MUSIC_FLYBY");
    EXPECT_EQ(movie.Get_Pad_Time(), 1000u);
    // Stops the test here if the queue is too short, since the next line dereferences the first
    // command.
    ASSERT_GT(movie.Get_Command_Count(), 50u);
    EXPECT_STREQ(movie.Peek_Command(0)->Get_Text(), "CREATE_OBJECT, 1, STATION01");
    // The five effect lines were preloaded: made and stopped at once, never added.
    EXPECT_EQ(stage.Calls_Of("Create_Effect").size(), 5u);
    EXPECT_EQ(stage.Calls_Of("Stop_Effect").size(), 5u);
    EXPECT_TRUE(stage.Calls_Of("Add_Effect").empty());
  }
  {
    ReportCapture reports;
    RecordingMovieStage stage;
    ScriptedMovieClass movie(stage);
    movie.Load_Script("no_such_script.txt");
    EXPECT_FALSE(movie.Is_Loaded());
    EXPECT_GT(reports.Count(), 0u);
    // A null name is reported and leaves the movie unloaded, just as a missing file does.
    movie.Load_Script(nullptr);
    EXPECT_TRUE(reports.Contains("filename"));
    EXPECT_FALSE(movie.Is_Loaded());
  }
  TheFileFactory = previous;
}

// With C linkage the linker matches the name alone, not the parameter types, so a change to the
// fuzz entry's signature must be repeated here by hand.
extern "C" int Tess_Fuzz_Movie_Script(const uint8_t* data, size_t size);

TEST(MovieScriptFuzzSeeds, SeedsAndTheirCutsRunClean) {
  const std::filesystem::path folder =
      std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "movie_script";
  // Collected but not checked: damaged scripts may well make reports, and only the return value
  // counts here.
  ReportCapture reports;
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ++seeds;
    EXPECT_EQ(Tess_Fuzz_Movie_Script(b.data(), b.size()), 0);
    // Starts with an empty input and then cuts every 23 bytes, so a seed of 50 bytes is also run
    // at lengths 0, 23 and 46, mostly ending in the middle of a line.
    for (size_t cut = 0; cut < b.size(); cut += 23) EXPECT_EQ(Tess_Fuzz_Movie_Script(b.data(), cut), 0);
    std::vector<uint8_t> flipped = b;
    // XOR with a nonzero value changes each byte it touches, so every seventh byte is sure to
    // differ from the seed while the length stays the same.
    for (size_t i = 0; i < flipped.size(); i += 7) flipped[i] ^= 0x2C;
    EXPECT_EQ(Tess_Fuzz_Movie_Script(flipped.data(), flipped.size()), 0);
  }
  // Without this, an empty corpus folder would let the test pass having run nothing.
  EXPECT_GT(seeds, 0);
}
