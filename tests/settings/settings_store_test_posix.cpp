#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <nlohmann/json.hpp>

#include "settings/file_store.h"
#include "settings/settings_file_text.h"
#include "support/environment.h"
#include "support/files.h"
#include "support/link_tree.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct FileStoreTest : ::testing::Test {
  TempDir dir;
  fs::path folder = dir.path() / "config" / "Brannoway Remote Connector";
  fs::path file = folder / kSettingsFileName;

  std::vector<fs::path> Entries() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
};

mode_t Mode(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

TEST_F(FileStoreTest, WritesOneTypedJsonObjectOwnerOnly) {
  ::umask(022);
  auto store = MakeFileStore(file);
  ASSERT_TRUE(store->RegSetVal("desktopwidth", std::int32_t{1366}));
  ASSERT_TRUE(store->RegSetVal("full_address", "auto"));
  EXPECT_EQ(nlohmann::json::parse(ReadText(file)), nlohmann::json({{"desktopwidth", 1366}, {"full_address", "auto"}}));
  EXPECT_EQ(Mode(file), 0600u);
  EXPECT_EQ(Mode(folder), 0700u);
  EXPECT_EQ(Entries(), std::vector<fs::path>{kSettingsFileName}) << "no temporary file stays behind";
}

TEST_F(FileStoreTest, ValuesOfOtherJsonKindsReadAsTheDefault) {
  fs::create_directories(folder);
  WriteText(file, R"({"f": 1.5, "b": true, "big": 4294967296, "neg": -2147483649, "arr": [1], "nul": null, "ok": -7})");
  auto store = MakeFileStore(file);
  for (const char* name : {"f", "b", "big", "neg", "arr", "nul"}) {
    EXPECT_EQ(store->RegGetInteger(name, 3), 3) << name;
    EXPECT_EQ(store->RegGetString(name, "d"), "d") << name;
  }
  EXPECT_EQ(store->RegGetInteger("ok", 3), -7);
  ASSERT_TRUE(store->RegSetVal("new", std::int32_t{1}));
  EXPECT_EQ(nlohmann::json::parse(ReadText(file))["arr"], nlohmann::json({1})) << "values it does not know are kept";
}

TEST_F(FileStoreTest, ADamagedFileReadsEmptyAndIsKeptAsideByTheFirstWrite) {
  for (const std::string damaged : {std::string("{\"language\": \"en\""), std::string("[1, 2]"), std::string("\xff\xfe")}) {
    SCOPED_TRACE(damaged);
    fs::remove_all(folder);
    fs::create_directories(folder);
    WriteText(file, damaged);
    auto store = MakeFileStore(file);
    EXPECT_EQ(store->RegGetString("language", "ru"), "ru");
    EXPECT_EQ(ReadText(file), damaged) << "a read changes nothing";
    ASSERT_TRUE(store->RegSetVal("language", "en"));
    EXPECT_EQ(nlohmann::json::parse(ReadText(file)), nlohmann::json({{"language", "en"}}));
    const auto entries = Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], kSettingsFileName);
    EXPECT_EQ(entries[1].string().rfind("settings.json.damaged-", 0), 0u) << entries[1];
    EXPECT_EQ(ReadText(folder / entries[1]), damaged);
  }
}

// Files no program of ours writes: each is read as holding nothing and set aside whole by the
// first save, which then writes a compact file of its own.
TEST_F(FileStoreTest, HostileFilesAreSetAsideWholeAndTheSaveStaysSmall) {
  const std::string too_deep = std::string(200000, '[') + std::string(200000, ']');
  const std::string deep_in_a_value = "{\"a\": " + std::string(50000, '[') + std::string(50000, ']') + "}";
  std::string too_large = "{\"language\": \"en\", \"pad\": \"" + std::string(kMaxSettingsFileSize, 'x') + "\"}";
  // Valid, flat, shallow and within the size: only the number of members is too many.
  std::string many_keys = "{";
  for (int i = 0; i < 100000; ++i) many_keys += (i ? ",\"" : "\"") + std::to_string(i) + "\":1";
  many_keys += "}";
  const std::string many_keys_inside = "{\"language\": \"en\", \"a\": " + many_keys + "}";
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"deep array", too_deep},
      {"deep value in an object", deep_in_a_value},
      {"larger than the limit", too_large},
      {"100,000 members", many_keys},
      {"100,000 members inside a value", many_keys_inside},
      {"an array", "[{\"language\": \"en\"}]"},
      {"a text", "\"en\""},
      {"damaged", "{\"language\": \"en\", "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    WriteText(file, c.text);
    auto store = MakeFileStore(file);
    EXPECT_EQ(store->RegGetString("language", "ru"), "ru");
    store->Begin();
    ASSERT_TRUE(store->RegSetVal("language", "en"));
    ASSERT_TRUE(store->RegSetVal("desktopwidth", std::int32_t{1366}));
    ASSERT_TRUE(store->Commit());
    EXPECT_EQ(ReadText(file), "{\"language\":\"en\",\"desktopwidth\":1366}\n");
    const auto entries = Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].string().rfind("settings.json.damaged-", 0), 0u) << entries[1];
    EXPECT_EQ(fs::file_size(folder / entries[1]), c.text.size()) << "set aside whole";
  }
}

// As many members as a file may hold are read and kept; one more sets the file aside. A save that
// would pass the limit drops values from other hands, the last first, so the file still reads back.
TEST_F(FileStoreTest, MembersUpToTheLimitAreReadAndTheSaveStaysReadable) {
  for (const std::size_t members : {kMaxSettingsMembers, kMaxSettingsMembers + 1}) {
    SCOPED_TRACE(members);
    fs::remove_all(folder);
    fs::create_directories(folder);
    nlohmann::ordered_json values = {{"language", "en"}, {"n", {{"x", 1}}}};
    for (std::size_t i = 3; i < members; ++i) values["k" + std::to_string(i)] = 1;
    WriteText(file, values.dump());
    auto store = MakeFileStore(file);
    const bool kept = members <= kMaxSettingsMembers;
    EXPECT_EQ(store->RegGetString("language", "ru"), kept ? "en" : "ru");
    store->Begin();
    ASSERT_TRUE(store->RegSetVal("desktopwidth", std::int32_t{1366}));
    ASSERT_TRUE(store->Commit());
    EXPECT_EQ(Entries().size(), kept ? 1u : 2u);
    const auto saved = nlohmann::ordered_json::parse(ReadText(file));
    EXPECT_EQ(MakeFileStore(file)->RegGetInteger("desktopwidth", 0), 1366) << "the saved file reads back";
    if (kept) {
      EXPECT_EQ(JsonMembers(saved), kMaxSettingsMembers);
      EXPECT_EQ(saved.value("language", ""), "en");
      EXPECT_FALSE(saved.contains("k" + std::to_string(members - 1))) << "the last value from other hands gave way";
    } else {
      EXPECT_EQ(saved.size(), 1u);
    }
  }
}

TEST_F(FileStoreTest, ALittleNestingFromOtherHandsIsKeptAndWrittenCompactly) {
  fs::create_directories(folder);
  const std::string nested = std::string(kMaxSettingsDepth - 1, '[') + std::string(kMaxSettingsDepth - 1, ']');
  WriteText(file, "{\n  \"language\": \"en\",\n  \"n\": " + nested + "\n}\n");
  auto store = MakeFileStore(file);
  EXPECT_EQ(store->RegGetString("language", "ru"), "en");
  ASSERT_TRUE(store->RegSetVal("language", "ru"));
  EXPECT_EQ(ReadText(file), "{\"language\":\"ru\",\"n\":" + nested + "}\n");
  EXPECT_EQ(Entries(), std::vector<fs::path>{kSettingsFileName});
}

// Fails one chosen system call of the replacement, once.
class FailingCalls : public FileStoreCalls {
 public:
  enum Step { kNone, kOpenTemp, kShortWrite, kFsync, kClose, kRename } fail = kNone;
  int renames = 0;
  int creates = 0;

  int Open(const char* path, int flags, mode_t mode) override {
    if (flags & O_CREAT) {
      ++creates;
      if (fail == kOpenTemp) return errno = ENOSPC, -1;
    }
    return FileStoreCalls::Open(path, flags, mode);
  }
  ssize_t Write(int fd, const void* buf, std::size_t n) override {
    if (fail == kShortWrite) {
      FileStoreCalls::Write(fd, buf, n / 2);
      fail = kNone;
      return errno = ENOSPC, -1;
    }
    return FileStoreCalls::Write(fd, buf, n);
  }
  int Fsync(int fd) override { return fail == kFsync ? (errno = EIO, -1) : FileStoreCalls::Fsync(fd); }
  int Close(int fd) override {
    const int rc = FileStoreCalls::Close(fd);
    return fail == kClose ? (errno = EIO, -1) : rc;
  }
  int Rename(const char* from, const char* to) override {
    ++renames;
    return fail == kRename ? (errno = EXDEV, -1) : FileStoreCalls::Rename(from, to);
  }
};

TEST_F(FileStoreTest, AnInterruptedWriteLeavesTheOldSettingsWhole) {
  auto calls = std::make_shared<FailingCalls>();
  auto store = MakeFileStore(file, calls);
  ASSERT_TRUE(store->RegSetVal("language", "en"));
  ASSERT_TRUE(store->RegSetVal("session_bpp", std::int32_t{32}));
  const std::string before = ReadText(file);
  for (auto step : {FailingCalls::kOpenTemp, FailingCalls::kShortWrite, FailingCalls::kFsync, FailingCalls::kClose,
                    FailingCalls::kRename}) {
    SCOPED_TRACE(step);
    calls->fail = step;
    EXPECT_FALSE(store->RegSetVal("language", std::string(5000, 'x')));
    calls->fail = FailingCalls::kNone;
    EXPECT_EQ(ReadText(file), before);
    EXPECT_EQ(Entries(), std::vector<fs::path>{kSettingsFileName});
    EXPECT_EQ(store->RegGetString("language", "ru"), "en");
  }
}

TEST_F(FileStoreTest, AFileThatCannotBeReadIsNeverReplaced) {
  struct UnreadableCalls : FileStoreCalls {
    ssize_t Read(int, void*, std::size_t) override { return errno = EIO, -1; }
  };
  fs::create_directories(folder);
  WriteText(file, R"({"language": "en"})");
  auto store = MakeFileStore(file, std::make_shared<UnreadableCalls>());
  EXPECT_EQ(store->RegGetString("language", "ru"), "ru");
  EXPECT_FALSE(store->RegSetVal("session_bpp", std::int32_t{8}));
  EXPECT_EQ(ReadText(file), R"({"language": "en"})");
}

TEST_F(FileStoreTest, ABatchPutsManyWritesDownOnce) {
  auto calls = std::make_shared<FailingCalls>();
  auto store = MakeFileStore(file, calls);
  {
    SettingsBatch batch(*store);
    for (int i = 0; i < 54; ++i) store->RegSetVal("v" + std::to_string(i), std::int32_t{i});
    EXPECT_FALSE(fs::exists(file)) << "nothing is written before the commit";
    EXPECT_TRUE(batch.Commit());
  }
  EXPECT_EQ(calls->creates, 1);
  EXPECT_EQ(calls->renames, 1);
  EXPECT_EQ(nlohmann::json::parse(ReadText(file)).size(), 54u);
  EXPECT_EQ(MakeFileStore(file)->RegGetInteger("v53", 0), 53);
}

// A text of `size` bytes as SettingsText writes it: {"language":"en","big1":"x…","winposstr":"…","big2":"y…"}.
nlohmann::ordered_json NearTheLimit(std::size_t size) {
  nlohmann::ordered_json values = {{"language", "en"}, {"big1", ""}, {"winposstr", "0,1,70,-52,1382,750"}, {"big2", ""}};
  const std::size_t rest = size - SettingsText(values).size();
  values["big1"] = std::string(rest / 2, 'x');
  values["big2"] = std::string(rest - rest / 2, 'y');
  return values;
}

// Other hands' values near the size limit plus the connector's own would make a file the next start
// sets aside whole: values from other hands give way, the last first, and "winposstr", which the
// connector reads, never does. What cannot be made to fit leaves the old file as it was.
TEST_F(FileStoreTest, TheWrittenTextStaysWithinTheSizeLimit) {
  const auto values = NearTheLimit(kMaxSettingsFileSize - 100);
  const std::string before = SettingsText(values);
  ASSERT_EQ(before.size(), kMaxSettingsFileSize - 100);
  const std::string own(300, 'u');
  struct Case {
    const char* what;
    bool batch;
    std::string user;
    bool saved;
  };
  const Case cases[] = {
      {"a save", true, own, true},
      {"a single write", false, own, true},
      {"a save whose own values alone are too large", true, std::string(kMaxSettingsFileSize, 'u'), false},
      {"a single write too large by itself", false, std::string(kMaxSettingsFileSize, 'u'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    fs::create_directories(folder);
    WriteText(file, before);
    auto store = MakeFileStore(file, std::make_shared<FileStoreCalls>(), {"winposstr"});
    bool ok = false;
    if (c.batch) {
      store->Begin();
      store->RegSetVal("username", c.user);
      store->RegSetVal("desktopwidth", std::int32_t{1366});
      ok = store->Commit();
    } else {
      ok = store->RegSetVal("username", c.user);
    }
    EXPECT_EQ(ok, c.saved);
    EXPECT_LE(fs::file_size(file), kMaxSettingsFileSize);
    EXPECT_EQ(Entries(), std::vector<fs::path>{kSettingsFileName}) << "nothing set aside, nothing left behind";
    const auto reread = MakeFileStore(file);
    const SettingsBatch once(*reread);  // one reading of the file for all the looks below
    EXPECT_EQ(reread->RegGetString("language", "ru"), "en") << "the file still reads back";
    EXPECT_EQ(reread->RegGetString("winposstr", ""), "0,1,70,-52,1382,750");
    if (!c.saved) {
      EXPECT_EQ(ReadText(file), before) << "the old file stays";
      continue;
    }
    EXPECT_EQ(reread->RegGetString("username", ""), own);
    EXPECT_EQ(reread->RegGetString("big2", "gone"), "gone") << "the last value from other hands gave way";
    EXPECT_NE(reread->RegGetString("big1", "gone"), "gone") << "only as many as needed gave way";
  }
}

// Reading a FIFO would wait for a writer for ever, and the window would never show. Whatever is
// not a regular file reads as holding nothing and is set aside by the next save, like damage.
TEST_F(FileStoreTest, AFifoInPlaceOfTheFileIsNeitherWaitedForNorReplacedUnseen) {
  fs::create_directories(folder);
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  auto done = std::make_shared<std::promise<std::string>>();
  const auto path = file;
  std::thread([done, path] { done->set_value(MakeFileStore(path)->RegGetString("language", "ru")); }).detach();
  auto read = done->get_future();
  ASSERT_EQ(read.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the read waits on the FIFO";
  EXPECT_EQ(read.get(), "ru");

  ASSERT_TRUE(MakeFileStore(file)->RegSetVal("language", "en"));
  EXPECT_EQ(ReadText(file), "{\"language\":\"en\"}\n");
  const auto entries = Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].string().rfind("settings.json.damaged-", 0), 0u) << entries[1];
  EXPECT_TRUE(fs::is_fifo(folder / entries[1])) << "the FIFO itself was set aside";
}

// People who keep their dotfiles in a managed folder link them into place, often by relative links
// and through linked folders ("config" below is XDG_CONFIG_HOME). A save writes the file the kernel
// reads through the links, in that file's own folder: the links stay, and nothing appears anywhere
// else in the tree. Where the text of a link joined to the path as written names another file than
// the kernel finds (the rows marked *), a save that followed the text would be lost.
TEST_F(FileStoreTest, ALinkedFileIsSavedWhereTheKernelReadsIt) {
  const char* kApp = "config/Brannoway Remote Connector";
  const std::string kLink = std::string(kApp) + "/settings.json";
  struct Case {
    const char* what;
    std::vector<const char*> folders;
    std::vector<PlannedLink> links;  // made in order
    const char* target;              // the file the kernel reaches
    bool exists;                     // the target is there before the save
    bool saved;
    bool foreign = false;            // the target and its folder belong to another user
  };
  const Case cases[] = {
      {"an absolute link", {kApp, "dotfiles/connector"}, {{kLink, "@/dotfiles/connector/settings.json"}},
       "dotfiles/connector/settings.json", true, true},
      {"a relative link", {kApp, "dotfiles/connector"}, {{kLink, "../../dotfiles/connector/settings.json"}},
       "dotfiles/connector/settings.json", true, true},
      {"a link to a link", {kApp, "dotfiles/connector"},
       {{"dotfiles/connector/current.json", "settings.json"}, {kLink, "@/dotfiles/connector/current.json"}},
       "dotfiles/connector/settings.json", true, true},
      {"* '..' across a linked folder", {"config", "real/connector"},
       {{kApp, "../real/connector"}, {kLink, "../dotfiles/s.json"}}, "real/dotfiles/s.json", true, true},
      {"* a linked XDG_CONFIG_HOME", {"home/dots/config/Brannoway Remote Connector"},
       {{"config", "home/dots/config"}, {kLink, "../../s.json"}}, "home/dots/s.json", true, true},
      {"* a chain of two relative links", {kApp, "managed/dots", "managed/shared"},
       {{"dots", "managed/dots"}, {"dots/current.json", "../shared/s.json"}, {kLink, "../../dots/current.json"}},
       "managed/shared/s.json", true, true},
      {"a link into a folder of another user", {kApp, "others"}, {{kLink, "../../others/s.json"}},
       "others/s.json", true, false, true},
      {"a dangling link, its folder there", {kApp, "dotfiles"}, {{kLink, "../../dotfiles/new.json"}},
       "dotfiles/new.json", false, true},
      {"a dangling link into a missing folder", {kApp}, {{kLink, "../../gone/s.json"}}, "gone/s.json", false,
       false},
      {"a loop", {kApp}, {{kLink, "a.json"}, {std::string(kApp) + "/a.json", "settings.json"}},
       "none", false, false},
  };
  ScopedEnv env;
  env.Set("XDG_CONFIG_HOME", (dir.path() / "config").string());
  bool skipped = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.foreign && ::geteuid() != 0) {
      skipped = true;
      continue;
    }
    for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
    MakeLinkedTree(dir.path(), c.folders, c.links);
    const fs::path target = dir.path() / c.target;
    if (c.exists) {
      fs::create_directories(target.parent_path());
      WriteText(target, R"({"language": "en", "theirs": 7})");
    }
    if (c.foreign) {
      ASSERT_EQ(::chown(target.parent_path().c_str(), 4242, 4242), 0);
      ASSERT_EQ(::chown(target.c_str(), 4242, 4242), 0);
    }
    const auto before = TreeEntries(dir.path());

    auto store = OpenUserSettingsStore();
    EXPECT_EQ(store->RegGetString("language", "ru"), c.exists ? "en" : "ru") << "read through the links";
    store->Begin();
    store->RegSetVal("language", "ru");
    store->RegSetVal("desktopwidth", std::int32_t{1366});
    EXPECT_EQ(store->Commit(), c.saved);

    for (const PlannedLink& link : c.links) {
      EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.path() / link.at))) << link.at << ": the link stays";
    }
    const auto reread = OpenUserSettingsStore();
    const SettingsBatch once(*reread);
    EXPECT_EQ(reread->RegGetString("language", "-"), c.saved ? "ru" : c.exists ? "en" : "-") << "the value read back";
    EXPECT_EQ(reread->RegGetInteger("desktopwidth", 0), c.saved ? 1366 : 0);
    if (c.saved) {
      EXPECT_EQ(reread->RegGetInteger("theirs", 0), c.exists ? 7 : 0);
      EXPECT_EQ(Mode(target), 0600u);
    } else if (c.exists) {
      EXPECT_EQ(ReadText(target), R"({"language": "en", "theirs": 7})") << "the old file stays";
    }
    auto expected = before;
    if (c.saved && !c.exists) expected.insert(c.target);
    EXPECT_EQ(TreeEntries(dir.path()), expected) << "nothing new anywhere else in the tree";
  }
  if (skipped) GTEST_SKIP() << "the row of another user's folder needs root";
}

// A damaged file another copy set aside under the same name a moment before is never overwritten.
TEST_F(FileStoreTest, ADamagedFileIsNeverSetAsideOverAnEarlierOne) {
  struct RacingCalls : FileStoreCalls {
    int RenameNoReplace(const char* from, const char* to) override {
      if (!raced) {
        raced = true;
        WriteText(to, "earlier");  // another copy's, set aside just now under this name
      }
      return FileStoreCalls::RenameNoReplace(from, to);
    }
    bool raced = false;
  };
  fs::create_directories(folder);
  WriteText(file, "{damaged");
  ASSERT_TRUE(MakeFileStore(file, std::make_shared<RacingCalls>())->RegSetVal("language", "en"));
  std::vector<std::string> aside;
  for (const auto& name : Entries()) {
    if (name != kSettingsFileName) aside.push_back(ReadText(folder / name));
  }
  std::sort(aside.begin(), aside.end());
  EXPECT_EQ(aside, (std::vector<std::string>{"earlier", "{damaged"}));
}

// Where renameat2 cannot refuse to replace (a file system without the flag: EINVAL; a kernel or a
// sandbox without the call: ENOSYS), the damaged file is set aside by a hard link instead, still
// never over an earlier one set aside under the same name a moment before.
TEST_F(FileStoreTest, WithoutRenameat2ADamagedFileIsStillSetAsideBesideAnEarlierOne) {
  struct NoRenameat2 : FileStoreCalls {
    explicit NoRenameat2(int error) : error(error) {}
    int RenameAt2(const char*, const char* to, unsigned) override {
      if (!raced) {
        raced = true;
        WriteText(to, "earlier");
      }
      return errno = error, -1;
    }
    int error;
    bool raced = false;
  };
  for (const int error : {EINVAL, ENOSYS}) {
    SCOPED_TRACE(error);
    fs::remove_all(folder);
    fs::create_directories(folder);
    WriteText(file, "{damaged");
    ASSERT_TRUE(MakeFileStore(file, std::make_shared<NoRenameat2>(error))->RegSetVal("language", "en"));
    EXPECT_EQ(ReadText(file), "{\"language\":\"en\"}\n");
    std::vector<std::string> aside;
    for (const auto& name : Entries()) {
      if (name != kSettingsFileName) aside.push_back(ReadText(folder / name));
    }
    std::sort(aside.begin(), aside.end());
    EXPECT_EQ(aside, (std::vector<std::string>{"earlier", "{damaged"}));
  }
}

// Two sessions of one user, each with its own copy: every save lays its values over the file as it
// is under the lock, so no save loses values another has just written. Each process writes names
// of its own, some alone and some in batches; without the lock some are lost.
TEST_F(FileStoreTest, CopiesSavingAtOnceLoseNoneOfEachOthersValues) {
  fs::create_directories(folder);
  constexpr int kCopies = 4;
  constexpr int kSaves = 25;
  std::vector<pid_t> children;
  for (int copy = 0; copy < kCopies; ++copy) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failed = 0;
      auto store = MakeFileStore(file);
      for (int i = 0; i < kSaves; ++i) {
        const std::string name = "c" + std::to_string(copy) + "-" + std::to_string(i);
        if (i % 2 == 0) {
          failed += store->RegSetVal(name, std::int32_t{i}) ? 0 : 1;
        } else {
          store->Begin();
          store->RegSetVal(name, std::int32_t{i});
          store->RegSetVal("language", "c" + std::to_string(copy));
          failed += store->Commit() ? 0 : 1;
        }
      }
      ::_exit(failed);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed saves";
  }
  const auto saved = nlohmann::json::parse(ReadText(file));
  std::vector<std::string> lost;
  for (int copy = 0; copy < kCopies; ++copy) {
    for (int i = 0; i < kSaves; ++i) {
      const std::string name = "c" + std::to_string(copy) + "-" + std::to_string(i);
      if (!saved.contains(name)) lost.push_back(name);
    }
  }
  EXPECT_TRUE(lost.empty()) << lost.size() << " values lost, the first " << lost.front();
  EXPECT_EQ(Entries(), std::vector<fs::path>{kSettingsFileName});
}

TEST(UserSettingsStore, LivesInTheConnectorsConfigurationFolder) {
  TestUserFolders folders;
  auto store = OpenUserSettingsStore();
  EXPECT_EQ(store->RegGetString("language", "ru"), "ru");
  EXPECT_FALSE(fs::exists(folders.home() / "config")) << "a read creates no folder";
  ASSERT_TRUE(store->RegSetVal("language", "en"));
  const auto file = folders.home() / "config" / "Brannoway Remote Connector" / "settings.json";
  EXPECT_EQ(nlohmann::json::parse(ReadText(file)), nlohmann::json({{"language", "en"}}));
}

TEST_F(FileStoreTest, AStoreWithoutAPlaceGivesDefaultsAndRefusesWrites) {
  auto store = MakeFileStore({});
  EXPECT_EQ(store->RegGetString("language", "ru"), "ru");
  EXPECT_FALSE(store->RegSetVal("language", "en"));
  store->Begin();
  store->RegSetVal("language", "en");
  EXPECT_FALSE(store->Commit());
}

}  // namespace
