#pragma once

// AES as a bare block cipher (one 16-byte block at a time, no chaining, no padding) from the
// platform's crypto library. The stored-password format does its own chaining around it.

#include <cstdint>
#include <memory>
#include <span>

class AesBlock {
 public:
  // key: 16, 24 or 32 bytes. Raises std::runtime_error when the platform refuses the key.
  explicit AesBlock(std::span<const std::uint8_t> key);
  ~AesBlock();
  AesBlock(const AesBlock&) = delete;
  AesBlock& operator=(const AesBlock&) = delete;

  void Encrypt(std::uint8_t* block) const;
  void Decrypt(std::uint8_t* block) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Bytes from the platform's cryptographic random source; false when it fails.
bool RandomBytes(std::span<std::uint8_t> out);
