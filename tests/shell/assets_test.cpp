#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/assets.h"

namespace marn {
namespace {

// A small table built the way the build embeds files.
class Table {
 public:
  Table(std::initializer_list<std::pair<std::string, std::string>> files) {
    for (auto& [path, body] : files) {
      std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(body.size()) + 16);
      std::size_t size = out.size();
      BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, body.size(),
                            reinterpret_cast<const uint8_t*>(body.data()), &size, out.data());
      out.resize(size);
      paths_.push_back(path);
      bytes_.push_back(std::move(out));
    }
    for (std::size_t i = 0; i < paths_.size(); ++i) files_.push_back({paths_[i], bytes_[i].data(), bytes_[i].size()});
  }
  std::span<const EmbeddedFile> files() const { return files_; }

 private:
  std::vector<std::string> paths_;
  std::vector<std::vector<unsigned char>> bytes_;
  std::vector<EmbeddedFile> files_;
};

TEST(Assets, LookupAndFallbacks) {
  Table table{{"/index.html", "page"}, {"/about.html", "about"}, {"/docs/index.html", "docs"}, {"/boot.js", "boot"}};
  struct Case {
    const char* path;
    const char* served;
  };
  for (auto [path, served] : std::vector<Case>{
           {"/", "/index.html"},
           {"", "/index.html"},
           {"/boot.js", "/boot.js"},
           {"/about", "/about.html"},
           {"/docs", "/docs/index.html"},
           {"/docs/", "/docs/index.html"},
           {"/chat/abc", "/index.html"},
           {"/BOOT.JS", "/index.html"},
           {"/boot.js/", "/index.html"},
       }) {
    auto asset = resolve_asset(table.files(), path);
    ASSERT_TRUE(asset) << path;
    EXPECT_EQ(asset->path, served) << path;
  }
  EXPECT_EQ(resolve_asset(table.files(), "/about")->body, "about");
}

TEST(Assets, CorruptBytesAreNotServed) {
  const unsigned char junk[] = {0xff, 0x00, 0x13, 0x37};
  EmbeddedFile file{"/index.html", junk, sizeof junk};
  EXPECT_FALSE(decompress(file));
  EXPECT_FALSE(resolve_asset(std::span(&file, 1), "/"));
}

TEST(Assets, ContentTypes) {
  for (auto [path, type] : std::vector<std::pair<const char*, const char*>>{
           {"/index.html", "text/html"},
           {"/assets/index-B2WFObtA.js", "text/javascript"},
           {"/assets/index-BRvKf2Pr.css", "text/css"},
           {"/icons/icon-192.png", "image/png"},
           {"/assets/geist-latin-wght-normal-BgDaEnEv.woff2", "font/woff2"},
           {"/manifest.webmanifest", "application/manifest+json"},
           {"/unknown.bin", "application/octet-stream"},
       })
    EXPECT_EQ(content_type_for(path), type) << path;
}

// The table the program ships: the built front end.
TEST(Assets, EmbeddedFrontEnd) {
  auto table = embedded_assets();
  auto page = resolve_asset(table, "/chat/abc");
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->is_html());
  EXPECT_NE(page->body.find("<div id=\"root\"></div>"), std::string::npos);
  EXPECT_NE(page->body.find("<script src=\"/boot.js\"></script>"), std::string::npos);

  for (const char* path : {"/boot.js", "/sw.js", "/manifest.webmanifest", "/icons/icon-192.png", "/icons/icon-512.png",
                           "/icons/icon-maskable-512.png", "/icons/apple-touch-icon.png"}) {
    auto asset = resolve_asset(table, path);
    ASSERT_TRUE(asset) << path;
    EXPECT_EQ(asset->path, path);
    EXPECT_FALSE(asset->is_html()) << path;
  }
  int scripts = 0, styles = 0, fonts = 0;
  for (const EmbeddedFile& f : table) {
    scripts += f.path.starts_with("/assets/index-") && f.path.ends_with(".js");
    styles += f.path.starts_with("/assets/index-") && f.path.ends_with(".css");
    fonts += f.path.ends_with(".woff2");
  }
  EXPECT_EQ(scripts, 1);
  EXPECT_EQ(styles, 1);
  EXPECT_EQ(fonts, 14);
}

}  // namespace
}  // namespace marn
