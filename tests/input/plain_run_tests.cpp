#include <gtest/gtest.h>

#include <cstdint>

#include "input/character_kinds.hpp"
#include "input/plain_run.hpp"

namespace sigdots {
namespace {

std::uint64_t word_with(unsigned char filler, unsigned char c, int position) {
  std::uint64_t word = 0;
  for (int i = 0; i < word_bytes; ++i) {
    const unsigned char byte = i == position ? c : filler;
    word |= std::uint64_t{byte} << (8 * i);
  }
  return word;
}

// Every byte at every place, among digits and among bytes above 127, whose
// borrows and carries would spill into their neighbours, against the
// reader's own table of what each character means: a character that the
// table gives a meaning to and a run swallowed would be misread.
TEST(plain_run, never_takes_a_rule_character_and_takes_every_number_character) {
  for (const unsigned char filler :
       {static_cast<unsigned char>('5'), static_cast<unsigned char>(0xFF)}) {
    for (int c = 0; c < 256; ++c) {
      const auto byte = static_cast<unsigned char>(c);
      const character_kind kind = kind_of(c);
      const bool collected_as_it_is =
          kind == character_kind::ordinary || kind == character_kind::floating_letter;
      for (int position = 0; position < word_bytes; ++position) {
        SCOPED_TRACE(testing::Message()
                     << "byte " << c << " at " << position << " among " << int{filler});
        const plain_run run = plain_run_of(word_with(filler, byte, position), word_bytes);
        if (!collected_as_it_is) {
          EXPECT_EQ(run.length, position);
        }
        // Bytes up to the comma may stop the run early; all others must pass.
        if (collected_as_it_is && byte > ',') {
          EXPECT_EQ(run.length, word_bytes);
        }
        EXPECT_GE(run.length, position);
        EXPECT_EQ(run.floating, kind == character_kind::floating_letter && position < run.length);
      }
    }
  }
}

TEST(plain_run, stops_at_the_limit_and_ignores_floating_letters_beyond_it) {
  const std::uint64_t word = word_with('1', '.', 5);
  EXPECT_EQ(plain_run_of(word, 5).length, 5);
  EXPECT_FALSE(plain_run_of(word, 5).floating);
  EXPECT_TRUE(plain_run_of(word, 6).floating);
  EXPECT_EQ(plain_run_of(word, 0).length, 0);
}

}  // namespace
}  // namespace sigdots
