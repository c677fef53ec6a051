#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <string>

#include "common/link_target.h"
#include "common/output_file.h"
#include "common/secure_wipe.h"
#include "common/xdg_folders.h"
#include "session/data_protection.h"

namespace {

// Blob: version, description length (2 bytes LE), description, nonce, cipher text, tag.
// Everything before the nonce is authenticated as associated data.
constexpr std::uint8_t kVersion = 1;
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
using Key = std::array<std::uint8_t, kKeySize>;

// A key that is wiped when it goes out of scope.
struct WipedKey {
  Key bytes{};
  ~WipedKey() { SecureWipe(bytes.data(), bytes.size()); }
};

// Spent: a key others could read (or change), or something that is not a plain file of ours at
// all. Tightening its mode would not take back what was read, so it is replaced by a new key;
// that loses nothing, since a blob lives only as long as one connection file.
enum class KeyRead { Ok, Missing, WrongSize, Spent, Unreadable };

KeyRead ReadKey(const std::filesystem::path& file, Key& key) {
  // Never waits on a FIFO or a device put in the key's place.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno == ENOENT ? KeyRead::Missing : errno == ENXIO ? KeyRead::Spent : KeyRead::Unreadable;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 077) != 0 || st.st_uid != ::geteuid()) {
    ::close(fd);
    return KeyRead::Spent;
  }
  std::uint8_t buffer[kKeySize + 1];
  std::size_t got = 0;
  bool failed = false;
  for (;;) {
    const ssize_t n = ::read(fd, buffer + got, sizeof buffer - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
    if (got == sizeof buffer) break;
  }
  ::close(fd);
  const KeyRead result = failed ? KeyRead::Unreadable : got != kKeySize ? KeyRead::WrongSize : KeyRead::Ok;
  if (result == KeyRead::Ok) std::copy(buffer, buffer + kKeySize, key.begin());
  SecureWipe(buffer, sizeof buffer);
  return result;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The key appears whole or not at all: written and flushed under a temporary name, then linked to
// its name, which fails when another copy made one first (that one is used), or, for a key file of
// the wrong size or a spent one, renamed over it (blobs made with it only live as long as one connection file).
bool CreateKey(const std::filesystem::path& file, Key& key, bool replace) {
  const std::filesystem::path folder = file.parent_path();
  if (!CreateOwnerOnlyDirectories(folder)) return false;
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return false;
  std::uint8_t tag[8];
  if (RAND_bytes(tag, sizeof tag) != 1) return false;
  std::string temp = file.string() + ".tmp-" + std::to_string(::getpid()) + "-";
  for (const std::uint8_t b : tag) temp += "0123456789abcdef"[b & 0xF];
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, key.data(), key.size()) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  bool placed = false;
  bool taken = false;
  if (written && closed) {
    placed = replace ? std::rename(temp.c_str(), file.c_str()) == 0 : ::link(temp.c_str(), file.c_str()) == 0;
    taken = !placed && !replace && errno == EEXIST;
  }
  ::unlink(temp.c_str());
  if (taken) return ReadKey(file, key) == KeyRead::Ok;
  if (!placed) return false;
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

// The key file as the settings file: a link (dotfiles, a linked configuration folder) is followed
// as the kernel follows it, and the key is read and replaced where the link ends, the link staying.
// Another user's file at its end is neither used as our key nor replaced through our link; a loop
// or a link into a missing folder holds no key. Either way protection fails, as when there is no
// key at all.
std::optional<std::filesystem::path> KeyPlace(const std::filesystem::path& file) {
  const LinkTarget linked = FollowLinks(file);
  if (linked.end == LinkEnd::Foreign || linked.end == LinkEnd::Broken) return std::nullopt;
  return linked.file;
}

bool ReadOrCreateKey(const std::filesystem::path& file, Key& key) {
  const auto place = KeyPlace(file);
  if (!place) return false;
  switch (ReadKey(*place, key)) {
    case KeyRead::Ok: return true;
    case KeyRead::Missing: return CreateKey(*place, key, false);
    case KeyRead::WrongSize:
    case KeyRead::Spent: return CreateKey(*place, key, true);
    case KeyRead::Unreadable: break;
  }
  return false;
}

bool ReadExistingKey(const std::filesystem::path& file, Key& key) {
  const auto place = KeyPlace(file);
  return place && ReadKey(*place, key) == KeyRead::Ok;
}

struct CipherContext {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

Bytes Header(std::string_view description) {
  Bytes h{kVersion, static_cast<std::uint8_t>(description.size() & 0xFF),
          static_cast<std::uint8_t>(description.size() >> 8)};
  h.insert(h.end(), description.begin(), description.end());
  return h;
}

class KeyFileProtection final : public DataProtection {
 public:
  // Without a file of its own, the key is looked up in the user's folder at each call.
  explicit KeyFileProtection(std::optional<std::filesystem::path> key_file) : key_file_(std::move(key_file)) {}

  std::optional<Bytes> Protect(std::span<const std::uint8_t> data, std::string_view description) override {
    WipedKey wiped;
    Key& key = wiped.bytes;
    if (description.size() > 0xFFFF) return std::nullopt;
    if (!ReadOrCreateKey(KeyFile(), key)) return std::nullopt;
    Bytes blob = Header(description);
    const std::size_t header_size = blob.size();
    blob.resize(header_size + kNonceSize + data.size() + kTagSize);
    std::uint8_t* nonce = blob.data() + header_size;
    std::uint8_t* out = nonce + kNonceSize;
    if (RAND_bytes(nonce, kNonceSize) != 1) return std::nullopt;
    CipherContext c;
    int len = 0;
    if (!c.ctx || EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1 ||
        EVP_EncryptUpdate(c.ctx, nullptr, &len, blob.data(), static_cast<int>(header_size)) != 1 ||
        EVP_EncryptUpdate(c.ctx, out, &len, data.data(), static_cast<int>(data.size())) != 1 ||
        EVP_EncryptFinal_ex(c.ctx, out + len, &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, out + data.size()) != 1) {
      return std::nullopt;
    }
    return blob;
  }

  std::optional<Bytes> Unprotect(std::span<const std::uint8_t> blob, std::string* description) override {
    if (blob.size() < 3 || blob[0] != kVersion) return std::nullopt;
    const std::size_t desc_size = blob[1] | (static_cast<std::size_t>(blob[2]) << 8);
    const std::size_t header_size = 3 + desc_size;
    if (blob.size() < header_size + kNonceSize + kTagSize) return std::nullopt;
    WipedKey wiped;
    Key& key = wiped.bytes;
    if (!ReadExistingKey(KeyFile(), key)) return std::nullopt;
    const std::uint8_t* nonce = blob.data() + header_size;
    const std::uint8_t* in = nonce + kNonceSize;
    const std::size_t in_size = blob.size() - header_size - kNonceSize - kTagSize;
    Bytes data(in_size);
    Bytes tag(in + in_size, in + in_size + kTagSize);
    CipherContext c;
    int len = 0;
    if (!c.ctx || EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1 ||
        EVP_DecryptUpdate(c.ctx, nullptr, &len, blob.data(), static_cast<int>(header_size)) != 1 ||
        EVP_DecryptUpdate(c.ctx, data.data(), &len, in, static_cast<int>(in_size)) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(c.ctx, data.data() + len, &len) != 1) {
      SecureWipe(data.data(), data.size());
      return std::nullopt;
    }
    if (description) description->assign(blob.begin() + 3, blob.begin() + static_cast<std::ptrdiff_t>(header_size));
    return data;
  }

 private:
  std::filesystem::path KeyFile() const {
    if (key_file_) return *key_file_;
    const auto folder = xdg::AppConfigFolder();
    return folder ? *folder / "protection.key" : std::filesystem::path();
  }

  std::optional<std::filesystem::path> key_file_;
};

}  // namespace

DataProtection& SystemDataProtection() {
  static KeyFileProtection protection(std::nullopt);
  return protection;
}

std::unique_ptr<DataProtection> MakeKeyFileProtection(const std::filesystem::path& key_file) {
  return std::make_unique<KeyFileProtection>(key_file);
}
