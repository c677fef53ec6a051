#pragma once

// POSIX: the settings store as one JSON object in a file, value name -> integer or text.
//
// Reads never create the file or its folder, and never wait: a FIFO or anything else that is not a
// regular file reads as holding no values. Every write replaces the file atomically: a new
// owner-only file in the same folder, written and flushed, then renamed over the old one, so a
// crash or a full disk leaves the previous settings whole. When the file is a symbolic link (kept in
// a managed dotfiles folder, say), the link stays and its target is replaced, in the target's own
// folder; links are followed as the kernel follows them (link_target.h), so the file written is
// the file read. A link that ends at another user's file is not written through; a loop, or a
// link into a folder that is not there, reads as no file and is not written. A file that does not
// parse as a JSON object, or is not a regular file, reads as holding no values; the first write
// after that moves it aside to "<name>.damaged-<UTC time>" (never over an earlier one) instead of
// losing it; so does a file too large or nested too deep (settings_file_text.h).
//
// A write holds a lock on the file's folder from reading the values already there to the rename,
// so that two copies of the connector (two sessions of one user) never lose each other's values
// from other hands. Within Begin()/Commit() reads come from one snapshot taken at Begin, the writes
// are kept in memory, and at Commit they are laid over the file as it is then, under the lock (the
// file is not written at all without writes). The written text always reads back: values from
// other hands give way, the last first, to keep it within the limits of settings_file_text.h; the
// connector's own names (`own_names`, and every name written) never do.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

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
  virtual int RenameAt2(const char* from, const char* to, unsigned flags);
  // A rename that fails with EEXIST instead of replacing `to`.
  virtual int RenameNoReplace(const char* from, const char* to);
  virtual int Unlink(const char* path) { return ::unlink(path); }
};

// An empty path gives a store with no place: reads give defaults, writes fail.
using SettingsNames = std::set<std::string, std::less<>>;
std::unique_ptr<SettingsStore> MakeFileStore(std::filesystem::path file,
                                             std::shared_ptr<FileStoreCalls> calls = std::make_shared<FileStoreCalls>(),
                                             SettingsNames own_names = {});

// "settings.json" in the connector's configuration folder.
inline constexpr const char* kSettingsFileName = "settings.json";
