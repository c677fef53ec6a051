#include "session/client_end.h"

#include <algorithm>
#include <cctype>

namespace {

struct CodeCause {
  int code;
  ClientEndCause cause;
};

// FreeRDP's exit statuses, as its X11 clients document them: FreeRDP 3's list is FreeRDP 2's with
// 160 added; both clients use every number alike. Statuses not listed (licensing, protocol and
// argument errors, 4, 6, 7, 128 to 130, 136 to 138, 142) are told as "other failure" with the code.
constexpr CodeCause kFreeRdpCodes[] = {
    {0, ClientEndCause::Normal},        // success
    {1, ClientEndCause::Normal},        // disconnected
    {2, ClientEndCause::Normal},        // logged off
    {3, ClientEndCause::Normal},        // idle time-out
    {5, ClientEndCause::Normal},        // the session was taken over by another connection
    {11, ClientEndCause::Normal},       // the user disconnected
    {145, ClientEndCause::Normal},      // the user cancelled the connection
    {8, ClientEndCause::Secure},        // refused: FIPS
    {9, ClientEndCause::Account},       // user privileges
    {10, ClientEndCause::Refused},      // fresh credentials required
    {131, ClientEndCause::Unreachable}, // the connection failed
    {132, ClientEndCause::Refused},     // authentication failure
    {133, ClientEndCause::Secure},      // security negotiation failed
    {134, ClientEndCause::Refused},     // logon failure
    {135, ClientEndCause::Account},     // account locked out
    {139, ClientEndCause::Unreachable}, // name lookup error
    {140, ClientEndCause::Unreachable}, // name not found
    {141, ClientEndCause::Unreachable}, // connect failed (FreeRDP 3: nothing listens; refined below)
    {143, ClientEndCause::Secure},      // TLS connect failed
    {144, ClientEndCause::Account},     // insufficient privileges
    {147, ClientEndCause::Unreachable}, // transport failed (refined below)
    {148, ClientEndCause::Account},     // password expired
    {149, ClientEndCause::Account},     // password must change
    {150, ClientEndCause::Unreachable}, // the Kerberos server is unreachable
    {151, ClientEndCause::Account},     // account disabled
    {152, ClientEndCause::Account},     // password expired
    {153, ClientEndCause::Account},     // client revoked
    {154, ClientEndCause::Refused},     // wrong password
    {155, ClientEndCause::Account},     // access denied
    {156, ClientEndCause::Account},     // account restriction
    {157, ClientEndCause::Account},     // account expired
    {158, ClientEndCause::Account},     // logon type not granted
    {159, ClientEndCause::Refused},     // no or missing credentials
    {160, ClientEndCause::Unreachable}, // FreeRDP 3: the entry point is still starting
};

// The connection broke off (147, both versions; FreeRDP 2 also for a port where nothing listens)
// or could not be made (141, FreeRDP 3): the same status for an entry point that is down and for a
// server that hung up on the log-on.
bool ConnectionLost(int code) { return code == 147 || code == 141; }

// The device redirection could not load the printer: the session ends right after log-on.
constexpr int kPostConnectFailed = 138;

// A client told to stop (log-off, shut-down, the user's kill) ended normally.
// The numbers are those of Linux (SIGHUP, SIGINT, SIGTERM); only FreeRDP's platforms report signals.
bool AskedToStop(int signal) { return signal == 1 || signal == 2 || signal == 15; }

// What FreeRDP writes: the prompt when it reads the password, which it does only once it has
// reached the server's log-on (FreeRDP 2 on standard error, FreeRDP 3 on standard output); its
// X11 client's words for a display it cannot open; the level of its error lines.
constexpr std::string_view kPasswordPrompt = "Password:";
constexpr std::string_view kDisplayFailure = "failed to open display";
constexpr std::string_view kErrorLevels[] = {"[ERROR]", "[FATAL]"};
constexpr std::string_view kPrinter = "printer";
// FreeRDP echoes the connection-file values it does not take, the protected password's among them;
// the log the user may copy and send keeps the line but not the value.
constexpr std::string_view kEchoedValue = "[value=";

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool ContainsIgnoringCase(std::string_view text, std::string_view lower_part) {
  const auto it = std::search(text.begin(), text.end(), lower_part.begin(), lower_part.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
  return it != text.end();
}

bool IsErrorLine(std::string_view line) {
  return std::any_of(std::begin(kErrorLevels), std::end(kErrorLevels),
                     [&](std::string_view level) { return Contains(line, level); });
}

void HideEchoedValues(std::string& line) {
  for (std::size_t at = line.find(kEchoedValue); at != std::string::npos;
       at = line.find(kEchoedValue, at + kEchoedValue.size() + 1)) {
    const std::size_t from = at + kEchoedValue.size();
    const std::size_t end = line.find(']', from);
    line.replace(from, (end == std::string::npos ? line.size() : end) - from, "...");
  }
}

}  // namespace

ClientEndCause CauseOf(const ClientEnd& end) {
  if (end.signal != 0) return AskedToStop(end.signal) ? ClientEndCause::Normal : ClientEndCause::Other;
  // FreeRDP's X11 client without a display ends with the status of a plain disconnect.
  if (end.exit_code != 0 && end.signs.display_failed) return ClientEndCause::NoDisplay;
  if (end.exit_code == kPostConnectFailed && end.signs.printer_failed) return ClientEndCause::Printer;
  const auto row = std::find_if(std::begin(kFreeRdpCodes), std::end(kFreeRdpCodes),
                                [&](const CodeCause& r) { return r.code == end.exit_code; });
  if (row == std::end(kFreeRdpCodes)) return ClientEndCause::Other;
  if (ConnectionLost(row->code)) {
    // It asks for the password only once it has reached the server: the server hung up on the
    // log-on instead of answering it, which is how a refused password ends with some servers.
    if (end.signs.asked_for_password) return ClientEndCause::Refused;
    // A service that answers was reachable: the connection failed before any log-on began.
    if (end.service_answered == true) return ClientEndCause::Secure;
  }
  return row->cause;
}

bool NeedsServiceAnswer(const ClientEnd& end) {
  return end.signal == 0 && ConnectionLost(end.exit_code) && !end.signs.asked_for_password &&
         !end.signs.display_failed && !end.service_answered.has_value() && !end.host.empty();
}

std::string EndCodeText(const ClientEnd& end) {
  return end.signal != 0 ? "signal " + std::to_string(end.signal) : std::to_string(end.exit_code);
}

void ClientStreamTail::Feed(std::string_view chunk) {
  for (const char c : chunk) {
    if (c == '\n') {
      EndLine();
    } else if (c != '\r') {
      if (current_.size() < kMaxLineBytes) {
        current_ += c;
      } else {
        current_cut_ = true;
      }
    }
  }
}

void ClientStreamTail::Finish() {
  if (!current_.empty()) EndLine();
}

void ClientStreamTail::EndLine() {
  signs_.asked_for_password = signs_.asked_for_password || Contains(current_, kPasswordPrompt);
  signs_.display_failed = signs_.display_failed || Contains(current_, kDisplayFailure);
  signs_.printer_failed = signs_.printer_failed || (IsErrorLine(current_) && ContainsIgnoringCase(current_, kPrinter));
  HideEchoedValues(current_);
  if (current_cut_) current_ += "...";
  if (lines_.size() == kMaxLines) lines_.erase(lines_.begin());
  lines_.push_back(std::move(current_));
  current_.clear();
  current_cut_ = false;
}
