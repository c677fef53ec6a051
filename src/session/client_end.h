#pragma once

// How a started RDP client ended, and what that means for the user. FreeRDP tells its failures
// only by its exit status and in what it writes, which nobody sees when the connector was started
// from the desktop's menu; the connector reads both and says the cause in its window.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a client's own words show, on either of its streams (FreeRDP 2 and 3 put some of them on
// different ones).
struct ClientSigns {
  bool asked_for_password = false;  // it got as far as the server's log-on
  bool display_failed = false;      // it could not open its window's display
  bool printer_failed = false;      // it reported an error about the redirected printer

  ClientSigns operator|(const ClientSigns& o) const {
    return {asked_for_password || o.asked_for_password, display_failed || o.display_failed,
            printer_failed || o.printer_failed};
  }
};

struct ClientEnd {
  std::int64_t process_id = 0;
  int exit_code = 0;  // when it exited by itself
  int signal = 0;     // non-zero when a signal ended it
  std::string host;   // the entry point it was started for
  std::vector<std::string> error_lines;  // the last lines it wrote to its standard error
  ClientSigns signs;
  // Whether the entry point's RDP service answered when it was asked after the end; nothing when it
  // was not asked (see NeedsServiceAnswer).
  std::optional<bool> service_answered;
};

// What the user is told; Normal shows nothing.
enum class ClientEndCause { Normal, Refused, Account, Unreachable, Secure, NoDisplay, Printer, Other };

ClientEndCause CauseOf(const ClientEnd& end);

// FreeRDP reports a connection that broke off, or could not be made, with the same status whether
// the entry point is down or its server hung up on the log-on. When the client's words do not show
// that it reached the log-on, the entry point's RDP service is asked before the cause is told: one
// that answers was reached, one that stays silent was not.
bool NeedsServiceAnswer(const ClientEnd& end);

// The code an "other failure" box names: "147", or "signal 9".
std::string EndCodeText(const ClientEnd& end);

// Reads one of a client's streams as it comes: keeps its last lines, each cut to a bounded length,
// so a chatty client never grows the connector's memory; notes the few signs that tell causes
// apart which the exit status alone does not.
class ClientStreamTail {
 public:
  static constexpr std::size_t kMaxLines = 8;
  static constexpr std::size_t kMaxLineBytes = 300;

  void Feed(std::string_view chunk);
  // The text after the last line end counts as a line of its own.
  void Finish();

  const std::vector<std::string>& Lines() const { return lines_; }
  const ClientSigns& Signs() const { return signs_; }

 private:
  void EndLine();

  std::vector<std::string> lines_;
  std::string current_;
  bool current_cut_ = false;
  ClientSigns signs_;
};
