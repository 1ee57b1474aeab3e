// The machine's limit for loading a file: its bytes read from the page
// cache in pieces on every processor that the process may use, as sigdots
// reads them (pieces of 1 MiB, reads of 8 KiB from an offset), and nothing
// done with them. compare_load.sh times it beside sigdots and wc -l.
//
//   parallel_read FILE

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

constexpr std::int64_t piece_bytes = std::int64_t{1} << 20;
constexpr std::size_t read_bytes = 8192;

void read_pieces(int descriptor, std::int64_t size, std::atomic<std::int64_t>& next_piece) {
  std::array<unsigned char, read_bytes> buffer{};
  for (;;) {
    const std::int64_t begin = next_piece.fetch_add(1) * piece_bytes;
    if (begin >= size) return;
    const std::int64_t end = std::min(begin + piece_bytes, size);
    for (std::int64_t offset = begin; offset < end;) {
      const ssize_t got = ::pread(descriptor, buffer.data(), buffer.size(), offset);
      if (got <= 0) return;
      offset += got;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: parallel_read FILE\n");
    return 2;
  }
  const int descriptor = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  struct stat status {};
  if (descriptor < 0 || ::fstat(descriptor, &status) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  cpu_set_t processors;
  CPU_ZERO(&processors);
  const int threads =
      sched_getaffinity(0, sizeof processors, &processors) == 0 ? CPU_COUNT(&processors) : 1;
  std::atomic<std::int64_t> next_piece{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < threads; ++i) {
    readers.emplace_back(read_pieces, descriptor, status.st_size, std::ref(next_piece));
  }
  for (std::thread& reader : readers) reader.join();
  return 0;
}
