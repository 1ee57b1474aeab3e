/*
 * Drives the sample reader through real files and checks which groups of four numbers come out.
 * Table cases give the bytes of a file and the groups expected; the fixture writes the file into a
 * scratch directory, opens it, runs the load loop and closes it. The single tests cover the end
 * test, the binding of reads to a file, refused calls and the closing at program end. Open files
 * and the current binding live in the reader, not in the fixture, so they outlast a test unless
 * closed. A file is opened first, then begin_group selects it, because read_number names no file.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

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
#include "scratch_directory.hpp"

namespace sigdots {
namespace {

using namespace std::string_literals;

constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float quiet_nan = std::numeric_limits<float>::quiet_NaN();
constexpr std::int32_t sample_file = 1;
constexpr const char* sample_name = "sigdots.txt";
// More groups than any case holds: a reader that never reports the end
// fails instead of hanging.
constexpr std::size_t group_cap = 10000;

using group = std::array<float, 4>;

// The load loop of the program: a group of four reads for as long as the
// end-of-file test does not give -1.
std::vector<group> read_groups(std::int32_t file_number) {
  std::vector<group> groups;
  for (;;) {
    // Asked before each group, so it alone decides how many groups there are. Five numbers give
    // two groups, the second filled up with three zeros by reads past the end.
    const std::int32_t at_end = end_of_file(file_number);
    if (at_end == truth_true) break;
    // A non-fatal check, since the ASSERT macros need a function that returns void.
    EXPECT_EQ(at_end, truth_false);
    if (groups.size() == group_cap) {
      ADD_FAILURE() << "no end after " << group_cap << " groups";
      break;
    }
    // Binds the four reads below to this file.
    EXPECT_EQ(begin_group(file_number), no_error);
    group values{};
    for (float& value : values) EXPECT_EQ(read_number(value), no_error);
    groups.push_back(values);
  }
  return groups;
}

// The size check is fatal and comes first, so the loops never index past the shorter vector. It
// leaves only this helper, and the calling test goes on.
void expect_groups(const std::vector<group>& actual, const std::vector<group>& expected) {
  ASSERT_EQ(actual.size(), expected.size()) << "number of groups";
  for (std::size_t g = 0; g < actual.size(); ++g) {
    for (std::size_t f = 0; f < 4; ++f) {
      // A plain equality check would fail for an expected NaN, which is unequal even to itself.
      EXPECT_TRUE(same_value(actual[g][f], expected[g][f]))
          << "group " << g << " field " << f + 1 << ": got " << describe(actual[g][f])
          << ", expected " << describe(expected[g][f]);
    }
  }
}

class sample_reader : public testing::Test {
 protected:
  // Numbers left open would be busy in the next test of the same process. Most numbers are not
  // open here, so refusals are expected and the results are ignored.
  void TearDown() override {
    for (std::int32_t n = first_file_number; n <= last_file_number; ++n) close_file(n);
  }

  // The returned groups stay valid after the close, and the close leaves sample_file free for
  // another call.
  std::vector<group> read_file(const std::string& bytes) {
    write_file(sample_name, bytes);
    EXPECT_EQ(open_for_reading(sample_name, sample_file), no_error);
    std::vector<group> groups = read_groups(sample_file);
    EXPECT_EQ(close_file(sample_file), no_error);
    return groups;
  }

 private:
  // Destroyed after TearDown has run, so the files are closed before their directory is removed.
  scratch_directory directory_;
};

struct reader_case {
  std::string name;
  std::string bytes;
  std::vector<group> groups;
};

// googletest finds this by the argument's namespace. Without it a failing case would be printed as
// the raw bytes of the struct.
void PrintTo(const reader_case& c, std::ostream* out) { *out << c.name; }

class sample_reader_table : public sample_reader,
                            public testing::WithParamInterface<reader_case> {};

TEST_P(sample_reader_table, gives_the_expected_groups) {
  expect_groups(read_file(GetParam().bytes), GetParam().groups);
}

// googletest accepts only letters, digits and underscores here, and a name may appear once per
// instantiation.
std::string case_name(const testing::TestParamInfo<reader_case>& info) { return info.param.name; }

// Parentheses select the count constructor; braces would make a string of two characters.
const std::string sixty_seven_ones(67, '1');
// Kept apart from the text around it: in one literal, a digit after \x1A would be taken into the
// escape.
const std::string text_end = "\x1A";
const std::string byte_order_mark = "\xEF\xBB\xBF";
constexpr group example_group = {3.0f, 1.5f, -2.0f, 7.25f};
constexpr group zeros = {};

// CR LF, LF and a lone CR each end a line, and so does CR CR LF as a whole. CR LF CR LF is two
// line ends with an empty field between them: after 1,2,3,4 the second group starts with that 0
// and takes 5, 6, 7, which leaves 8 for a third group. Groups ignore line bounds, so four lines of
// one number make one group.
INSTANTIATE_TEST_SUITE_P(
    line_ends, sample_reader_table,
    testing::Values(
        reader_case{"crlf", "3, 1.5, -2, 7.25\r\n", {example_group}},
        reader_case{"lf", "3, 1.5, -2, 7.25\n", {example_group}},
        reader_case{"none", "3, 1.5, -2, 7.25", {example_group}},
        reader_case{"lone_cr", "3,1,2,5\r4,1,2,6\r", {{3, 1, 2, 5}, {4, 1, 2, 6}}},
        reader_case{"lone_cr_between_lines", "3,1,2,5\r4,1,2,6", {{3, 1, 2, 5}, {4, 1, 2, 6}}},
        reader_case{
            "cr_cr_lf_is_one_line_end", "1,2,3,4\r\r\n5,6,7,8", {{1, 2, 3, 4}, {5, 6, 7, 8}}},
        reader_case{"cr_lf_cr_lf_is_an_empty_line",
                    "1,2,3,4\r\n\r\n5,6,7,8",
                    {{1, 2, 3, 4}, {0, 5, 6, 7}, {8, 0, 0, 0}}},
        reader_case{"four_lines", "3\n1.5\r\n-2\r7.25\n", {example_group}}),
    case_name);

// Blanks directly after a value go with its field and add nothing, while text after the line end,
// even two blanks, starts another group of zeros. A comma promises a further field: in
// "3,1,\n2,7\n" the field between the comma and the LF is 0, so the groups are 3,1,0,2 and
// 7,0,0,0.
INSTANTIATE_TEST_SUITE_P(
    extra_groups, sample_reader_table,
    testing::Values(
        reader_case{"empty_file", "", {}},
        reader_case{"empty_line_after", "3, 1.5, -2, 7.25\r\n\r\n", {example_group, zeros}},
        reader_case{"blank_line_after", "3,1.5,-2,7.25\n \t \n", {example_group, zeros}},
        reader_case{"blanks_after_last_line", "3,1.5,-2,7.25\n  ", {example_group, zeros}},
        reader_case{"trailing_comma", "3,1.5,-2,7.25,\n", {example_group, zeros}},
        reader_case{"blanks_before_line_end", "3,1.5,-2,7.25  \t\r\n", {example_group}},
        reader_case{"blanks_at_end_of_text", "3,1.5,-2,7.25 \t ", {example_group}},
        reader_case{"comma_before_line_end", "3,1,\n2,7\n", {{3, 1, 0, 2}, {7, 0, 0, 0}}},
        reader_case{"ends_mid_group", "3,1", {{3, 1, 0, 0}}},
        reader_case{"lone_blank_line", " \n", {zeros}}),
    case_name);

// A run of blanks separates like one comma, and blanks around a comma add no field. A number ends
// at the first character that does not fit: "5x" gives 5, "x5" gives 0. A byte order mark is not
// skipped, so it turns the first field into 0. The \x01 stands in a literal of its own because the
// 5 after it would otherwise join the escape.
INSTANTIATE_TEST_SUITE_P(
    separators, sample_reader_table,
    testing::Values(reader_case{"blanks", "3 1.5 -2 7.25\n", {example_group}},
                    reader_case{"tabs_and_blanks", "\t3\t 1.5  -2 \t7.25\n", {example_group}},
                    reader_case{"blanks_around_commas", " 3 , 1.5 ,-2,  7.25 \n", {example_group}},
                    reader_case{"digit_group_comma", "1,000,2,3", {{1, 0, 2, 3}}},
                    reader_case{"empty_fields", "1,,2,3\n,,,", {{1, 0, 2, 3}, zeros}},
                    reader_case{"no_numbers", "abc,5x,x5,\n", {{0, 5, 0, 0}}},
                    reader_case{"byte_order_mark", byte_order_mark + "3,1,2,5", {{0, 1, 2, 5}}},
                    reader_case{
                        "control_and_high_bytes", "\x01"s + "5,6\xFF,\x7F,\v8.", {{0, 6, 0, 8}}}),
    case_name);

// The byte 0x1A ends the text wherever it stands: "56" before it is still a whole number, and the
// digits after it are never read. A zero byte is ordinary text, so one after the last line brings
// a group of zeros; the s suffix keeps that byte in the string.
INSTANTIATE_TEST_SUITE_P(
    text_end_byte, sample_reader_table,
    testing::Values(
        reader_case{"after_line", "3,1,2,5\r\n" + text_end + "9,9,9,9\n", {{3, 1, 2, 5}}},
        reader_case{"inside_number", "3,1,2,56" + text_end + "7,8", {{3, 1, 2, 56}}},
        reader_case{"first_byte", text_end + "1,2,3,4", {}},
        reader_case{"after_cr", "1,2,3,4\r" + text_end, {{1, 2, 3, 4}}},
        reader_case{"zero_byte_is_text", "1,2,3,4\n\0"s, {{1, 2, 3, 4}, zeros}}),
    case_name);

// Inside quotes a comma is text, so "1,5" is one field and its number stops at the comma, giving
// 1. Text after a closing quote joins the field, as in "12"34 for 1234. A quote in the middle of
// an unquoted field does not open anything: 12"34 reads as 12. A line end closes an open quote.
INSTANTIATE_TEST_SUITE_P(
    quotes, sample_reader_table,
    testing::Values(
        reader_case{"quoted_parts_join", "\"12\"34,\"1,5\",12\"34,\" 7 \"", {{1234, 1, 12, 7}}},
        reader_case{"line_end_closes_quote", "\"1,2\n3,4,5", {{1, 3, 4, 5}}},
        reader_case{"quote_after_blanks", "1, \"2 3\" ,4,5", {{1, 2, 4, 5}}},
        reader_case{"empty_quotes", "\"\",\"\"\"7\",8,9", {{0, 7, 8, 9}}}),
    case_name);

// A field takes at most 67 characters and the rest starts the next one: 70 ones split into 67,
// which overflow a float to infinity, and 3, which read as 111. A comma, blanks or line end right
// behind a full field still belong to it and add no empty field.
INSTANTIATE_TEST_SUITE_P(
    field_limit, sample_reader_table,
    testing::Values(
        reader_case{"seventy_digits", std::string(70, '1') + "\n", {{infinity, 111, 0, 0}}},
        reader_case{"sixty_seven_then_comma", sixty_seven_ones + ",2,3,4", {{infinity, 2, 3, 4}}},
        reader_case{"sixty_seven_then_blanks", sixty_seven_ones + "  5,6,7", {{infinity, 5, 6, 7}}},
        reader_case{"sixty_seven_then_crlf", sixty_seven_ones + "\r\n1,2,3", {{infinity, 1, 2, 3}}},
        reader_case{
            "sixty_seven_then_point", sixty_seven_ones + ".5,1,1", {{infinity, 0.5f, 1, 1}}},
        // The closing quote is the 68th character and opens the next field.
        reader_case{
            "sixty_seven_quoted", "\"" + sixty_seven_ones + "\",2,3,4", {{infinity, 0, 0, 0}}}),
    case_name);

// Some values show that the text is first rounded to a wider type. 1.0000000596046447753906250001
// lies just above the midpoint 1 + 2^-24, yet gives 1: the tail is lost first, and the tie then
// goes to even. 1152921573326323713 is 2^60 + 2^36 + 1 and loses its last 1 in the same way.
// Sixteen F digits wrap to -1, eight do not. INF and 0x1F give 0, while INF. and 0x1.8 are
// converted.
INSTANTIATE_TEST_SUITE_P(
    number_forms, sample_reader_table,
    testing::Values(
        reader_case{"d_exponents", "1d3,1.5D2,&HE5,&hd", {{1000, 150, 229, 13}}},
        reader_case{"ampersand_forms", "&H1F,&b101,&O17,&X12", {{31, 5, 15, 0}}},
        reader_case{"ampersand_widths",
                    "&HFFFFFFF,&HFFFFFFFF,&HFFFFFFFFFFFFFFFF,9999999999999999999",
                    {{268435456.0f, 4294967296.0f, -1, 1e19f}}},
        reader_case{"points", "1.0000000596046447753906250001,0.1,.5,5.", {{1, 0.1f, 0.5f, 5}}},
        reader_case{"integers",
                    "16777217,999999999,123456789012,1152921573326323713",
                    {{16777216.0f, 1000000000.0f, 123456790528.0f, 1152921504606846976.0f}}},
        // Converted where they lie in the buffer, as most fields are.
        reader_case{"ties_between_singles",
                    "877710.78125,-877710.78125,87771078125e-5,922343.40625\n"
                    "877710.84375,8388609.5,1048576.0625,791747.28125\n",
                    {{877710.75f, -877710.75f, 877710.75f, 922343.375f},
                     {877710.875f, 8388610.0f, 1048576.0f, 791747.25f}}},
        reader_case{"words_and_base_16",
                    "INF.,-nan.,0x1.8,0x00000000000000001F\nINF,1d,0x1F,1e400",
                    {{infinity, -quiet_nan, 1.5f, 31}, {0, 1, 0, infinity}}}),
    case_name);

// Long enough to cross several buffer refills, with every kind of line end,
// so numbers, CR LF pairs and put-back characters fall across them.
reader_case many_lines() {
  // The last entry has blanks before the CR LF, which must not count as a field.
  constexpr std::array<const char*, 4> line_ends = {"\r\n", "\r", "\n", " \t\r\n"};
  reader_case c{"many_lines", "", {}};
  for (int k = 0; k < 3000; ++k) {
    // For k = 5 the line is "5,0 5,-5.25" and a lone CR. The whole text has about 55,000 bytes,
    // and the 3000 groups stay below group_cap.
    c.bytes += std::to_string(k) + ",0 " + std::to_string(k % 7) + ",-" + std::to_string(k) +
               ".25" + line_ends[static_cast<std::size_t>(k) % line_ends.size()];
    // Every value is a multiple of 0.25 below 3000, so a float holds it exactly.
    c.groups.push_back(
        {static_cast<float>(k), 0, static_cast<float>(k % 7), -(static_cast<float>(k) + 0.25f)});
  }
  return c;
}

INSTANTIATE_TEST_SUITE_P(buffer_refills, sample_reader_table, testing::Values(many_lines()),
                         case_name);

// The end-of-file test looks ahead without consuming: a character put back
// after a field counts as text, a lone CR at the very end does not.
TEST_F(sample_reader, end_test_sees_the_put_back_character_and_consumes_nothing) {
  write_file(sample_name, "5 7\r8\r");
  ASSERT_EQ(open_for_reading(sample_name, sample_file), no_error);
  ASSERT_EQ(begin_group(sample_file), no_error);
  float value = -1;
  const std::array<float, 3> expected = {5, 7, 8};
  for (const float number : expected) {
    EXPECT_EQ(end_of_file(sample_file), truth_false);
    // Asked twice on purpose: if the first call consumed a character, the second call or the read
    // below would show it.
    EXPECT_EQ(end_of_file(sample_file), truth_false);
    read_number(value);
    EXPECT_EQ(value, number);
  }
  EXPECT_EQ(end_of_file(sample_file), truth_true);
}

// Each round sets value to -1 first, so the 0 must have been written by the read. Reading past the
// end is no error, which is what lets the load loop fill up a last group.
TEST_F(sample_reader, reads_past_the_end_give_zero_and_the_end_stays) {
  write_file(sample_name, "4");
  ASSERT_EQ(open_for_reading(sample_name, sample_file), no_error);
  ASSERT_EQ(begin_group(sample_file), no_error);
  float value = -1;
  read_number(value);
  EXPECT_EQ(value, 4.0f);
  for (int round = 0; round < 3; ++round) {
    value = -1;
    EXPECT_EQ(read_number(value), no_error);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(end_of_file(sample_file), truth_true);
  }
}

// The line appended after the open lies beyond the measured size, so only the first group is seen.
TEST_F(sample_reader, text_is_cut_at_the_size_measured_at_open) {
  write_file(sample_name, "1,2,3,4\n");
  ASSERT_EQ(open_for_reading(sample_name, sample_file), no_error);
  append_file(sample_name, "5,6,7,8\n");
  expect_groups(read_groups(sample_file), {{1, 2, 3, 4}});
}

// Reading /dev/zero never ends by itself; its reported size of 0 is what stops the reader.
TEST_F(sample_reader, device_without_size_ends_at_once) {
  std::filesystem::create_symlink("/dev/zero", sample_name);
  ASSERT_EQ(open_for_reading(sample_name, sample_file), no_error);
  EXPECT_EQ(end_of_file(sample_file), truth_true);
}

// Each file keeps its own position: after two reads from the first file, the second goes on with
// 20, not with 10.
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
  EXPECT_EQ(read_number(value), no_error);
  EXPECT_EQ(value, 0.0f);
}

// Registered before any file is opened, so that it runs after the reader's
// own end step: its exit code counts the files left open.
void exit_with_open_file_count() {
  int open_files = 0;
  for (std::int32_t n = first_file_number; n <= last_file_number; ++n) {
    // begin_group succeeds only for an open number, so it serves as the test for one.
    if (begin_group(n) == no_error) ++open_files;
  }
  std::_Exit(open_files);
}

// The exit codes tell failures apart: 99 when a file did not open, 98 when the end steps returned
// without reaching the counting step.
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
  // The threadsafe style runs this test again from its start in the child, so the files are also
  // written there, in the child's own directory.
  write_file("first.txt", "1,2");
  write_file("second.txt", "3,4");
  EXPECT_EXIT(open_two_files_and_end(), testing::ExitedWithCode(0), "");
}

// For a bad number end_of_file gives truth_true, so a load loop on it stops at once instead of
// reading.
TEST_F(sample_reader, bad_file_numbers_and_names_are_illegal) {
  write_file(sample_name, "1");
  for (const std::int32_t file_number : {0, -1, last_file_number + 1, 1 << 30}) {
    SCOPED_TRACE(file_number);
    // Clears what the round before recorded, so the error number checked below comes from this
    // open.
    reset_error_context();
    EXPECT_EQ(open_for_reading(sample_name, file_number), illegal_function_call);
    EXPECT_EQ(current_error_number(), illegal_function_call);
    EXPECT_EQ(end_of_file(file_number), truth_true);
    EXPECT_EQ(begin_group(file_number), illegal_function_call);
    EXPECT_EQ(close_file(file_number), illegal_function_call);
  }
  // An empty name is an illegal call, unlike a name that merely does not exist, which gives
  // file_not_found.
  EXPECT_EQ(open_for_reading("", sample_file), illegal_function_call);
  EXPECT_EQ(end_of_file(sample_file), truth_true);
}

TEST_F(sample_reader, a_number_not_open_refuses_group_and_close) {
  reset_error_context();
  EXPECT_EQ(end_of_file(sample_file), truth_true);
  EXPECT_EQ(begin_group(sample_file), illegal_function_call);
  EXPECT_EQ(current_error_number(), illegal_function_call);
  // The refused begin_group left its error number set; without this reset the check after the
  // close would prove nothing.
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
  // The refused open above recorded an error, and a successful close is expected to show none.
  reset_error_context();
  EXPECT_EQ(close_file(sample_file), no_error);
  EXPECT_EQ(current_error_number(), no_error);
  EXPECT_EQ(close_file(sample_file), illegal_function_call);
  EXPECT_EQ(end_of_file(sample_file), truth_true);
  ASSERT_EQ(open_for_reading("other.txt", sample_file), no_error);
  expect_groups(read_groups(sample_file), {{5, 6, 7, 8}});
}

TEST_F(sample_reader, what_cannot_be_read_as_a_file_is_not_found) {
  EXPECT_EQ(open_for_reading(sample_name, sample_file), file_not_found);
  EXPECT_EQ(current_error_number(), file_not_found);
  // The s suffix keeps the zero byte and the text behind it; a plain literal would be cut to
  // "with".
  EXPECT_EQ(open_for_reading("with\0zero"s, sample_file), file_not_found);
  // 5000 characters exceed the Linux limits for a file name and for a whole path.
  EXPECT_EQ(open_for_reading(std::string(5000, 'a'), sample_file), file_not_found);
  std::filesystem::create_directory(sample_name);
  EXPECT_EQ(open_for_reading(sample_name, sample_file), file_not_found);
  // A socket in the file system cannot be opened at all.
  const int socket_descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The short relative name fits sun_path, which holds about a hundred bytes, however long the
  // path of the scratch directory is.
  std::strcpy(address.sun_path, "socket.txt");
  ASSERT_EQ(::bind(socket_descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address),
            0);
  EXPECT_EQ(open_for_reading("socket.txt", sample_file), file_not_found);
  ::close(socket_descriptor);
  // Every refusal left the number free.
  EXPECT_EQ(end_of_file(sample_file), truth_true);
  EXPECT_EQ(close_file(sample_file), illegal_function_call);
  write_file("present.txt", "9");
  EXPECT_EQ(open_for_reading("present.txt", sample_file), no_error);
}

// Opening a FIFO must not wait for a writer, and a pipe has no size.
TEST_F(sample_reader, fifo_is_refused_without_blocking) {
  ASSERT_EQ(mkfifo(sample_name, 0600), 0);
  // Refused with another error than a directory or a socket, which count as not found. The refused
  // close shows that the number stayed free.
  EXPECT_EQ(open_for_reading(sample_name, sample_file), illegal_function_call);
  EXPECT_EQ(current_error_number(), illegal_function_call);
  EXPECT_EQ(close_file(sample_file), illegal_function_call);
}

}  // namespace
}  // namespace sigdots
