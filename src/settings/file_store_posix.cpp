#include <sys/file.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "common/link_target.h"
#include "common/output_file.h"
#include "settings/file_store.h"
#include "settings/settings_file_text.h"

int FileStoreCalls::RenameAt2(const char* from, const char* to, unsigned flags) {
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
}

int FileStoreCalls::RenameNoReplace(const char* from, const char* to) {
  const int rc = RenameAt2(from, to, RENAME_NOREPLACE);
  if (rc == 0 || (errno != EINVAL && errno != ENOSYS)) return rc;
  // A file system without the flag, or a kernel or sandbox without the call: a hard link fails
  // on an existing name just the same.
  if (::link(from, to) != 0) return -1;
  return ::unlink(from);
}

namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

enum class FileState { Absent, Good, Damaged, Unreadable };

struct Contents {
  FileState state = FileState::Absent;
  Json values = Json::object();
};

// Long enough for any save of another copy; a lock held longer than this is not one of ours.
constexpr auto kLockPatience = std::chrono::seconds(5);
constexpr auto kLockRetry = std::chrono::milliseconds(10);

std::string UtcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

// An exclusive flock on a folder while it lives; none when the folder cannot be opened or another
// holder keeps it past our patience (the save then goes ahead rather than being lost).
class FolderLock {
 public:
  explicit FolderLock(const fs::path& folder) : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) return;
    const auto deadline = std::chrono::steady_clock::now() + kLockPatience;
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EINTR) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(kLockRetry);
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the only descriptor releases the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_;
};

class JsonFileStore final : public SettingsStore {
 public:
  JsonFileStore(fs::path file, std::shared_ptr<FileStoreCalls> calls, SettingsNames own_names)
      : file_(std::move(file)), calls_(std::move(calls)), own_names_(std::move(own_names)) {}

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
    batch_ = LoadThroughLinks();
    written_ = Json::object();
  }

  bool Commit() override {
    if (!batch_) return true;
    batch_.reset();
    if (written_.empty()) return true;
    const Json written = std::move(written_);
    written_ = Json::object();
    return Write(written);
  }

 private:
  const Json& Values() {
    if (batch_) return batch_->values;
    scratch_ = LoadThroughLinks();
    return scratch_.values;
  }

  // The file a write would replace: a loop or a link into a missing folder reads as no file.
  Contents LoadThroughLinks() const {
    const LinkTarget linked = FollowLinks(file_);
    return linked.end == LinkEnd::Broken ? Contents{} : Load(linked.file);
  }

  bool Set(std::string_view rval, Json value) {
    if (!batch_) return Write(Json::object({{std::string(rval), std::move(value)}}));
    batch_->values[std::string(rval)] = value;
    written_[std::string(rval)] = std::move(value);
    return batch_->state != FileState::Unreadable && !file_.empty();
  }

  // Lays `written` over the file as it is now. Between reading it and the rename the folder is
  // locked, so a save of another copy cannot slip in between and lose values this one keeps.
  bool Write(const Json& written) {
    if (file_.empty()) return false;
    const LinkTarget linked = FollowLinks(file_);
    // A loop, or a link into a folder that is not there, has no file to write; another user's
    // file is not replaced through a link of ours.
    if (linked.end == LinkEnd::Broken || linked.end == LinkEnd::Foreign) return false;
    const fs::path& target = linked.file;
    if (linked.end == LinkEnd::NotALink && !CreateOwnerOnlyDirectories(target.parent_path())) return false;
    const FolderLock lock(target.parent_path());
    Contents contents = Load(target);
    // An unreadable file is left alone rather than replaced by one that lacks its values.
    if (contents.state == FileState::Unreadable) return false;
    SettingsNames keep = own_names_;
    for (auto it = written.begin(); it != written.end(); ++it) {
      contents.values[it.key()] = *it;
      keep.insert(it.key());
    }
    // Values from other hands give way, so the file still reads back; if that is not enough, the
    // old file stays.
    if (!FitSettingsFile(contents.values, keep)) return false;
    if (contents.state == FileState::Damaged && !SetDamagedFileAside(target)) return false;
    return ReplaceFile(target, SettingsText(contents.values));
  }

  Contents Load(const fs::path& path) const {
    Contents contents;
    if (path.empty()) return contents;
    // Never waits on a FIFO or a device: whatever is not a regular file is set aside like damage.
    // The links were followed already: one that appears meanwhile is not read blindly.
    const int fd = calls_->Open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW, 0);
    if (fd < 0) {
      contents.state = errno == ENOENT || errno == ENOTDIR ? FileState::Absent
                       : errno == ENXIO                    ? FileState::Damaged  // a socket
                                                           : FileState::Unreadable;
      return contents;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      calls_->Close(fd);
      contents.state = FileState::Damaged;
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

  // Never over an earlier damaged file, not even one another copy set aside a moment ago.
  bool SetDamagedFileAside(const fs::path& target) {
    const std::string base = target.string() + ".damaged-" + UtcStamp();
    for (int i = 0; i < 100; ++i) {
      const std::string aside = i == 0 ? base : base + "-" + std::to_string(i);
      if (calls_->RenameNoReplace(target.c_str(), aside.c_str()) == 0) return true;
      if (errno != EEXIST) return false;
    }
    return false;
  }

  bool ReplaceFile(const fs::path& target, const std::string& text) {
    std::string temp;
    int fd = -1;
    for (int i = 0; i < 100 && fd < 0; ++i) {
      temp = target.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(i);
      fd = calls_->Open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    const bool written = calls_->Fchmod(fd, 0600) == 0 && WriteAll(fd, text) && calls_->Fsync(fd) == 0;
    const bool closed = calls_->Close(fd) == 0;
    if (!written || !closed || calls_->Rename(temp.c_str(), target.c_str()) != 0) {
      calls_->Unlink(temp.c_str());
      return false;
    }
    SyncFolder(target.parent_path());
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
  void SyncFolder(const fs::path& folder) {
    const int fd = calls_->Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return;
    calls_->Fsync(fd);
    calls_->Close(fd);
  }

  fs::path file_;
  std::shared_ptr<FileStoreCalls> calls_;
  SettingsNames own_names_;  // read by the connector though it may never write them
  std::optional<Contents> batch_;
  Json written_ = Json::object();  // the batch's writes, in their order
  Contents scratch_;
};

}  // namespace

std::unique_ptr<SettingsStore> MakeFileStore(std::filesystem::path file, std::shared_ptr<FileStoreCalls> calls,
                                             SettingsNames own_names) {
  return std::make_unique<JsonFileStore>(std::move(file), std::move(calls), std::move(own_names));
}
