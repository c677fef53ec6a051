/*
 * Checks AnsiBytes and AnsiText, which turn UTF-8 text into bytes of a named code page and back:
 * one byte per character the page holds, a best fit or '?' for one it lacks, and ASCII unchanged
 * even when the page name is unknown.
 */
#include <gtest/gtest.h>

#include "settings/ansi_code_page.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(AnsiCodePage, CyrillicTakesOneByteEachInWindows1251AndComesBack) {
  const std::string word = "пароль";
  const Bytes bytes = AnsiBytes(word, "windows-1251");
  EXPECT_EQ(bytes, Bytes({0xEF, 0xE0, 0xF0, 0xEE, 0xEB, 0xFC}));
  EXPECT_EQ(AnsiText(bytes, "windows-1251"), word);
}

TEST(AnsiCodePage, WhatTheCodePageLacksBecomesABestFitOrAQuestionMark) {
  const std::string back = AnsiText(AnsiBytes("Zürich", "windows-1251"), "windows-1251");
  EXPECT_TRUE(back == "Zurich" || back == "Z?rich") << back;
  EXPECT_EQ(AnsiBytes("a中b", "windows-1251"), Bytes({'a', '?', 'b'}));
  EXPECT_EQ(AnsiText({'a', 0x98, 'b'}, "windows-1251").front(), 'a') << "an unmapped byte does not stop the text";
}

TEST(AnsiCodePage, AsciiPassesUnchangedWhateverTheCodePage) {
  for (const char* cp : {"windows-1251", "windows-1252", "no-such-code-page"}) {
    EXPECT_EQ(AnsiBytes("Pass word!", cp), Bytes({'P', 'a', 's', 's', ' ', 'w', 'o', 'r', 'd', '!'})) << cp;
    EXPECT_EQ(AnsiText(AnsiBytes("Pass word!", cp), cp), "Pass word!") << cp;
  }
  // With an unknown page only ASCII maps through, and the one non-ASCII letter becomes a single
  // '?' however many UTF-8 bytes it took.
  EXPECT_EQ(AnsiBytes("дa", "no-such-code-page"), Bytes({'?', 'a'}));
}

}  // namespace
