#include <sys/stat.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "settings/file_store.h"
#include "settings/settings_file_text.h"
#include "support/environment.h"
#include "support/files.h"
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
    if (kept) EXPECT_FALSE(store->RegSetVal("desktopwidth", std::int32_t{1})) << "a single write may not pass the limit";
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
