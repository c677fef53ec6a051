#include <cerrno>
#include <ctime>
#include <limits>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "common/output_file.h"
#include "settings/file_store.h"
#include "settings/settings_file_text.h"

namespace {

using Json = nlohmann::ordered_json;

enum class FileState { Absent, Good, Damaged, Unreadable };

struct Contents {
  FileState state = FileState::Absent;
  Json values = Json::object();
};

std::string UtcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

class JsonFileStore final : public SettingsStore {
 public:
  JsonFileStore(std::filesystem::path file, std::shared_ptr<FileStoreCalls> calls)
      : file_(std::move(file)), calls_(std::move(calls)) {}

  std::string RegGetString(std::string_view rval, std::string_view defval) override {
    const Json& values = Values();
    const auto it = values.find(std::string(rval));
    if (it == values.end() || !it->is_string()) return std::string(defval);
    const auto& s = it->get_ref<const std::string&>();
    return s.substr(0, s.find('\0'));
  }

  std::int32_t RegGetInteger(std::string_view rval, std::int32_t defval) override {
    const Json& values = Values();
    const auto it = values.find(std::string(rval));
    if (it == values.end() || !it->is_number_integer()) return defval;
    const auto v = it->get<std::int64_t>();
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int32_t>::max())) {
      return defval;
    }
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) return defval;
    return static_cast<std::int32_t>(v);
  }

  bool RegSetVal(std::string_view rval, std::string_view val) override { return Set(rval, Json(std::string(val))); }
  bool RegSetVal(std::string_view rval, std::int32_t val) override { return Set(rval, Json(val)); }

  void Begin() override {
    batch_ = Load();
    written_.clear();
    dirty_ = false;
  }

  bool Commit() override {
    if (!batch_) return true;
    Contents contents = std::move(*batch_);
    batch_.reset();
    if (!dirty_) return true;
    // Values from other hands give way to the batch's own, so the file still reads back.
    return FitSettingsMembers(contents.values, written_) && Store(contents);
  }

 private:
  const Json& Values() {
    if (batch_) return batch_->values;
    scratch_ = Load();
    return scratch_.values;
  }

  bool Set(std::string_view rval, Json value) {
    if (batch_) {
      batch_->values[std::string(rval)] = std::move(value);
      written_.emplace(rval);
      dirty_ = true;
      return batch_->state != FileState::Unreadable && !file_.empty();
    }
    Contents contents = Load();
    contents.values[std::string(rval)] = std::move(value);
    // A single write that would make the file unreadable is refused; a batch makes room instead.
    return JsonMembers(contents.values) <= kMaxSettingsMembers && Store(contents);
  }

  Contents Load() const {
    Contents contents;
    if (file_.empty()) return contents;
    const int fd = calls_->Open(file_.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) {
      contents.state = errno == ENOENT || errno == ENOTDIR ? FileState::Absent : FileState::Unreadable;
      return contents;
    }
    // One byte past the limit is enough to know the file is too large.
    std::string text;
    char buf[4096];
    ssize_t n;
    while (text.size() <= kMaxSettingsFileSize && (n = calls_->Read(fd, buf, sizeof buf)) != 0) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        calls_->Close(fd);
        contents.state = FileState::Unreadable;
        return contents;
      }
      text.append(buf, static_cast<std::size_t>(n));
    }
    calls_->Close(fd);
    std::optional<Json> parsed = ParseSettingsText(text);
    if (!parsed) {
      contents.state = FileState::Damaged;
      return contents;
    }
    contents.state = FileState::Good;
    contents.values = std::move(*parsed);
    return contents;
  }

  // An unreadable file is left alone rather than replaced by one that lacks its values.
  bool Store(const Contents& contents) {
    if (file_.empty() || contents.state == FileState::Unreadable) return false;
    if (!CreateOwnerOnlyDirectories(file_.parent_path())) return false;
    if (contents.state == FileState::Damaged && !SetDamagedFileAside()) return false;
    return ReplaceFile(SettingsText(contents.values));
  }

  bool SetDamagedFileAside() {
    const std::string base = file_.string() + ".damaged-" + UtcStamp();
    for (int i = 0; i < 100; ++i) {
      const std::string aside = i == 0 ? base : base + "-" + std::to_string(i);
      std::error_code ec;
      if (std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) continue;
      return calls_->Rename(file_.c_str(), aside.c_str()) == 0;
    }
    return false;
  }

  bool ReplaceFile(const std::string& text) {
    std::string temp;
    int fd = -1;
    for (int i = 0; i < 100 && fd < 0; ++i) {
      temp = file_.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(i);
      fd = calls_->Open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    const bool written = calls_->Fchmod(fd, 0600) == 0 && WriteAll(fd, text) && calls_->Fsync(fd) == 0;
    const bool closed = calls_->Close(fd) == 0;
    if (!written || !closed || calls_->Rename(temp.c_str(), file_.c_str()) != 0) {
      calls_->Unlink(temp.c_str());
      return false;
    }
    SyncFolder();
    return true;
  }

  bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = calls_->Write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  // The rename itself survives a crash only once the folder is flushed too.
  void SyncFolder() {
    const int fd = calls_->Open(file_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return;
    calls_->Fsync(fd);
    calls_->Close(fd);
  }

  std::filesystem::path file_;
  std::shared_ptr<FileStoreCalls> calls_;
  std::optional<Contents> batch_;
  std::set<std::string, std::less<>> written_;  // the names the batch wrote
  bool dirty_ = false;
  Contents scratch_;
};

}  // namespace

std::unique_ptr<SettingsStore> MakeFileStore(std::filesystem::path file, std::shared_ptr<FileStoreCalls> calls) {
  return std::make_unique<JsonFileStore>(std::move(file), std::move(calls));
}
