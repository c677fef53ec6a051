#pragma once

// The program's command line on Linux, read before anything else starts: --help and --version are
// answered at once, anything unknown is refused, and Qt's own options are left for Qt. Reading it
// opens no display, touches no setting, starts no thread and asks no other copy.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lang/lang_strings.h"

// The command's name, as the user types it and the manual page names it.
inline constexpr std::string_view kCommandName = "brannoway-connector";

struct CommandLineAnswer {
  bool start_window = true;  // no answer of its own: the window starts as without options
  int exit_code = 0;
  std::string standard_output;
  std::string standard_error;
};

// `args` are the arguments after the program's own name; `texts` the table of the answer's language.
CommandLineAnswer ReadCommandLine(std::span<const std::string_view> args, const LangTable& texts,
                                  std::string_view version);

// The language of the answers: Russian where the locale for messages is Russian, else English.
// The arguments are LC_ALL, LC_MESSAGES and LANG as the environment has them (null: unset).
std::string_view CommandLineLanguage(const char* lc_all, const char* lc_messages, const char* lang);

// Reads the process's own command line, writes the answer to its streams and gives the exit code
// when the program should end there; nothing when the window starts.
std::optional<int> AnswerCommandLine(int argc, const char* const* argv);
