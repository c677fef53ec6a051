#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// The version information of one file, as its version resource describes it.
struct TFileVersionInfo {
  std::string FileType;  // the shell's type name for the file
  std::string CompanyName;
  std::string FileDescription;
  std::string FileVersion;
  std::string InternalName;
  std::string LegalCopyRight;
  std::string LegalTradeMarks;
  std::string OriginalFileName;
  std::string ProductName;
  std::string ProductVersion;
  std::string Comments;
  std::string SpecialBuildStr;
  std::string PrivateBuildStr;
  std::string FileFunction;  // what the file type and subtype say the file is
  bool DebugBuild = false;
  bool PreRelease = false;
  bool SpecialBuild = false;
  bool PrivateBuild = false;
  bool Patched = false;
  bool InfoInferred = false;

  bool operator==(const TFileVersionInfo&) const = default;
};

// Never fails: whatever cannot be read stays empty or false. On Windows it reads the file's
// version resource; a file that is not an executable program gives only its type name. Other
// platforms have no version resources: there every path is taken to be the running executable,
// whose four-part version was fixed at build time, and every other field stays empty.
// FileVersionResource and FileTypeName together: it waits for the shell, so never ask it on a
// thread that serves a window, nor make such a thread wait for it.
TFileVersionInfo FileVersionInfo(const std::filesystem::path& sAppNamePath);

// Everything but FileType, all the program itself reads of its version. Loads no library.
TFileVersionInfo FileVersionResource(const std::filesystem::path& sAppNamePath);

// The shell's type name for the file (FileType); empty where there is no shell. On Windows it
// loads the shell and COM and waits for their answer.
std::string FileTypeName(const std::filesystem::path& sAppNamePath);

// The description of a file type and subtype of the version resource format.
std::string GetFileSubType(std::uint32_t file_type, std::uint32_t file_subtype);
