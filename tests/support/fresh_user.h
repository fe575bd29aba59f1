#pragma once
// A fresh user on a new account for a test run: a home folder under the test's temporary folder that
// does not exist yet (no .local, .config or Desktop), and no XDG folders nor TESSIVAL_DEBUG set, so
// every folder the program uses is its default under home. The variables are put back as they were
// when the object goes.

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

class FreshUserFolders {
 public:
  FreshUserFolders() = default;
  FreshUserFolders(const FreshUserFolders&) = delete;
  FreshUserFolders& operator=(const FreshUserFolders&) = delete;
  ~FreshUserFolders() { Restore(); }

  // Points HOME at `home` and clears the others.
  void Enter(const std::string& home) {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "TESSIVAL_DEBUG"}) {
      const char* value = std::getenv(name);
      Saved.push_back({name, value != nullptr ? value : "", value != nullptr});
      unsetenv(name);
    }
    setenv("HOME", home.c_str(), 1);
  }
  void Restore() {
    for (const SavedVariable& v : Saved) {
      if (v.HadValue) setenv(v.Name.c_str(), v.Value.c_str(), 1);
      else unsetenv(v.Name.c_str());
    }
    Saved.clear();
  }

 private:
  struct SavedVariable {
    std::string Name, Value;
    bool HadValue;
  };
  std::vector<SavedVariable> Saved;
};
