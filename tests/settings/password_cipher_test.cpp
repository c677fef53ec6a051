/*
 * Tests the stored-password format: HashLMD turning a pass phrase into a 32-byte key,
 * TPasswordCipher in CBC mode with a 256-bit key over windows-1251 bytes, and the loose Base64
 * layer around it. Fixed vectors from a JSON file pin the key and known stored texts. Other tests
 * open or forge frames by hand with AesBlock to check the length byte in the final block, ignored
 * trailing bytes and rejected counts.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "settings/aes_block.h"
#include "settings/lmd_digest.h"
#include "settings/password_cipher.h"
#include "settings/stored_base64.h"
#include "support/files.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The deployment's pass phrase is not used here: these vectors must stay fixed whatever it is.
const nlohmann::json& Vectors() {
  // Parsed once, on first use, and shared by every test in this file.
  static const nlohmann::json v = nlohmann::json::parse(ReadText(TestData("settings/stored_passwords.json")));
  return v;
}

std::string PassPhrase() { return Vectors()["pass_phrase"].get<std::string>(); }

// The 32-byte key the tests hash from the pass phrase themselves, so they can open and forge
// frames with AesBlock outside the cipher.
Bytes Key() {
  Bytes key(32);
  const std::string p = PassPhrase();
  HashLMD(key.data(), key.size(), reinterpret_cast<const std::uint8_t*>(p.data()), p.size());
  return key;
}

// Each call builds and keys a new cipher, so no state carries from an encryption to the decryption
// that checks it.
std::unique_ptr<TPasswordCipher> Cipher(const std::string& pass_phrase = PassPhrase()) {
  auto c = std::make_unique<TPasswordCipher>("windows-1251");
  c->SetCipherMode(cmCBC);
  c->SetKeySize(ks256);
  c->GenerateKey(pass_phrase);
  return c;
}

std::string Hex(const Bytes& b) {
  static const char* d = "0123456789abcdef";
  std::string s;
  // Each byte gives two lower-case hex digits, high nibble first: 0xA5 gives "a5".
  for (auto x : b) s += {d[x >> 4], d[x & 15]};
  return s;
}

TEST(LmdDigest, MatchesTheKnownDigestOfAbc) {
  std::uint8_t digest[32];
  HashLMD(digest, sizeof digest, reinterpret_cast<const std::uint8_t*>("abc"), 3);
  EXPECT_EQ(Hex(Bytes(digest, digest + 32)),
            "2aa17baa76a4c4cd4b73a5f934b4cc1a6492b853fc94eb88eeb34e7ce128867b");
}

TEST(LmdDigest, FeedingInPiecesEqualsFeedingAtOnceAndShorterOutputIsAPrefix) {
  const std::string p = PassPhrase();
  TLMDContextEx ctx;
  InitLMD(ctx);
  for (char ch : p) UpdateLMD(ctx, reinterpret_cast<const std::uint8_t*>(&ch), 1);
  Bytes pieces(256);
  FinalizeLMD(ctx, pieces.data(), 300);  // at most 256 bytes come out
  // Only the first 32 of up to 256 bytes are compared: a shorter digest must be a prefix of a
  // longer one.
  EXPECT_EQ(Hex(Bytes(pieces.begin(), pieces.begin() + 32)), Vectors()["key"].get<std::string>());
  EXPECT_EQ(Key(), Bytes(pieces.begin(), pieces.begin() + 32));
}

// Texts stored by either platform's build decipher on the other: the same file runs in both suites.
TEST(PasswordCipher, DeciphersTheFixedStoredTexts) {
  for (const auto& v : Vectors()["vectors"]) {
    const auto password = v["password"].get<std::string>();
    EXPECT_EQ(Cipher()->DecryptString(v["stored"].get<std::string>()), password) << password;
  }
}

TEST(PasswordCipher, RoundTripsAndStoresTheFramedLength) {
  struct Case {
    std::size_t bytes;
    std::size_t stored_chars;
  };
  // Stored length follows the frame size, then Base64 at 4 characters per started group of 3
  // bytes: 15 bytes frame to 32 bytes, 11 groups, 44 characters; 48 bytes frame to 80 bytes, 27
  // groups, 108 characters.
  for (const Case c : {Case{0, 44}, Case{1, 44}, Case{15, 44}, Case{16, 64}, Case{31, 64}, Case{47, 88}, Case{48, 108}}) {
    std::string password;
    // Printable ASCII from '!' stepping by 7 modulo 90, so the password has exactly c.bytes bytes.
    for (std::size_t i = 0; i < c.bytes; ++i) password += static_cast<char>('!' + (i * 7) % 90);
    const std::string stored = Cipher()->EncryptString(password);
    EXPECT_EQ(stored.size(), c.stored_chars) << c.bytes;
    EXPECT_EQ(Cipher()->DecryptString(stored), password) << c.bytes;
    // The count sits in byte 15 of the final block: r = n mod 16, so a 16-byte password ends in 0.
    const Bytes frame = DecodeBase64(stored);
    // Two blocks more than the password's whole 16-byte blocks: 0 or 15 bytes give 32, 16 bytes
    // give 48.
    ASSERT_EQ(frame.size(), 16 * (c.bytes / 16 + 2));
    Bytes last(frame.end() - 16, frame.end());
    const Bytes before(frame.end() - 32, frame.end() - 16);
    // CBC by hand: decrypt the final block, then XOR it with the ciphertext block before it to get
    // the plain final block.
    AesBlock(Key()).Decrypt(last.data());
    for (int i = 0; i < 16; ++i) last[i] ^= before[i];
    EXPECT_EQ(last[15], c.bytes % 16) << c.bytes;
  }
}

TEST(PasswordCipher, TheSamePasswordTwiceGivesTwoTextsThatBothDecipher) {
  const std::string a = Cipher()->EncryptString("secret"), b = Cipher()->EncryptString("secret");
  EXPECT_NE(a, b);
  EXPECT_EQ(Cipher()->DecryptString(a), "secret");
  EXPECT_EQ(Cipher()->DecryptString(b), "secret");
}

TEST(PasswordCipher, DamagedStoredTextRaisesTheFormatsOwnErrors) {
  const std::string good = Vectors()["vectors"][0]["stored"].get<std::string>();
  struct Case {
    std::string stored;
    std::string message;
    bool cipher_exception;
  };
  const Case cases[] = {
      {good.substr(0, 20) + " " + good.substr(21), "Invalid Base64 Character", false},
      {good.substr(0, 40) + "\n" + good.substr(40), "Invalid Base64 Character", false},
      {"~" + good.substr(1), "Invalid Base64 Character", false},
      {good.substr(0, 40), "Invalid file format", true},  // 30 bytes: no data block
      {"", "Invalid file format", true},
  };
  for (const Case& c : cases) {
    try {
      Cipher()->DecryptString(c.stored);
      ADD_FAILURE() << "no exception for " << c.stored;
    } catch (const ECipherException& e) {
      EXPECT_TRUE(c.cipher_exception) << c.stored;
      EXPECT_STREQ(e.what(), c.message.c_str());
    } catch (const std::runtime_error& e) {
      EXPECT_FALSE(c.cipher_exception) << c.stored;
      EXPECT_STREQ(e.what(), c.message.c_str());
    }
  }
}

TEST(PasswordCipher, BytesAfterTheLastWholeBlockAreIgnored) {
  const auto& v = Vectors()["vectors"][1];
  Bytes frame = DecodeBase64(v["stored"].get<std::string>());
  for (std::uint8_t extra = 1; extra < 16; extra += 7) {
    Bytes longer = frame;
    longer.insert(longer.end(), extra, 0xA5);
    EXPECT_EQ(Cipher()->DecryptString(EncodeBase64(longer)), v["password"].get<std::string>()) << int(extra);
  }
}

TEST(PasswordCipher, AFinalBlockCountAbove15Raises) {
  const AesBlock aes(Key());
  // The final block is forged to decrypt to a count of 16 or 255, values no remainder modulo 16
  // can produce.
  for (std::uint8_t count : {16, 255}) {
    Bytes v(16, 0x11);  // the initialisation block, taken as it is
    Bytes f(16, 0);
    f[15] = count;
    for (int i = 0; i < 16; ++i) f[i] ^= v[i];
    aes.Encrypt(f.data());
    Bytes frame(32);
    std::copy(v.begin(), v.end(), frame.begin());
    std::copy(f.begin(), f.end(), frame.begin() + 16);
    EXPECT_THROW(Cipher()->DecryptString(EncodeBase64(frame)), ECipherException) << int(count);
  }
}

TEST(PasswordCipher, AnotherPassPhraseNeverGivesThePasswordBack) {
  const auto& v = Vectors()["vectors"][0];
  const auto other = Cipher("{00000000-0000-0000-0000-000000000000}");
  // A wrong key may raise on a bad count or decrypt to other text; both pass, only getting the
  // same password back fails.
  try {
    EXPECT_NE(other->DecryptString(v["stored"].get<std::string>()), v["password"].get<std::string>());
  } catch (const ECipherException&) {
  }
}

TEST(StoredBase64, EncodesStandardAndDecodesLooselyAsTheFormatDoes) {
  EXPECT_EQ(EncodeBase64({}), "");
  EXPECT_EQ(EncodeBase64({'A'}), "QQ==");
  EXPECT_EQ(EncodeBase64({'A', 'B'}), "QUI=");
  // 0xFB 0xFF 0xBF splits into the sextets 62, 63, 62, 63, the two non-alphanumeric characters of
  // the standard alphabet.
  EXPECT_EQ(EncodeBase64({0xFB, 0xFF, 0xBF}), "+/+/");
  EXPECT_EQ(DecodeBase64("QQ=="), Bytes({'A'}));
  EXPECT_EQ(DecodeBase64("QUI="), Bytes({'A', 'B'}));
  EXPECT_EQ(DecodeBase64("+/+/QUJD"), Bytes({0xFB, 0xFF, 0xBF, 'A', 'B', 'C'}));
  // ':' is in range but not in the alphabet: it counts as 127, so 127 << 2 cut to 8 bits.
  EXPECT_EQ(DecodeBase64(":A=="), Bytes({0xFC}));
  EXPECT_EQ(DecodeBase64("QUJDQQ"), Bytes({'A', 'B', 'C'})) << "an incomplete last group is ignored";
}

}  // namespace
