#pragma once
// A file the updater writes before it knows it will keep it: removed when this object goes,
// unless it was renamed into place by then.

#include <filesystem>
#include <string>

#include "base/fd.h"
#include "base/result.h"

namespace marn::update {

class TempFile {
 public:
  // A new, empty file readable only by its owner, named `<folder>/.<stem>-XXXXXX`.
  static Result<TempFile> create(const std::filesystem::path& folder, const std::string& stem);

  TempFile(TempFile&& other) noexcept : path_(std::move(other.path_)), fd_(std::move(other.fd_)) {
    other.path_.clear();
  }
  TempFile& operator=(TempFile&&) = delete;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();

  const std::filesystem::path& path() const { return path_; }
  const Fd& fd() const { return fd_; }
  // Flushes the bytes to the disk and closes the file.
  Result<void> finish();

 private:
  TempFile(std::filesystem::path path, Fd fd) : path_(std::move(path)), fd_(std::move(fd)) {}

  std::filesystem::path path_;
  Fd fd_;
};

}  // namespace marn::update
