// What the heap gets back while a password passes through the cipher and the protection for the
// client: no freed block may still hold it, in any form it takes on the way (UTF-8, the client's
// UTF-16LE, the UCS-4 that iconv converts through). The look goes into every block freed: the C++
// code's through the global allocation functions this program replaces (a test program of its own
// for that), libcrypto's through the allocation functions it is given before its first use, and
// what the C library frees for iconv through the sanitizer's free hook, which sees every free.
#include <dlfcn.h>
#include <iconv.h>
#include <malloc.h>
#include <string.h>

#include <openssl/crypto.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "common/secret_text.h"
#include "common/text.h"
#include "session/data_protection.h"
#include "session/rdp_password.h"
#include "settings/ansi_code_page.h"
#include "settings/settings_io.h"
#include "support/temp_dir.h"

// The sanitizers' allocator interface (ASan and TSan, the builds the tests run in); absent elsewhere.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*)) __attribute__((weak));
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void*) __attribute__((weak));

namespace {

std::atomic<bool> g_watching{false};
std::vector<std::string> g_fragments;
std::atomic<int> g_found{0};

void LookInto(const void* p, std::size_t size) {
  if (p == nullptr || !g_watching.load(std::memory_order_relaxed)) return;
  for (const std::string& fragment : g_fragments) {
    if (::memmem(p, size, fragment.data(), fragment.size()) != nullptr) ++g_found;
  }
}

void LookInto(void* p) {
  if (p != nullptr && g_watching.load(std::memory_order_relaxed)) LookInto(p, ::malloc_usable_size(p));
}

// libcrypto's allocations, routed here before its first use.
std::atomic<int> g_crypto_frees{0};
void* CryptoMalloc(std::size_t n, const char*, int) { return std::malloc(n); }
void CryptoFree(void* p, const char*, int) {
  if (p != nullptr && g_watching) ++g_crypto_frees;
  LookInto(p);
  std::free(p);
}
// A block that moves is freed with what it held.
void* CryptoRealloc(void* p, std::size_t n, const char* file, int line) {
  if (p == nullptr) return CryptoMalloc(n, file, line);
  void* moved = std::malloc(n ? n : 1);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, p, std::min(n, ::malloc_usable_size(p)));
  CryptoFree(p, file, line);
  return moved;
}

void* LoadCrypto() { return ::dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL); }

// Before any test runs, so before libcrypto allocates anything: the program's own loader opens
// the same library later and finds it routed.
const bool g_crypto_routed = [] {
  void* crypto = LoadCrypto();
  auto set = crypto ? reinterpret_cast<decltype(&CRYPTO_set_mem_functions)>(::dlsym(crypto, "CRYPTO_set_mem_functions"))
                    : nullptr;
  return set != nullptr && set(CryptoMalloc, CryptoRealloc, CryptoFree) == 1;
}();

void FreeHook(const volatile void* p) {
  if (p != nullptr && g_watching.load(std::memory_order_relaxed)) {
    LookInto(const_cast<const void*>(p), __sanitizer_get_allocated_size(p));
  }
}

void MallocHook(const volatile void*, std::size_t) {}  // the interface takes both hooks or none

const bool g_free_watched = [] {
  return __sanitizer_install_malloc_and_free_hooks != nullptr && __sanitizer_get_allocated_size != nullptr &&
         __sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook) != 0;
}();

// The forms a text takes on its way: UTF-8, UTF-16LE and UCS-4 (little-endian, iconv's own).
std::vector<std::string> FormsOf(std::string_view text) {
  const std::u16string units = text::Utf8ToUtf16(text);
  std::string utf16;
  std::string ucs4;
  for (const char16_t unit : units) {  // the passwords here are of the basic plane
    utf16 += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    ucs4 += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8), '\0', '\0'};
  }
  return {std::string(text), utf16, ucs4};
}

// Counts the freed blocks that hold a piece of `secret` in any of its forms (eight characters from
// its start, and eight from its middle) while `use` runs.
template <typename Use>
int FreedBlocksHolding(std::string_view secret, Use use) {
  g_fragments.clear();
  const std::size_t chars = text::Utf8ToUtf16(secret).size();
  for (const std::string& form : FormsOf(secret)) {
    const std::size_t unit = form.size() / chars;
    g_fragments.push_back(form.substr(0, 8 * unit));
    g_fragments.push_back(form.substr(chars / 2 * unit, 8 * unit));
  }
  g_found = 0;
  g_watching = true;
  use();
  g_watching = false;
  return g_found;
}

StoredPasswordKey Key() { return {"{8A3B3E59-2C1B-4F8E-9D0A-5B6C7D8E9F01}", "windows-1251"}; }

const std::string kPassword = "Correct-Horse-Battery-Staple-42!";  // two cipher blocks and more

// The look sees a copy left behind by each that frees memory here: the C++ code, libcrypto, and
// the C library under iconv.
TEST(FreedMemory, TheLookSeesWhatAPlainCopyLeavesBehind) {
  EXPECT_GT(FreedBlocksHolding(kPassword, [] { std::string copy(kPassword + kPassword); }), 0) << "C++";

  ASSERT_TRUE(g_crypto_routed) << "libcrypto's allocations could not be routed to the look";
  void* crypto = LoadCrypto();
  ASSERT_NE(crypto, nullptr);
  const auto crypto_strdup = reinterpret_cast<decltype(&CRYPTO_strdup)>(::dlsym(crypto, "CRYPTO_strdup"));
  const auto crypto_free = reinterpret_cast<decltype(&CRYPTO_free)>(::dlsym(crypto, "CRYPTO_free"));
  ASSERT_TRUE(crypto_strdup && crypto_free);
  g_crypto_frees = 0;
  EXPECT_GT(FreedBlocksHolding(kPassword, [&] { crypto_free(crypto_strdup(kPassword.c_str(), "", 0), "", 0); }), 0)
      << "libcrypto";
  EXPECT_EQ(g_crypto_frees, 1) << "libcrypto's own free was not routed to the look";

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  ASSERT_TRUE(g_free_watched) << "the sanitizer's free hook could not be installed";
#else
  if (!g_free_watched) GTEST_SKIP() << "without a sanitizer's free hook, what the C library frees is not looked at";
#endif
  EXPECT_GT(FreedBlocksHolding(kPassword, [] {
              const iconv_t cd = ::iconv_open("windows-1251", "UTF-8");
              std::string in = kPassword;
              char out[64];
              char* from = in.data();
              char* to = out;
              std::size_t in_left = in.size();
              std::size_t out_left = sizeof out;
              ::iconv(cd, &from, &in_left, &to, &out_left);
              ::iconv_close(cd);
            }),
            0)
      << "iconv";
}

TEST(FreedMemory, TheUtf16CopyForTheClientIsWiped) {
  TempDir dir;
  auto protection = MakeKeyFileProtection(dir.path() / "protection.key");
  ASSERT_FALSE(CryptRDPPassword("warm-up", *protection).empty());
  std::string hex;
  g_crypto_frees = 0;
  EXPECT_EQ(FreedBlocksHolding(kPassword, [&] { hex = CryptRDPPassword(kPassword, *protection); }), 0);
  EXPECT_FALSE(hex.empty());
  EXPECT_GT(g_crypto_frees, 0) << "libcrypto freed nothing the look saw";
}

TEST(FreedMemory, TheStoredPasswordsClearBytesAreWiped) {
  g_crypto_frees = 0;
  const std::string stored = EncipherStoredPassword(kPassword, Key());
  ASSERT_FALSE(stored.empty());
  EXPECT_EQ(FreedBlocksHolding(kPassword, [&] { EncipherStoredPassword(kPassword, Key()); }), 0) << "enciphering";
  bool ok = false;
  SecretText back;
  EXPECT_EQ(FreedBlocksHolding(kPassword, [&] { back = DecipherStoredPassword(stored, Key(), &ok); }), 0)
      << "deciphering";
  EXPECT_TRUE(ok);
  EXPECT_EQ(back, kPassword);
  EXPECT_GT(g_crypto_frees, 0) << "libcrypto freed nothing the look saw";
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept {
  LookInto(p);
  std::free(p);
}
void operator delete[](void* p) noexcept { ::operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { ::operator delete(p); }
