#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "session/data_protection.h"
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
