#pragma once

#include <map>
#include <optional>
#include <string>

#include "common/environment.h"
#include "common/paths.h"
#include "support/temp_dir.h"

// Sets environment variables for one test and puts the old values back afterwards.
class ScopedEnv {
 public:
  ~ScopedEnv() {
    for (const auto& [name, old] : saved_) {
      if (old) env::Set(name, *old); else env::Unset(name);
    }
  }
  void Set(const std::string& name, const std::string& value) {
    Save(name);
    env::Set(name, value);
  }
  void Unset(const std::string& name) {
    Save(name);
    env::Unset(name);
  }

 private:
  void Save(const std::string& name) {
    if (!saved_.count(name)) saved_[name] = env::Get(name);
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

// Points the per-user folders of POSIX builds (HOME and the XDG folders) at a fresh folder.
// Windows keeps its real per-user folders: the tests there meet the system itself.
class TestUserFolders {
 public:
  TestUserFolders() {
    const std::string base = paths::ToUtf8(home_.path());
    env_.Set("HOME", base);
    env_.Set("XDG_CONFIG_HOME", base + "/config");
    env_.Set("XDG_DATA_HOME", base + "/data");
  }
  const std::filesystem::path& home() const { return home_.path(); }

 private:
  TempDir home_;
  ScopedEnv env_;
};
