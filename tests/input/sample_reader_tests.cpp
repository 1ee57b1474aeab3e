/*
 * Drives the sample reader through real files in a fresh working directory and checks the groups
 * of four floats, the end-of-file answers and the error numbers that come back. For a table case,
 * read_file writes the bytes, opens them under sample_file and lets read_groups run the load loop,
 * and expect_groups compares the outcome. The reader's functions are free ones keyed by a file
 * number, so an open file or a bound group is not tied to the test object, and TearDown closes
 * what a test left open. The single tests after the tables check binding, refusals, the end
 * sequence and names that lead to no ordinary file.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "float_bits.hpp"
#include "input/sample_reader.hpp"
#include "process/end_steps.hpp"
#include "process/error_context.hpp"
#include "reader_cases.hpp"
#include "scratch_directory.hpp"
#include "test_platform.hpp"

namespace sigdots {
namespace {

using namespace std::string_literals;
using namespace reader_cases;

constexpr std::int32_t sample_file = 1;
constexpr const char* sample_name = "sigdots.txt";
// More groups than any case holds: a reader that never reports the end
// fails instead of hanging.
constexpr std::size_t group_cap = 10000;

// The load loop of the program: a group of four reads for as long as the
// end-of-file test does not give -1.
std::vector<group> read_groups(std::int32_t file_number) {
  std::vector<group> groups;
  for (;;) {
    // The end is tested before each group, not before each field. A file of five numbers so gives
    // two groups, the second being the fifth number and three zeros read past the end.
    const std::int32_t at_end = end_of_file(file_number);
    if (at_end == truth_true) break;
    EXPECT_EQ(at_end, truth_false);
    // Looked at after the end test, so a text of exactly 10000 groups still passes and only the
    // start of one more is a failure.
    if (groups.size() == group_cap) {
      ADD_FAILURE() << "no end after " << group_cap << " groups";
      break;
    }
    // EXPECT and not ASSERT: a failed ASSERT returns without a value, which a function that
    // returns the groups cannot do.
    EXPECT_EQ(begin_group(file_number), no_error);
    group values{};
    for (float& value : values) EXPECT_EQ(read_number(value), no_error);
    groups.push_back(values);
  }
  return groups;
}

void expect_groups(const std::vector<group>& actual, const std::vector<group>& expected) {
  // The ASSERT leaves this function when the counts differ, which keeps expected[g] below within
  // its range.
  ASSERT_EQ(actual.size(), expected.size()) << "number of groups";
  for (std::size_t g = 0; g < actual.size(); ++g) {
    for (std::size_t f = 0; f < 4; ++f) {
      EXPECT_TRUE(same_value(actual[g][f], expected[g][f]))
          << "group " << g << " field " << f + 1 << ": got " << describe(actual[g][f])
          << ", expected " << describe(expected[g][f]);
    }
  }
}

// The directory member is built before the test body and destroyed after TearDown. The files are
// therefore closed before their directory is removed, which matters on Windows, where an open file
// may refuse to be deleted.
class sample_reader : public testing::Test {
 protected:
  void TearDown() override {
    // Goes over the whole range, open or not. For a number that is not open close_file just
    // answers illegal_function_call, which is ignored here.
    for (std::int32_t n = first_file_number; n <= last_file_number; ++n) close_file(n);
  }

  std::vector<group> read_file(const std::string& bytes) {
    write_file(sample_name, bytes);
    // If the open fails, the loop after it still ends: end_of_file gives truth_true for a number
    // that is not open, so no group is read.
    EXPECT_EQ(open_for_reading(sample_name, sample_file), no_error);
    std::vector<group> groups = read_groups(sample_file);
    EXPECT_EQ(close_file(sample_file), no_error);
    return groups;
  }

 private:
  scratch_directory directory_;
};

class sample_reader_table : public sample_reader,
                            public testing::WithParamInterface<reader_case> {};

TEST_P(sample_reader_table, gives_the_expected_groups) {
  expect_groups(read_file(GetParam().bytes), GetParam().groups);
}

// GoogleTest makes this a part of the test's name, so within one suite the names must differ and
// hold only letters, digits and underscores.
std::string case_name(const testing::TestParamInfo<reader_case>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(line_ends, sample_reader_table, testing::ValuesIn(line_ends_cases()),
                         case_name);

INSTANTIATE_TEST_SUITE_P(extra_groups, sample_reader_table, testing::ValuesIn(extra_groups_cases()),
                         case_name);

INSTANTIATE_TEST_SUITE_P(separators, sample_reader_table, testing::ValuesIn(separators_cases()),
                         case_name);

INSTANTIATE_TEST_SUITE_P(text_end_byte, sample_reader_table,
                         testing::ValuesIn(text_end_byte_cases()), case_name);

INSTANTIATE_TEST_SUITE_P(quotes, sample_reader_table, testing::ValuesIn(quotes_cases()), case_name);

INSTANTIATE_TEST_SUITE_P(field_limit, sample_reader_table, testing::ValuesIn(field_limit_cases()),
                         case_name);

INSTANTIATE_TEST_SUITE_P(number_forms, sample_reader_table, testing::ValuesIn(number_forms_cases()),
                         case_name);

INSTANTIATE_TEST_SUITE_P(buffer_refills, sample_reader_table,
                         testing::ValuesIn(buffer_refills_cases()), case_name);

// The end-of-file test looks ahead without consuming: a character put back
// after a field counts as text, a lone CR at the very end does not.
TEST_F(sample_reader, end_test_sees_the_put_back_character_and_consumes_nothing) {
  // The blank after 5 is skipped and the 7 behind it put back. The CR after 7 ends that field, and
  // the 8, read to see whether a line feed follows, is put back too. The last CR has nothing
  // behind it, so after 8 the text is at its end.
  write_file(sample_name, "5 7\r8\r");
  ASSERT_EQ(open_for_reading(sample_name, sample_file), no_error);
  ASSERT_EQ(begin_group(sample_file), no_error);
  float value = -1;
  const std::array<float, 3> expected = {5, 7, 8};
  for (const float number : expected) {
    // Asked twice, because a look ahead that consumed something would change the second answer or
    // the number read next.
    EXPECT_EQ(end_of_file(sample_file), truth_false);
    EXPECT_EQ(end_of_file(sample_file), truth_false);
    read_number(value);
    EXPECT_EQ(value, number);
  }
  EXPECT_EQ(end_of_file(sample_file), truth_true);
}

TEST_F(sample_reader, reads_past_the_end_give_zero_and_the_end_stays) {
  write_file(sample_name, "4");
  ASSERT_EQ(open_for_reading(sample_name, sample_file), no_error);
  ASSERT_EQ(begin_group(sample_file), no_error);
  float value = -1;
  read_number(value);
  EXPECT_EQ(value, 4.0f);
  for (int round = 0; round < 3; ++round) {
    // Set back to -1 in each round, so that a zero afterwards was written by this read and not
    // left over from the one before.
    value = -1;
    EXPECT_EQ(read_number(value), no_error);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(end_of_file(sample_file), truth_true);
  }
}

TEST_F(sample_reader, text_is_cut_at_the_size_measured_at_open) {
  write_file(sample_name, "1,2,3,4\n");
  ASSERT_EQ(open_for_reading(sample_name, sample_file), no_error);
  // Appended between the open and the first read, so the second line is already in the file when
  // reading starts. Only the eight bytes present at the open count, which make one group.
  append_file(sample_name, "5,6,7,8\n");
  expect_groups(read_groups(sample_file), {{1, 2, 3, 4}});
}

TEST_F(sample_reader, device_without_size_ends_at_once) {
  if (test_support::on_windows) GTEST_SKIP() << "Windows has no device files to open by name";
  ASSERT_TRUE(test_support::link_to_endless_device(sample_name));
  ASSERT_EQ(open_for_reading(sample_name, sample_file), no_error);
  // The open succeeds, unlike that of a FIFO, but the load loop would run zero times.
  EXPECT_EQ(end_of_file(sample_file), truth_true);
}

// read_number takes no file number and reads from the file named by the last begin_group that
// succeeded. Each file keeps its own place meanwhile: 10 from the second, 1 and 2 from the first,
// then 20 from the second again.
TEST_F(sample_reader, begin_group_binds_the_reads_to_its_file) {
  write_file("first.txt", "1,2");
  write_file("second.txt", "10,20,30");
  ASSERT_EQ(open_for_reading("first.txt", 1), no_error);
  ASSERT_EQ(open_for_reading("second.txt", last_file_number), no_error);
  float value = -1;
  ASSERT_EQ(begin_group(last_file_number), no_error);
  read_number(value);
  EXPECT_EQ(value, 10.0f);
  ASSERT_EQ(begin_group(1), no_error);
  read_number(value);
  EXPECT_EQ(value, 1.0f);
  // A failed begin group keeps the binding.
  EXPECT_EQ(begin_group(7), illegal_function_call);
  read_number(value);
  EXPECT_EQ(value, 2.0f);
  ASSERT_EQ(begin_group(last_file_number), no_error);
  read_number(value);
  EXPECT_EQ(value, 20.0f);
  // The bound file closed with a field left: there is no field to read.
  ASSERT_EQ(close_file(last_file_number), no_error);
  value = -1;
  // The 30 was still unread, yet the read behaves as one past the end: no error, and the -1 is
  // overwritten with zero.
  EXPECT_EQ(read_number(value), no_error);
  EXPECT_EQ(value, 0.0f);
}

// Registered before any file is opened, so that it runs after the reader's
// own end step: its exit code counts the files left open.
void exit_with_open_file_count() {
  int open_files = 0;
  for (std::int32_t n = first_file_number; n <= last_file_number; ++n) {
    // begin_group serves as the probe, since it succeeds for an open number and refuses one that
    // is not.
    if (begin_group(n) == no_error) ++open_files;
  }
  std::_Exit(open_files);
}

// Runs in the child process. Its exit code is 0 if the end steps left no file open, 1 or 2 for
// files still open, 99 if an open failed, and 98 if the end steps came back without the counting
// step ending the process.
void open_two_files_and_end() {
  register_end_step(exit_with_open_file_count);
  if (open_for_reading("first.txt", first_file_number) != no_error ||
      open_for_reading("second.txt", last_file_number) != no_error) {
    std::_Exit(99);
  }
  run_end_steps();
  std::_Exit(98);
}

TEST_F(sample_reader, the_end_sequence_closes_every_open_file) {
  // A new process, so that the reader's end step is registered there by the
  // first open, after the counting step.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In the threadsafe style the child starts the test program anew and runs this test up to the
  // EXPECT_EXIT, so it writes both files itself, in a scratch directory of its own.
  write_file("first.txt", "1,2");
  write_file("second.txt", "3,4");
  EXPECT_EXIT(open_two_files_and_end(), testing::ExitedWithCode(0), "");
}

TEST_F(sample_reader, bad_file_numbers_and_names_are_illegal) {
  write_file(sample_name, "1");
  // Zero, a negative number, the first one past the range and 1073741824, which would reach far
  // outside a table if it were used as an index unchecked.
  for (const std::int32_t file_number : {0, -1, last_file_number + 1, 1 << 30}) {
    SCOPED_TRACE(file_number);
    // Without the reset, the error number left by the round before would satisfy the check after
    // the open.
    reset_error_context();
    EXPECT_EQ(open_for_reading(sample_name, file_number), illegal_function_call);
    EXPECT_EQ(current_error_number(), illegal_function_call);
    // Truth here makes a load loop over a bad number stop at once.
    EXPECT_EQ(end_of_file(file_number), truth_true);
    EXPECT_EQ(begin_group(file_number), illegal_function_call);
    EXPECT_EQ(close_file(file_number), illegal_function_call);
  }
  EXPECT_EQ(open_for_reading("", sample_file), illegal_function_call);
  EXPECT_EQ(end_of_file(sample_file), truth_true);
}

TEST_F(sample_reader, a_number_not_open_refuses_group_and_close) {
  reset_error_context();
  EXPECT_EQ(end_of_file(sample_file), truth_true);
  EXPECT_EQ(begin_group(sample_file), illegal_function_call);
  EXPECT_EQ(current_error_number(), illegal_function_call);
  // Reset again, or the error number from begin_group would pass for the one from close_file.
  reset_error_context();
  EXPECT_EQ(close_file(sample_file), illegal_function_call);
  EXPECT_EQ(current_error_number(), illegal_function_call);
}

TEST_F(sample_reader, an_open_number_is_busy_until_closed) {
  write_file(sample_name, "1,2,3,4");
  write_file("other.txt", "5,6,7,8");
  ASSERT_EQ(open_for_reading(sample_name, sample_file), no_error);
  EXPECT_EQ(current_error_number(), no_error);
  EXPECT_EQ(open_for_reading("other.txt", sample_file), illegal_function_call);
  // The refused open left the first file in place.
  expect_groups(read_groups(sample_file), {{1, 2, 3, 4}});
  reset_error_context();
  EXPECT_EQ(close_file(sample_file), no_error);
  EXPECT_EQ(current_error_number(), no_error);
  EXPECT_EQ(close_file(sample_file), illegal_function_call);
  EXPECT_EQ(end_of_file(sample_file), truth_true);
  // The close frees the number for another file, which is then read from its own beginning.
  ASSERT_EQ(open_for_reading("other.txt", sample_file), no_error);
  expect_groups(read_groups(sample_file), {{5, 6, 7, 8}});
}

TEST_F(sample_reader, what_cannot_be_read_as_a_file_is_not_found) {
  EXPECT_EQ(open_for_reading(sample_name, sample_file), file_not_found);
  EXPECT_EQ(current_error_number(), file_not_found);
  // The s suffix keeps all nine characters, the zero included. As a plain C string the name would
  // end after "with" and test something else.
  EXPECT_EQ(open_for_reading("with\0zero"s, sample_file), file_not_found);
  // Longer than Linux allows for a single name (255 bytes) or a whole path (4096).
  EXPECT_EQ(open_for_reading(std::string(5000, 'a'), sample_file), file_not_found);
  // On Linux a directory can be opened for reading, so the refusal cannot rest on the open call
  // failing.
  std::filesystem::create_directory(sample_name);
  EXPECT_EQ(open_for_reading(sample_name, sample_file), file_not_found);
  // Every refusal left the number free.
  EXPECT_EQ(end_of_file(sample_file), truth_true);
  EXPECT_EQ(close_file(sample_file), illegal_function_call);
  write_file("present.txt", "9");
  EXPECT_EQ(open_for_reading("present.txt", sample_file), no_error);
}

// A socket in the file system cannot be opened at all.
TEST_F(sample_reader, a_socket_in_the_file_system_is_not_found) {
  if (test_support::on_windows) GTEST_SKIP() << "Windows has no sockets in its file system";
  const test_support::socket_file socket("socket.txt");
  ASSERT_TRUE(socket.bound());
  // The name exists, so file_not_found also stands for an open that the system refuses for another
  // reason.
  EXPECT_EQ(open_for_reading("socket.txt", sample_file), file_not_found);
  EXPECT_EQ(end_of_file(sample_file), truth_true);
}

// Opening a FIFO must not wait for a writer, and a pipe has no size.
TEST_F(sample_reader, fifo_is_refused_without_blocking) {
  if (test_support::on_windows) GTEST_SKIP() << "Windows has no FIFOs in its file system";
  ASSERT_TRUE(test_support::make_fifo(sample_name));
  // With no writer, a blocking open would hang here rather than fail. The answer differs from that
  // for a directory or a socket: illegal_function_call, not file_not_found.
  EXPECT_EQ(open_for_reading(sample_name, sample_file), illegal_function_call);
  EXPECT_EQ(current_error_number(), illegal_function_call);
  EXPECT_EQ(close_file(sample_file), illegal_function_call);
}

}  // namespace
}  // namespace sigdots
