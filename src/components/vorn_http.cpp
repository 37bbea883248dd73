/*
 * Runs an HTTP GET for a script on a worker thread and turns its end into the component's play-end
 * event on the main thread. SetSource starts the worker, which posts Completed back through the
 * main-thread task queue. That task reaches the component only through token_, whose pointee the
 * destructor nulls, so a task that outlives its component does nothing. A process-wide count caps
 * the running workers: a download beyond the cap is refused and ends one loop turn later through
 * RefusalDone. Each started worker is counted and holds the network pump, and JoinWorker undoes
 * both.
 */
#include "components/vorn_http.h"

#include <cstring>
#include <string>
#include <system_error>

#include "components/timer_list.h"
#include "components/vorn_base_list.h"
#include "engine/engine_values.h"
#include "foundation/log_line.h"
#include "foundation/script_location.h"
#include "net/euc_to_sjis.h"
#include "net/net_pump.h"

namespace vorn {

namespace {
constexpr std::uint8_t kOnPlayEndCode = 43;

// Workers started and not yet joined, and whether a download refused for them has been told.
// Main thread only.
int running_downloads = 0;
bool refusal_told = false;
}  // namespace

// Line breaks are \r\n, a lone \r or a lone \n, and each becomes one 0x01; empty lines stay, and a
// final break adds nothing. For example, "a\r\nb\n\nc\n" gives "a", 0x01, "b", 0x01, 0x01, "c".
std::string HttpBodyAsText(const std::string& euc_body) {
  std::string text = EucToShiftJis(euc_body);
  // A string list reads its text up to the first NUL.
  text.resize(std::strlen(text.c_str()));
  std::string joined;
  joined.reserve(text.size());
  bool first = true;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = text.find_first_of("\r\n", i);
    if (!first) joined += '\x01';
    first = false;
    if (end == std::string::npos) {
      joined.append(text, i, std::string::npos);
      break;
    }
    joined.append(text, i, end - i);
    i = end + 1;
    if (text[end] == '\r' && i < text.size() && text[i] == '\n') ++i;
  }
  return joined;
}

TVornHttp::TVornHttp(TVornBaseList* owner)
    : TVornComponent(owner), client_(std::make_unique<THttpCli>()), token_(std::make_shared<TVornHttp*>(this)) {
  client_->SetMultiThreaded(true);
}

TVornHttp::~TVornHttp() {
  *token_ = nullptr;
  // Destroying has joined the worker when the scene freed us; a component freed any other way
  // stops its download here.
  if (worker_.joinable()) {
    client_->AbortForShutdown();
    JoinWorker();
  }
}

void TVornHttp::JoinWorker() {
  if (!worker_.joinable()) return;
  worker_.join();
  // Told again only once every download has ended.
  if (--running_downloads == 0) refusal_told = false;
  NetPump::Instance().Unhold();
}

// Ignored while a download or a refusal is pending or the scene is tearing down. A value "!name"
// takes the URL from the body of the scene's HTTP component of that name, and the URL is empty
// when no such component exists.
void TVornHttp::SetSource(const std::string& value) {
  if (GetBusy() || dying_) return;
  // Emptied, not freed: a component that downloads again reuses the room of the last body.
  response_.SetSize(0);
  std::string url = value;
  if (!value.empty() && value[0] == '!') {
    url.clear();
    TVornBaseList* scene = GetOwner();
    TScriptObject* other = scene != nullptr ? scene->FindComponent(value.substr(1)) : nullptr;
    if (auto* http = dynamic_cast<TVornHttp*>(other); http != nullptr) {
      const auto& bytes = http->response_.Bytes();
      url.assign(bytes.begin(), bytes.end());
    }
  }
  client_->URL = url;
  client_->ReceiveStream = &response_;
  client_->RearmForWorker();
  // Checked after the URL is stored, so GetSource shows a refused download's URL too.
  if (running_downloads >= kMaxRunningDownloads) {
    RefuseDownload();
    return;
  }
  std::weak_ptr<TVornHttp*> alive = token_;
  THttpCli* client = client_.get();
  platform::MainThreadTasks* tasks = Net().tasks;
  try {
    // The worker holds the client by raw pointer; both the destructor and Destroying join it
    // before client_ is freed.
    worker_ = std::thread([client, alive, tasks] {
      try {
        client->Get();
      } catch (...) {
        // A failed download ends like a finished one: the script reads what arrived.
      }
      tasks->Post([alive] {
        if (auto self = alive.lock(); self && *self != nullptr) (*self)->Completed();
      });
    });
  } catch (const std::system_error&) {
    RefuseDownload();
    return;
  }
  ++running_downloads;
  NetPump::Instance().Hold();
}

// Only the first refusal is logged until the running count returns to zero. refused_pending_ keeps
// GetBusy true until the posted RefusalDone runs.
void TVornHttp::RefuseDownload() {
  if (!refusal_told) {
    refusal_told = true;
    const ScriptLocation* place = CurrentScriptLocation();
    LogLine("HTTP component " + LogText(GetName()) + ": its download fails: " + std::to_string(kMaxRunningDownloads) +
            " downloads run already" + (place != nullptr ? " (" + DescribeScriptLocation(*place) + ")" : std::string()));
  }
  refused_pending_ = true;
  std::weak_ptr<TVornHttp*> alive = token_;
  Net().tasks->Post([alive] {
    if (auto self = alive.lock(); self && *self != nullptr) (*self)->RefusalDone();
  });
}

void TVornHttp::RefusalDone() {
  if (!refused_pending_ || dying_) return;
  refused_pending_ = false;
  PostPlayEnd();
}

// The joinable check drops a task whose worker Destroying has already joined.
void TVornHttp::Completed() {
  if (!worker_.joinable() || dying_) return;
  JoinWorker();
  PostPlayEnd();
}

void TVornHttp::PostPlayEnd() {
  if (StopFlag) return;
  TVornBaseList* scene = GetOwner();
  if (scene == nullptr) return;
  if (CanPostEvent(scene->Events(), *this, on_play_end_, kOnPlayEndCode, TPostKind::kPlain))
    scene->Events().PostEvent(this, on_play_end_, nullptr, kOnPlayEndCode);
}

std::string TVornHttp::GetText() const {
  const auto& bytes = response_.Bytes();
  return HttpBodyAsText(std::string(bytes.begin(), bytes.end()));
}

std::string TVornHttp::GetProxy() const { return client_->Proxy + ":" + client_->ProxyPort; }

// The value is split at the first colon: "host:8080" gives host and port 8080. Without a colon the
// port is empty, and GetProxy then returns "host:".
void TVornHttp::SetProxy(const std::string& value) {
  std::size_t colon = value.find(':');
  client_->Proxy = value.substr(0, colon);
  client_->ProxyPort = colon == std::string::npos ? std::string() : value.substr(colon + 1);
}

// dying_ is set first so that Completed and RefusalDone tasks still queued do nothing; the abort
// comes before the join.
void TVornHttp::Destroying() {
  dying_ = true;
  client_->AbortForShutdown();
  JoinWorker();
  TVornComponent::Destroying();
}

}  // namespace vorn
