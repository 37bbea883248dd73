/*
 * Wraps a platform socket handle as an event-driven connection. Address, port and protocol are set
 * while the socket is closed and resolved lazily by ResolveTarget in Connect or Listen. Outgoing
 * data is queued in buffers and drained by TryToSend. A shared pump asks WantsPoll which readiness
 * to watch and passes the results to HandlePoll, which turns them into DoFdEvent notifications and
 * the On... callbacks. Any callback may close or free the socket, so most paths keep a weak copy
 * of token_ and stop once it expires; the destructor also nulls the token for queued tasks. Errors
 * go through SocketError and RaiseException, which call OnError instead of throwing when it is
 * set.
 */
#include "net/custom_wsocket.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "net/net_pump.h"

namespace vorn {

namespace {

// What one pass of the sockets reads from one socket before it lets the frame go on.

std::string Trim(const std::string& text) {
  // Strips every character at or below a space from both ends, control characters included; an
  // all-blank string becomes empty.
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return text.substr(first, last - first);
}

// Addr, Port and Proto change only while the socket is closed; the same value again is no change.
void AssignWhileClosed(TSocketState state, const char* name, const std::string& value, std::string& field,
                       bool& assigned, bool& resolved) {
  std::string text = Trim(value);
  // Setting the same value again is not a change even on an open socket, as long as the assigned
  // flag already matches. Example: field "80" marked assigned and value " 80 " returns here
  // without throwing.
  if (text == field && assigned == !text.empty()) return;
  if (state != TSocketState::wsClosed) throw ESocketException(std::string("Cannot change ") + name + " if not closed");
  field = text;
  // Clearing the resolved flag makes ResolveTarget look the value up again at the next Connect or
  // Listen.
  assigned = !text.empty();
  resolved = false;
}

bool ClosesOnSendError(int code) {
  return code == 10022 || code == 10038 || code == 10053 || code == 10054 || code == 10057;
}

}  // namespace

// token_ holds a pointer back to this object; callbacks keep weak copies of it. Its expiry, or its
// null value after the destructor, tells them the socket is gone. ResetSocket is called with its
// class name, so this class's version runs.
TCustomWSocket::TCustomWSocket(std::function<void(TCustomWSocket*)> release)
    : release_(std::move(release)), token_(std::make_shared<TCustomWSocket*>(this)) {
  TCustomWSocket::ResetSocket();
  NetPump::Instance().Register(this);
}

TCustomWSocket::~TCustomWSocket() {
  // destroying_ stops CancelDnsLookup and InternalClose from calling OnDnsLookupDone or
  // OnSessionClosed. Their exceptions are swallowed so that destruction always goes on to
  // unregister from the pump.
  destroying_ = true;
  try {
    CancelDnsLookup();
  } catch (...) {
  }
  try {
    if (state_ != TSocketState::wsClosed || handle_ != platform::kNoSocket) InternalClose(true, 0);
  } catch (...) {
  }
  // Any handle still held here is closed, and its error is ignored.
  if (handle_ != platform::kNoSocket) {
    int error = 0;
    Net().sockets->Close(handle_, error);
  }
  NetPump::Instance().Unregister(this);
  *token_ = nullptr;
}

// Returns every setting to its default: no remote address or port, protocol "tcp" already
// resolved, local port "0" on any local address, no handle and the closed state. The queue is
// marked as fully sent.
void TCustomWSocket::ResetSocket() {
  remote_ = platform::SocketAddress{};
  addr_.clear();
  port_.clear();
  addr_assigned_ = false;
  port_assigned_ = false;
  addr_resolved_ = false;
  port_resolved_ = false;
  proto_ = "tcp";
  proto_assigned_ = true;
  proto_resolved_ = true;
  protocol_ = 6;
  socket_type_ = 1;
  local_port_ = "0";
  local_port_resolved_ = false;
  local_port_number_ = 0;
  local_addr_ = "0.0.0.0";
  LingerOnOff = TSocketLingerOnOff::wsLingerOn;
  LingerTimeout = 0;
  handle_ = platform::kNoSocket;
  mask_ = 0;
  saved_mask_ = 0;
  state_ = TSocketState::wsClosed;
  line_send_mode_ = false;
  line_send_limit_ = 24;
  all_sent_ = true;
  write_pending_ = false;
  paused_ = false;
  read_count_ = 0;
  close_reported_ = false;
  FlushTimeout = 60;
}

// ---- properties ----

void TCustomWSocket::SetAddr(const std::string& value) {
  AssignWhileClosed(state_, "Addr", value, addr_, addr_assigned_, addr_resolved_);
}

// Unlike SetAddr and SetPort, this neither trims nor checks the state. Both values are marked for
// fresh resolution.
void TCustomWSocket::AssignRemote(const std::string& addr, const std::string& port) {
  addr_ = addr;
  addr_assigned_ = !addr.empty();
  addr_resolved_ = false;
  port_ = port;
  port_assigned_ = !port.empty();
  port_resolved_ = false;
}

void TCustomWSocket::SetPort(const std::string& value) {
  AssignWhileClosed(state_, "Port", value, port_, port_assigned_, port_resolved_);
}

void TCustomWSocket::SetProto(const std::string& value) {
  AssignWhileClosed(state_, "Proto", value, proto_, proto_assigned_, proto_resolved_);
}

void TCustomWSocket::SetLocalAddr(const std::string& value) {
  std::string text = Trim(value);
  if (text.empty()) text = "0.0.0.0";
  std::uint32_t address = 0;
  if (!platform::ParseInetAddress(text, address)) throw ESocketException("SetLocalAddr(): Invalid IP address");
  text = platform::DottedAddress(address);
  if (text == local_addr_) return;
  if (state_ != TSocketState::wsClosed) throw ESocketException("Cannot change LocalAddr if not closed");
  local_addr_ = text;
}

// Only trimmed here; its number is worked out by ResolveTarget during Connect.
void TCustomWSocket::SetLocalPort(const std::string& value) {
  std::string text = Trim(value);
  if (text == local_port_) return;
  if (state_ != TSocketState::wsClosed) throw ESocketException("Cannot change LocalPort if not closed");
  local_port_ = text;
  local_port_resolved_ = false;
}

// SetSendFlags accepts only 0 and 1. Any other stored value goes to OnError when that is set, and
// the value is then returned unchanged; otherwise it throws.
int TCustomWSocket::SendFlags() const {
  if (send_flags_ != 0 && send_flags_ != 1) {
    // Reading is const, so the report goes through a copy of the error step's rule.
    if (OnError) {
      OnError(const_cast<TCustomWSocket&>(*this));
      return send_flags_;
    }
    throw ESocketException("Invalid internal SendFlags");
  }
  return send_flags_;
}

void TCustomWSocket::SetSendFlags(int flags) {
  if (flags != 0 && flags != 1) throw ESocketException("Invalid SendFlags");
  send_flags_ = flags;
}

// PeerAddr and PeerPort answer the text "error" when the socket is not connected, or when the peer
// name cannot be read after the failure went through SocketError.
std::string TCustomWSocket::PeerAddr() {
  if (state_ != TSocketState::wsConnected) return "error";
  platform::SocketAddress peer;
  int error = 0;
  if (Net().sockets->PeerName(handle_, peer, error) < 0) {
    SocketError("GetPeerName", error);
    return "error";
  }
  return platform::DottedAddress(peer.address);
}

std::string TCustomWSocket::PeerPort() {
  if (state_ != TSocketState::wsConnected) return "error";
  platform::SocketAddress peer;
  int error = 0;
  if (Net().sockets->PeerName(handle_, peer, error) < 0) {
    SocketError("GetPeerPort", error);
    return "error";
  }
  return std::to_string(peer.port);
}

namespace {
// The states in which the handle has a local name: connected, bound or listening.
bool BoundState(TSocketState state) {
  return state == TSocketState::wsConnected || state == TSocketState::wsBound || state == TSocketState::wsListening;
}
}  // namespace

// GetXAddr and GetXPort answer "error" quietly, without SocketError, when the local name cannot be
// read.
std::string TCustomWSocket::GetXAddr() {
  if (!BoundState(state_)) return "error";
  platform::SocketAddress local;
  int error = 0;
  if (Net().sockets->LocalName(handle_, local, error) < 0) return "error";
  return platform::DottedAddress(local.address);
}

std::string TCustomWSocket::GetXPort() {
  if (!BoundState(state_)) return "error";
  platform::SocketAddress local;
  int error = 0;
  if (Net().sockets->LocalName(handle_, local, error) < 0) return "error";
  return std::to_string(local.port);
}

// Counts the bytes ready to read. On failure it reports through SocketError and answers -1, which
// ReceiveStr turns into an empty string.
long TCustomWSocket::RcvdCount() {
  int error = 0;
  long count = Net().sockets->Available(handle_, error);
  if (count < 0) {
    SocketError("ioctlSocket", error);
    return -1;
  }
  return count;
}

// ---- error steps ----

void TCustomWSocket::RaiseException(const std::string& message) {
  // With OnError set, the handler runs instead and the message is dropped. Callers must therefore
  // return after this call rather than rely on it to leave.
  if (OnError) {
    OnError(*this);
    return;
  }
  throw ESocketException(message);
}

// The message reads "Error <code> in function <function>", then a line break and the code's text.
// For 10054 and 10057 the handle is also closed, and the socket is marked closed with
// OnSessionClosed fired at most once.
void TCustomWSocket::SocketError(const std::string& function, int code) {
  std::string text = "Error " + std::to_string(code) + " in function " + function + "\r\n" + SocketErrorText(code);
  if (code == 10054 || code == 10057) {
    if (handle_ != platform::kNoSocket) {
      int ignored = 0;
      Net().sockets->Close(handle_, ignored);
      handle_ = platform::kNoSocket;
    }
    if (state_ != TSocketState::wsClosed) {
      if (!close_reported_ && OnSessionClosed) {
        close_reported_ = true;
        OnSessionClosed(*this, code);
      }
      // Set even without a handler, so later close paths do not report the same close again.
      close_reported_ = true;
      ChangeState(TSocketState::wsClosed);
    }
  }
  // Stored before raising, so OnError can read the code.
  last_error_ = code;
  RaiseException(text);
}

// The state changes before OnChangeState runs, so the handler sees the new state both in state_
// and in its argument.
void TCustomWSocket::ChangeState(TSocketState new_state) {
  TSocketState old_state = state_;
  state_ = new_state;
  if (OnChangeState) OnChangeState(*this, old_state, new_state);
}

// The handler may clear can_close to keep the socket open; otherwise the socket is aborted.
// Exceptions from the handler and from Abort are swallowed, because this runs from a posted task
// with nobody to catch them.
void TCustomWSocket::HandleBackgroundException(const std::exception& error) {
  bool can_close = true;
  if (OnBgException) {
    try {
      OnBgException(*this, error, can_close);
    } catch (...) {
    }
  }
  if (can_close) {
    try {
      Abort();
    } catch (...) {
    }
  }
}

// Queues the task to run later only if the socket still exists. An expired token, or one pointing
// to null, drops the task. An exception from the task goes to HandleBackgroundException.
void TCustomWSocket::PostTask(std::function<void(TCustomWSocket&)> task) {
  std::weak_ptr<TCustomWSocket*> alive = token_;
  Net().tasks->Post([alive, task = std::move(task)] {
    std::shared_ptr<TCustomWSocket*> socket = alive.lock();
    if (!socket || *socket == nullptr) return;
    try {
      task(**socket);
    } catch (const std::exception& error) {
      if (!alive.expired()) (*socket)->HandleBackgroundException(error);
    }
  });
}

// ---- lookups ----

void TCustomWSocket::DnsLookup(const std::string& host_name) {
  // An empty name is raised first and then reported as 10022 to OnDnsLookupDone. Without OnError,
  // the throw leaves before that report.
  if (host_name.empty()) {
    RaiseException("DNS lookup: invalid host name.");
    if (OnDnsLookupDone) OnDnsLookupDone(*this, 10022);
    return;
  }
  // A lookup still pending is cancelled first, which reports 10004 to OnDnsLookupDone.
  CancelDnsLookup();
  dns_result_.clear();
  dns_result_list_.clear();
  std::uint32_t address = 0;
  if (platform::ParseInetAddress(host_name, address)) {
    dns_result_ = platform::DottedAddress(address);
    if (OnDnsLookupDone) OnDnsLookupDone(*this, 0);
    return;
  }
  // start runs before StartLookup returns, so the lambda uses its reference to host_name while
  // that string still exists.
  StartLookup(host_name, false, [&host_name](platform::Resolver::Done done, int& error) {
    return Net().resolver->StartForward(host_name, std::move(done), error);
  });
}

// Rejects empty text, text longer than 256 characters and text that does not parse as an address.
// Each is raised and reported as 10022.
void TCustomWSocket::ReverseDnsLookup(const std::string& address_text) {
  if (address_text.empty() || address_text.size() > 256) {
    RaiseException("ReverseDnsLookup: Invalid host name.");
    if (OnDnsLookupDone) OnDnsLookupDone(*this, 10022);
    return;
  }
  CancelDnsLookup();
  dns_result_.clear();
  dns_result_list_.clear();
  std::uint32_t address = 0;
  if (!platform::ParseInetAddress(address_text, address)) {
    RaiseException("ReverseDnsLookup: Invalid host name.");
    if (OnDnsLookupDone) OnDnsLookupDone(*this, 10022);
    return;
  }
  StartLookup(address_text, true, [address](platform::Resolver::Done done, int& error) {
    return Net().resolver->StartReverse(address, std::move(done), error);
  });
}

// Each lookup takes a new id from lookup_id_. The completion holds that id and a weak token, so
// FinishLookup can drop answers for a socket that is gone or for a lookup that was replaced. If
// the resolver cannot start, the pending flag is cleared and the error is raised with the shown
// name.
void TCustomWSocket::StartLookup(const std::string& shown, bool reverse,
                                 const std::function<bool(platform::Resolver::Done, int&)>& start) {
  std::uint64_t id = ++lookup_id_;
  std::weak_ptr<TCustomWSocket*> alive = token_;
  int error = 0;
  lookup_pending_ = true;
  bool started = start(
      [alive, id, reverse](const platform::ResolveResult& result) {
        if (auto socket = alive.lock(); socket && *socket != nullptr) (*socket)->FinishLookup(id, result, reverse);
      },
      error);
  if (!started) {
    lookup_pending_ = false;
    char message[400];
    std::snprintf(message, sizeof message, "%s: can't start DNS lookup, error #%d", shown.c_str(), error);
    RaiseException(message);
  }
}

void TCustomWSocket::FinishLookup(std::uint64_t id, const platform::ResolveResult& result, bool reverse) {
  // A cancelled or superseded lookup's answer is dropped.
  if (!lookup_pending_ || id != lookup_id_) return;
  lookup_pending_ = false;
  // On failure the result fields stay as they were cleared when the lookup began; the error code
  // still reaches OnDnsLookupDone.
  if (result.error == 0) {
    if (reverse) {
      dns_result_ = result.host_name;
      dns_result_list_ = {result.host_name};
    } else {
      // A forward answer lists every address in dotted form, and the first one becomes
      // dns_result_.
      for (std::uint32_t address : result.addresses) dns_result_list_.push_back(platform::DottedAddress(address));
      if (!dns_result_list_.empty()) dns_result_ = dns_result_list_.front();
    }
  }
  if (OnDnsLookupDone) OnDnsLookupDone(*this, result.error);
}

// Bumping lookup_id_ makes any answer still in flight fail the id check in FinishLookup.
void TCustomWSocket::CancelDnsLookup() {
  if (!lookup_pending_) return;
  lookup_pending_ = false;
  ++lookup_id_;
  if (!destroying_ && OnDnsLookupDone) OnDnsLookupDone(*this, 10004);
}

// ---- connect ----

void TCustomWSocket::BindSocket() {
  // Binds to the local address and port, then reads the bound name back. A requested port 0 thus
  // becomes the port the system chose, and both local_port_ and local_port_number_ show it.
  platform::SocketAddress local{WSocketResolveHost(local_addr_), static_cast<std::uint16_t>(local_port_number_)};
  int error = 0;
  char message[100];
  if (Net().sockets->Bind(handle_, local, error) < 0) {
    std::snprintf(message, sizeof message, "winsock.bind failed, error #%d", error);
    throw ESocketException(message);
  }
  platform::SocketAddress bound;
  if (Net().sockets->LocalName(handle_, bound, error) < 0) {
    std::snprintf(message, sizeof message, "winsock.getsockname failed, error #%d", error);
    throw ESocketException(message);
  }
  local_port_ = std::to_string(bound.port);
  local_port_number_ = bound.port;
}

void TCustomWSocket::ApplyLinger() {
  // wsLingerNoSet leaves the option as the system has it.
  if (LingerOnOff == TSocketLingerOnOff::wsLingerNoSet) return;
  if (handle_ == platform::kNoSocket) {
    RaiseException("Cannot set linger option at this time");
    return;
  }
  int error = 0;
  int on = LingerOnOff == TSocketLingerOnOff::wsLingerOn ? 1 : 0;
  if (Net().sockets->SetOption(handle_, platform::SocketOption::kLinger, on, LingerTimeout, error) < 0)
    SocketError("setsockopt(SO_LINGER)", error);
}

// Marking everything sent also stops WantsPoll from waiting to write the dropped data.
void TCustomWSocket::DeleteBufferedData() {
  queue_.clear();
  all_sent_ = true;
}

// Resolves what is not resolved yet, once per setting; a failure is raised with the caller's
// prefix and answers false.
bool TCustomWSocket::ResolveTarget(const char* prefix, bool with_local_port) {
  try {
    if (!proto_resolved_) {
      protocol_ = WSocketResolveProto(proto_);
      // Protocol 17 selects socket type 2, the datagram path that uses SendTo and ReceiveFrom; any
      // other protocol selects type 1.
      socket_type_ = protocol_ == 17 ? 2 : 1;
      proto_resolved_ = true;
    }
    if (!port_resolved_) {
      remote_.port = static_cast<std::uint16_t>(WSocketResolvePort(port_, proto_));
      port_resolved_ = true;
    }
    if (with_local_port && !local_port_resolved_) {
      local_port_number_ = WSocketResolvePort(local_port_, proto_);
      local_port_resolved_ = true;
    }
    if (!addr_resolved_) {
      remote_.address = WSocketResolveHost(addr_);
      addr_resolved_ = true;
    }
  } catch (const ESocketException& error) {
    RaiseException(std::string(prefix) + error.what());
    return false;
  }
  return true;
}

// The checks run in this order: handle in use, port, address, protocol. Each failure raises and
// returns before any handle is opened. Resolution includes the local port, which BindSocket needs.
void TCustomWSocket::Connect() {
  if (handle_ != platform::kNoSocket && state_ != TSocketState::wsClosed) {
    RaiseException("Connect: Socket already in use");
    return;
  }
  if (!port_assigned_) {
    RaiseException("Connect: No Port Specified");
    return;
  }
  if (!addr_assigned_) {
    RaiseException("Connect: No IP Address Specified");
    return;
  }
  if (!proto_assigned_) {
    RaiseException("Connect: No Protocol Specified");
    return;
  }
  if (!ResolveTarget("connect: ", true)) return;
  DeleteBufferedData();
  int error = 0;
  platform::SocketApi& sockets = *Net().sockets;
  handle_ = sockets.Open(socket_type_, protocol_, error);
  if (handle_ == platform::kNoSocket) {
    SocketError("Connect (socket)", error);
    return;
  }
  ChangeState(TSocketState::wsOpened);
  // A stream socket gets address reuse, an optional no-delay flag, linger and keep-alive, in that
  // order, before the optional bind.
  if (socket_type_ == 1) {
    if (sockets.SetOption(handle_, platform::SocketOption::kReuseAddr, 1, 0, error) < 0) {
      SocketError("setsockopt(SO_REUSEADDR)", error);
      return;
    }
    if ((ComponentOptions & kWsoTcpNoDelay) != 0 &&
        sockets.SetOption(handle_, platform::SocketOption::kTcpNoDelay, 1, 0, error) < 0) {
      SocketError("setsockopt(IPPROTO_TCP, TCP_NODELAY)", error);
      return;
    }
    ApplyLinger();
    if (sockets.SetOption(handle_, platform::SocketOption::kKeepAlive, 1, 0, error) < 0) {
      SocketError("setsockopt(SO_KEEPALIVE)", error);
      return;
    }
    // A stream socket is bound only when a local port or address was asked for; otherwise the
    // system picks one during connect.
    if (local_port_number_ != 0 || local_addr_ != "0.0.0.0") BindSocket();
  } else {
    // A datagram socket is always bound, so it has a local port to receive on.
    BindSocket();
    if (MultiCast && MultiCastIpTTL != 1 &&
        sockets.SetOption(handle_, platform::SocketOption::kMulticastTtl, MultiCastIpTTL, 0, error) < 0) {
      SocketError("setsockopt(IP_MULTICAST_TTL)", error);
      return;
    }
    // Broadcast is enabled only for the all-ones target address.
    if (remote_.address == 0xFFFFFFFFu &&
        sockets.SetOption(handle_, platform::SocketOption::kBroadcast, 1, 0, error) < 0) {
      SocketError("setsockopt(SO_BROADCAST)", error);
      return;
    }
  }
  // A nonzero mask lets WantsPoll include the socket; Pause saves and clears it.
  mask_ = FD_READ | FD_WRITE | FD_ACCEPT | FD_CONNECT | FD_CLOSE;
  // Datagram sockets have no handshake, so they count as connected at once and report
  // OnSessionConnected with no error.
  if (socket_type_ == 2) {
    ChangeState(TSocketState::wsConnected);
    TriggerSessionConnected(0);
    return;
  }
  // A non-blocking connect normally answers would-block. The socket then waits in wsConnecting
  // until HandlePoll sees it writable or failed and raises FD_CONNECT.
  if (sockets.Connect(handle_, remote_, error) == 0 || error == platform::kSockWouldBlock) {
    ChangeState(TSocketState::wsConnecting);
    return;
  }
  last_error_ = error;
  SocketError("Connect", error);
}

// ---- server side ----

void TCustomWSocket::Listen() {
  // Binds to the address and port held in remote_, which here are the ones to listen on. The
  // checks run port, protocol, address; the local port is not resolved.
  if (!port_assigned_) {
    RaiseException("listen: port not assigned");
    return;
  }
  if (!proto_assigned_) {
    RaiseException("listen: protocol not assigned");
    return;
  }
  if (!addr_assigned_) {
    RaiseException("listen: address not assigned");
    return;
  }
  if (!ResolveTarget("listen: ", false)) return;
  platform::SocketApi& sockets = *Net().sockets;
  int error = 0;
  handle_ = sockets.Open(socket_type_, protocol_, error);
  if (handle_ == platform::kNoSocket) {
    SocketError("socket", error);
    return;
  }
  if (socket_type_ == 2 && ReuseAddr &&
      sockets.SetOption(handle_, platform::SocketOption::kReuseAddr, 1, 0, error) < 0) {
    SocketError("setsockopt(SO_REUSEADDR)", error);
    return;
  }
  if (sockets.Bind(handle_, remote_, error) < 0) {
    SocketError("Bind", error);
    return;
  }
  ChangeState(TSocketState::wsBound);
  // A datagram socket optionally joins the multicast group, then passes through listening to
  // connected, so its reads arrive as on a connected socket.
  if (socket_type_ == 2) {
    if (MultiCast) {
      std::uint32_t group = 0;
      platform::ParseInetAddress(MultiCastAddrStr, group);
      if (sockets.SetOption(handle_, platform::SocketOption::kAddMembership, static_cast<int>(group), 0, error) < 0) {
        SocketError("setsockopt(IP MULTICAST)", error);
        return;
      }
    }
    ChangeState(TSocketState::wsListening);
    ChangeState(TSocketState::wsConnected);
  } else {
    // A stream socket listens with a backlog of 5 and then waits for FD_ACCEPT.
    if (sockets.Listen(handle_, 5, error) < 0) {
      SocketError("Listen", error);
      return;
    }
    ChangeState(TSocketState::wsListening);
  }
  mask_ = FD_READ | FD_WRITE | FD_ACCEPT | FD_CLOSE;
}

// Only a listening socket accepts. The new handle goes back to the caller, for example to hand to
// another socket's Dup. kNoSocket means the failure was already reported.
platform::SocketHandle TCustomWSocket::Accept() {
  if (state_ != TSocketState::wsListening) {
    SocketError("not a listening socket", 10022);
    return platform::kNoSocket;
  }
  platform::SocketAddress peer;
  int error = 0;
  platform::SocketHandle accepted = Net().sockets->Accept(handle_, peer, error);
  if (accepted == platform::kNoSocket) SocketError("Accept", error);
  return accepted;
}

// Handles 0 and kNoSocket are refused. A handle already held is closed first. The new one starts
// connected with write_pending_ set, so the first writable poll raises FD_WRITE.
void TCustomWSocket::Dup(platform::SocketHandle handle) {
  if (handle == 0 || handle == platform::kNoSocket) {
    SocketError("Dup", 10022);
    return;
  }
  if (handle_ != platform::kNoSocket) {
    int error = 0;
    if (Net().sockets->Close(handle_, error) < 0) {
      SocketError("Dup (closesocket)", error);
      return;
    }
    handle_ = platform::kNoSocket;
  }
  handle_ = handle;
  ApplyLinger();
  mask_ = FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE;
  write_pending_ = true;
  ChangeState(TSocketState::wsConnected);
}

// ---- sending ----

int TCustomWSocket::Send(const void* data, int length) {
  // Data is copied into the back buffer of queue_, adding buffers of buf_size_ whenever the back
  // one takes nothing. TryToSend then writes what the socket accepts now. The full length is
  // returned even when part of it is still queued.
  if (state_ != TSocketState::wsConnected) {
    SocketError("Send", platform::kSockNotConnected);
    return -1;
  }
  if (length <= 0) return 0;
  const char* bytes = static_cast<const char*>(data);
  int left = length;
  while (left > 0) {
    if (queue_.empty() || queue_.back().BufSize() - 0 <= 0) queue_.emplace_back(buf_size_);
    int taken = queue_.back().Write(bytes, left);
    if (taken == 0) {
      queue_.emplace_back(buf_size_);
      continue;
    }
    bytes += taken;
    left -= taken;
  }
  all_sent_ = false;
  TryToSend();
  // If everything went out at once, no poll will ask to write again, so an FD_WRITE is posted to
  // deliver OnDataSent. The task is dropped if the handle changed or the socket was paused
  // meanwhile.
  if (all_sent_ && handle_ != platform::kNoSocket) {
    platform::SocketHandle handle = handle_;
    PostTask([handle](TCustomWSocket& socket) {
      if (socket.handle_ == handle && !socket.paused_) socket.DoFdEvent(FD_WRITE, 0);
    });
  }
  return length;
}

int TCustomWSocket::SendStr(const std::string& text) {
  // An empty string returns 0 before any state check, so it raises nothing even on a closed
  // socket.
  if (text.empty()) return 0;
  return Send(text.data(), static_cast<int>(text.size()));
}

// Sends from the front buffer until the queue empties, the socket would block or a send is
// partial. In line mode each send stops after the first newline, and at most line_send_limit_
// lines go per call; "a\nb\n" becomes two sends. Emptied front buffers are popped except the last,
// whose emptying sets all_sent_.
void TCustomWSocket::TryToSend() {
  if (handle_ == platform::kNoSocket || queue_.empty()) return;
  platform::SocketApi& sockets = *Net().sockets;
  std::weak_ptr<TCustomWSocket*> alive = token_;
  int lines = 0;
  while (!queue_.empty()) {
    int length = 0;
    const char* data = queue_.front().Peek(length);
    if (length > 0) {
      int run = length;
      if (line_send_mode_) {
        const void* end = std::memchr(data, '\n', static_cast<std::size_t>(length));
        if (end != nullptr) run = static_cast<int>(static_cast<const char*>(end) - data) + 1;
      }
      int error = 0;
      long count = socket_type_ == 2 ? sockets.SendTo(handle_, data, static_cast<std::size_t>(run), remote_, error)
                                     : sockets.Send(handle_, data, static_cast<std::size_t>(run), send_flags_, error);
      if (count < 0) {
        // These codes close the socket without a graceful shutdown. close_reported_ is set first
        // so that InternalClose stays silent, and OnSessionClosed gets the code here.
        if (ClosesOnSendError(error)) {
          close_reported_ = true;
          InternalClose(false, error);
          if (OnSessionClosed) OnSessionClosed(*this, error);
          return;
        }
        // Would-block keeps the data queued for the next writable poll.
        if (error == platform::kSockWouldBlock) return;
        SocketError("TryToSend failed", error);
        return;
      }
      if (count == 0) return;
      queue_.front().Remove(static_cast<int>(count));
      if (OnSendData) {
        OnSendData(*this, static_cast<int>(count));
        // OnSendData may close, free or empty the socket, and the loop stops when it has.
        if (alive.expired() || handle_ == platform::kNoSocket || queue_.empty()) return;
      }
      // A partial send means the socket's buffer is full, so the rest waits for the next writable
      // event.
      if (count < run) return;
      if (line_send_mode_ && ++lines >= line_send_limit_) return;
    }
    if (queue_.front().Unread() == 0) {
      if (queue_.size() > 1) {
        queue_.pop_front();
      } else {
        all_sent_ = true;
        return;
      }
    }
  }
}

// Sends until everything is out or the handle closes. Between attempts it runs pending messages,
// or sleeps 10 ms when there are none, so handlers keep running during the wait.
void TCustomWSocket::Flush() {
  NetPump& pump = NetPump::Instance();
  while (handle_ != platform::kNoSocket && !all_sent_) {
    TryToSend();
    if (handle_ == platform::kNoSocket || all_sent_) break;
    if (!pump.ProcessMessages()) pump.Wait(std::chrono::milliseconds(10));
  }
}

// ---- receiving ----

int TCustomWSocket::Receive(void* buffer, int size) {
  // A negative size is treated as 0. Failures store the code in last_error_ and answer -1 without
  // SocketError. read_count_ adds up the bytes read across calls, which ReceiveLoop uses to detect
  // progress.
  int error = 0;
  long count;
  if (socket_type_ == 2) {
    platform::SocketAddress from;
    count = Net().sockets->ReceiveFrom(handle_, buffer, static_cast<std::size_t>(std::max(size, 0)), from, error);
  } else {
    count = Net().sockets->Receive(handle_, buffer, static_cast<std::size_t>(std::max(size, 0)), error);
  }
  if (count < 0) {
    last_error_ = error;
    return -1;
  }
  read_count_ += count;
  return static_cast<int>(count);
}

std::string TCustomWSocket::ReceiveStr() {
  long waiting = RcvdCount();
  if (waiting < 0) return {};
  // With nothing reported waiting it still offers 255 bytes. The string is then cut to what was
  // read: empty on an error or at the end of the stream.
  std::string text(static_cast<std::size_t>(waiting == 0 ? 255 : waiting), '\0');
  int count = Receive(text.data(), static_cast<int>(text.size()));
  text.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
  return text;
}

// Calls OnDataAvailable while data keeps arriving; without a handler the data is read into a
// scratch buffer and discarded. When bounded, the pump's ReadMore gets the bytes read in this call
// and decides whether to go on. A refusal answers true, meaning data was left waiting.
bool TCustomWSocket::ReceiveLoop(unsigned options, bool bounded) {
  std::weak_ptr<TCustomWSocket*> alive = token_;
  const long start = read_count_;
  for (;;) {
    last_error_ = 0;
    long before = read_count_;
    bool taken = false;
    try {
      taken = TriggerDataAvailable(0);
    } catch (...) {
      // The data handler's failures end this loop and go no further.
      return false;
    }
    if (alive.expired()) return false;
    if (!taken) {
      char drain[1024];
      int count = Receive(drain, sizeof drain);
      if (count < 0 && last_error_ == platform::kSockWouldBlock) {
        last_error_ = 0;
        return false;
      }
      // A read of 0 is the end of the stream; the close itself comes later through FD_CLOSE.
      if (count == 0) return false;
    }
    if ((options & kWsoNoReceiveLoop) != 0) return false;
    // An error from the handler's own reads, or a handle it closed, ends the loop.
    if (last_error_ != 0 || handle_ == platform::kNoSocket) return false;
    // A reader that takes nothing would keep this loop going for ever.
    if (read_count_ == before) return false;
    int error = 0;
    long waiting = Net().sockets->Available(handle_, error);
    if (waiting < 0) {
      last_error_ = error;
      return false;
    }
    // Nothing more waiting ends the loop with false, so the next pass does not treat the socket as
    // having leftovers.
    if (waiting == 0) return false;
    if (bounded && !NetPump::Instance().ReadMore(read_count_ - start)) return true;
  }
}

// ---- notifications ----

void TCustomWSocket::TriggerSessionConnected(int error) {
  if (OnSessionConnected) OnSessionConnected(*this, error);
}

// Answers true when a handler ran; that handler is expected to have read the data.
bool TCustomWSocket::TriggerDataAvailable(int error) {
  if (!OnDataAvailable) return false;
  OnDataAvailable(*this, error);
  return true;
}

void TCustomWSocket::TriggerSessionClosed(int error) {
  if (OnSessionClosed) OnSessionClosed(*this, error);
}

// A connecting socket waits only for writability, which signals that the connect finished. A
// connected socket also asks for writes while a first write event is due or data is queued.
bool TCustomWSocket::WantsPoll(PollWish& wish) const {
  if (handle_ == platform::kNoSocket || paused_ || mask_ == 0) return false;
  wish.read = state_ != TSocketState::wsConnecting;
  wish.write = state_ == TSocketState::wsConnecting || (state_ == TSocketState::wsConnected && (write_pending_ || !all_sent_));
  return wish.read || wish.write;
}

void TCustomWSocket::HandlePoll(const platform::PollEntry& entry) {
  std::weak_ptr<TCustomWSocket*> alive = token_;
  platform::SocketHandle handle = handle_;
  platform::SocketApi& sockets = *Net().sockets;
  // Each notification may close, pause or free the socket; the rest of the pass is then dropped.
  auto still = [&] { return !alive.expired() && handle_ == handle && !paused_; };
  // Any writable, error or hang-up result while connecting becomes FD_CONNECT with the socket's
  // pending error.
  if (state_ == TSocketState::wsConnecting) {
    if (entry.writable || entry.error || entry.hang_up) DoFdEvent(FD_CONNECT, sockets.PendingError(handle));
    return;
  }
  if (state_ == TSocketState::wsListening && socket_type_ == 1) {
    if (entry.readable) DoFdEvent(FD_ACCEPT, 0);
    return;
  }
  if (socket_type_ == 2) {
    if (entry.readable) DoFdEvent(FD_READ, 0);
    if (still() && entry.writable && !all_sent_) DoFdEvent(FD_WRITE, 0);
    return;
  }
  bool closing = false;
  int close_error = 0;
  // Readable with nothing available means the peer closed or the socket failed. It is treated as a
  // close, carrying the Available error if there is one.
  if (entry.readable) {
    int error = 0;
    long waiting = sockets.Available(handle, error);
    if (waiting > 0) {
      DoFdEvent(FD_READ, 0);
      if (!still()) return;
      // Data the pass left waiting is read before any close.
      if (receive_left_waiting_) return;
    } else {
      closing = true;
      close_error = waiting < 0 ? error : 0;
    }
  }
  if (entry.error || entry.hang_up) {
    closing = true;
    if (close_error == 0) close_error = sockets.PendingError(handle);
  }
  // Writes are handled before the close, so queued data gets one more try before FD_CLOSE.
  if (entry.writable && (write_pending_ || !all_sent_)) {
    DoFdEvent(FD_WRITE, 0);
    if (!still()) return;
  }
  if (closing) DoFdEvent(FD_CLOSE, close_error);
}

void TCustomWSocket::DoFdEvent(int event, int error) {
  std::weak_ptr<TCustomWSocket*> alive = token_;
  switch (event) {
    case FD_CONNECT:
      // The socket is marked connected even when error is nonzero. The handler sees the error, and
      // the socket is then closed unless the handler already closed it.
      if (state_ != TSocketState::wsConnected) {
        ChangeState(TSocketState::wsConnected);
        if (error == 0) write_pending_ = true;
        TriggerSessionConnected(error);
        if (alive.expired()) return;
        if (error != 0 && state_ != TSocketState::wsClosed) Close();
      }
      break;
    case FD_READ:
      receive_left_waiting_ = false;
      // Data arriving on a socket that is not yet connected makes it connected, and
      // OnSessionConnected is reported first.
      if (state_ != TSocketState::wsConnected) {
        ChangeState(TSocketState::wsConnected);
        TriggerSessionConnected(error);
        if (alive.expired()) return;
      }
      // One pass takes a bounded share, so that a fast download cannot stretch a frame: the
      // socket stays readable and the next pass goes on.
      receive_left_waiting_ = ReceiveLoop(ComponentOptions, true);
      break;
    case FD_WRITE:
      write_pending_ = false;
      TryToSend();
      if (alive.expired()) return;
      // OnDataSent fires only once the queue has fully drained.
      if (all_sent_ && OnDataSent) OnDataSent(*this, error);
      break;
    case FD_ACCEPT:
      if (OnSessionAvailable) OnSessionAvailable(*this, error);
      break;
    case FD_CLOSE:
      // A close that arrives while still connecting is ignored; the connect result comes through
      // FD_CONNECT.
      if (state_ == TSocketState::wsConnecting) return;
      // Unread data is drained before the close is reported. The no-loop option is cleared and the
      // loop runs unbounded.
      ReceiveLoop(ComponentOptions & ~kWsoNoReceiveLoop);
      if (alive.expired()) return;
      if (!close_reported_) {
        close_reported_ = true;
        TriggerSessionClosed(error);
        if (alive.expired()) return;
      }
      if (state_ != TSocketState::wsClosed) Close();
      break;
    default:
      break;
  }
}

// ---- closing ----

void TCustomWSocket::InternalClose(bool graceful, int error) {
  // handle_ is cleared before the handle is closed, so re-entrant calls from handlers see no
  // handle. A graceful close first shuts down sending. Close error 10093 is ignored; any other
  // close error is raised and ends the close before the state changes.
  platform::SocketApi& sockets = *Net().sockets;
  if (handle_ != platform::kNoSocket) {
    int ignored = 0;
    if (graceful && state_ != TSocketState::wsClosed) sockets.Shutdown(handle_, 1, ignored);
    int close_error = 0;
    platform::SocketHandle handle = handle_;
    handle_ = platform::kNoSocket;
    if (sockets.Close(handle, close_error) < 0 && close_error != 10093) {
      SocketError("Disconnect (closesocket)", close_error);
      return;
    }
  }
  if (state_ != TSocketState::wsClosed) {
    ChangeState(TSocketState::wsClosed);
    // OnSessionClosed fires at most once per connection and never during destruction.
    if (!destroying_ && !close_reported_) {
      close_reported_ = true;
      std::weak_ptr<TCustomWSocket*> alive = token_;
      if (OnSessionClosed) OnSessionClosed(*this, error);
      if (alive.expired()) return;
    }
  }
  // ResetSocket clears the remote settings for the next use, and its exceptions are swallowed.
  try {
    // A handler may have connected again already; its new connection keeps its settings.
    if (handle_ == platform::kNoSocket) ResetSocket();
  } catch (...) {
  }
}

void TCustomWSocket::Close() { InternalClose(true, 0); }

// Cancels any lookup and drops queued data, then closes without a graceful shutdown.
void TCustomWSocket::Abort() {
  CancelDnsLookup();
  DeleteBufferedData();
  if (state_ == TSocketState::wsConnected && socket_type_ == 1 && handle_ != platform::kNoSocket) {
    // Linger on with no time: the close resets the connection at once.
    int error = 0;
    Net().sockets->SetOption(handle_, platform::SocketOption::kLinger, 1, 0, error);
  }
  InternalClose(false, 0);
}

// Closes from a posted task, so a handler can ask for a close without the socket being closed
// under it. The task is dropped if the socket is gone by then.
void TCustomWSocket::CloseDelayed() {
  PostTask([](TCustomWSocket& socket) { socket.Close(); });
}

// Hands the socket to the release callback from the task queue, outside the current handler;
// nothing happens without a callback.
void TCustomWSocket::Release() {
  PostTask([](TCustomWSocket& socket) {
    if (socket.release_) socket.release_(&socket);
  });
}

// The thrown exception reaches HandleBackgroundException, which runs OnBgException and then, by
// default, Abort.
void TCustomWSocket::PostTestException() {
  PostTask([](TCustomWSocket&) { throw ESocketException("Test exception in WSocket"); });
}

// The mask is saved only on the first pause, so a second Pause does not overwrite it with zero. A
// zero mask keeps WantsPoll from polling.
void TCustomWSocket::Pause() {
  if (!paused_) saved_mask_ = mask_;
  paused_ = true;
  mask_ = 0;
}

// The saved mask is restored only when the socket was paused.
void TCustomWSocket::Resume() {
  if (paused_) mask_ = saved_mask_;
  paused_ = false;
}

// Shutdown errors are ignored, and the socket's state does not change.
void TCustomWSocket::Shutdown(int how) {
  if (handle_ == platform::kNoSocket) return;
  int error = 0;
  Net().sockets->Shutdown(handle_, how, error);
}

}  // namespace vorn
