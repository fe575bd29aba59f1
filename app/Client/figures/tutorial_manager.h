#pragma once
// The tutorial manager holds the narrator's scripted lines. A tutorial (step) is a named list of lines,
// each a recorded speech file with the text spoken with it; a figure that speaks starts a step by name
// and takes its lines one at a time. The manager also remembers, in "tutorial.dat" in the working
// folder, that the game's introductory tutorial was completed.
//
// "tutorialdef.ini": sections "TUTORIAL-0", "TUTORIAL-1", ... up to the first missing number, each with
// "Step" (the name), "Speech0", "Speech1", ... up to the first missing number with "Text0", ... beside
// them, and "SkipBlend" for every line of the section.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TutorialManagerClass {
 public:
  struct LineClass {
    std::string SpeechFile;
    std::string Text;
    bool SkipBlend = false;
  };

  static constexpr const char* DEFINITION_FILE = "tutorialdef.ini";
  static constexpr const char* COMPLETED_FILE = "tutorial.dat";
  static constexpr const char* COMPLETED_TEXT = "Introductory Tutorial Completed";  // written with its zero

  // Reads "tutorialdef.ini" through the reading file factory.
  TutorialManagerClass();
  ~TutorialManagerClass() = default;
  TutorialManagerClass(const TutorialManagerClass&) = delete;
  TutorialManagerClass& operator=(const TutorialManagerClass&) = delete;

  // Makes the named step current with its first line next; an unknown name is reported and leaves no
  // current step.
  void Start(const char* name);
  void Stop();
  // The current step's next line; when it has none left, its name is remembered as finished, the step
  // ends and null is answered. Null without a current step.
  const LineClass* Next_Line();
  // True once when the remembered finished step has that name; the name is then forgotten.
  bool Take_Finished(const char* name);

  // Writes "tutorial.dat"; false (reported) when it could not be written.
  bool Mark_Completed();
  bool Is_Completed() const;

  int Get_Step_Count() const { return static_cast<int>(Steps.size()); }
  // The lines of a step, or null when there is no step of that name.
  const std::vector<LineClass>* Find_Step(const char* name) const;

  static void Set_Instance(TutorialManagerClass* manager);
  static TutorialManagerClass* Get_Instance();

 private:
  struct StepClass {
    std::string Name;
    std::vector<LineClass> Lines;
  };

  std::unordered_map<std::string, std::unique_ptr<StepClass>> Steps;
  StepClass* Current = nullptr;
  size_t NextLine = 0;
  std::string Finished;
  bool HasFinished = false;
};
