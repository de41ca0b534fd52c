/*
 * Gives the updater's tests real material to work on: files, packages, keys and signatures made by
 * running the actual tools, and an HTTP server inside the test process. The makers build their
 * input files with write_file, start the tool through run_ok, and answer a path or the text read
 * back. UpdateServer runs its main loop on a second thread; the test's thread sets answers and
 * reads the recorded requests while handle serves them, and mutex_ guards both collections.
 */
#include "tests/update/support.h"

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <condition_variable>
#include <fstream>
#include <sstream>

namespace marn::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  // mkdtemp overwrites the six X characters in place, so it needs this writable string, which then
  // holds the real folder name.
  std::string name = (fs::temp_directory_path() / "marn-update-test-XXXXXX").string();
  if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = name;
}

TempDir::~TempDir() {
  // With an error code remove_all reports a failure without throwing one from the destructor; what
  // could not be removed stays behind.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

// A file that cannot be opened gives an empty string, not an error.
std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string run_ok(const std::vector<std::string>& argv) {
  // g_spawn_sync wants a null-terminated array of non-const pointers. These point into the strings
  // of argv, which outlive the call.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  g_autofree char* out = nullptr;
  g_autofree char* err = nullptr;
  int status = 0;
  g_autoptr(GError) error = nullptr;
  // The search flag lets callers name tools such as "minisign" without a path.
  const bool ran =
      g_spawn_sync(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, &err, &status, &error);
  // The status is looked at only if the program started. A failure is recorded but does not end
  // the test, so callers carry on with whatever output there is.
  EXPECT_TRUE(ran && g_spawn_check_wait_status(status, nullptr))
      << argv[0] << " failed: " << (error ? error->message : "") << (err ? err : "");
  return out ? out : "";
}

std::string base64(const std::string& bytes) {
  g_autofree char* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  return text;
}

std::string appimage_bytes(const std::string& payload) {
  // 64 bytes is the size of a 64-bit ELF header; what is not set below stays zero.
  std::string header(64, '\0');
  // The length 11 is given because the text holds a zero byte, which would otherwise end it: 4
  // bytes of ELF magic, 4 more, then 3 of AppImage magic. The literal is split because E and A are
  // hex digits and would be read as part of the escapes before them.
  const std::string_view ident(
      "\x7f"
      "ELF\x02\x01\x01\x00"
      "AI\x02",
      11);
  header.replace(0, ident.size(), ident);
  header[16] = 2;     // an executable
  header[18] = 0x3e;  // for x86-64
  return header + payload;
}

fs::path make_deb(const fs::path& folder, const std::string& name, const std::string& version,
                  const std::string& content) {
  // Everything beside DEBIAN in this tree is what the package installs. For name "demo" and
  // version "1.0" the tree is demo-1.0-deb and the package demo_1.0.deb, both in the given folder.
  const fs::path root = folder / (name + "-" + version + "-deb");
  fs::create_directories(root / "DEBIAN");
  fs::create_directories(root / "usr/share" / (name + "-test"));
  write_file(root / "DEBIAN/control", "Package: " + name + "\nVersion: " + version +
                                          "\nArchitecture: all\nMaintainer: Test <test@example.org>\n"
                                          "Description: a package of the updater's tests\n");
  write_file(root / "usr/share" / (name + "-test") / "version", content);
  fs::path deb = folder / (name + "_" + version + ".deb");
  // The owner option records the files as root's, so the test need not run as root.
  run_ok({"dpkg-deb", "--root-owner-group", "--build", root.string(), deb.string()});
  return deb;
}

fs::path make_rpm(const fs::path& folder, const std::string& name, const std::string& version) {
  const fs::path top = folder / (name + "-" + version + "-rpm");
  fs::create_directories(top);
  write_file(top / "package.spec", "Name: " + name + "\nVersion: " + version +
                                       "\nRelease: 1\nSummary: a package of the updater's tests\n"
                                       "License: none\nBuildArch: noarch\n%description\ntest\n%files\n");
  // The defines keep rpmbuild's working tree inside the folder and fix the package's place and
  // name. Without the name format the file would also carry release and architecture, and the path
  // answered below would not exist.
  run_ok({"rpmbuild", "--quiet", "-bb", "--define", "_topdir " + top.string(), "--define", "_rpmdir " + folder.string(),
          "--define", "_build_name_fmt %{NAME}-%{VERSION}.rpm", (top / "package.spec").string()});
  return folder / (name + "-" + version + ".rpm");
}

KeyPair make_key(const fs::path& folder, const std::string& name) {
  KeyPair key{folder / (name + ".key"), {}, {}};
  const fs::path public_path = folder / (name + ".pub");
  // The -W option makes a key without a password, so minisign does not stop to ask for one.
  run_ok({"minisign", "-G", "-W", "-p", public_path.string(), "-s", key.secret_key.string()});
  key.public_file = read_file(public_path);
  // Encodes the whole public file, its comment line included, not just the key line.
  key.setting = base64(key.public_file);
  return key;
}

std::string sign(const KeyPair& key, const fs::path& file, bool legacy, const std::string& trusted_comment) {
  const fs::path signature = file.string() + ".minisig";
  std::vector<std::string> argv{"minisign", "-S",          "-s", key.secret_key.string(),
                                "-m",       file.string(), "-x", signature.string()};
  if (legacy) argv.emplace_back("-l");
  // Without a given comment minisign writes its default one.
  if (!trusted_comment.empty()) argv.insert(argv.end(), {"-t", trusted_comment});
  run_ok(argv);
  std::string text = read_file(signature);
  // Only the text is handed back; removing the file leaves the folder as it was before signing.
  fs::remove(signature);
  return text;
}

UpdateServer::UpdateServer() {
  std::mutex started_mutex;
  std::condition_variable started;
  bool ready = false;
  thread_ = std::thread([&] {
    context_ = g_main_context_new();
    // The server attaches its sockets to the thread's default context. Without this push they
    // would go to the global context, which the loop below does not run.
    g_main_context_push_thread_default(context_);
    SoupServer* server = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server, nullptr, reinterpret_cast<SoupServerCallback>(&UpdateServer::handle), this,
                            nullptr);
    g_autoptr(GError) error = nullptr;
    // Port 0 lets the system choose a free port, which is then read back from the server's
    // address. If listening fails, port_ stays 0 and the constructor reports it.
    if (soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
      GSList* uris = soup_server_get_uris(server);
      port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
      g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }
    loop_ = g_main_loop_new(context_, FALSE);
    {
      // port_, context_ and loop_ are set before this lock, so the constructor's thread sees them
      // once it finds ready true.
      std::lock_guard lock(started_mutex);
      ready = true;
    }
    started.notify_all();
    g_main_loop_run(loop_);
    g_object_unref(server);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  });
  std::unique_lock lock(started_mutex);
  // The predicate covers both a wake-up without cause and a notification sent before the wait
  // began.
  started.wait(lock, [&] { return ready; });
  if (port_ == 0) throw std::runtime_error("the test server could not listen");
}

UpdateServer::~UpdateServer() {
  // The quit is queued on the server's own context, so the loop handles it on its own thread. The
  // join then waits until that thread has released server, loop and context.
  g_main_context_invoke(
      context_,
      [](gpointer loop) {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      loop_);
  thread_.join();
}

std::string UpdateServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// A second answer for the same path replaces the first, also while the server is running.
void UpdateServer::answer(const std::string& path, Answer answer) {
  std::lock_guard lock(mutex_);
  answers_[path] = std::move(answer);
}

// Answers a copy taken under the lock, so later requests do not change what the test is looking
// at.
std::vector<UpdateServer::Request> UpdateServer::requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

// Runs on the server's thread. The plain void pointers keep libsoup's types out of the header,
// which is why the constructor casts this function when it registers it.
void UpdateServer::handle(void* /*server*/, void* message, const char* /*path*/, GHashTable*, gpointer self) {
  auto* server = static_cast<UpdateServer*>(self);
  auto* msg = static_cast<SoupServerMessage*>(message);
  SoupMessageHeaders* request_headers = soup_server_message_get_request_headers(msg);
  auto header = [&](const char* name) {
    const char* value = soup_message_headers_get_one(request_headers, name);
    return std::string(value ? value : "");
  };
  const std::string path = g_uri_get_path(soup_server_message_get_uri(msg));
  // Held to the end, because the iterator below points into answers_, which the test's thread may
  // change.
  std::lock_guard lock(server->mutex_);
  // Recorded before the lookup, so requests answered with 404 are listed too. A header that was
  // not sent is recorded as an empty string.
  server->requests_.push_back({path, header("Accept"), header("User-Agent")});
  auto it = server->answers_.find(path);
  if (it == server->answers_.end()) {
    soup_server_message_set_status(msg, 404, nullptr);
    return;
  }
  soup_server_message_set_status(msg, static_cast<guint>(it->second.status), nullptr);
  SoupMessageHeaders* response_headers = soup_server_message_get_response_headers(msg);
  for (const auto& [name, value] : it->second.headers)
    soup_message_headers_replace(response_headers, name.c_str(), value.c_str());
  // A 204 answer has no body by definition. For the others libsoup takes a copy, since the stored
  // answer may be replaced once the lock is gone.
  if (it->second.status != 204)
    soup_server_message_set_response(msg, "application/octet-stream", SOUP_MEMORY_COPY, it->second.body.data(),
                                     it->second.body.size());
}

}  // namespace marn::testing
