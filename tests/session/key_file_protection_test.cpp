#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "session/data_protection.h"
#include "support/files.h"
#include "support/link_tree.h"
#include "support/temp_dir.h"

namespace {

const Bytes kSecret = {'s', 0, 'e', 0, 'c', 0};

TEST(KeyFileProtection, CreatesAnOwnerOnlyKeyOnFirstUseAndRoundTrips) {
  TempDir dir;
  ::umask(022);
  const auto key = dir.path() / "folder" / "protection.key";
  auto protection = MakeKeyFileProtection(key);
  EXPECT_FALSE(protection->Unprotect(Bytes(64, 1), nullptr).has_value()) << "no key yet";
  const auto blob = protection->Protect(kSecret, "psw");
  ASSERT_TRUE(blob.has_value());
  struct stat st {};
  ASSERT_EQ(::stat(key.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  ::stat(key.parent_path().c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  std::string description;
  EXPECT_EQ(protection->Unprotect(*blob, &description), kSecret);
  EXPECT_EQ(description, "psw");
  EXPECT_EQ(MakeKeyFileProtection(key)->Unprotect(*blob, nullptr), kSecret) << "the key persists";
}

TEST(KeyFileProtection, ABlobMadeUnderAnotherKeyOrWithAnotherDescriptionFails) {
  TempDir dir;
  auto mine = MakeKeyFileProtection(dir.path() / "mine.key");
  auto theirs = MakeKeyFileProtection(dir.path() / "theirs.key");
  auto blob = theirs->Protect(kSecret, "psw");
  ASSERT_TRUE(blob.has_value());
  EXPECT_FALSE(mine->Protect(kSecret, "psw") == std::nullopt);
  EXPECT_FALSE(mine->Unprotect(*blob, nullptr).has_value());
  for (std::size_t at : {std::size_t{3}, blob->size() / 2, blob->size() - 1}) {
    Bytes damaged = *blob;  // the description, the cipher text, the tag
    damaged[at] ^= 0x40;
    EXPECT_FALSE(theirs->Unprotect(damaged, nullptr).has_value()) << at;
  }
  EXPECT_FALSE(theirs->Unprotect(Bytes{1, 2, 3}, nullptr).has_value());
}

// A damaged key file is never used as a key; it is replaced by a whole new one.
TEST(KeyFileProtection, AKeyFileOfTheWrongSizeIsReplaced) {
  for (const std::string content : {std::string("short"), std::string(33, 'k'), std::string()}) {
    SCOPED_TRACE(content.size());
    TempDir dir;
    const auto key = dir.path() / "protection.key";
    { std::FILE* f = std::fopen(key.c_str(), "wb"); std::fputs(content.c_str(), f); std::fclose(f); }
    auto protection = MakeKeyFileProtection(key);
    const auto blob = protection->Protect(kSecret, "psw");
    ASSERT_TRUE(blob.has_value());
    EXPECT_EQ(std::filesystem::file_size(key), 32u);
    EXPECT_EQ(MakeKeyFileProtection(key)->Unprotect(*blob, nullptr), kSecret);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary file left";
  }
}

// Something that is not a key of ours alone is never used as one: not a FIFO (whose opening would
// wait for a writer for ever), not a file others can read or change. Each is replaced by a new
// owner-only key, since tightening a mode cannot take back what was read.
TEST(KeyFileProtection, AKeyOthersCouldReadOrThatIsNoFileIsReplacedWithoutWaiting) {
  const struct {
    const char* what;
    void (*make)(const std::filesystem::path&);
  } cases[] = {
      {"a FIFO", [](const std::filesystem::path& key) { ASSERT_EQ(::mkfifo(key.c_str(), 0600), 0); }},
      {"readable by the group", [](const std::filesystem::path& key) {
         std::FILE* f = std::fopen(key.c_str(), "wb");
         std::fputs(std::string(32, 'k').c_str(), f);
         std::fclose(f);
         ::chmod(key.c_str(), 0640);
       }},
      {"writable by others", [](const std::filesystem::path& key) {
         std::FILE* f = std::fopen(key.c_str(), "wb");
         std::fputs(std::string(32, 'k').c_str(), f);
         std::fclose(f);
         ::chmod(key.c_str(), 0602);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto key = dir.path() / "protection.key";
    c.make(key);
    // Run aside, so that a start that waits shows as a failure here instead of a hung test.
    auto done = std::make_shared<std::promise<std::optional<Bytes>>>();
    std::thread([done, key] { done->set_value(MakeKeyFileProtection(key)->Protect(kSecret, "psw")); }).detach();
    auto result = done->get_future();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the key's opening waits";
    const auto blob = result.get();
    ASSERT_TRUE(blob.has_value());
    struct stat st {};
    ASSERT_EQ(::lstat(key.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    std::FILE* f = std::fopen(key.c_str(), "rb");
    char head[4] = {};
    ASSERT_EQ(std::fread(head, 1, sizeof head, f), sizeof head);
    std::fclose(f);
    EXPECT_NE(std::string(head, 4), "kkkk") << "the exposed key is not used";
    EXPECT_EQ(MakeKeyFileProtection(key)->Unprotect(*blob, nullptr), kSecret);
  }
}

// A symbolic link in place of the key (dotfiles linked into place, a linked configuration folder) is
// followed as the kernel follows it, as the settings file is: the key is read and, when missing or
// spent, made where the link ends, in that folder, and the link stays. Another user's file at its
// end is neither used as the key nor replaced; a loop or a link into a missing folder holds no key.
// Neither case makes a file anywhere else.
TEST(KeyFileProtection, ALinkInPlaceOfTheKeyIsFollowedAsTheKernelFollowsIt) {
  const std::string kKey = "config/app/protection.key";
  struct Case {
    const char* what;
    std::vector<const char*> folders;
    std::vector<PlannedLink> links;
    const char* target;  // where the kernel finds the key
    mode_t mode;         // of a key put there before; 0 for none
    bool foreign;        // the key there belongs to another user
    bool used;           // the key there before is the one used
    bool made;           // a new key is there after
  };
  const Case cases[] = {
      {"a link to the user's own key", {"config/app", "dotfiles"}, {{kKey, "../../dotfiles/protection.key"}},
       "dotfiles/protection.key", 0600, false, true, false},
      {"'..' across a linked folder", {"config", "real/app"},
       {{"config/app", "../real/app"}, {kKey, "../keys/protection.key"}}, "real/keys/protection.key", 0600, false, true,
       false},
      {"a link to a key others can read", {"config/app", "dotfiles"}, {{kKey, "../../dotfiles/protection.key"}},
       "dotfiles/protection.key", 0644, false, false, true},
      {"a dangling link, its folder there", {"config/app", "dotfiles"}, {{kKey, "../../dotfiles/protection.key"}},
       "dotfiles/protection.key", 0, false, false, true},
      {"a link to another user's key", {"config/app", "others"}, {{kKey, "../../others/protection.key"}},
       "others/protection.key", 0600, true, false, false},
      {"a dangling link into a missing folder", {"config/app"}, {{kKey, "../../gone/protection.key"}},
       "gone/protection.key", 0, false, false, false},
      {"a loop", {"config/app"}, {{kKey, "other.key"}, {"config/app/other.key", "protection.key"}}, "none", 0, false,
       false, false},
  };
  bool skipped = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.foreign && ::geteuid() != 0) {
      skipped = true;
      continue;
    }
    TempDir dir;
    MakeLinkedTree(dir.path(), c.folders, c.links);
    const auto target = dir.path() / c.target;
    std::optional<Bytes> old_blob;
    std::string old_key;
    if (c.mode != 0) {
      std::filesystem::create_directories(target.parent_path());
      old_blob = MakeKeyFileProtection(target)->Protect(kSecret, "psw");
      ASSERT_TRUE(old_blob.has_value());
      ::chmod(target.c_str(), c.mode);
      if (c.foreign) ASSERT_EQ(::chown(target.c_str(), 4242, 4242), 0);
      old_key = ReadText(target);
    }
    const auto before = TreeEntries(dir.path());

    const auto key = dir.path() / kKey;
    const auto blob = MakeKeyFileProtection(key)->Protect(kSecret, "psw");
    EXPECT_EQ(blob.has_value(), c.used || c.made);
    if (old_blob) {
      EXPECT_EQ(MakeKeyFileProtection(key)->Unprotect(*old_blob, nullptr).has_value(), c.used) << "the old key is used";
    }
    if (blob) EXPECT_EQ(MakeKeyFileProtection(key)->Unprotect(*blob, nullptr), kSecret);
    for (const PlannedLink& link : c.links) {
      EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(dir.path() / link.at)))
          << link.at << ": the link stays";
    }
    if (c.made) {
      struct stat st {};
      ASSERT_EQ(::lstat(target.c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(st.st_mode & 0777, 0600u);
      EXPECT_EQ(st.st_size, 32);
      EXPECT_NE(ReadText(target), old_key);
    } else if (c.mode != 0) {
      EXPECT_EQ(ReadText(target), old_key) << "the key there stays as it was";
    }
    auto expected = before;
    if (c.made && c.mode == 0) expected.insert(c.target);
    EXPECT_EQ(TreeEntries(dir.path()), expected) << "nothing new anywhere else in the tree";
  }
  if (skipped) GTEST_SKIP() << "the row of another user's key needs root";
}

// Copies that make the key at the same moment end up with one key: each blob opens with it.
TEST(KeyFileProtection, CopiesCreatingTheKeyAtOnceAgreeOnIt) {
  TempDir dir;
  const auto key = dir.path() / "protection.key";
  std::vector<std::optional<Bytes>> blobs(8);
  {
    std::vector<std::jthread> copies;
    for (auto& blob : blobs) copies.emplace_back([&] { blob = MakeKeyFileProtection(key)->Protect(kSecret, "psw"); });
  }
  for (const auto& blob : blobs) {
    ASSERT_TRUE(blob.has_value());
    EXPECT_EQ(MakeKeyFileProtection(key)->Unprotect(*blob, nullptr), kSecret);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary file left";
}

}  // namespace
