// SPDX-License-Identifier: MIT
// The score server's HTTP side (cpp-httplib): the web build's files, the
// table page, the JSON API, and the limits that keep it standing under
// load and abuse.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/store.h"
#include "server/verifier.h"

namespace scores {

struct server_settings {
  std::string host = "127.0.0.1";
  int port = 8080;  // 0: any free port
  std::string web_dir;
  std::size_t max_body = 2 << 20;     // a submission's body, in bytes
  std::size_t max_header = 16 << 10;  // the request line and its headers
  int header_seconds = 5;             // to send a request's line and headers
  int body_bytes_per_second = 4096;   // the least rate of a body, after a head's time
  int request_seconds = 10;           // a body the server cannot read ahead (chunked)
  int submissions_per_minute = 6;     // per client address
  int http_threads = 32;              // requests served at once
  int pending_connections = 64;       // whole requests waiting for a thread; more get 503
  int max_connections = 1024;         // open at once; more get 503
  int connections_per_address = 8;    // open at once from one client address; more get 429
  int backlog = 512;                  // connections the kernel holds until they are accepted
  bool issued_seeds = false;          // rank only runs on seeds this server handed out
  int seed_minutes = 180;             // how long a handed-out seed stays good
  // Behind a reverse proxy on this machine: a request from 127.0.0.1 or ::1
  // comes from the last address its X-Forwarded-For names.
  bool behind_proxy = false;
  std::vector<std::string> proxies;  // proxies of other machines trusted the same way (--proxy)
};

// HOST:PORT as an address names it: an IPv6 address in brackets.
std::string address_text(const std::string& host, int port);

class http_server {
 public:
  http_server(server_settings settings, store& table, verifier& verify);
  ~http_server();
  http_server(const http_server&) = delete;
  http_server& operator=(const http_server&) = delete;

  // Binds the address; false (with the reason in `error`) when it cannot.
  bool bind(std::string& error);
  int port() const;
  // Serves until stop(): then finishes the requests in flight and returns.
  void serve();
  void stop();

 private:
  class impl;
  std::unique_ptr<impl> impl_;
};

}  // namespace scores
