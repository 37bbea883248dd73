/*
 * Tests HttpBodyAsText and the TVornHttp component's downloads against TinyServer, a loopback
 * server built from the library's own sockets. Every asynchronous wait goes through PumpUntil,
 * which drives the shared NetPump until a condition holds or a deadline passes. A download ends in
 * one posted event, whether it got text or failed. A download can take its URL from another
 * component's content stream, and deleting a component mid-download posts nothing. Past
 * kMaxRunningDownloads concurrent downloads, a new one fails at once with a single log line.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "components/timer_list.h"
#include "components/vorn_base_list.h"
#include "components/vorn_http.h"
#include "foundation/log_line.h"
#include "net/net_pump.h"
#include "net/wsocket.h"

namespace vorn {
namespace {

// Checks done before each round and returns false only once the deadline has passed with done
// still false. When ProcessMessages returns false the loop calls Wait with 5 ms instead of
// spinning. With a done that never holds, as in the deletion tests, it just pumps for timeout_ms
// and its result is ignored.
bool PumpUntil(const std::function<bool()>& done, int timeout_ms = 3000) {
  auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  NetPump& pump = NetPump::Instance();
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    if (!pump.ProcessMessages()) pump.Wait(std::chrono::milliseconds(5));
  }
  return true;
}

// CRLF and a lone LF each end a line, and lines are joined with \x01. A final line end adds no
// empty line ("a\r\n" gives "a"), while two CRs give an empty line between. A NUL byte ends the
// text, so that case is built with an explicit length of 6 to keep the NUL and what follows.
TEST(HttpBodyAsText, SplitsLikeAStringListAndJoinsWithOne) {
  const struct {
    std::string body, text;
  } cases[] = {
      {"a\r\nb\nc", "a\x01" "b\x01" "c"},
      {"a\r\n", "a"},
      {"a\r\rb", "a\x01\x01" "b"},
      {std::string("a\0b\r\nc", 6), "a"},
      {"", ""},
      {"\xA4\xA2\n\xA4\xA4", "\x82\xA0\x01\x82\xA2"},  // converted from EUC-JP first
  };
  for (const auto& c : cases) EXPECT_EQ(HttpBodyAsText(c.body), c.text) << c.body;
}

// A loopback server made of our own sockets: it answers every connection with one reply (or with
// nothing) and closes.
class TinyServer {
 public:
  // Port "0" lets the system pick a free port, read back through port(). Each accepted connection
  // gets a TWSocket kept in peers_, so it lives as long as the server. All connections append to
  // the one request_, and answered_ makes the server reply only once in its life, after a blank
  // line ends a header block, then close with CloseDelayed. With answer false it reads and never
  // replies or closes.
  explicit TinyServer(std::string reply, bool answer = true) : reply_(std::move(reply)), answer_(answer) {
    listener_.SetAddr("127.0.0.1");
    listener_.SetPort("0");
    listener_.OnSessionAvailable = [this](TCustomWSocket& self, int) {
      auto peer = std::make_unique<TWSocket>();
      peer->Dup(self.Accept());
      // The raw pointer is taken before the unique_ptr moves into peers_, so the handler can reply
      // on this very connection.
      TWSocket* raw = peer.get();
      peer->OnDataAvailable = [this, raw](TCustomWSocket& s, int) {
        request_ += s.ReceiveStr();
        if (answer_ && request_.find("\r\n\r\n") != std::string::npos && !answered_) {
          answered_ = true;
          raw->SendStr(reply_);
          raw->CloseDelayed();
        }
      };
      peers_.push_back(std::move(peer));
    };
    listener_.Listen();
  }
  std::string port() { return listener_.GetXPort(); }
  const std::string& request() const { return request_; }

 private:
  std::string reply_;
  bool answer_;
  bool answered_ = false;
  std::string request_;
  TWSocket listener_;
  std::vector<std::unique_ptr<TWSocket>> peers_;
};

TEST(TVornHttp, DownloadPostsPlayEndAndGivesTheText) {
  TinyServer server("HTTP/1.0 200 OK\r\n\r\nline1\r\n\xA4\xA2");
  TVornBaseList scene;
  auto* http = CreateObject<TVornHttp>(scene);
  http->SetOnPlayEnd("*done");
  http->SetSource("http://127.0.0.1:" + server.port() + "/page");
  EXPECT_TRUE(http->GetBusy());
  http->SetSource("http://127.0.0.1:1/other");  // ignored while busy
  EXPECT_EQ(http->GetSource(), "http://127.0.0.1:" + server.port() + "/page");
  ASSERT_TRUE(PumpUntil([&] { return !http->GetBusy(); }));
  // The body after the blank line goes through the same conversion as HttpBodyAsText: the CRLF
  // becomes \x01 and the last two bytes are converted as in that test's last case.
  EXPECT_EQ(http->GetText(), "line1\x01\x82\xA0");
  ASSERT_EQ(scene.Events().Count(), 1);
  EXPECT_EQ(scene.Events().Item(0)->GetCode(), 43);
  EXPECT_EQ(scene.Events().Item(0)->GetLabel(), "*done");
  EXPECT_EQ(http->GetCompoType(), 7);
}

TEST(TVornHttp, FailedDownloadStillPostsAndSourceFromAnotherComponent) {
  TVornBaseList scene;
  auto* first = CreateObject<TVornHttp>(scene);
  first->SetName("first");
  first->GetContentStream()->WriteBuffer("http://127.0.0.1:1/", 19);
  auto* second = CreateObject<TVornHttp>(scene);
  second->SetOnPlayEnd("*end");
  second->SetSource("!first");
  EXPECT_EQ(second->GetSource(), "http://127.0.0.1:1/");
  ASSERT_TRUE(PumpUntil([&] { return !second->GetBusy(); }));
  EXPECT_EQ(second->GetText(), "");
  EXPECT_EQ(scene.Events().Count(), 1);
  // A name that is no HTTP component gives an empty URL.
  second->SetSource("!nothing");
  EXPECT_EQ(second->GetSource(), "");
  ASSERT_TRUE(PumpUntil([&] { return !second->GetBusy(); }));
  EXPECT_EQ(scene.Events().Count(), 2);
}

TEST(TVornHttp, ProxyIsSplitAtTheFirstColon) {
  TVornBaseList scene;
  auto* http = CreateObject<TVornHttp>(scene);
  http->SetProxy("proxy.example:3128");
  EXPECT_EQ(http->Client().Proxy, "proxy.example");
  EXPECT_EQ(http->Client().ProxyPort, "3128");
  EXPECT_EQ(http->GetProxy(), "proxy.example:3128");
  http->SetProxy("plain");
  EXPECT_EQ(http->Client().ProxyPort, "");
  EXPECT_EQ(http->GetProxy(), "plain:");
}

TEST(TVornHttp, DeletingWhileTheServerNeverAnswersIsQuickAndLeavesNoEvent) {
  TinyServer server("", false);
  TVornBaseList scene;
  auto* http = CreateObject<TVornHttp>(scene);
  http->SetOnPlayEnd("*done");
  http->SetSource("http://127.0.0.1:" + server.port() + "/");
  // Waiting until the request has arrived means the connection is open and the download under way
  // when the component is deleted.
  ASSERT_TRUE(PumpUntil([&] { return !server.request().empty(); }));
  auto start = std::chrono::steady_clock::now();
  scene.DeleteObject(http);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  PumpUntil([] { return false; }, 30);
  EXPECT_EQ(scene.Events().Count(), 0);
}

TEST(TVornHttp, DeletingBeforeTheWorkerHandsOver) {
  TVornBaseList scene;
  auto* http = CreateObject<TVornHttp>(scene);
  http->SetOnPlayEnd("*done");
  http->SetSource("http://127.0.0.1:1/");
  scene.DeleteObject(http);  // no pumping: the worker may still wait for its start
  PumpUntil([] { return false; }, 30);
  EXPECT_EQ(scene.Events().Count(), 0);
}

// Downloads past the bound start no thread: each fails at once as a failed one does (its event
// posted, no text), told in one line; a download that ends makes room for the next.
TEST(TVornHttp, DownloadsBeyondTheBoundFailAsFailedOnes) {
  std::vector<std::string> lines;
  ScopedLogListener listener([&lines](std::string_view line) { lines.emplace_back(line); });
  TinyServer server("", false);
  const std::string url = "http://127.0.0.1:" + server.port() + "/";
  TVornBaseList scene;
  std::vector<TVornHttp*> running;
  // Fills every download slot with requests to a server that never answers, so none of them can
  // end during the test.
  for (int i = 0; i < kMaxRunningDownloads; ++i) {
    running.push_back(CreateObject<TVornHttp>(scene));
    running.back()->SetOnPlayEnd("*held");
    running.back()->SetSource(url);
  }
  std::vector<TVornHttp*> beyond;
  for (int i = 0; i < 3; ++i) {
    beyond.push_back(CreateObject<TVornHttp>(scene));
    beyond.back()->SetName("late" + std::to_string(i));
    beyond.back()->SetOnPlayEnd("*late");
    beyond.back()->SetSource(url);
    EXPECT_TRUE(beyond.back()->GetBusy()) << "busy until its failure is handled, as a failed download is";
  }
  // Only the three late downloads can end, so three events mean each of them failed; all three
  // fail, yet only late0's failure is logged.
  ASSERT_TRUE(PumpUntil([&] { return scene.Events().Count() == 3; }));
  for (TVornHttp* http : beyond) {
    EXPECT_FALSE(http->GetBusy());
    EXPECT_EQ(http->GetText(), "");
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(scene.Events().Item(i)->GetLabel(), "*late");
  for (TVornHttp* http : running) EXPECT_TRUE(http->GetBusy());
  EXPECT_EQ(lines, std::vector<std::string>{"HTTP component late0: its download fails: 16 downloads run already"});
  // Deleting one running download frees a slot. Restarting late0 then runs a real download, which
  // stays busy because the server never answers, and it posts no fourth event.
  scene.DeleteObject(running.front());
  beyond.front()->SetSource(url);
  EXPECT_TRUE(beyond.front()->GetBusy());
  PumpUntil([] { return false; }, 30);
  EXPECT_TRUE(beyond.front()->GetBusy()) << "a thread ended: the next download runs";
  EXPECT_EQ(scene.Events().Count(), 3);
}

}  // namespace
}  // namespace vorn
