#pragma once

// LMD, the connector's own 2048-bit digest, and the LBC block cipher that completes it. The key of the
// stored-password cipher is derived with it, so every byte of its output is part of the stored format.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

struct TLMDContextEx {
  std::uint32_t DigestIndex = 0;
  std::array<std::uint8_t, 256> Digest{};
  std::uint32_t KeyIndex = 0;
  std::array<std::uint32_t, 4> KeyInts{};
};

struct TLBCContext {
  bool Encrypt = true;
  std::int32_t Rounds = 0;
  std::array<std::uint32_t, 32> SubKeysInts{};
};

void InitLMD(TLMDContextEx& Context);
void UpdateLMD(TLMDContextEx& Context, const std::uint8_t* Buf, std::size_t BufSize);
// Writes min(DigestSize, 256) bytes.
void FinalizeLMD(TLMDContextEx& Context, std::uint8_t* Digest, std::size_t DigestSize);
void HashLMD(std::uint8_t* Digest, std::size_t DigestSize, const std::uint8_t* Buf, std::size_t BufSize);
void GenerateLMDKey(std::uint8_t* Key, std::size_t KeySize, std::span<const std::uint8_t> Bytes);

// Key: 16 bytes; Rounds is held to 4..16.
void InitEncryptLBC(const std::uint8_t* Key, TLBCContext& Context, std::int32_t Rounds, bool Encrypt);
void EncryptLBC(const TLBCContext& Context, std::uint8_t* Block);
