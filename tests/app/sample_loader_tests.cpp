#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/sample_loader.hpp"
#include "input/sample_reader.hpp"
#include "temporary_directory.hpp"

namespace sigdots {
namespace {

constexpr std::int32_t file_number = 1;
constexpr float infinity = std::numeric_limits<float>::infinity();

struct index_case {
  float first_value;
  std::optional<std::size_t> index;
};

const index_case index_cases[] = {
    {0.0f, 0},
    {2.5f, 2},
    {3.5f, 4},
    {0.5f, 0},
    {1.5f, 2},
    {7.6f, 8},
    {-0.5f, 0},
    {-0.0f, 0},
    {10000.0f, 10000},
    {10000.5f, 10000},
    {-0.51f, std::nullopt},
    {-1.0f, std::nullopt},
    {10000.51f, std::nullopt},
    {infinity, std::nullopt},
    {-infinity, std::nullopt},
    {std::numeric_limits<float>::quiet_NaN(), std::nullopt},
};

TEST(sample_loader, first_value_rounds_to_nearest_even_within_the_table) {
  for (const index_case& c : index_cases) {
    SCOPED_TRACE(c.first_value);
    EXPECT_EQ(sample_table_index(c.first_value), c.index);
  }
}

struct load_case {
  const char* label;
  std::string text;
  float sample_count;
  float sample_index;
  std::vector<std::pair<std::size_t, float>> entries;  // every other entry is 0
};

std::string indices_0_to_100_then_5() {
  std::string text;
  for (int i = 0; i <= 100; ++i) text += std::to_string(i) + ",0,0," + std::to_string(i) + "\n";
  return text + "5,0,0,50\n";
}

std::vector<std::pair<std::size_t, float>> entries_0_to_100_then_5() {
  std::vector<std::pair<std::size_t, float>> entries;
  for (std::size_t i = 0; i <= 100; ++i) entries.emplace_back(i, static_cast<float>(i));
  entries[5].second = 50.0f;
  return entries;
}

const load_case load_cases[] = {
    {"typical run",
     "0,0,0,0\n1,0,0,100\n2,0,0,-100\n3,0,0,0\n",
     4.0f,
     3.0f,
     {{1, 100.0f}, {2, -100.0f}}},
    {"empty file", "", 1.0f, 0.0f, {}},
    {"one group", "0,0,0,5\n", 1.0f, 0.0f, {{0, 5.0f}}},
    {"last index is not the largest", indices_0_to_100_then_5(), 6.0f, 5.0f,
     entries_0_to_100_then_5()},
    {"fields 2 and 3 change nothing", "1,7,8,9\n", 2.0f, 1.0f, {{1, 9.0f}}},
    {"fraction rounds up, count keeps it", "7.6,0,0,9\n", 8.6f, 7.6f, {{8, 9.0f}}},
    {"ties to even",
     "2.5,0,0,1\n3.5,0,0,2\n-0.5,0,0,3\n10000.5,0,0,4\n",
     10001.5f,
     10000.5f,
     {{2, 1.0f}, {4, 2.0f}, {0, 3.0f}, {10000, 4.0f}}},
    {"last index -0.5", "3,0,0,1\n-0.5,0,0,3\n", 0.5f, -0.5f, {{3, 1.0f}, {0, 3.0f}}},
    {"same index twice", "4,0,0,1\n4,0,0,2\n", 5.0f, 4.0f, {{4, 2.0f}}},
    {"text ends after field 3", "5,0,0,7\n5,1,2\n", 6.0f, 5.0f, {}},
    {"empty line after the last group", "0,0,0,5\n3,0,0,7\n\n", 1.0f, 0.0f, {{3, 7.0f}}},
    // Out of the table: read whole, dropped, and the groups around it line up.
    {"below the table, last", "3,0,0,7\n-0.51,0,0,1\n", 4.0f, 3.0f, {{3, 7.0f}}},
    {"above the table, last", "3,0,0,7\n10000.51,0,0,1\n", 4.0f, 3.0f, {{3, 7.0f}}},
    {"infinite, last", "3,0,0,7\n1e39,0,0,1\n-1e39,0,0,1\n", 4.0f, 3.0f, {{3, 7.0f}}},
    {"not a number, last", "3,0,0,7\nnan.,0,0,1\n", 4.0f, 3.0f, {{3, 7.0f}}},
    {"out of the table in between",
     "1,0,0,5\n20000,0,0,6\n2,0,0,7\n",
     3.0f,
     2.0f,
     {{1, 5.0f}, {2, 7.0f}}},
    {"nothing in the table", "-1,0,0,5\n", 1.0f, 0.0f, {}},
};

TEST(sample_loader, loads_groups_and_sets_the_count) {
  test_support::temporary_directory directory;
  ASSERT_FALSE(directory.path().empty());
  const std::string path = (directory.path() / "sigdots.txt").string();
  for (const load_case& c : load_cases) {
    SCOPED_TRACE(c.label);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
    ASSERT_EQ(open_for_reading(path, file_number), no_error);
    const auto samples = std::make_unique<loaded_samples>();
    load_samples(*samples, file_number);
    EXPECT_EQ(close_file(file_number), no_error);

    EXPECT_EQ(samples->sample_count, c.sample_count);
    EXPECT_EQ(samples->sample_index, c.sample_index);
    sample_table expected{};
    for (const auto& [index, value] : c.entries) expected[index] = value;
    for (std::size_t i = 0; i < sample_table_size; ++i) {
      ASSERT_EQ(samples->table[i], expected[i]) << "entry " << i;
    }
  }
}

// The zero bytes of a sparse file's hole are ordinary characters: fields of
// 67 of them that read as 0, four to a group, each group storing 0 into entry
// 0. A hole of whole groups leaves the group after it aligned, so that group
// is the last one read, past 4 GiB. A size or a count of 32 bits cuts the text
// near its start instead, and the last group read is one of the hole's.
// Named like the whole-program test beside it, which the sanitizer run leaves
// out for the same reason: every byte is read.
TEST(loading_beyond_4_gib, reads_the_last_group_past_4_gib) {
  constexpr std::uint64_t four_gib = std::uint64_t{1} << 32;
  constexpr std::uint64_t hole_group_bytes = 4 * 67;
  constexpr std::string_view first_group = "3,0,0,5\n";
  constexpr std::string_view last_group = "7,0,0,9\n";
  constexpr std::uint64_t last_group_offset =
      first_group.size() + (four_gib / hole_group_bytes + 1) * hole_group_bytes;
  static_assert(last_group_offset > four_gib);

  test_support::temporary_directory directory;
  ASSERT_FALSE(directory.path().empty());
  const std::string path = (directory.path() / "sigdots.txt").string();
  // The hole is made by growing the file, which leaves it sparse where the
  // file system can, on POSIX and Windows alike.
  std::ofstream(path, std::ios::binary) << first_group;
  std::error_code grown;
  std::filesystem::resize_file(path, last_group_offset, grown);
  const bool written =
      !grown &&
      static_cast<bool>(std::ofstream(path, std::ios::binary | std::ios::app) << last_group);
  if (!written) {
    GTEST_SKIP() << "the file system refuses a sparse file of "
                 << last_group_offset + last_group.size() << " bytes: " << grown.message();
  }

  ASSERT_EQ(open_for_reading(path, file_number), no_error);
  const auto samples = std::make_unique<loaded_samples>();
  load_samples(*samples, file_number);
  EXPECT_EQ(close_file(file_number), no_error);

  EXPECT_EQ(samples->sample_count, 8.0f);
  EXPECT_EQ(samples->sample_index, 7.0f);
  EXPECT_EQ(samples->table[3], 5.0f);
  EXPECT_EQ(samples->table[7], 9.0f);
}

}  // namespace
}  // namespace sigdots
