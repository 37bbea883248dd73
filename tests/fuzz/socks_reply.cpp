// Any bytes as what a SOCKS server answers while a socket connects through it. Byte 0 picks the
// level (bits 0-1: 4, 4A, 5, 5), a user and password to offer (bit 2) and a target given by name
// rather than by address (bit 3, not for SOCKS 4); bytes 1-4 choose the sizes of the pieces the
// reads hand over (1 to 256 bytes, or a whole read for 0). The rest are the server's answers, each
// sent once the socket has read the one before: a length byte and that many bytes, where the
// length 255 (or a cut) takes all that is left; the server closes after its last answer. The
// negotiation always ends in one connect report and the socket closes; the caller never receives
// more than the server sent.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "net/net_pump.h"
#include "net/wsocket.h"
#include "support/scripted_net.h"

namespace {

constexpr std::size_t kHeadBytes = 5;
constexpr std::size_t kRestOfTheBytes = 255;
constexpr int kMaxPumpPasses = 4096;

std::vector<std::string> Pieces(const std::string& answer, const std::uint8_t* choices) {
  std::vector<std::string> pieces;
  for (std::size_t at = 0, turn = 0; at < answer.size(); ++turn) {
    const std::size_t choice = choices[turn % 4];
    const std::size_t length = std::min(choice == 0 ? std::size_t{8192} : choice, answer.size() - at);
    pieces.push_back(answer.substr(at, length));
    at += length;
  }
  return pieces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeadBytes) return 0;
  const char* const levels[] = {"4", "4A", "5", "5"};
  const bool with_user = (data[0] & 4) != 0;
  const char* const level = levels[data[0] & 3];
  // SOCKS 4 carries only addresses: a name would be resolved by the host before the server is asked.
  const bool by_name = (data[0] & 8) != 0 && std::string(level) != "4";
  std::vector<std::string> answers;
  for (std::size_t at = kHeadBytes; at < size;) {
    const std::size_t length = std::min<std::size_t>(data[at] == kRestOfTheBytes ? size : data[at], size - at - 1);
    answers.emplace_back(reinterpret_cast<const char*>(data) + at + 1, length);
    at += 1 + length;
  }
  std::size_t server_bytes = 0;
  for (const std::string& answer : answers) server_bytes += answer.size();

  vorn::test::ScriptedNet net;
  // The server says nothing before it has read a request.
  net.sockets.QueueReply({}, false);
  vorn::TWSocket socket;
  socket.SetSocksServer("10.0.0.9");
  socket.SetSocksPort("1080");
  socket.SetSocksLevel(level);
  if (with_user) {
    socket.SocksAuthentication = vorn::TSocksAuthentication::socksAuthenticateUsercode;
    socket.SocksUsercode = "user";
    socket.SocksPassword = "secret";
  }
  socket.SetAddr(by_name ? "target.test" : "10.1.2.3");
  socket.SetPort("80");
  int connect_reports = 0;
  std::size_t received = 0;
  socket.OnSessionConnected = [&](vorn::TCustomWSocket&, int) { ++connect_reports; };
  socket.OnDataAvailable = [&](vorn::TCustomWSocket& s, int) { received += s.ReceiveStr().size(); };
  socket.Connect();

  std::size_t next = 0;
  vorn::NetPump& pump = vorn::NetPump::Instance();
  int pass = 0;
  for (; pass < kMaxPumpPasses && socket.State() != vorn::TSocketState::wsClosed; ++pass) {
    // The server speaks again once the socket has read all it said (and so sent its next request,
    // if it has one); after its last answer it closes.
    int error = 0;
    if (socket.State() == vorn::TSocketState::wsConnected && net.sockets.Available(socket.Handle(), error) == 0 &&
        next <= answers.size()) {
      const bool last = next + 1 >= answers.size();
      net.sockets.Answer(next < answers.size() ? Pieces(answers[next], data + 1) : std::vector<std::string>{}, last);
      ++next;
    }
    pump.ProcessMessages();
  }
  if (pass == kMaxPumpPasses) __builtin_trap();
  if (connect_reports != 1 || received > server_bytes) __builtin_trap();
  return 0;
}
