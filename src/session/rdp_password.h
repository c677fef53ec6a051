#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class DataProtection;

// The password as the RDP client reads it from a connection file: its UTF-16LE bytes protected
// for the current user with the description "psw", in upper-case hex. Empty when protection fails.
std::string CryptRDPPassword(std::string_view sPassword);
std::string CryptRDPPassword(std::string_view sPassword, DataProtection& protection);

// Upper-case hex of I bytes at P; empty for I of 0 or less.
std::string BlobDataToHexStr(const std::uint8_t* P, std::int32_t I);

inline constexpr const char* kRdpPasswordDescription = "psw";
