// The load in pieces gives what the load loop's one pass gives, on every
// file, wherever the seams between the pieces fall: pieces as small as one
// byte put a seam at every place of a short text.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/sample_loader.hpp"
#include "app/sample_loader_pieces.hpp"
#include "input/sample_reader.hpp"
#include "reader_cases.hpp"
#include "temporary_directory.hpp"

namespace sigdots {
namespace {

using namespace std::string_literals;

constexpr std::int32_t file_number = 1;

// The load loop of the main sequence, group by group through the reader's
// calls: what the pieces must give.
std::unique_ptr<loaded_samples> load_group_by_group(const std::string& path) {
  auto samples = std::make_unique<loaded_samples>();
  EXPECT_EQ(open_for_reading(path, file_number), no_error);
  while (end_of_file(file_number) != truth_true) {
    begin_group(file_number);
    float first_value = 0;
    read_number(first_value);
    read_number(samples->second_value);
    read_number(samples->third_value);
    float fourth_value = 0;
    read_number(fourth_value);
    if (const std::optional<std::size_t> index = sample_table_index(first_value)) {
      samples->table[*index] = fourth_value;
      samples->sample_index = first_value;
    }
  }
  EXPECT_EQ(close_file(file_number), no_error);
  count_samples(*samples);
  return samples;
}

std::unique_ptr<loaded_samples> load_pieces(const std::string& path, std::int64_t piece_bytes,
                                            int threads) {
  auto samples = std::make_unique<loaded_samples>();
  EXPECT_EQ(open_for_reading(path, file_number), no_error);
  const std::optional<file_text> text = take_unread_text(file_number, 0);
  EXPECT_TRUE(text.has_value());
  if (text) load_in_pieces(*samples, *text, piece_bytes, threads);
  // The file's own reading is at its end, as after the one pass.
  EXPECT_EQ(end_of_file(file_number), truth_true);
  EXPECT_EQ(close_file(file_number), no_error);
  return samples;
}

bool same_bits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Empty when the two loads agree to the bit; otherwise the first difference.
std::string difference(const loaded_samples& expected, const loaded_samples& actual) {
  if (!same_bits(actual.sample_count, expected.sample_count)) return "the sample count";
  if (!same_bits(actual.sample_index, expected.sample_index)) return "the last index";
  if (!same_bits(actual.second_value, expected.second_value)) return "the last second field";
  if (!same_bits(actual.third_value, expected.third_value)) return "the last third field";
  for (std::size_t i = 0; i < sample_table_size; ++i) {
    if (!same_bits(actual.table[i], expected.table[i])) {
      return "entry " + std::to_string(i) + ": " + std::to_string(actual.table[i]) + " for " +
             std::to_string(expected.table[i]);
    }
  }
  return {};
}

class piece_load : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(directory_.path().empty()); }

  std::string write(const std::string& bytes) {
    const std::string path = (directory_.path() / "sigdots.txt").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
  }

  // The text in pieces of each of `piece_sizes`, read by the calling thread
  // alone and by it and two more, against the one pass.
  void expect_one_pass(const std::string& bytes, const std::vector<std::int64_t>& piece_sizes) {
    const std::string path = write(bytes);
    const std::unique_ptr<loaded_samples> one_pass = load_group_by_group(path);
    for (const std::int64_t piece_bytes : piece_sizes) {
      for (const int threads : {1, 3}) {
        EXPECT_EQ(difference(*one_pass, *load_pieces(path, piece_bytes, threads)), "")
            << "pieces of " << piece_bytes << " bytes, " << threads << " threads";
      }
    }
  }

 private:
  test_support::temporary_directory directory_;
};

// Every size from 1 byte to the whole text and one more.
std::vector<std::int64_t> every_piece_size(const std::string& bytes) {
  std::vector<std::int64_t> sizes;
  for (std::int64_t size = 1; size <= static_cast<std::int64_t>(bytes.size()) + 1; ++size) {
    sizes.push_back(size);
  }
  return sizes;
}

struct seam_case {
  const char* name;
  std::string bytes;
};

const std::string sixty_seven(67, '6');

// What may fall across a seam between two pieces.
const seam_case seam_cases[] = {
    {"groups_over_lines", "1,2,3,4\n5\n6,7\n8,9,10\n11,12,13,14,15,16\n17\n"},
    {"group_left_open_at_every_line", "1\n2\n3\n4,5\n6\n7,8\n9\n10\n11\n"},
    {"quotes", "\"1,5\",\"2\n3\",4,\"\"\n\"7 8\"9,\"10\n\"\"11\",12\n"},
    {"line_ends", "1,2\r\n3,4\r5,6\r\r\n7,8\n9\r\n\r\n10\r11\r\r12\n\n"},
    {"blanks_and_tabs", " 1 \t, 2\t\n \t\n3  4\t5 \n  6,\t7 ,8\t\t\n \n9"},
    {"fields_of_67_characters",
     sixty_seven + "\n" + sixty_seven + "777," + sixty_seven + "  8\n\"" + sixty_seven + "\",9\n"},
    {"byte_26_in_a_line",
     "1,2,3,4\n5,6\x1A"
     "7,8\n9,10,11,12\n"},
    {"byte_26_after_a_line", "1,2,3,4\n5,6,7,8\n\x1A\n9,10,11,12\n"},
    {"byte_26_after_a_cr", "1,2,3,4\r\x1A\n5,6,7,8\n"},
    {"no_line_feed", "1,2,3,4,5,6,7,8,9,10"},
    {"lone_carriage_returns_only", "1,2,3,4\r5,6,7,8\r9,10\r"},
    {"ends_in_the_middle_of_a_group", "1,2,3,4\n5,6,7,8\n9,10\n"},
    {"ends_after_a_blank_line", "0,0,0,5\n3,0,0,7\n \n"},
    {"indices_outside_the_table",
     "3,0,0,7\n-1,0,0,1\n20000,5,6,2\nnan.,1,1,1\n10000.5,0,0,4\n-0.6\n"},
    {"last_index_in_an_earlier_piece", "2,0,0,5\n4,0,0,6\n-5,0,0,1\n-6,0,0,2\n-7,0,0,3\n"},
    {"zero_bytes", "1,2\n\0\0,3\n4\0,5,6\n"s},
};

TEST_F(piece_load, gives_the_one_pass_wherever_the_seams_fall) {
  for (const seam_case& c : seam_cases) {
    SCOPED_TRACE(c.name);
    expect_one_pass(c.bytes, every_piece_size(c.bytes));
  }
}

// Small pieces for a short text, and a few sizes that spread a longer one
// over a few dozen pieces.
std::vector<std::int64_t> piece_sizes_for(const std::string& bytes) {
  constexpr std::size_t short_text_bytes = 200;
  if (bytes.size() <= short_text_bytes) return {1, 2, 3, 5, 8};
  const auto size = static_cast<std::int64_t>(bytes.size());
  return {size / 37 + 1, size / 7 + 1, 4099};
}

TEST_F(piece_load, gives_the_one_pass_for_every_case_of_the_reader) {
  for (const auto* cases : reader_cases::every_case_list()) {
    for (const reader_cases::reader_case& c : *cases) {
      SCOPED_TRACE(c.name);
      expect_one_pass(c.bytes, piece_sizes_for(c.bytes));
    }
  }
}

// Files whose groups run across lines, so that most pieces begin inside a
// group: a piece read before the pieces ahead of it is read for a guessed
// place, often wrongly here, and must be read again for its place; once
// guesses keep missing, pieces are read for every place. Many small pieces
// on several threads, so that many are read ahead of the merge.
TEST_F(piece_load, reads_again_a_piece_read_for_the_wrong_place) {
  struct line_shape {
    const char* name;
    // Fields on each line, in turn.
    std::vector<int> fields;
  };
  const line_shape shapes[] = {
      {"one_field_to_a_line", {1}},
      {"two_fields_to_a_line", {2}},
      {"three_fields_to_a_line", {3}},
      {"five_fields_to_a_line", {5}},
      {"groups_and_one_more_now_and_then", {4, 4, 4, 1, 4, 4, 3}},
  };
  for (const line_shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    std::string bytes;
    for (int line = 0, k = 0; line < 3000; ++line) {
      const int fields = shape.fields[static_cast<std::size_t>(line) % shape.fields.size()];
      for (int i = 0; i < fields; ++i, ++k) {
        bytes += (i == 0 ? "" : ",") + std::to_string(k % 4 == 0 ? k % 9973 : k);
      }
      bytes += '\n';
    }
    const std::string path = write(bytes);
    const std::unique_ptr<loaded_samples> one_pass = load_group_by_group(path);
    for (const std::int64_t piece_bytes : {5, 31, 400}) {
      for (const int threads : {2, 6}) {
        EXPECT_EQ(difference(*one_pass, *load_pieces(path, piece_bytes, threads)), "")
            << "pieces of " << piece_bytes << " bytes, " << threads << " threads";
      }
    }
  }
}

// A file above the size from which the program loads in pieces, through
// load_samples itself: with more than one processor, on every one of them.
TEST_F(piece_load, a_large_file_loads_as_in_one_pass) {
  const std::vector<std::string> line_ends = {"\n", "\r\n", "\r", " \t\n", "\r\r\n"};
  std::string bytes;
  for (int k = 0; bytes.size() < 3 * static_cast<std::size_t>(piece_load_smallest_bytes); ++k) {
    bytes += std::to_string(k % 10007 - 3) + ",\"" + std::to_string(k % 3) + "\" " +
             std::to_string(k) + ".5e-1," +
             (k % 101 == 0 ? sixty_seven : std::to_string(-k) + ".25") +
             line_ends[static_cast<std::size_t>(k) % line_ends.size()];
  }
  const std::string path = write(bytes);
  const std::unique_ptr<loaded_samples> one_pass = load_group_by_group(path);
  auto samples = std::make_unique<loaded_samples>();
  ASSERT_EQ(open_for_reading(path, file_number), no_error);
  load_samples(*samples, file_number);
  EXPECT_EQ(end_of_file(file_number), truth_true);
  EXPECT_EQ(close_file(file_number), no_error);
  EXPECT_EQ(difference(*one_pass, *samples), "");
}

}  // namespace
}  // namespace sigdots
