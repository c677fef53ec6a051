#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line/command_line.h"

namespace {

// Only Start leaves exit_code unchecked; the other three outcomes each expect a fixed exit code.
enum class Outcome { Start, Help, Version, Refused };

struct Case {
  std::vector<std::string_view> args;
  Outcome outcome;
  // Set only on Refused rows; the check below wraps it in single quotes and looks for it in the
  // first error line.
  std::string_view named = {};  // what a refusal names
};

// The rows show that the earliest deciding argument wins: "--version --help" gives the version and
// "--bogus --help" a refusal, while "--help --bogus" gives help. After "--", an option such as
// "--help" is refused rather than obeyed.
const Case kCases[] = {
    {{}, Outcome::Start},
    {{"-platform", "offscreen"}, Outcome::Start},
    {{"--platform", "offscreen"}, Outcome::Start},
    {{"-display", ":1", "-reverse", "--style=fusion", "-stylesheet", "a.qss"}, Outcome::Start},
    {{"-qwindowtitle", "-not-an-option"}, Outcome::Start},  // a value, even one with a dash
    {{"--"}, Outcome::Start},
    {{"--help"}, Outcome::Help},
    {{"-h"}, Outcome::Help},
    {{"-platform", "xcb", "--help", "--bogus"}, Outcome::Help},
    {{"--version"}, Outcome::Version},
    {{"--version", "--help"}, Outcome::Version},
    {{"--bogus"}, Outcome::Refused, "--bogus"},
    {{"--bogus", "--help"}, Outcome::Refused, "--bogus"},
    {{"-help"}, Outcome::Refused, "-help"},
    {{"--help=all"}, Outcome::Refused, "--help=all"},
    {{"--platform=offscreen"}, Outcome::Refused, "--platform=offscreen"},  // Qt takes no "=" here
    {{"-platform"}, Outcome::Refused, "-platform"},
    {{"-reverse", "--display"}, Outcome::Refused, "--display"},
    {{"connection.rdp"}, Outcome::Refused, "connection.rdp"},
    {{"-"}, Outcome::Refused, "-"},
    {{"--", "--help"}, Outcome::Refused, "--help"},
};

// Only labels the trace: each argument followed by one space, so {"-h"} gives "-h " and an empty
// list gives "".
std::string Joined(const std::vector<std::string_view>& args) {
  std::string text;
  for (std::string_view a : args) text += std::string(a) + " ";
  return text;
}

TEST(CommandLine, EachCommandLineGetsItsAnswer) {
  const LangTable texts = LangStringsFor(kLangEn);
  for (const Case& c : kCases) {
    SCOPED_TRACE(Joined(c.args));
    // The version passed here is the one the Version case expects to see echoed on standard
    // output.
    const CommandLineAnswer answer = ReadCommandLine(c.args, texts, "9.8.7.6");
    EXPECT_EQ(answer.start_window, c.outcome == Outcome::Start);
    switch (c.outcome) {
      case Outcome::Start:
        EXPECT_EQ(answer.standard_output, "");
        EXPECT_EQ(answer.standard_error, "");
        break;
      case Outcome::Help:
        EXPECT_EQ(answer.exit_code, 0);
        EXPECT_EQ(answer.standard_error, "");
        // Help must open with the usage line and must name each of the three options somewhere in
        // its text.
        EXPECT_TRUE(answer.standard_output.starts_with("Usage: brannoway-connector ")) << answer.standard_output;
        for (const char* part : {"--help", "--version", "-platform"}) {
          EXPECT_NE(answer.standard_output.find(part), std::string::npos) << part;
        }
        break;
      case Outcome::Version:
        EXPECT_EQ(answer.exit_code, 0);
        EXPECT_EQ(answer.standard_output, "Brannoway Remote Connector 9.8.7.6\n");
        EXPECT_EQ(answer.standard_error, "");
        break;
      case Outcome::Refused: {
        EXPECT_EQ(answer.exit_code, 2);
        EXPECT_EQ(answer.standard_output, "");
        // One line that names the argument, then the hint.
        const std::string& err = answer.standard_error;
        const std::size_t first_end = err.find('\n');
        // Without a newline, the substr calls below would check nothing useful; an ASSERT returns
        // from the whole test, so the remaining cases are skipped.
        ASSERT_NE(first_end, std::string::npos) << err;
        const std::string first = err.substr(0, first_end);
        EXPECT_TRUE(first.starts_with("brannoway-connector: ")) << first;
        EXPECT_NE(first.find("'" + std::string(c.named) + "'"), std::string::npos) << first;
        // Everything after the first line must be exactly the hint, so the refusal is two lines
        // and no more.
        EXPECT_EQ(err.substr(first_end + 1), "Try 'brannoway-connector --help' for more information.\n");
        break;
      }
    }
  }
}

TEST(CommandLine, TheAnswersSpeakTheLanguageOfTheLocaleForMessages) {
  struct LocaleCase {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    std::string_view language;
  };
  // The columns are LC_ALL, LC_MESSAGES and LANG, and a null means the variable is unset. A
  // Russian locale found lower down does not win over a non-Russian one found higher up: "de_DE"
  // in LC_MESSAGES gives English even when LANG is Russian.
  const LocaleCase cases[] = {
      {nullptr, nullptr, nullptr, kLangEn},
      {nullptr, nullptr, "ru_RU.UTF-8", kLangRu},
      {nullptr, nullptr, "en_GB.UTF-8", kLangEn},
      {"", "ru_UA.UTF-8", "en_US.UTF-8", kLangRu},   // an empty one counts as unset
      {"C.UTF-8", "ru_RU.UTF-8", "ru_RU.UTF-8", kLangEn},  // LC_ALL overrides the rest
      {nullptr, "de_DE.UTF-8", "ru_RU.UTF-8", kLangEn},
  };
  for (const LocaleCase& c : cases) {
    // "-" marks an unset variable in the trace label.
    SCOPED_TRACE(std::string(c.lc_all ? c.lc_all : "-") + " " + (c.lc_messages ? c.lc_messages : "-") + " " +
                 (c.lang ? c.lang : "-"));
    EXPECT_EQ(CommandLineLanguage(c.lc_all, c.lc_messages, c.lang), c.language);
  }
  const std::vector<std::string_view> help = {"--help"};
  // Passing the Russian table changes the usage word, but the program name stays as it is.
  EXPECT_TRUE(ReadCommandLine(help, LangStringsFor(kLangRu), "1").standard_output.starts_with(
      "Использование: brannoway-connector "));
}

}  // namespace
