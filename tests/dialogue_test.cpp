/*
 * Checks the number reads, the letter reads and the output of the dialogue against a scripted
 * console. A test queues typed lines, calls a read, then compares the value, what is still unread
 * and, where waiting matters, the scripted time. The script is shared state, so the fixture resets
 * it before each test and the loops over entries reset it again for each entry. A read that meets
 * the end of the input ends the program, so those cases run in a child process.
 */
#include "console/dialogue.hpp"
#include "tests/support/scripted_console.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

class Dialogue : public ::testing::Test {
protected:
  void SetUp() override { scripted::reset(); }
};

struct NumberEntry {
  const char* typed;
  std::int16_t value;
  const char* leftPending;
};

TEST_F(Dialogue, ReadsAWholeNumberAndLeavesWhatFollowsIt) {
  // A leading 0 means octal and 0x hexadecimal: 012 is 8 + 2 = 10, while 08 stops after the 0
  // because 8 is no octal digit. A number too big for 16 bits keeps its low 16: 70000 - 65536 =
  // 4464, and 40000 - 65536 = -25536.
  const NumberEntry entries[] = {
      {"42\n", 42, "\n"},
      {"   42\n", 42, "\n"},
      {"\n\n\t42\n", 42, "\n"},
      {"+7\n", 7, "\n"},
      {"-7\n", -7, "\n"},
      {"012\n", 10, "\n"},
      {"0x1F\n", 31, "\n"},
      {"0X1f\n", 31, "\n"},
      {"-0x10\n", -16, "\n"},
      {"0\n", 0, "\n"},
      {"00\n", 0, "\n"},
      {"08\n", 0, "8\n"},
      {"09\n", 0, "9\n"},
      {"0189\n", 1, "89\n"},
      {"0xfg\n", 15, "g\n"},
      {"70000\n", 4464, "\n"},
      {"40000\n", -25536, "\n"},
      {"65536\n", 0, "\n"},
      {"-70000\n", -4464, "\n"},
      {"4294967297\n", 1, "\n"},
      {"0x12345\n", 0x2345, "\n"},
      {"12 7\n", 12, " 7\n"},
      {"12abc\n", 12, "abc\n"},
      {"12", 12, ""},
      // No number on a line: the line is dropped and the read goes on with the next.
      {"abc\n5\n", 5, "\n"},
      {"- 7\n5\n", 5, "\n"},
      {"0x\n5\n", 5, "\n"},
      {"+\n5\n", 5, "\n"},
      {"--5\n6\n", 6, "\n"},
      {"abc 12\n9 8\n", 9, " 8\n"},
      {"\x80\xff\x01\n3\n", 3, "\n"},
  };
  for (const NumberEntry& entry : entries) {
    SCOPED_TRACE(testing::Message() << "typed \"" << entry.typed << "\"");
    scripted::reset();
    scripted::type(entry.typed);
    // No entry expects 99, so a read that stores nothing fails the check.
    std::int16_t v = 99;
    readWholeNumber(v);
    EXPECT_EQ(v, entry.value);
    EXPECT_EQ(scripted::unread(), entry.leftPending);
    EXPECT_EQ(scripted::screen(), "") << "a read writes nothing";
  }
}

TEST_F(Dialogue, WhatOneNumberLeavesIsTheNextReadsWithoutWaiting) {
  scripted::type("08\n");
  scripted::type("12abc\n");
  scripted::type("7\n");
  std::int16_t v = 0;
  readWholeNumber(v);
  EXPECT_EQ(v, 0);
  readWholeNumber(v);
  EXPECT_EQ(v, 8) << "the 8 left by 08";
  readWholeNumber(v);
  EXPECT_EQ(v, 12);
  EXPECT_EQ(scripted::unread(), "abc\n7\n");
  readWholeNumber(v);
  EXPECT_EQ(v, 7) << "abc is dropped with its line";
}

TEST_F(Dialogue, ANumberReadAfterALetterDropsTheLettersLeft) {
  scripted::type("yes\n");
  scripted::type("7\n", 2500);
  char c = '\0';
  readLetter(c);
  EXPECT_EQ(c, 'y');
  EXPECT_EQ(scripted::unread(), "es\n7\n");
  // The letter came from the line already there, so no time has passed; the 7 is typed only at
  // 2500 ms.
  EXPECT_EQ(scripted::now(), 0);
  std::int16_t v = 0;
  readWholeNumber(v);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(scripted::now(), 2500) << "the read waited for the next line";
}

struct LetterEntry {
  const char* typed;
  char letter;
  const char* leftPending;
};

TEST_F(Dialogue, ReadsTheFirstCharacterThatIsNotWhiteSpace) {
  // Case is kept, and a digit or a sign counts as a letter too. The byte 0xE9 is negative where
  // char is signed, and must still come back unchanged.
  const LetterEntry entries[] = {
      {"y\n", 'y', "\n"},         {"  \n\n  y\n", 'y', "\n"}, {"yes\n", 'y', "es\n"},
      {"7\n", '7', "\n"},         {"Y\n", 'Y', "\n"},         {"\v\f\r\tn\n", 'n', "\n"},
      {"\xe9t\n", '\xe9', "t\n"}, {"-\n", '-', "\n"},
  };
  for (const LetterEntry& entry : entries) {
    SCOPED_TRACE(testing::Message() << "typed \"" << entry.typed << "\"");
    scripted::reset();
    scripted::type(entry.typed);
    char c = '\0';
    readLetter(c);
    EXPECT_EQ(c, entry.letter);
    EXPECT_EQ(scripted::unread(), entry.leftPending);
  }
}

// The end of the input ends the program, which a test sees only from a child process; where there
// are none, as under node, the test is skipped and says so.
TEST_F(Dialogue, EndOfInputEndsTheProgramWithStatusOne) {
#if GTEST_HAS_DEATH_TEST
  // None of these holds a number, so the read drops what is there, looks for more and meets the
  // end.
  for (const char* typed : {"", "   \n\n", "abc", "abc\n", "-", "0x"}) {
    SCOPED_TRACE(testing::Message() << "typed \"" << typed << "\", then the input ended");
    scripted::reset();
    scripted::type(typed);
    std::int16_t v = 0;
    EXPECT_EXIT(readWholeNumber(v), testing::ExitedWithCode(1), "");
  }
  // Only white space can run a letter read into the end: even a lone - would satisfy it.
  for (const char* typed : {"", "   \n\n"}) {
    SCOPED_TRACE(testing::Message() << "typed \"" << typed << "\", then the input ended");
    scripted::reset();
    scripted::type(typed);
    char c = '\0';
    EXPECT_EXIT(readLetter(c), testing::ExitedWithCode(1), "");
  }
#else
  GTEST_SKIP() << "no child processes here, in which to see the program end";
#endif
}

TEST_F(Dialogue, ANumberEndedByTheEndOfInputIsStillRead) {
#if GTEST_HAS_DEATH_TEST
  scripted::type("12");
  std::int16_t v = 0;
  readWholeNumber(v);
  EXPECT_EQ(v, 12);
  // The first read used up the 12, so this one finds nothing but the end.
  EXPECT_EXIT(readWholeNumber(v), testing::ExitedWithCode(1), "");
#else
  GTEST_SKIP() << "no child processes here, in which to see the program end";
#endif
}

// At a terminal, keys can still be typed after the end-of-input key; the end is final all the same.
TEST_F(Dialogue, NothingTypedAfterTheEndOfInputIsRead) {
#if GTEST_HAS_DEATH_TEST
  scripted::type("abc");
  int asked = 0;
  scripted::setUser([&asked](const std::string&) -> std::optional<scripted::Keys> {
    // If the read asked again after the end, it would get the 7 and return instead of exiting, and
    // the test would fail.
    if (asked++ == 0) {
      return std::nullopt; // the end of the input
    }
    return scripted::Keys{"7\n"};
  });
  std::int16_t v = 0;
  EXPECT_EXIT(readWholeNumber(v), testing::ExitedWithCode(1), "");
#else
  GTEST_SKIP() << "no child processes here, in which to see the program end";
#endif
}

// The page's terminal hands a typed line over whole, at most 512 characters and its line break,
// and what the room cannot hold is lost: every read must offer room for all of it.
TEST_F(Dialogue, EveryReadHasRoomForAWholeTypedLine) {
  // 511 spaces and the 7 make 512 characters, and the line break is the 513th.
  scripted::type(std::string(511, ' ') + "7\n");
  std::int16_t v = 0;
  readWholeNumber(v);
  EXPECT_EQ(v, 7);
  EXPECT_GE(scripted::roomOfLastRead(), 513u);
}

TEST_F(Dialogue, WritesTextsAndWholeNumbersAsTheyAre) {
  // INT32_MIN has no positive counterpart in 32 bits, so its digits cannot come from simply
  // negating it.
  say("  Sorry, ", 0, " plus ", 50, " equals ", -5, "|", INT32_MIN, "|", std::int16_t{-32768},
      "\n\n");
  EXPECT_EQ(scripted::screen(), "  Sorry, 0 plus 50 equals -5|-2147483648|-32768\n\n");
}

TEST_F(Dialogue, ALineLongerThanItsRoomGoesOutWholeAndInOrder) {
  std::string longText;
  // The numbered parts make a lost, repeated or swapped piece show up in the comparison.
  for (int i = 0; longText.size() < 3000; ++i) {
    longText += "part " + std::to_string(i) + ", ";
  }
  say("  ", longText, 1234, longText, "\n");
  EXPECT_EQ(scripted::screen(), "  " + longText + "1234" + longText + "\n");
}

} // namespace
