#include "build_version.h"
#include "update/file_version.h"

TFileVersionInfo FileVersionInfo(const std::filesystem::path&) {
  TFileVersionInfo info;
  info.FileVersion = CONNECTOR_VERSION_TEXT;
  return info;
}
