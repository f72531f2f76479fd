// Shared ground of the table engine: its exception classes, the fixed-width little- and
// big-endian integer and IEEE-double codecs used by every file format, and file-path helpers.
//
// Every on-disk integer of the table, memo and index files goes through the Get/Put helpers
// below; they are built from shifts so they hold on any host byte order and never read or
// write more than their width. No state, no OS calls; safe from any thread.
#pragma once

#include <bit>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "platform/rtl/sysutils.h"

// ---- Engine errors ----
// Every engine failure; messages come only from dbf_str.h.
class EDbfError : public Exception {
 public:
  using Exception::Exception;
};
// A disk write that stored nothing, reported after the owner reset its write-error flag.
class EDbfWriteError : public EDbfError {
 public:
  using EDbfError::EDbfError;
};
// A lock, or a file another process holds open for its own use, waited for until the engine's
// limit ran out (LockWaitMilliseconds, engine/dbf_pgfile.h). Nothing was changed by the step
// that waited: the same action may simply be tried again, which is what a user is offered.
class EDbfLockTimeout : public EDbfError {
 public:
  EDbfLockTimeout(const std::string& message, std::string fileName, int owner)
      : EDbfError(message), FFileName(std::move(fileName)), FOwner(owner) {}
  const std::string& FileName() const { return FFileName; }
  // The process id of the holder, -1 when the system does not say.
  int Owner() const { return FOwner; }

 private:
  std::string FFileName;
  int FOwner;
};
// The one place engine errors are raised from (a breakpoint here catches them all).
[[noreturn]] void RaiseDbfError(const std::string& message);
[[noreturn]] void RaiseDbfWriteError(const std::string& message);
[[noreturn]] void RaiseDbfLockTimeout(const std::string& message, const std::string& fileName, int owner);

// ---- The way back of a multi-step change ----
// Runs its action when the scope is left by an exception: the one way back of an operation whose
// steps must be put back when a later one fails. A failure on the way back is swallowed: the
// failure already on its way is the one the caller hears of.
class TUndoOnFailure {
 public:
  explicit TUndoOnFailure(std::function<void()> undo) : FUndo(std::move(undo)) {}
  ~TUndoOnFailure() {
    if (std::uncaught_exceptions() <= FExceptions) return;
    try {
      FUndo();
    } catch (...) {
    }
  }
  TUndoOnFailure(const TUndoOnFailure&) = delete;
  TUndoOnFailure& operator=(const TUndoOnFailure&) = delete;

 private:
  std::function<void()> FUndo;
  int FExceptions = std::uncaught_exceptions();
};

// ---- Table levels (the dataset's TableLevel numbers) ----
constexpr int kLevelDbase3 = 3;
constexpr int kLevelDbase4 = 4;
constexpr int kLevelDbase7 = 7;
constexpr int kLevelFoxPro = 25;

// ---- Little-endian ----
inline uint16_t GetLE16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t GetLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t GetLE64(const uint8_t* p) {
  return static_cast<uint64_t>(GetLE32(p)) | (static_cast<uint64_t>(GetLE32(p + 4)) << 32);
}
inline void PutLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutLE64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// ---- Big-endian ----
inline uint16_t GetBE16(const uint8_t* p) {
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t GetBE32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
inline uint64_t GetBE64(const uint8_t* p) {
  return (static_cast<uint64_t>(GetBE32(p)) << 32) | static_cast<uint64_t>(GetBE32(p + 4));
}
inline void PutBE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
inline void PutBE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * (3 - i)));
}
inline void PutBE64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * (7 - i)));
}

// ---- IEEE doubles as their bit patterns ----
inline double GetLEDouble(const uint8_t* p) { return std::bit_cast<double>(GetLE64(p)); }
inline double GetBEDouble(const uint8_t* p) { return std::bit_cast<double>(GetBE64(p)); }
inline void PutLEDouble(uint8_t* p, double v) { PutLE64(p, std::bit_cast<uint64_t>(v)); }
inline void PutBEDouble(uint8_t* p, double v) { PutBE64(p, std::bit_cast<uint64_t>(v)); }

// ---- File paths ----
// True for a path that names its folder from a root: "C:..." with a drive letter, a
// "\\server" share, or a POSIX path beginning with "/".
bool IsFullFilePath(const std::string& path);
// `path` made absolute against `base` (a folder) when it is not full, with a trailing
// path delimiter; an empty path gives `base` itself.
std::string GetCompletePath(const std::string& base, const std::string& path);
// The file name with its extension replaced (`ext` includes the dot, or is empty).
std::string ChangeFileExtension(const std::string& fileName, const std::string& ext);
// The extension of the file-name part, with its dot; empty when there is none.
std::string FileExtension(const std::string& fileName);
// The folder part including its trailing delimiter; empty for a bare name.
std::string FileFolder(const std::string& fileName);
// The name of a file that goes with a table (memo file, production index): the table's name
// with `ext` (lower case, with its dot), in the letter case of the table's own extension
// ("DSKWOR.DBF" -> "DSKWOR.DBT").
std::string CompanionFileName(const std::string& tableFileName, const std::string& ext);
// The existing companion file of a table, accepting either letter case of the extension (files
// copied from DOS and Windows often carry "X.dbf" beside "X.FPT"); empty when there is none.
std::string FindCompanionFile(const std::string& tableFileName, const std::string& ext);

