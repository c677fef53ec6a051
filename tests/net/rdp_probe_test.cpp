// The RDP service probe against a real loopback server, over a scripted socket, and its summary.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/fake_rdp_probe.h"
#include "net/rdp_confirm.h"
#include "net/rdp_probe.h"
#include "net/rdp_test_server.h"

namespace {

// The bytes the probe must send, as the test server records them for each connection.
const std::string kRequest = Bytes("03 00 00 13 0e e0 00 00 00 00 00 01 00 08 00 03 00 00 00");
const std::string kResponse = Bytes("03 00 00 13 0e d0 00 00 12 34 00 02 01 08 00 02 00 00 00");
const std::string kFailure = Bytes("03 00 00 13 0e d0 00 00 12 34 00 03 00 08 00 01 00 00 00");
const std::string kPlain = Bytes("03 00 00 0b 06 d0 00 00 12 34 00");
// Identical to kResponse except the X.224 code byte, f0 instead of d0.
const std::string kWrongCode = Bytes("03 00 00 13 0e f0 00 00 12 34 00 02 01 08 00 02 00 00 00");

using Kind = RdpServerScript::Kind;

// Failure and Plain confirms count as answers as much as a Response; any cut, foreign or missing
// reply does not.
TEST(RdpProbe, OnlyAWellFormedConfirmIsAnAnswer) {
  struct Case {
    const char* name;
    RdpServerScript script;
    bool answered;
  };
  const Case cases[] = {
      {"negotiation response", {Kind::Answer, kResponse}, true},
      {"negotiation failure", {Kind::Answer, kFailure}, true},
      {"confirm without negotiation", {Kind::Answer, kPlain}, true},
      {"confirm a byte at a time", {Kind::Answer, kResponse, 0, true}, true},
      {"malformed confirm", {Kind::Answer, kWrongCode}, false},
      {"a confirm cut short", {Kind::Answer, kResponse.substr(0, 12)}, false},
      {"another protocol's greeting", {Kind::Answer, "SSH-2.0-OpenSSH\r\n"}, false},
      {"closes at once", {Kind::HangUp}, false},
      {"never answers", {Kind::Silent}, false},
  };
  auto probe = MakeSystemRdpProbe();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh server per case, so Requests only ever holds this case's connection.
    RdpTestServer server(c.script);
    ASSERT_TRUE(server.listening());
    const RdpTry t = probe->Try("127.0.0.1", static_cast<std::uint16_t>(server.port()), kRdpProbeTimeoutMs);
    EXPECT_EQ(t.answered, c.answered);
    // HangUp closes before reading, so the server records no request for it.
    if (c.script.kind != Kind::HangUp) {
      // Exactly one request equal to kRequest shows the probe connected once and sent nothing
      // after the request.
      EXPECT_EQ(server.Requests(), std::vector<std::string>{kRequest}) << "one connection, one request, nothing more";
    }
  }
}

TEST(RdpProbe, NoServiceNoNameNoAnswer) {
  auto probe = MakeSystemRdpProbe();
  int port = 0;
  // Listen fills in a free port; closing it at once leaves a port nothing listens on, so the
  // connect is refused.
  loopback::Close(loopback::Listen(port));  // bound a moment ago, refused now
  ASSERT_NE(port, 0);
  EXPECT_FALSE(probe->Try("127.0.0.1", static_cast<std::uint16_t>(port), kRdpProbeTimeoutMs).answered);
  // An empty host name also ends with no answer.
  EXPECT_FALSE(probe->Try("", static_cast<std::uint16_t>(port), kRdpProbeTimeoutMs).answered);
}

TEST(RdpProbe, TheRoundTripRunsFromTheConnectToTheWholeConfirm) {
  // The server waits 150 ms before replying, so an rtt of at least 150 shows the time covers the
  // wait for the confirm.
  RdpTestServer server({Kind::Answer, kResponse, 150});
  ASSERT_TRUE(server.listening());
  const RdpTry t = MakeSystemRdpProbe()->Try("127.0.0.1", static_cast<std::uint16_t>(server.port()), 5000);
  ASSERT_TRUE(t.answered);
  EXPECT_GE(t.rtt_ms, 150u);
}

TEST(RdpProbe, AStopEndsAWaitingTry) {
  RdpTestServer server({Kind::Silent});
  ASSERT_TRUE(server.listening());
  auto probe = MakeSystemRdpProbe();
  std::stop_source stop;
  std::optional<RdpTry> result;
  // Ten minutes to answer: only the stop can end this try within the test's time.
  std::thread t([&] { result = probe->Try("127.0.0.1", static_cast<std::uint16_t>(server.port()), 600000, stop.get_token()); });
  while (server.Requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  stop.request_stop();
  t.join();
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->answered);
}

// A socket whose every step is scripted: waits that first time out, writes that first would
// block and then take a few bytes, reads in pieces. What the probe did is kept in `record`.
struct SocketScript {
  bool resolves = true, connects = true;
  std::size_t write_limit = kRdpRequestSize;
  std::deque<std::string> reads;  // each Receive gives (part of) the next piece; "" would block
};
struct SocketRecord {
  std::string sent;
  int connects_started = 0;
};

class ScriptedSocket : public RdpSocket {
 public:
  ScriptedSocket(SocketScript script, SocketRecord& record) : s_(std::move(script)), record_(record) {}

  bool StartConnect(const SocketAddress&, std::uint16_t) override {
    ++record_.connects_started;
    return true;
  }
  // Waits alternate, the first of each pair timing out, so the probe has to keep waiting within
  // its 5000 ms for these cases to pass.
  RdpWait WaitWritable(int) override { return (timed_out_ = !timed_out_) ? RdpWait::TimedOut : RdpWait::Ready; }
  RdpWait WaitReadable(int) override { return RdpWait::Ready; }
  // StartConnect always succeeds and only counts; the script's connect outcome is reported here.
  bool Connected() override { return s_.connects; }
  RdpIo Send(std::span<const std::uint8_t> bytes) override {
    // Sends alternate too: each odd call would block, the next accepts up to write_limit bytes;
    // with 5, the 19-byte request goes as 5, 5, 5, 4, with a refused call before each.
    if ((blocked_ = !blocked_)) return {RdpIoStatus::WouldBlock, 0};
    const std::size_t n = std::min(bytes.size(), s_.write_limit);
    record_.sent.append(reinterpret_cast<const char*>(bytes.data()), n);
    return {RdpIoStatus::Ok, n};
  }
  RdpIo Receive(std::span<std::uint8_t> into) override {
    // Once the scripted pieces run out, reads see the peer closed.
    if (s_.reads.empty()) return {RdpIoStatus::Closed, 0};
    std::string& piece = s_.reads.front();
    // An empty piece gives one WouldBlock and is then dropped, so the next call reads the
    // following piece.
    if (piece.empty()) {
      s_.reads.pop_front();
      return {RdpIoStatus::WouldBlock, 0};
    }
    // As much of the front piece as fits is copied; the rest stays for the next call.
    const std::size_t n = std::min(piece.size(), into.size());
    std::copy_n(piece.begin(), n, into.begin());
    piece.erase(0, n);
    if (piece.empty()) s_.reads.pop_front();
    return {RdpIoStatus::Ok, n};
  }

 private:
  SocketScript s_;
  SocketRecord& record_;
  bool timed_out_ = false;
  bool blocked_ = false;
};

TEST(RdpProbe, CarriesOnThroughShortWritesAndPiecemealReads) {
  struct Case {
    const char* name;
    SocketScript script;
    bool answered;
    std::string sent;
  };
  const Case cases[] = {
      {"writes of 5 bytes, reads of 3",
       {true, true, 5, {kResponse.substr(0, 3), "", kResponse.substr(3, 3), kResponse.substr(6)}}, true, kRequest},
      {"a plain confirm followed by more is read no further", {true, true, 19, {kPlain + kResponse}}, true, kRequest},
      {"peer closes mid-confirm", {true, true, 19, {kResponse.substr(0, 10)}}, false, kRequest},
      {"connect refused", {true, false, 19, {kResponse}}, false, ""},
      {"no address: no connect", {false, true, 19, {kResponse}}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SocketRecord record;
    const HostResolver resolve = [&](const std::string&) {
      return c.script.resolves ? NumericAddress("127.0.0.1") : std::nullopt;
    };
    // Every socket the probe makes shares `record`, and the resolver decides whether any address
    // exists.
    auto probe = MakeRdpProbe([&] { return std::make_unique<ScriptedSocket>(c.script, record); }, std::make_shared<HostLookups>(resolve));
    EXPECT_EQ(probe->Try("h", kRdpServicePort, 5000).answered, c.answered);
    EXPECT_EQ(record.sent, c.sent);
    // A connect is started only after an address resolves, and it is counted even when it then
    // fails.
    EXPECT_EQ(record.connects_started, c.script.resolves ? 1 : 0);
  }
}

// Two tries become ping values: 30 and 51 give an average of 40 (81 / 2 truncated) and a maximum
// of 51; one silent try counts one error and keeps the other's time; two give 10000 and two
// errors.
TEST(RdpProbe, SummarisesTwoTriesLikeAPing) {
  constexpr int X = FakeRdpProbe::kSilent;
  struct Case {
    const char* name;
    std::deque<int> replies;
    TPingValues expected;
  };
  const Case cases[] = {
      {"both answered", {30, 51}, {40, 51, 0, 0, 2, 0}},
      {"one answered", {X, 20}, {20, 20, 0, 1, 2, 0}},
      {"none answered", {X, X}, {10000, 10000, 0, 2, 2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRdpProbe probe;
    probe.Script("h", c.replies);
    // ProbeRdpService makes exactly two tries, both at the port it is given.
    EXPECT_EQ(ProbeRdpService(probe, "h", 3389, {}), c.expected);
    EXPECT_EQ(probe.Calls("h"), 2);
    EXPECT_EQ(probe.LastPort(), 3389);
  }
}

// Every host is asked at once: each try waits until all hosts have begun.
TEST(RdpProbe, AllHostsAreProbedAtTheSameTime) {
  // Each Try counts itself in and waits up to 20 s for all hosts; it answers only if everyone
  // arrived, with the host name's length as its round trip.
  class Gathering : public RdpProbe {
   public:
    explicit Gathering(std::size_t hosts) : hosts_(hosts) {}
    RdpTry Try(const std::string& host, std::uint16_t, std::uint32_t, std::stop_token) override {
      std::unique_lock lock(m_);
      // The last arrival wakes the tries already waiting.
      if (++arrived_ == hosts_) all_.notify_all();
      const bool together = all_.wait_for(lock, std::chrono::seconds(20), [&] { return arrived_ >= hosts_; });
      return {together, static_cast<std::uint32_t>(host.size())};
    }

   private:
    std::size_t hosts_;
    std::size_t arrived_ = 0;
    std::mutex m_;
    std::condition_variable all_;
  };
  Gathering probe(3);
  // Tried one host after another, a lone try would time out unanswered, and PingTime would not be
  // the name length.
  const auto results = ProbeRdpServices(probe, {"a", "bb", "ccc"}, kRdpServicePort, {});
  ASSERT_EQ(results.size(), 3u);
  // Results keep the hosts' order: 1, 2 and 3 are the lengths of "a", "bb" and "ccc".
  EXPECT_EQ(results[0].PingTime, 1u);
  EXPECT_EQ(results[1].PingTime, 2u);
  EXPECT_EQ(results[2].PingTime, 3u);
}

}  // namespace
