#pragma once

// POSIX: the settings store as one JSON object in a file, value name -> integer or text.
//
// Reads never create the file or its folder. Every write replaces the file atomically: a new
// owner-only file in the same folder, written and flushed, then renamed over the old one, so a
// crash or a full disk leaves the previous settings whole. A file that does not parse as a JSON
// object reads as holding no values; the first write after that moves it aside to
// "<name>.damaged-<UTC time>" instead of losing it; so does a file too large or nested too deep
// (settings_file_text.h). Within Begin()/Commit() the file is read once, the
// writes are kept in memory, and the file is written once at Commit (not at all without writes).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "settings/settings_store.h"

// The system calls the file store makes, so that a test can make any of them fail.
class FileStoreCalls {
 public:
  virtual ~FileStoreCalls() = default;
  virtual int Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
  virtual ssize_t Read(int fd, void* buf, std::size_t n) { return ::read(fd, buf, n); }
  virtual ssize_t Write(int fd, const void* buf, std::size_t n) { return ::write(fd, buf, n); }
  virtual int Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
  virtual int Fsync(int fd) { return ::fsync(fd); }
  virtual int Close(int fd) { return ::close(fd); }
  virtual int Rename(const char* from, const char* to) { return std::rename(from, to); }
  virtual int Unlink(const char* path) { return ::unlink(path); }
};

// An empty path gives a store with no place: reads give defaults, writes fail.
std::unique_ptr<SettingsStore> MakeFileStore(std::filesystem::path file,
                                             std::shared_ptr<FileStoreCalls> calls = std::make_shared<FileStoreCalls>());

// "settings.json" in the connector's configuration folder.
inline constexpr const char* kSettingsFileName = "settings.json";
