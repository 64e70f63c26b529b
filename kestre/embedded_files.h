// Files the program carries inside itself: its pictures, written into a
// source file by the build (cmake/EmbedFiles.cmake) from resources/kestre/.
#pragma once

#include <cstddef>

namespace sx::kestre {

struct EmbeddedFile {
  const char* name;  // the file's name, "catalog.png"
  const unsigned char* data;
  std::size_t size;
};

extern const EmbeddedFile kEmbeddedFiles[];
extern const std::size_t kEmbeddedFileCount;

}  // namespace sx::kestre
