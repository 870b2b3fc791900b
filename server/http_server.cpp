// SPDX-License-Identifier: MIT
#include "server/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/rand.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/address_limits.h"
#include "server/pages.h"

namespace scores {

std::string address_text(const std::string& host, int port) {
  const bool v6 = host.find(':') != std::string::npos;
  return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

namespace {

using clock_type = std::chrono::steady_clock;
using nlohmann::json;

// What the request log says about the request this thread is serving.
thread_local std::string t_detail;
thread_local clock_type::time_point t_start;
// The response in hand ends its connection (a body left unread).
thread_local bool t_close_after = false;
// The connection this thread serves.
thread_local const class deadline_stream* t_stream = nullptr;

// A connection serves this many requests, and waits this long for the next.
constexpr int kRequestsPerConnection = 20;
constexpr int kIdleSeconds = 3;

std::int64_t unix_now() { return static_cast<std::int64_t>(std::time(nullptr)); }

// A client's text made fit for one log line: printable ASCII, shortened.
std::string loggable(std::string_view text) {
  std::string out;
  for (char ch : text.substr(0, 200)) {
    if (ch >= 0x20 && ch < 0x7f && ch != '\\') {
      out += ch;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(ch));
      out += hex;
    }
  }
  return out;
}

void plain(httplib::Response& res, int status, const std::string& line) {
  res.status = status;
  res.set_content(line + "\n", "text/plain; charset=utf-8");
}

// A peer's address as the limits and the log name it: an IPv4 client of a
// dual-stack listener (::ffff:a.b.c.d) is a.b.c.d.
std::string peer_text(const sockaddr_storage& a) {
  char text[INET6_ADDRSTRLEN] = "";
  if (a.ss_family == AF_INET) {
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&a)->sin_addr, text, sizeof text);
  } else if (a.ss_family == AF_INET6) {
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&a)->sin6_addr, text, sizeof text);
  }
  const std::string ip = text;
  return ip.rfind("::ffff:", 0) == 0 && ip.find('.') != std::string::npos ? ip.substr(7) : ip;
}

// The addresses a reverse proxy reaches the server from: this machine's, and
// those of the proxies of other machines it was told to trust (--proxy).
bool proxy_address(const std::string& ip, const std::vector<std::string>& others) {
  return ip == "127.0.0.1" || ip == "::1" || std::find(others.begin(), others.end(), ip) != others.end();
}

// A request served by a worker: the bytes read ahead of it (its head, and
// its body where the head gave its length) come first, then the socket,
// read against one deadline (what a worker must still wait for: a chunked
// body, one sent after 100 Continue) and a byte budget for the request
// (headers and body), written against a timeout per write.
class deadline_stream final : public httplib::Stream {
 public:
  deadline_stream(int sock, std::size_t budget, std::string ahead)
      : sock_(sock), budget_(budget), buffer_(std::move(ahead)) {}

  void start_request(clock_type::time_point deadline) {
    deadline_ = deadline;
    taken_ = buffer_.size() - start_;
  }
  bool cut_off() const { return cut_off_; }
  bool over_budget() const { return over_budget_; }
  // What was read past this request (the next one, pipelined).
  std::string unread() const { return buffer_.substr(start_); }

  bool is_readable() const override { return start_ < buffer_.size() || wait(POLLIN, ms_left()); }
  bool is_writable() const override { return wait(POLLOUT, kWriteTimeoutMs); }

  ssize_t read(char* ptr, std::size_t size) override {
    if (start_ == buffer_.size() && !fill()) return -1;
    const std::size_t n = std::min(size, buffer_.size() - start_);
    std::copy_n(buffer_.data() + start_, n, ptr);
    start_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, std::size_t size) override {
    for (;;) {
      if (!is_writable()) return -1;
      const ssize_t n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
      if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return n;
    }
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { address(::getpeername, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { address(::getsockname, ip, port); }
  socket_t socket() const override { return sock_; }

 private:
  static constexpr int kWriteTimeoutMs = 10000;

  int ms_left() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - clock_type::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
  }
  bool wait(short events, int ms) const {
    pollfd p{sock_, events, 0};
    int r = 0;
    while ((r = ::poll(&p, 1, ms)) < 0 && errno == EINTR) {
    }
    return r > 0;
  }
  bool fill() {
    if (taken_ >= budget_) {
      over_budget_ = true;
      return false;
    }
    char chunk[4096];
    const std::size_t want = std::min(sizeof chunk, budget_ - taken_);
    ssize_t n = -1;
    while (n < 0) {
      if (!wait(POLLIN, ms_left())) {
        cut_off_ = true;
        return false;
      }
      n = ::recv(sock_, chunk, want, 0);
      if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    }
    if (n == 0) return false;
    buffer_.assign(chunk, static_cast<std::size_t>(n));
    start_ = 0;
    taken_ += buffer_.size();
    return true;
  }
  template <typename Get>
  void address(Get get, std::string& ip, int& port) const {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    ip.clear();
    port = 0;
    if (get(sock_, reinterpret_cast<sockaddr*>(&a), &len) != 0) return;
    if (a.ss_family == AF_INET) port = ntohs(reinterpret_cast<const sockaddr_in*>(&a)->sin_port);
    if (a.ss_family == AF_INET6) port = ntohs(reinterpret_cast<const sockaddr_in6*>(&a)->sin6_port);
    ip = peer_text(a);
  }

  int sock_;
  std::size_t budget_;
  clock_type::time_point deadline_ = clock_type::now();
  std::size_t taken_ = 0;
  bool cut_off_ = false;
  bool over_budget_ = false;
  std::string buffer_;
  std::size_t start_ = 0;
};

// Where a chunked body, read from `scanned` on, ends: `whole` past its
// last chunk and trailers once they are all there. The chunks' data is
// counted in `data`: `over` past `max_body`; `bad` where the framing is no
// chunked body's (the worker's parser then answers it).
struct chunk_scan {
  std::size_t from = 0;     // where the body starts
  std::size_t scanned = 0;  // where the next chunk's size line starts
  std::size_t data = 0;     // the chunks' bytes so far
  std::size_t whole = 0;    // the request's end, once found
  bool bad = false;
  bool over = false;
};
// A client connection while no worker holds it: between its requests, and
// while its request arrives.
struct client_connection {
  enum class phase {
    idle,     // waiting for the next request (keep-alive)
    head,     // its request line and headers arriving
    body,     // its body arriving, its length known
    chunks,   // its chunked body arriving
    closing,  // answered: what the client still sends is dropped, then closed
  };
  int fd = -1;
  std::string peer;
  bool limited = true;  // counted against its address's limit
  phase at = phase::head;
  clock_type::time_point deadline;
  std::string bytes;                 // read, not yet served
  std::size_t searched = 0;          // bytes known to hold no end of the head
  std::size_t whole = 0;             // the request's length, once its head is read
  std::size_t dropped = 0;           // while closing
  std::size_t reserved = 0;          // of the reader's bytes for bodies read ahead
  chunk_scan chunks;                 // a chunked body's, as it arrives
  clock_type::time_point body_from;  // a chunked body's start
  int served = 0;                    // requests answered on it
};

// The threads that serve requests whose head (and body, where its length
// was given) has arrived, and a bounded line of them waiting for one.
class worker_pool {
 public:
  using job = std::function<void()>;
  worker_pool(int threads, int pending) : pending_(static_cast<std::size_t>(pending)) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
  }
  ~worker_pool() { finish(); }
  // False when the line is full.
  bool offer(job fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (done_ || jobs_.size() >= pending_) return false;
    jobs_.push_back(std::move(fn));
    ready_.notify_one();
    return true;
  }
  // Finishes what is in line, then the threads end.
  void finish() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    ready_.notify_all();
    for (std::thread& t : threads_) {
      if (t.joinable()) t.join();
    }
  }

 private:
  void work() {
    for (;;) {
      job fn;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return done_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // done, and nothing left to finish
        fn = std::move(jobs_.front());
        jobs_.pop_front();
      }
      fn();
    }
  }

  std::size_t pending_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<job> jobs_;
  std::vector<std::thread> threads_;
  bool done_ = false;
};

// cpp-httplib accepts on its own thread and hands each socket to its task
// queue: this one takes it on that thread at once (the server's
// process_and_close_socket hands it to the reader, which costs no thread).
class take_at_once final : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override {}
};

// What the head of a request says about its body, read before the request
// goes to a worker.
struct head_facts {
  bool read_ahead = true;  // false: the worker reads (and judges) the body
  std::size_t length = 0;  // the body's, when read ahead with a length
  bool chunked = false;    // read ahead chunk by chunk to its last
  // An "Expect: 100-continue" line (with the line break before it) where the
  // body is read ahead: the reader answers it and takes it out.
  std::size_t expect_at = 0;
  std::size_t expect_size = 0;
};
head_facts facts_of_head(std::string_view head, std::size_t max_body) {
  head_facts facts;
  int lengths = 0;
  int codings = 0;
  int expectations = 0;
  std::size_t at = head.find("\r\n");
  while (at != std::string_view::npos && at + 2 < head.size()) {
    const std::size_t end = head.find("\r\n", at + 2);
    const std::string_view line = head.substr(at + 2, end - at - 2);
    const std::size_t line_at = at;
    at = end;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string name(line.substr(0, colon));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    if (name == "transfer-encoding") {
      ++codings;
      // Any other coding is refused by the worker, on its head.
      if (value == "chunked") {
        facts.chunked = true;
      } else {
        facts.read_ahead = false;
      }
    }
    if (name == "expect") {
      ++expectations;
      std::string said(value);
      std::transform(said.begin(), said.end(), said.begin(), [](unsigned char c) { return std::tolower(c); });
      if (said == "100-continue") {
        facts.expect_at = line_at;
        facts.expect_size = end - line_at;
      } else {
        facts.read_ahead = false;  // an expectation the library answers
      }
    }
    if (name == "content-length") {
      ++lengths;
      if (value.empty() || value.size() > 18 ||
          value.find_first_not_of("0123456789") != std::string_view::npos ||
          std::stoull(std::string(value)) > max_body) {
        facts.read_ahead = false;  // refused by the worker, on its head
      } else {
        facts.length = std::stoull(std::string(value));
      }
    }
  }
  if (lengths > 1 || codings > 1 || expectations > 1 || (codings > 0 && lengths > 0))
    facts.read_ahead = false;
  if (!facts.read_ahead || (facts.length == 0 && !facts.chunked)) {
    facts.length = 0;
    facts.chunked = false;
    facts.expect_size = 0;
  }
  return facts;
}

void scan_chunks(std::string_view bytes, chunk_scan& scan, std::size_t max_body, std::size_t max_trailers) {
  while (scan.whole == 0 && !scan.bad && !scan.over) {
    const std::size_t line_end = bytes.find("\r\n", scan.scanned);
    if (line_end == std::string_view::npos) {
      scan.bad = bytes.size() - scan.scanned > 1024;  // no size line is this long
      return;
    }
    const std::string_view line = bytes.substr(scan.scanned, line_end - scan.scanned);
    const std::string_view digits = line.substr(0, line.find_first_of("; \t"));
    if (digits.empty() || digits.size() > 15 ||
        digits.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos) {
      scan.bad = true;
      return;
    }
    const std::size_t size = std::stoull(std::string(digits), nullptr, 16);
    const std::size_t data_at = line_end + 2;
    if (size == 0) {
      // The trailers, to the empty line that ends them.
      if (bytes.size() >= data_at + 2 && bytes.substr(data_at, 2) == "\r\n") {
        scan.whole = data_at + 2;
        return;
      }
      const std::size_t end = bytes.find("\r\n\r\n", data_at);
      if (end != std::string_view::npos) {
        scan.whole = end + 4;
      } else {
        scan.bad = bytes.size() - data_at > max_trailers;
      }
      return;
    }
    if (size > max_body || scan.data + size > max_body) {
      scan.over = true;
      return;
    }
    if (bytes.size() < data_at + size + 2) return;  // the chunk is still arriving
    if (bytes.substr(data_at + size, 2) != "\r\n") {
      scan.bad = true;
      return;
    }
    scan.data += size;
    scan.scanned = data_at + size + 2;
  }
}

std::string content_type(const std::string& path) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".data", "application/octet-stream"},
      {".png", "image/png"},
      {".json", "application/json"},
      {".css", "text/css; charset=utf-8"},
      {".txt", "text/plain; charset=utf-8"},
      {".ico", "image/x-icon"},
      {".svg", "image/svg+xml"},
  };
  for (const auto& [ext, type] : kTypes) {
    const std::string_view e(ext);
    if (path.size() >= e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0) return type;
  }
  return "application/octet-stream";
}

std::string score_list(const std::vector<std::uint32_t>& scores) {
  std::string text;
  for (std::uint32_t s : scores) text.append(text.empty() ? "" : " ").append(std::to_string(s));
  return text;
}

json entry_json(const ranked_entry& e) {
  json scores = json::array();
  std::istringstream in(e.run.scores);
  for (std::int64_t s = 0; in >> s;) scores.push_back(s);
  return {{"rank", e.rank},
          {"id", e.run.id},
          {"name", e.run.name},
          {"score", e.run.score},
          {"scores", scores},
          {"date", e.run.submitted_at},
          {"presentations", e.run.presentations},
          {"length", length_text(e.run.presentations)},
          {"issued_seed", e.run.issued_seed},
          {"replay", "/runs/" + e.run.id + ".replay"},
          {"watch", "/?replay=/runs/" + e.run.id + ".replay"}};
}

}  // namespace

class http_server::impl {
 public:
  impl(server_settings settings, store& table, verifier& verify)
      : settings_(std::move(settings)),
        table_(table),
        verify_(verify),
        submissions_(table, "runs", settings_.submissions_per_minute),
        seeds_(table, "seeds", settings_.submissions_per_minute * 10),
        svr_(*this) {
    char* real = ::realpath(settings_.web_dir.c_str(), nullptr);
    if (real != nullptr) {
      web_root_ = real;
      std::free(real);
    }
    routes();
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (epoll_ < 0 || wake_ < 0) {
      const std::string why = std::strerror(errno);
      if (epoll_ >= 0) ::close(epoll_);
      if (wake_ >= 0) ::close(wake_);
      throw std::runtime_error("cannot wait for clients: " + why);
    }
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = wake_;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &e);
  }
  ~impl() {
    ::close(wake_);
    ::close(epoll_);
  }

  bool bind(std::string& error) {
    if (web_root_.empty()) {
      error = "the web folder " + settings_.web_dir + " is missing (tools/build-web makes it)";
      return false;
    }
    // One listener a port: SO_REUSEADDR only (a restart finds the port free
    // at once), never SO_REUSEPORT, with which a second server on the same
    // port would start and take half of the connections. An IPv6 listener
    // takes IPv4 connections too (dual-stack).
    svr_.set_socket_options([this](socket_t sock) {
      const int yes = 1;
      const int no = 0;
      ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      int domain = 0;
      socklen_t size = sizeof domain;
      if (::getsockopt(sock, SOL_SOCKET, SO_DOMAIN, &domain, &size) == 0 && domain == AF_INET6) {
        ::setsockopt(sock, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
      }
      listener_ = sock;
    });
    if (settings_.port == 0) {
      port_ = svr_.bind_to_any_port(settings_.host);
    } else if (svr_.bind_to_port(settings_.host, settings_.port)) {
      port_ = settings_.port;
    }
    if (port_ <= 0) {
      error = "cannot listen on " + address_text(settings_.host, settings_.port) + ": " + bind_problem();
      return false;
    }
    // The library listens with a backlog of 5: a burst past it gets resets
    // and retransmitted SYNs instead of the 503 below. Listening again on
    // the bound socket sets the backlog the server was given.
    if (::listen(listener_, settings_.backlog) != 0) {
      error = "cannot listen on " + address_text(settings_.host, port_) + ": " + std::strerror(errno);
      return false;
    }
    return true;
  }

  // Why the address cannot be bound, found by binding it as the server does.
  std::string bind_problem() const {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(settings_.port);
    if (::getaddrinfo(settings_.host.c_str(), port.c_str(), &hints, &found) != 0 || found == nullptr) {
      return "no such address";
    }
    std::string why = "it cannot be bound";
    const int sock = ::socket(found->ai_family, found->ai_socktype, found->ai_protocol);
    if (sock >= 0) {
      const int yes = 1;
      ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      if (::bind(sock, found->ai_addr, found->ai_addrlen) != 0) {
        why = errno == EADDRINUSE ? "the port is in use (is another server listening there?)"
                                  : std::string(std::strerror(errno));
      }
      ::close(sock);
    }
    ::freeaddrinfo(found);
    return why;
  }
  int port() const { return port_; }

  // Connections are taken on the accepting thread, read by one thread (the
  // reader) until a request has arrived, and only then handed to a worker:
  // a client that trickles holds a socket and its address's place, never a
  // worker.
  void serve() {
    workers_ = std::make_unique<worker_pool>(settings_.http_threads, settings_.pending_connections);
    std::thread reader([this] { read_requests(); });
    svr_.listen_after_bind();  // until stop()
    // No more connections: the reader closes those that have sent no whole
    // request; the workers finish the requests in flight.
    wake_reader();
    reader.join();
    workers_->finish();
  }
  void stop() {
    stopping_ = true;
    svr_.stop();
    wake_reader();
  }

 private:
  // cpp-httplib's server: its accept loop, the request parser and routes.
  class server final : public httplib::Server {
   public:
    explicit server(impl& owner) : owner_(owner) {}

   private:
    bool process_and_close_socket(socket_t sock) override {
      owner_.admit(sock);
      return true;
    }
    friend class impl;
    impl& owner_;
  };

  // A connection refused as soon as it is accepted: the answer, what the
  // client has sent read first (a socket closed with bytes unread is reset,
  // and a reset may cost the client the answer), closed.
  void refuse_connection(int sock, const std::string& peer, int status, const char* line, const char* why) {
    const std::string body = std::string(line) + "\n";
    const std::string answer =
        "HTTP/1.1 " + std::to_string(status) +
        (status == 429 ? " Too Many Requests" : " Service Unavailable") +
        "\r\nRetry-After: 2\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nConnection: close\r\n\r\n" + body;
    ::send(sock, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    char ignored[4096];
    for (int i = 0; i < 16 && ::recv(sock, ignored, sizeof ignored, MSG_DONTWAIT) > 0; ++i) {
    }
    ::shutdown(sock, SHUT_WR);
    log_line(peer, "(connection)", status, why);
    ::close(sock);
  }

  // On the accepting thread: the connection is counted against its
  // address, or refused at once.
  void admit(int sock) {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    const std::string peer =
        ::getpeername(sock, reinterpret_cast<sockaddr*>(&a), &len) == 0 ? peer_text(a) : "";
    // Behind a proxy its connections carry many clients; it limits each
    // of them (and a client that reaches the server past it is limited here).
    const bool limited = !(settings_.behind_proxy && proxy_address(peer, settings_.proxies));
    bool full = false;
    bool address_full = false;
    {
      std::lock_guard<std::mutex> lock(count_mutex_);
      full = open_ >= settings_.max_connections;
      address_full = !full && limited && per_address_[peer] >= settings_.connections_per_address;
      if (!full && !address_full) {
        ++open_;
        if (limited) ++per_address_[peer];
      }
    }
    if (full) {
      return refuse_connection(sock, peer, 503, "server is busy.", "more connections than the server holds");
    }
    if (address_full) {
      return refuse_connection(sock, peer, 429, "too many connections from this address.",
                               "more connections at once from this address than its limit");
    }
    ::fcntl(sock, F_SETFL, ::fcntl(sock, F_GETFL) | O_NONBLOCK);
    // An answer goes out in a few writes (the head, the body): none waits
    // for the client's acknowledgement of the one before.
    const int on = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    auto c = std::make_unique<client_connection>();
    c->fd = sock;
    c->peer = peer;
    c->limited = limited;
    c->at = client_connection::phase::head;
    c->deadline = clock_type::now() + std::chrono::seconds(settings_.header_seconds);
    to_reader(std::move(c));
  }

  // A connection's end: its place given back, its socket closed.
  void release(std::unique_ptr<client_connection> c) {
    ::close(c->fd);
    std::lock_guard<std::mutex> lock(count_mutex_);
    --open_;
    if (c->limited) {
      const auto it = per_address_.find(c->peer);
      if (it != per_address_.end() && --it->second <= 0) per_address_.erase(it);
    }
  }

  void wake_reader() {
    const std::uint64_t one = 1;
    if (::write(wake_, &one, sizeof one) < 0) {
      // the counter is full: a wake-up is pending already
    }
  }

  void to_reader(std::unique_ptr<client_connection> c) {
    {
      std::lock_guard<std::mutex> lock(incoming_mutex_);
      if (!reader_done_) {
        incoming_.push_back(std::move(c));
        c = nullptr;
      }
    }
    if (c) return release(std::move(c));
    wake_reader();
  }

  // Ends a connection so that the client reads the last answer: the server
  // says it is done, then the reader drops what the client is still sending
  // for a moment (at most 1 s, 4 MiB), since a socket closed with bytes
  // unread is reset and a reset may cost the client an answer it has not
  // read yet (a 413 in the middle of a body).
  void close_after_answer(std::unique_ptr<client_connection> c) {
    ::shutdown(c->fd, SHUT_WR);
    c->at = client_connection::phase::closing;
    c->bytes.clear();
    c->deadline = clock_type::now() + std::chrono::seconds(1);
    to_reader(std::move(c));
  }

  // The reader: every connection no worker holds, on one thread.
  void read_requests() {
    std::unordered_map<int, std::unique_ptr<client_connection>> open;
    auto watch = [&](std::unique_ptr<client_connection> c) {
      epoll_event e{};
      e.events = EPOLLIN | EPOLLRDHUP;
      e.data.fd = c->fd;
      ::epoll_ctl(epoll_, EPOLL_CTL_ADD, c->fd, &e);
      const int fd = c->fd;
      client_connection& kept = *open.emplace(fd, std::move(c)).first->second;
      // What came with the last request (a pipelined one) is served as it is.
      if (kept.at == client_connection::phase::head && !kept.bytes.empty()) advance(open, kept);
    };
    auto last_sweep = clock_type::now();
    std::vector<epoll_event> events(256);
    while (!stopping_) {
      const int n = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), 100);
      std::vector<std::unique_ptr<client_connection>> arrived;
      {
        std::lock_guard<std::mutex> lock(incoming_mutex_);
        arrived.swap(incoming_);
      }
      for (auto& c : arrived) watch(std::move(c));
      for (int i = 0; i < n; ++i) {
        if (events[i].data.fd == wake_) {
          std::uint64_t count = 0;
          [[maybe_unused]] const ssize_t r = ::read(wake_, &count, sizeof count);
          continue;
        }
        const auto it = open.find(events[i].data.fd);
        if (it != open.end()) on_readable(open, *it->second);
      }
      const auto now = clock_type::now();
      if (now - last_sweep >= std::chrono::milliseconds(50)) {
        last_sweep = now;
        std::vector<int> late;
        for (const auto& [fd, c] : open) {
          if (now >= c->deadline) late.push_back(fd);
        }
        for (int fd : late) cut_off(open, fd);
      }
    }
    {
      std::lock_guard<std::mutex> lock(incoming_mutex_);
      reader_done_ = true;
      for (auto& c : incoming_) open.emplace(c->fd, std::move(c));
      incoming_.clear();
    }
    for (auto& [fd, c] : open) release(std::move(c));
  }

  using open_map = std::unordered_map<int, std::unique_ptr<client_connection>>;

  // What the reader may hold of bodies read ahead, in all; and holds.
  static constexpr std::size_t kReadAheadBytes = std::size_t{64} << 20;
  std::size_t read_ahead_ = 0;

  std::unique_ptr<client_connection> unwatch(open_map& open, int fd) {
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    const auto it = open.find(fd);
    std::unique_ptr<client_connection> c = std::move(it->second);
    open.erase(it);
    read_ahead_ -= c->reserved;
    c->reserved = 0;
    return c;
  }

  void cut_off(open_map& open, int fd) {
    std::unique_ptr<client_connection> c = unwatch(open, fd);
    if (c->at == client_connection::phase::head) {
      log_line(
          c->peer, "(connection)", 0,
          "cut off: the request's head took longer than " + std::to_string(settings_.header_seconds) + " s");
    } else if (c->at == client_connection::phase::body || c->at == client_connection::phase::chunks) {
      log_line(c->peer, "(connection)", 0,
               "cut off: the body came slower than " + std::to_string(settings_.body_bytes_per_second) +
                   " bytes a second");
    }
    // Closed at once: a client too slow to send its request is owed no more time.
    release(std::move(c));
  }

  void on_readable(open_map& open, client_connection& c) {
    char chunk[16384];
    std::size_t room = sizeof chunk;
    if (c.at == client_connection::phase::head && c.bytes.size() <= settings_.max_header) {
      room = std::min(room, settings_.max_header + 1 - c.bytes.size());
    }
    if (c.at == client_connection::phase::body) room = std::min(room, c.whole - c.bytes.size());
    const ssize_t n = ::recv(c.fd, chunk, room, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n <= 0) return release(unwatch(open, c.fd));  // the client has gone
    if (c.at == client_connection::phase::closing) {
      c.dropped += static_cast<std::size_t>(n);
      if (c.dropped >= (std::size_t{4} << 20)) release(unwatch(open, c.fd));
      return;
    }
    if (c.at == client_connection::phase::idle) {
      c.at = client_connection::phase::head;
      c.deadline = clock_type::now() + std::chrono::seconds(settings_.header_seconds);
    }
    c.bytes.append(chunk, static_cast<std::size_t>(n));
    advance(open, c);
  }

  // A request is whole once its head has arrived, and its body where the
  // head gives its length: then it goes to a worker.
  void advance(open_map& open, client_connection& c) {
    if (c.at == client_connection::phase::head) {
      const std::size_t from = c.searched > 3 ? c.searched - 3 : 0;
      const std::size_t end = c.bytes.find("\r\n\r\n", from);
      if (end == std::string::npos) {
        c.searched = c.bytes.size();
        if (c.bytes.size() > settings_.max_header) {
          std::unique_ptr<client_connection> gone = unwatch(open, c.fd);
          const std::string body = "the request's line and headers are larger than " +
                                   std::to_string(settings_.max_header) + " bytes\n";
          const std::string answer =
              "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Type: text/plain; "
              "charset=utf-8\r\nContent-Length: " +
              std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
          ::send(gone->fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
          log_line(gone->peer, "(connection)", 431,
                   "refused: a request head of more than " + std::to_string(settings_.max_header) + " bytes");
          close_after_answer(std::move(gone));
        }
        return;
      }
      std::size_t head = end + 4;
      head_facts facts = facts_of_head(std::string_view(c.bytes).substr(0, head), settings_.max_body);
      // The bodies read ahead are held to a budget (many slow clients each
      // sending the largest body): past it, a worker reads the body.
      if (!facts.chunked && read_ahead_ + facts.length > kReadAheadBytes) facts = {};
      if (facts.expect_size > 0) {
        // The client waits to be told to send its body: told here, and the
        // line taken out, so that the worker does not tell it again.
        c.bytes.erase(facts.expect_at, facts.expect_size);
        head -= facts.expect_size;
        static constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
        ::send(c.fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      }
      c.whole = head + facts.length;
      if (facts.chunked) {
        c.at = client_connection::phase::chunks;
        c.chunks = chunk_scan{};
        c.chunks.from = head;
        c.chunks.scanned = head;
        c.whole = 0;
        c.body_from = clock_type::now();
      } else if (facts.length > 0) {
        c.reserved = facts.length;
        read_ahead_ += facts.length;
        c.at = client_connection::phase::body;
        // The body at the least rate, after a head's time to begin.
        c.deadline = clock_type::now() + std::chrono::seconds(settings_.header_seconds) +
                     std::chrono::milliseconds(facts.length * 1000 /
                                               static_cast<std::size_t>(settings_.body_bytes_per_second));
      }
    }
    if (c.at == client_connection::phase::chunks) {
      // Held to the budget as it arrives; past the budget, the limit or a
      // framing the parser refuses, the worker takes it as it stands.
      const std::size_t body = c.bytes.size() - c.chunks.from;
      if (body > c.reserved) {
        read_ahead_ += body - c.reserved;
        c.reserved = body;
      }
      scan_chunks(c.bytes, c.chunks, settings_.max_body, settings_.max_header);
      if (c.chunks.whole > 0) {
        c.whole = c.chunks.whole;
      } else if (c.chunks.bad || c.chunks.over || read_ahead_ > kReadAheadBytes) {
        c.whole = c.bytes.size();
      } else {
        // The body at the least rate, after a head's time to begin.
        c.deadline = c.body_from + std::chrono::seconds(settings_.header_seconds) +
                     std::chrono::milliseconds(c.reserved * 1000 /
                                               static_cast<std::size_t>(settings_.body_bytes_per_second));
        return;
      }
    }
    if (c.bytes.size() < c.whole) return;
    std::unique_ptr<client_connection> whole = unwatch(open, c.fd);
    if (stopping_) return release(std::move(whole));
    auto shared = std::make_shared<std::unique_ptr<client_connection>>(std::move(whole));
    if (!workers_->offer([this, shared] { serve_request(std::move(*shared)); })) {
      std::unique_ptr<client_connection> busy = std::move(*shared);
      static constexpr char kBusy[] =
          "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 2\r\nContent-Type: text/plain\r\n"
          "Content-Length: 16\r\nConnection: close\r\n\r\nserver is busy.\n";
      ::send(busy->fd, kBusy, sizeof kBusy - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      log_line(busy->peer, "(connection)", 503, "more requests than workers and places in line");
      close_after_answer(std::move(busy));
    }
  }

  // On a worker: one request, whose head (and body, where it was given a
  // length) has arrived. A connection that goes on goes back to the reader.
  void serve_request(std::unique_ptr<client_connection> c) {
    deadline_stream strm(c->fd, settings_.max_body + settings_.max_header, std::move(c->bytes));
    c->bytes.clear();
    t_stream = &strm;
    strm.start_request(clock_type::now() + std::chrono::seconds(settings_.request_seconds));
    t_close_after = false;
    t_start = clock_type::now();
    t_detail.clear();
    bool closed = false;
    const bool last = c->served + 1 >= kRequestsPerConnection || stopping_;
    const bool ok = svr_.process_request(strm, last, closed, nullptr);
    t_stream = nullptr;
    ++c->served;
    if (strm.cut_off() || strm.over_budget()) {
      log_line(c->peer, "(connection)", 0,
               strm.cut_off() ? "cut off: the request took longer than " +
                                    std::to_string(settings_.request_seconds) + " s"
                              : "cut off: the request is larger than the server takes");
      if (strm.cut_off()) return release(std::move(c));  // owed no more time
      return close_after_answer(std::move(c));
    }
    if (!ok || closed || last || t_close_after || stopping_) return close_after_answer(std::move(c));
    c->bytes = strm.unread();
    c->searched = 0;
    c->whole = 0;
    c->at = c->bytes.empty() ? client_connection::phase::idle : client_connection::phase::head;
    c->deadline =
        clock_type::now() + std::chrono::seconds(c->bytes.empty() ? kIdleSeconds : settings_.header_seconds);
    to_reader(std::move(c));
  }

  void log_line(const std::string& ip, const std::string& what, int status, const std::string& detail) {
    const std::time_t t = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::string line = std::string(when) + " " + ip + " " + what + " " + std::to_string(status);
    if (!detail.empty()) line += " " + loggable(detail);
    line += "\n";
    std::lock_guard<std::mutex> lock(log_mutex_);
    std::fputs(line.c_str(), stderr);
  }

  void routes() {
    svr_.set_payload_max_length(settings_.max_body);
    svr_.set_read_timeout(settings_.request_seconds, 0);
    svr_.set_write_timeout(10, 0);
    svr_.new_task_queue = [] { return new take_at_once; };

    svr_.set_keep_alive_timeout(kIdleSeconds);
    svr_.set_keep_alive_max_count(kRequestsPerConnection);
    svr_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      res.set_header("X-Content-Type-Options", "nosniff");
      if (req.method == "POST") {
        int status = 0;
        if (const std::string why = post_problem(req, status); !why.empty()) {
          t_close_after = true;  // the body is left unread: the connection ends here
          res.set_header("Connection", "close");
          refuse(res, status, why);
          return httplib::Server::HandlerResponse::Handled;
        }
        if (req.path == "/api/seeds" && !has_body_header(req)) {
          // A bodiless POST without a Content-Length: answered without
          // reading on (the library would read to the end of the connection).
          t_close_after = true;
          res.set_header("Connection", "close");
          int retry = 0;
          if (!seeds_.take(client_address(req), retry)) {
            res.set_header("Retry-After", std::to_string(retry));
            plain(res, 429,
                  "too many requests from this address: try again in " + std::to_string(retry) + " s");
          } else {
            issue_seed(res);
          }
          return httplib::Server::HandlerResponse::Handled;
        }
        address_limits& limit = req.path == "/api/seeds" ? seeds_ : submissions_;
        int retry = 0;
        if (!limit.take(client_address(req), retry)) {
          t_close_after = true;  // the body is left unread: the connection ends here
          res.set_header("Connection", "close");
          res.set_header("Retry-After", std::to_string(retry));
          plain(res, 429,
                "too many submissions from this address: try again in " + std::to_string(retry) + " s");
          return httplib::Server::HandlerResponse::Handled;
        }
      }
      return httplib::Server::HandlerResponse::Unhandled;
    });

    svr_.set_error_handler(httplib::Server::HandlerWithResponse([this](const httplib::Request&,
                                                                       httplib::Response& res) {
      if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
      switch (res.status) {
        case 404:
          plain(res, 404, "not found");
          break;
        case 413:
          plain(res, 413, "the request is larger than " + std::to_string(settings_.max_body) + " bytes");
          break;
        case 400:
          // A chunked body read past the byte budget fails as a broken
          // body; it is one that is too large.
          if (t_stream != nullptr && t_stream->over_budget()) {
            res.status = 413;
            plain(res, 413, "the request is larger than " + std::to_string(settings_.max_body) + " bytes");
          } else {
            plain(res, 400, "bad request");
          }
          break;
        case 414:
          plain(res, 414, "the address is too long");
          break;
        default:
          plain(res, res.status, "bad request");
          break;
      }
      return httplib::Server::HandlerResponse::Handled;
    }));

    svr_.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
      try {
        std::rethrow_exception(ep);
      } catch (const std::exception& e) {
        t_detail = std::string("fault: ") + e.what();
      } catch (...) {
        t_detail = "fault";
      }
      plain(res, 500, "the score table cannot be reached just now: try again later");
    });

    svr_.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
      // A request that could not be read leaves the connection in no state to go on.
      if (res.status == 400 || res.status == 408 || res.status == 413 || res.status == 414 ||
          res.status == 431) {
        t_close_after = true;
      }
      std::string ip = client_address(req);
      if (ip.empty() && t_stream != nullptr) {
        int port = 0;
        t_stream->get_remote_ip_and_port(ip, port);
      }
      const auto ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - t_start).count();
      log_line(ip, (req.method.empty() ? std::string("-") : req.method) + " " + loggable(req.path),
               res.status, std::to_string(ms) + "ms" + (t_detail.empty() ? "" : " " + t_detail));
      t_detail.clear();
    });

    svr_.Get("/api/info", [this](const httplib::Request&, httplib::Response& res) {
      const json info = {
          {"server", "skylance-scores"},    {"version", replay::program_version()},
          {"data", verify_.data_digest()},  {"issued_seeds", settings_.issued_seeds},
          {"max_body", settings_.max_body}, {"max_presentations", verify_.settings().max_presentations}};
      send_json(res, 200, info);
    });
    svr_.Get("/api/runs", [this](const httplib::Request& req, httplib::Response& res) { list(req, res); });
    svr_.Post("/api/runs", [this](const httplib::Request& req, httplib::Response& res) { submit(req, res); });
    svr_.Post("/api/seeds", [this](const httplib::Request&, httplib::Response& res) { issue_seed(res); });
    svr_.Get(R"(/runs/([0-9a-f]{16})\.replay)", [this](const httplib::Request& req, httplib::Response& res) {
      const std::optional<std::string> text = table_.replay_of(req.matches[1].str());
      if (!text) return plain(res, 404, "no such run");
      res.set_header("Cache-Control", "public, max-age=86400");
      res.set_content(*text, "text/plain; charset=utf-8");
    });
    svr_.Get("/scores", [this](const httplib::Request&, httplib::Response& res) {
      const std::vector<ranked_entry> entries = table_.table(100, 0);
      const bool any_issued = std::any_of(entries.begin(), entries.end(),
                                          [](const ranked_entry& e) { return e.run.issued_seed; });
      res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
      res.set_header("Cache-Control", "no-store");
      res.set_content(score_page(entries, table_.count(), settings_.issued_seeds || any_issued),
                      "text/html; charset=utf-8");
    });
    svr_.Get(R"(/.*)",
             [this](const httplib::Request& req, httplib::Response& res) { static_file(req, res); });
  }

  static bool has_body_header(const httplib::Request& req) {
    return req.has_header("Content-Length") || req.has_header("Transfer-Encoding");
  }

  // What refuses a POST on its head alone, answered before its body is
  // read: a page of another site (any page can make its visitors' browsers
  // post a form or plain text anywhere, each from the visitor's own
  // address), a body that is not JSON, a length that is missing, unreadable
  // or over the limit. Empty when none; else the reason, with its status.
  std::string post_problem(const httplib::Request& req, int& status) const {
    status = 403;
    if (req.has_header("Origin") && !own_origin(req)) {
      return "a submission from another site's page (Origin " + loggable(req.get_header_value("Origin")) +
             ")";
    }
    if (req.path != "/api/runs") return {};
    status = 415;
    std::string type = req.get_header_value("Content-Type");
    type = type.substr(0, type.find(';'));
    type.erase(type.find_last_not_of(" \t") + 1);
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    if (type != "application/json") return "a submission is JSON (Content-Type: application/json)";
    status = 400;
    if (req.has_header("Transfer-Encoding")) {
      if (req.has_header("Content-Length")) return "both a Content-Length and a Transfer-Encoding";
      if (req.get_header_value("Transfer-Encoding") != "chunked")
        return "a Transfer-Encoding other than chunked";
      return {};  // its length is held to the limit as it is read
    }
    if (!req.has_header("Content-Length")) return "a submission needs its Content-Length";
    if (req.get_header_value_count("Content-Length") != 1) return "more than one Content-Length";
    const std::string length = req.get_header_value("Content-Length");
    if (length.empty() || length.size() > 18 || length.find_first_not_of("0123456789") != std::string::npos) {
      return "a Content-Length that is not a length";
    }
    if (std::stoull(length) > settings_.max_body) {
      status = 413;
      return "the request is larger than " + std::to_string(settings_.max_body) + " bytes";
    }
    return {};
  }

  // Whether the page that sent the request is one of this server's: its
  // Origin names the host the request was sent to (the proxy's, behind one).
  bool own_origin(const httplib::Request& req) const {
    const std::string origin = req.get_header_value("Origin");
    const std::size_t scheme = origin.find("://");
    if (scheme == std::string::npos) return false;  // "null": a sandbox, a file, a redirect
    const std::string host = origin.substr(scheme + 3);
    if (host.empty() || host.find('/') != std::string::npos) return false;
    if (settings_.behind_proxy && req.has_header("X-Forwarded-Host")) {
      return host == req.get_header_value("X-Forwarded-Host");
    }
    return host == req.get_header_value("Host");
  }

  // The client's address: the peer's, or behind a proxy of this machine (or
  // one named by --proxy) the one it names last in X-Forwarded-For.
  std::string client_address(const httplib::Request& req) const {
    // An IPv4 client of a dual-stack listener is seen as ::ffff:a.b.c.d:
    // it is a.b.c.d, in the limits and the log alike.
    const std::string peer =
        req.remote_addr.rfind("::ffff:", 0) == 0 && req.remote_addr.find('.') != std::string::npos
            ? req.remote_addr.substr(7)
            : req.remote_addr;
    if (!settings_.behind_proxy || !proxy_address(peer, settings_.proxies)) return peer;
    const std::string forwarded = req.get_header_value("X-Forwarded-For");
    const std::size_t comma = forwarded.rfind(',');
    std::string last = comma == std::string::npos ? forwarded : forwarded.substr(comma + 1);
    last.erase(0, last.find_first_not_of(' '));
    last.erase(last.find_last_not_of(' ') + 1);
    return last.empty() ? peer : loggable(last.substr(0, 64));
  }

  static void send_json(httplib::Response& res, int status, const json& value) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(value.dump() + "\n", "application/json");
  }

  void list(const httplib::Request& req, httplib::Response& res) {
    auto number_param = [&](const char* key, std::int64_t fallback, std::int64_t most) {
      if (!req.has_param(key)) return fallback;
      const std::string v = req.get_param_value(key);
      if (v.empty() || v.size() > 9 || v.find_first_not_of("0123456789") != std::string::npos)
        return fallback;
      return std::min<std::int64_t>(std::stoll(v), most);
    };
    const std::int64_t limit = number_param("limit", 50, 100);
    const std::int64_t offset = number_param("offset", 0, 1000000000);
    json runs = json::array();
    for (const ranked_entry& e : table_.table(limit, offset)) runs.push_back(entry_json(e));
    send_json(res, 200, {{"total", table_.count()}, {"runs", runs}});
  }

  void refuse(httplib::Response& res, int status, const std::string& reason) {
    t_detail = "refused: " + reason;
    plain(res, status, "refused: " + reason);
  }

  void submit(const httplib::Request& req, httplib::Response& res) {
    const json body = json::parse(req.body, nullptr, false);
    if (!body.is_object() || !body.contains("name") || !body["name"].is_string() ||
        !body.contains("replay") || !body["replay"].is_string()) {
      return refuse(res, 400, "the body is not a JSON object with a \"name\" and a \"replay\"");
    }
    const std::string name = body["name"].get<std::string>();
    const std::string text = body["replay"].get<std::string>();
    if (const std::string why = name_problem(name); !why.empty()) return refuse(res, 422, why);

    replay::replay parsed;
    replay::replay_error error;
    if (!replay::parse_replay(text, parsed, error)) {
      return refuse(res, 422,
                    "the replay is damaged: line " + std::to_string(error.line) + ": " + error.message);
    }
    if (const std::string why = verify_.precheck(parsed); !why.empty()) return refuse(res, 422, why);

    const std::string canonical = canonical_replay(parsed);
    const std::string hash = sha256_hex(canonical);
    if (const std::optional<std::string> id = table_.id_of_hash(hash)) return duplicate(res, *id);
    if (const std::optional<std::string> id = copy_of_entry(parsed)) return duplicate(res, *id);
    if (parsed.head.version != replay::program_version()) {
      return refuse(res, 422,
                    "it was recorded by Skylance " + loggable(parsed.head.version.substr(0, 40)) +
                        ": this table ranks runs of Skylance " + replay::program_version());
    }

    const std::int64_t now = unix_now();
    const std::int64_t issued_after = now - std::int64_t{settings_.seed_minutes} * 60;
    const verdict v = verify_.play(canonical, parsed);
    switch (v.outcome) {
      case verdict::kind::busy:
        t_detail = v.detail;
        res.set_header("Retry-After", "5");
        return plain(res, 503, "every replay checker is busy: try again in a few seconds");
      case verdict::kind::failed:
        t_detail = "fault: " + v.detail;
        return plain(res, 500, "the replay could not be checked just now: try again later");
      case verdict::kind::refused:
        return refuse(res, 422, v.reason);
      case verdict::kind::accepted:
        break;
    }

    run_entry run;
    run.hash = hash;
    run.id = hash.substr(0, 16);
    run.name = name;
    run.score = *std::max_element(v.scores.begin(), v.scores.end());
    run.scores = score_list(v.scores);
    run.presentations = static_cast<std::int64_t>(parsed.end->presentations);
    run.seed = parsed.head.seed;
    run.issued_seed = settings_.issued_seeds;
    run.submitted_at = now;
    const best_game best = best_game_of(parsed, v.scores, v.ends);
    run.identity = run_identity(parsed, best);
    run.best_before = static_cast<std::int64_t>(best.before);
    run.best_open = best.open;
    switch (table_.add_run(run, canonical, settings_.issued_seeds, issued_after)) {
      case add_outcome::duplicate:
        if (const auto same = table_.entry_of_identity(run.identity)) return duplicate(res, same->first);
        return duplicate(res, table_.id_of_hash(hash).value_or(run.id));
      case add_outcome::seed_refused:
        return refuse(res, 422,
                      "its seed " + std::to_string(run.seed) +
                          " was not handed out by this server, is used already or has expired");
      case add_outcome::added:
        break;
    }
    t_detail = "added " + run.id + " scores " + run.scores + " " + v.detail;
    send_json(res, 201,
              {{"id", run.id},
               {"rank", table_.rank_of(run.score)},
               {"score", run.score},
               {"scores", v.scores},
               {"issued_seed", run.issued_seed},
               {"replay", "/runs/" + run.id + ".replay"},
               {"table", "/scores"}});
  }

  // The entry whose best game this run plays too, found without playing it:
  // the run's bytes up to where that entry's best game ends are that
  // entry's, so its games up to there are the same; that game stays its best
  // unless it claims a better one after it (then it is played and judged).
  std::optional<std::string> copy_of_entry(const replay::replay& parsed) {
    const std::uint32_t claimed = *std::max_element(parsed.head.scores->begin(), parsed.head.scores->end());
    for (const game_bound& bound : table_.best_game_bounds(parsed.head.seed)) {
      const best_game best{static_cast<std::uint64_t>(bound.before), bound.open};
      if (const auto entry = table_.entry_of_identity(run_identity(parsed, best));
          entry && claimed <= entry->second) {
        return entry->first;
      }
    }
    return std::nullopt;
  }

  void duplicate(httplib::Response& res, const std::string& id) {
    t_detail = "duplicate of " + id;
    std::int64_t rank = 0;
    std::int64_t score = 0;
    const std::optional<std::string> text = table_.replay_of(id);
    replay::replay parsed;
    replay::replay_error error;
    if (text && replay::parse_replay(*text, parsed, error) && parsed.head.scores &&
        !parsed.head.scores->empty()) {
      score = *std::max_element(parsed.head.scores->begin(), parsed.head.scores->end());
      rank = table_.rank_of(score);
    }
    send_json(res, 200,
              {{"id", id},
               {"duplicate", true},
               {"rank", rank},
               {"score", score},
               {"replay", "/runs/" + id + ".replay"},
               {"table", "/scores"}});
  }

  void issue_seed(httplib::Response& res) {
    if (!settings_.issued_seeds) return plain(res, 404, "this table does not hand out seeds");
    const std::int64_t now = unix_now();
    // Expired seeds are forgotten a bounded batch at a time, now and then.
    if (seed_sweep_.due(unix_now_ms()) &&
        table_.forget_seeds(now - std::int64_t{settings_.seed_minutes} * 60))
      seed_sweep_.again();
    for (int attempt = 0; attempt < 8; ++attempt) {
      std::uint32_t seed = 0;
      if (RAND_bytes(reinterpret_cast<unsigned char*>(&seed), sizeof seed) != 1) break;
      if (table_.issue_seed(seed, now)) {
        t_detail = "issued seed " + std::to_string(seed);
        return send_json(res, 201, {{"seed", seed}, {"expires_in", settings_.seed_minutes * 60}});
      }
    }
    t_detail = "fault: no fresh seed";
    plain(res, 500, "no seed could be handed out: try again");
  }

  // Files of the web folder only: no part that climbs out ("..") or hides,
  // no link that leads out of it, no folder listed.
  void static_file(const httplib::Request& req, httplib::Response& res) {
    std::string path = req.path;
    if (path.empty() || path.front() != '/') return plain(res, 404, "not found");
    if (path.back() == '/') path += "index.html";
    std::string relative;
    std::size_t at = 1;
    while (at <= path.size()) {
      const std::size_t slash = std::min(path.find('/', at), path.size());
      const std::string part = path.substr(at, slash - at);
      if (part.empty() || part == "." || part == ".." || part.front() == '.' ||
          part.find('\0') != std::string::npos || part.find('\\') != std::string::npos) {
        t_detail = "refused: the path leaves the web folder or names a hidden file";
        return plain(res, 404, "not found");
      }
      relative += "/" + part;
      at = slash + 1;
    }
    char* real = ::realpath((web_root_ + relative).c_str(), nullptr);
    if (real == nullptr) return plain(res, 404, "not found");
    const std::string resolved = real;
    std::free(real);
    struct stat st {};
    if (resolved.rfind(web_root_ + "/", 0) != 0 || ::stat(resolved.c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode)) {
      t_detail = "refused: not a file of the web folder";
      return plain(res, 404, "not found");
    }
    std::ifstream in(resolved, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in) return plain(res, 404, "not found");
    std::string body = bytes.str();
    // The page learns that a score server serves it from its own text: on a
    // plain static host it asks nothing (a question there is a 404).
    if (resolved == web_root_ + "/index.html") {
      if (const std::size_t head = body.find("<head>"); head != std::string::npos) {
        body.insert(head + 6, "\n<meta name=\"skylance-scores\" content=\"/api/info\">");
      }
    }
    res.set_header("Cache-Control", "no-cache");
    res.set_content(body, content_type(resolved));
  }

  server_settings settings_;
  store& table_;
  verifier& verify_;
  address_limits submissions_;
  address_limits seeds_;
  every_so_often seed_sweep_{10000};
  server svr_;
  std::string web_root_;
  int port_ = 0;
  int listener_ = -1;
  std::atomic<bool> stopping_{false};
  std::mutex log_mutex_;
  // The connections open, in all and from each address (the peer's).
  std::mutex count_mutex_;
  int open_ = 0;
  std::map<std::string, int> per_address_;
  // The reader's events, its wake-up, what is handed to it, the workers.
  int epoll_ = -1;
  int wake_ = -1;
  std::mutex incoming_mutex_;
  std::vector<std::unique_ptr<client_connection>> incoming_;
  bool reader_done_ = false;
  std::unique_ptr<worker_pool> workers_;
};

http_server::http_server(server_settings settings, store& table, verifier& verify)
    : impl_(std::make_unique<impl>(std::move(settings), table, verify)) {}
http_server::~http_server() = default;
bool http_server::bind(std::string& error) { return impl_->bind(error); }
int http_server::port() const { return impl_->port(); }
void http_server::serve() { impl_->serve(); }
void http_server::stop() { impl_->stop(); }

}  // namespace scores
