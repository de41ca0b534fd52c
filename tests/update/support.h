#pragma once
// What the updater's tests share: a temporary folder, real minisign keys and signatures made by
// Debian's minisign, and an update server on a loopback port.

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>

namespace marn::testing {

// A new folder, removed with everything in it when this object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& file);
void write_file(const std::filesystem::path& file, const std::string& bytes);

// Runs a program by argument vector; fails the test when it does not exit with 0.
std::string run_ok(const std::vector<std::string>& argv);

// A minisign key pair made without a password.
struct KeyPair {
  std::filesystem::path secret_key;
  std::string public_file;  // the public key file's text
  std::string setting;      // that text base64-encoded, as the build setting holds it
};
KeyPair make_key(const std::filesystem::path& folder, const std::string& name);

// The text of the .minisig file that minisign writes for `file`.
std::string sign(const KeyPair& key, const std::filesystem::path& file, bool legacy = false,
                 const std::string& trusted_comment = "");

std::string base64(const std::string& bytes);

// The bytes of an AppImage as the updater sees one: an x86-64 ELF header carrying the AppImage
// magic, followed by `payload`.
std::string appimage_bytes(const std::string& payload);

// A package made in `folder` with Debian's own tools: `name` at `version`, holding the file
// /usr/share/<name>-test/version with `content`. Answers the package file.
std::filesystem::path make_deb(const std::filesystem::path& folder, const std::string& name, const std::string& version,
                               const std::string& content);
std::filesystem::path make_rpm(const std::filesystem::path& folder, const std::string& name,
                               const std::string& version);

// An HTTP server on 127.0.0.1 with a fixed answer per path, run on a thread of its own. It records
// each request's path (as sent, percent-encoding kept) and its Accept and User-Agent headers.
class UpdateServer {
 public:
  struct Answer {
    int status = 200;
    std::string body;
    std::map<std::string, std::string> headers;
  };
  struct Request {
    std::string path;
    std::string accept;
    std::string user_agent;
  };

  UpdateServer();
  ~UpdateServer();
  UpdateServer(const UpdateServer&) = delete;
  UpdateServer& operator=(const UpdateServer&) = delete;

  std::string url(const std::string& path) const;
  void answer(const std::string& path, Answer answer);
  std::vector<Request> requests();

 private:
  static void handle(void* server, void* message, const char* path, GHashTable*, gpointer self);

  std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  std::vector<Request> requests_;
  int port_ = 0;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
};

}  // namespace marn::testing
