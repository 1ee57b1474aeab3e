#include "picture_file.hpp"

#include <cstdio>
#include <memory>

namespace sigdots::bench {

std::vector<std::uint8_t> read_picture_file(const char* path) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "rb"), std::fclose);
  if (!file) return {};
  std::vector<std::uint8_t> picture(picture_size);
  // One byte more than a picture tells a longer file apart.
  std::uint8_t extra = 0;
  if (std::fread(picture.data(), 1, picture.size(), file.get()) != picture.size() ||
      std::fread(&extra, 1, 1, file.get()) != 0) {
    return {};
  }
  return picture;
}

}  // namespace sigdots::bench
