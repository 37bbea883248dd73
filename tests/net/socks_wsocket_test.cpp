/*
 * Tests the SOCKS settings and negotiation of TWSocket against test::ScriptedNet, which queues the
 * server's replies and records every byte sent. The cases cover checking and normalising the
 * settings, rejecting changes once the socket is not closed, and resetting them on a close. They
 * also check that UDP and listening are refused, and the order of events when the server cannot be
 * reached. The last cases check the byte handling: target data that follows the grant stays
 * readable, data that arrives ahead of a request fails the negotiation, and a server that answers
 * step by step lets the session through with a user and password.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/wsocket.h"
#include "support/scripted_net.h"

namespace vorn {
namespace {

// Runs the action and returns the ESocketException message, or an empty string when nothing was
// thrown; any other exception passes through to the test.
std::string Raised(const std::function<void()>& action) {
  try {
    action();
  } catch (const ESocketException& e) {
    return e.what();
  }
  return "";
}

TEST(SocksSettings, LevelServerAndPortSetters) {
  const struct {
    const char* value;
    const char* stored;
    const char* raised;
  } levels[] = {
      {"4", "4", ""}, {"4a", "4A", ""}, {"4A", "4A", ""}, {"5", "5", ""},
      {"6", "5", "Invalid socks level. Must be 4, 4A or 5."}, {"", "5", "Invalid socks level. Must be 4, 4A or 5."},
  };
  for (const auto& c : levels) {
    TWSocket socket;
    EXPECT_EQ(Raised([&] { socket.SetSocksLevel(c.value); }), c.raised) << c.value;
    EXPECT_EQ(socket.SocksLevel(), c.stored) << c.value;
  }

  test::ScriptedNet net;
  TWSocket socket;
  // Spaces around the server address are trimmed.
  socket.SetSocksServer(" 10.0.0.9 ");
  socket.SetSocksPort("1080");
  EXPECT_EQ(socket.SocksServer(), "10.0.0.9");
  socket.SetAddr("10.1.2.3");
  socket.SetPort("80");
  socket.Connect();
  ASSERT_EQ(socket.State(), TSocketState::wsConnecting);
  // The caller's target stays what Addr shows while the server is being reached.
  EXPECT_EQ(socket.Addr(), "10.1.2.3");
  EXPECT_EQ(socket.Port(), "80");
  // Setting the server it already has does not raise, even while connecting; only a different
  // value does.
  socket.SetSocksServer("10.0.0.9");
  EXPECT_EQ(Raised([&] { socket.SetSocksServer("10.0.0.8"); }), "Can't change socks server if not closed");
  EXPECT_EQ(Raised([&] { socket.SetSocksPort("1081"); }), "Can't change socks port if not closed");
  EXPECT_EQ(Raised([&] { socket.SetSocksLevel("4"); }), "Can't change socks level if not closed");
  // A close resets the SOCKS settings with the rest.
  socket.Abort();
  EXPECT_EQ(socket.SocksServer(), "");
  EXPECT_EQ(socket.SocksPort(), "");
  EXPECT_EQ(socket.SocksLevel(), "5");
}

TEST(SocksSettings, OnlyStreamsAndNoListening) {
  test::ScriptedNet net;
  TWSocket socket;
  socket.SetSocksServer("10.0.0.9");
  socket.SetSocksPort("1080");
  socket.SetProto("udp");
  socket.SetAddr("10.1.2.3");
  socket.SetPort("53");
  EXPECT_EQ(Raised([&] { socket.Connect(); }), "tcp is the only protocol supported thru socks server");
  socket.SetProto("tcp");
  EXPECT_EQ(Raised([&] { socket.Listen(); }), "Listening is not supported thru socks server");
  // Both refusals happen before any system connect is made.
  EXPECT_EQ(net.sockets.connects(), 0);
}

TEST(SocksSettings, ServerThatCannotBeReached) {
  test::ScriptedNet net;
  // The connect to the server fails with 10061, and that same code is passed to OnSocksConnected
  // and then to OnSessionConnected, before the close.
  net.sockets.set_connect_error(10061);
  TWSocket socket;
  std::vector<std::string> events;
  socket.OnSocksConnected = [&](TCustomWSocket&, int e) { events.push_back("server " + std::to_string(e)); };
  socket.OnSessionConnected = [&](TCustomWSocket&, int e) { events.push_back("connected " + std::to_string(e)); };
  socket.OnSessionClosed = [&](TCustomWSocket&, int) { events.push_back("closed"); };
  socket.SetSocksServer("10.0.0.9");
  socket.SetSocksPort("1080");
  socket.SetAddr("10.1.2.3");
  socket.SetPort("80");
  socket.Connect();
  net.PumpUntil([&] { return socket.State() == TSocketState::wsClosed; }, 100);
  EXPECT_EQ(events, (std::vector<std::string>{"server 10061", "connected 10061", "closed"}));
}

TEST(SocksSettings, TheTargetsFirstBytesAfterTheReplyStayForTheReader) {
  test::ScriptedNet net;
  // The grant and the target's greeting arrive in one read.
  net.sockets.QueueReply({std::string("\x00\x5a\x00\x50\x7f\x00\x00\x01", 8) + "hello"});
  TWSocket socket;
  socket.SetSocksServer("10.0.0.9");
  socket.SetSocksPort("1080");
  socket.SetSocksLevel("4");
  socket.SetAddr("10.1.2.3");
  socket.SetPort("80");
  int connected = -1;
  std::string got;
  socket.OnSessionConnected = [&](TCustomWSocket&, int e) { connected = e; };
  socket.OnDataAvailable = [&](TCustomWSocket& s, int) { got += s.ReceiveStr(); };
  socket.Connect();
  net.PumpUntil([&] { return got == "hello"; }, 100);
  EXPECT_EQ(connected, 0);
  EXPECT_EQ(got, "hello");
  // The connect request for 10.1.2.3:80 with an empty user.
  EXPECT_EQ(net.sockets.sent(), std::string("\x04\x01\x00\x50\x0a\x01\x02\x03\x00", 9));
}

TEST(SocksSettings, BytesTheServerSentBeforeOurNextRequestFailTheNegotiation) {
  // The method reply comes with more behind it (here what looks like a grant): nothing may be
  // taken for the answer to a request not yet sent.
  test::ScriptedNet net;
  // Two reads: the method reply, then more bytes that come before the socket has sent its next
  // request.
  net.sockets.QueueReply({std::string("\x05\x00", 2), std::string("\x05\x00\x00\x01\x7f\x00\x00\x01\x04\x38", 10)});
  TWSocket socket;
  socket.SetSocksServer("10.0.0.9");
  socket.SetSocksPort("1080");
  socket.SetAddr("10.1.2.3");
  socket.SetPort("80");
  std::vector<std::string> events;
  socket.OnSocksError = [&](TCustomWSocket&, int code, const std::string& text) {
    events.push_back("socks error " + std::to_string(code) + " " + text);
  };
  socket.OnSessionConnected = [&](TCustomWSocket&, int e) { events.push_back("connected " + std::to_string(e)); };
  socket.OnSessionClosed = [&](TCustomWSocket&, int) { events.push_back("closed"); };
  socket.Connect();
  net.PumpUntil([&] { return socket.State() == TSocketState::wsClosed; }, 100);
  // The error code 20001 is passed on unchanged to OnSessionConnected, with the message text
  // exactly as raised.
  EXPECT_EQ(events, (std::vector<std::string>{"socks error 20001 too much data availaible", "connected 20001", "closed"}));
  // Only the method offer went out.
  EXPECT_EQ(net.sockets.sent(), std::string("\x05\x01\x00", 3));
}

TEST(SocksSettings, AServerAnsweringEachRequestInTurnGrantsTheSessionByName) {
  // The scripted server answers only what it has read: method, then user, then the connect.
  test::ScriptedNet net;
  net.sockets.QueueReply({}, false);
  TWSocket socket;
  socket.SetSocksServer("10.0.0.9");
  socket.SetSocksPort("1080");
  // Asks for username and password authentication, which adds a step to the negotiation.
  socket.SocksAuthentication = TSocksAuthentication::socksAuthenticateUsercode;
  socket.SocksUsercode = "u";
  socket.SocksPassword = "pw";
  // The target is a host name, and the connect request carries it as a name.
  socket.SetAddr("target.test");
  socket.SetPort("80");
  int connected = -1;
  std::string got;
  socket.OnSessionConnected = [&](TCustomWSocket&, int e) { connected = e; };
  socket.OnDataAvailable = [&](TCustomWSocket& s, int) { got += s.ReceiveStr(); };
  socket.Connect();
  const std::vector<std::string> answers = {std::string("\x05\x02", 2), std::string("\x01\x00", 2),
                                            std::string("\x05\x00\x00\x01\x7f\x00\x00\x01\x00\x50", 10) + "hi"};
  std::size_t sent_seen = 0;
  std::size_t next = 0;
  // The pump hands over the next scripted answer each time the count of sent bytes grows, so every
  // answer follows the request it replies to; only the last one passes true.
  net.PumpUntil([&] {
    if (net.sockets.sent().size() != sent_seen && next < answers.size()) {
      sent_seen = net.sockets.sent().size();
      net.sockets.Answer({answers[next]}, next + 1 == answers.size());
      ++next;
    }
    return got == "hi";
  }, 200);
  EXPECT_EQ(connected, 0);
  EXPECT_EQ(got, "hi");
  // 27 bytes in all: the method offer is 3, the user and password step is 6 (version, 1, "u", 2,
  // "pw"), and the connect is 18 (4 header bytes, the length 11, "target.test" and 2 port bytes);
  // the explicit length keeps the embedded zero bytes.
  EXPECT_EQ(net.sockets.sent(), std::string("\x05\x01\x02"
                                            "\x01\x01u\x02pw"
                                            "\x05\x01\x00\x03\x0btarget.test\x00\x50", 3 + 6 + 18));
}

}  // namespace
}  // namespace vorn
