#pragma once

// The settings store: typed named values in one place of the current user. Windows keeps them as
// registry values under HKCU\SOFTWARE\Brannoway Remote Connector; other systems in a typed JSON
// file in the user's configuration folder. A store object is bound to its place when made.
//
// Every call stands alone and absorbs its failures: a read gives the caller's default when the value
// is missing, of the other type or unreadable, and never creates anything; a write reports false
// and replaces a value of the same name whatever its type. Texts are UTF-8; a text is read up to
// its first NUL character.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;

  virtual std::string RegGetString(std::string_view rval, std::string_view defval) = 0;
  virtual std::int32_t RegGetInteger(std::string_view rval, std::int32_t defval) = 0;
  virtual bool RegSetVal(std::string_view rval, std::string_view val) = 0;
  virtual bool RegSetVal(std::string_view rval, std::int32_t val) = 0;
  // Without this overload a string literal would pick the integer writer through bool.
  bool RegSetVal(std::string_view rval, const char* val) { return RegSetVal(rval, std::string_view(val)); }

  // A run of calls that the store may serve from one snapshot and put down once, at Commit. Reads in
  // between see the store as it was at Begin plus the writes since. Commit reports whether
  // everything reached the store. Stores whose single calls are cheap (the registry) go to the
  // store with each call and commit nothing. Batches do not nest.
  virtual void Begin() {}
  virtual bool Commit() { return true; }
};

// Keeps the writes of one scope together; commits when the scope ends unless Commit ran before.
class SettingsBatch {
 public:
  explicit SettingsBatch(SettingsStore& store) : store_(store) { store_.Begin(); }
  ~SettingsBatch() {
    if (!done_) store_.Commit();
  }
  SettingsBatch(const SettingsBatch&) = delete;
  SettingsBatch& operator=(const SettingsBatch&) = delete;
  bool Commit() {
    done_ = true;
    return store_.Commit();
  }

 private:
  SettingsStore& store_;
  bool done_ = false;
};

// The connector's own settings of the current user.
std::unique_ptr<SettingsStore> OpenUserSettingsStore();
