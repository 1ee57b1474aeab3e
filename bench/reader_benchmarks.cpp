// The sample reader's speed, driven by the program's own load loop through
// the reader's public operations: whole files of one kind of field, written
// once into a temporary directory. Each benchmark reports the bytes read per
// second (MB/s, 10^6 bytes) and the time per group of four numbers.
//
// The typical file is the 10001-line series of the plot; the large one is
// the same kind of line up to 100 MB. The field kinds each fill a file of
// their own, every group made of four fields of that kind.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <system_error>

#include "app/sample_loader.hpp"
#include "input/sample_reader.hpp"
#include "process/error_context.hpp"

namespace sigdots {
namespace {

constexpr std::int32_t sample_file_number = 1;
constexpr int typical_lines = 10001;
constexpr std::uintmax_t large_file_bytes = 100'000'000;
constexpr int field_kind_groups = 200'000;
// The last index of the sample table: the index field cycles through all.
constexpr int last_index = 10000;

struct sample_file {
  std::string path;
  std::uintmax_t size_bytes = 0;
  std::int64_t groups = 0;
};

// Writes one line (without its line end) for group `g` into `line`.
using line_writer = std::function<void(std::mt19937& random, int g, std::string& line)>;

class temporary_files {
 public:
  temporary_files() {
    const char* const base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/sigdots-bench-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) directory_ = pattern;
  }
  ~temporary_files() {
    std::error_code ignored;
    if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
  }
  temporary_files(const temporary_files&) = delete;
  temporary_files& operator=(const temporary_files&) = delete;

  // The file of that name, written on first use: lines from `write_line`
  // until `groups` lines or `size_bytes` bytes, whichever comes first.
  const sample_file& file(const std::string& name, std::int64_t groups, std::uintmax_t size_bytes,
                          const line_writer& write_line) {
    auto [entry, is_new] = files_.try_emplace(name);
    if (!is_new) return entry->second;
    sample_file& file = entry->second;
    file.path = directory_ + "/" + name + ".txt";
    std::ofstream out(file.path, std::ios::binary | std::ios::trunc);
    std::mt19937 random(1);
    std::string line;
    while (file.groups < groups && file.size_bytes < size_bytes) {
      line.clear();
      write_line(random, static_cast<int>(file.groups), line);
      line += '\n';
      out << line;
      file.size_bytes += line.size();
      ++file.groups;
    }
    return file;
  }

 private:
  std::string directory_;
  std::map<std::string, sample_file> files_;
};

temporary_files& files() {
  static temporary_files instance;
  return instance;
}

void append_formatted(std::string& line, const char* format, auto... values) {
  char text[64];
  const int length = std::snprintf(text, sizeof text, format, values...);
  line.append(text, static_cast<std::size_t>(length));
}

// An index, two zeros and a value with four decimals within the plot's
// height: 1234,0,0,-12.3456.
void typical_line(std::mt19937& random, int g, std::string& line) {
  std::uniform_real_distribution<double> value(-200.0, 200.0);
  append_formatted(line, "%d,0,0,%.4f", g % (last_index + 1), value(random));
}

void small_integer_line(std::mt19937& random, int g, std::string& line) {
  std::uniform_int_distribution<int> value(-200, 200);
  append_formatted(line, "%d,%d,%d,%d", g % (last_index + 1), value(random), value(random),
                   value(random));
}

void decimal_line(std::mt19937& random, int g, std::string& line) {
  std::uniform_real_distribution<double> value(-200.0, 200.0);
  append_formatted(line, "%.1f,%.2f,%.3f,%.4f", (g % (last_index + 1)) + 0.25, value(random),
                   value(random), value(random));
}

void exponent_line(std::mt19937& random, int g, std::string& line) {
  std::uniform_real_distribution<double> value(-200.0, 200.0);
  append_formatted(line, "%.3e,%.2E,%.4e,%.5e", static_cast<double>(g % (last_index + 1)),
                   value(random), value(random), value(random));
}

void ampersand_line(std::mt19937& random, int g, std::string& line) {
  std::uniform_int_distribution<unsigned> value(0, 4095);
  append_formatted(line, "&H%X,&O%o,&%o,&B%u%u%u%u%u%u",
                   static_cast<unsigned>(g % (last_index + 1)), value(random), value(random),
                   value(random) % 2, value(random) % 2, value(random) % 2, value(random) % 2,
                   value(random) % 2, value(random) % 2);
}

// The load loop over the whole file, as the program runs it.
void load_file(benchmark::State& state, const sample_file& file) {
  static loaded_samples samples;
  for (auto _ : state) {
    if (open_for_reading(file.path, sample_file_number) != no_error) {
      state.SkipWithError("the sample file cannot be opened");
      return;
    }
    load_samples(samples, sample_file_number);
    close_file(sample_file_number);
    benchmark::DoNotOptimize(samples.sample_count);
  }
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(file.size_bytes),
                                              benchmark::Counter::kIsIterationInvariantRate);
  state.counters["per_group"] = benchmark::Counter(
      static_cast<double>(file.groups),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void typical_file(benchmark::State& state) {
  load_file(state, files().file("typical", typical_lines, large_file_bytes, typical_line));
}

void large_file(benchmark::State& state) {
  load_file(state, files().file("large", INT64_MAX, large_file_bytes, typical_line));
}

void small_integers(benchmark::State& state) {
  load_file(state, files().file("small_integers", field_kind_groups, large_file_bytes,
                                small_integer_line));
}

void decimals(benchmark::State& state) {
  load_file(state, files().file("decimals", field_kind_groups, large_file_bytes, decimal_line));
}

void exponents(benchmark::State& state) {
  load_file(state, files().file("exponents", field_kind_groups, large_file_bytes, exponent_line));
}

void ampersand_forms(benchmark::State& state) {
  load_file(state,
            files().file("ampersand_forms", field_kind_groups, large_file_bytes, ampersand_line));
}

BENCHMARK(typical_file)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(large_file)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(small_integers)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(decimals)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(exponents)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ampersand_forms)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sigdots

BENCHMARK_MAIN();
