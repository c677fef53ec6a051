#pragma once

// Windows: the settings store over the registry.

#include <cstdint>
#include <memory>
#include <string_view>

#include "settings/settings_store.h"

inline constexpr std::uint32_t HKCU = 0x80000001u;  // HKEY_CURRENT_USER
inline constexpr std::string_view AppKey = "SOFTWARE\\Brannoway Remote Connector";

// A store bound to a key path under a registry root (HKCU and AppKey for the connector itself).
std::unique_ptr<SettingsStore> MakeRegistryStore(std::uint32_t hkey, std::string_view rkey);
