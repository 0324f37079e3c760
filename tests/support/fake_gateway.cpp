/*
 * Plays a prepared list of timed byte chunks to each TCP client that connects. The constructor
 * binds and listens, then starts one acceptor thread, which starts a thread per connection; that
 * thread awaits or reads the request, sends the chunks, then stalls, resets or drains. They share
 * one State, whose mutex guards the recorded requests and waits, and whose stopping flag is looked
 * at after each poll. The destructor raises the flag and joins the acceptor, then the connections,
 * so State outlives its threads. A second type fills a listening backlog instead, so that further
 * connection attempts go unanswered.
 */
#include "support/fake_gateway.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace ventrelle::test_support {

namespace {

using namespace std::chrono_literals;

// How long any single wait lasts before the stop request is looked at again.
constexpr int kPollMs = 20;
// How long a finished connection waits for the client to close its end.
constexpr auto kLingerBound = 2s;
// How long a reset waits after the answer: Windows drops what the client has
// not read yet when the reset arrives.
constexpr auto kResetDelay = 200ms;

// Ends after a header line, without the empty line, so that each builder can add its own framing
// header before closing the head.
const char kOkHead[] = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";

#ifdef MSG_NOSIGNAL
// Sending to a client that has gone then fails with EPIPE; without the flag the default SIGPIPE
// would end the whole test process.
constexpr int kSendFlags = MSG_NOSIGNAL;
#else
constexpr int kSendFlags = 0;
#endif

// Descriptors are not inherited by child processes that tests start, so a
// close here always ends the connection for the client.
#ifdef SOCK_CLOEXEC
int open_socket(int family) {
  return ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

// On Linux the accepted socket does not inherit O_NONBLOCK from the listener, so the reads and
// sends on it must pass MSG_DONTWAIT to stay responsive to a stop.
int accept_connection(int listener) {
  return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}
#else
// A negative descriptor passes straight through, so errno still tells why the socket call failed.
int close_on_exec(int fd) {
  if (fd >= 0) ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
  return fd;
}

int open_socket(int family) {
  return close_on_exec(::socket(family, SOCK_STREAM, 0));
}

int accept_connection(int listener) {
  return close_on_exec(::accept(listener, nullptr, nullptr));
}
#endif

}  // namespace

// With neither a length nor chunks announced, the client takes the end of the stream as the end of
// the body; the shutdown in serve() provides it.
Script close_delimited(const std::string& body) {
  return raw(std::string(kOkHead) + "\r\n" + body);
}

Script with_content_length(const std::string& body) {
  return raw(std::string(kOkHead) + "Content-Length: " +
             std::to_string(body.size()) + "\r\n\r\n" + body);
}

Script chunked(const std::string& body, std::size_t chunk_size) {
  Script script;
  script.chunks.push_back(
      {0ms, std::string(kOkHead) + "Transfer-Encoding: chunked\r\n\r\n"});
  // A chunk size of 0 would never advance the loop, so it counts as 1.
  const std::size_t step = chunk_size == 0 ? 1 : chunk_size;
  // A body of 150 bytes at 64 a chunk gives pieces of 64, 64 and 22 bytes, announced in
  // hexadecimal as 40, 40 and 16. An empty body skips the loop and sends just the head and the
  // terminator.
  for (std::size_t at = 0; at < body.size(); at += step) {
    const std::string piece = body.substr(at, step);
    char size[24];
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    script.chunks.push_back({0ms, size + piece + "\r\n"});
  }
  // The zero-size chunk ends the body. Head, pieces and terminator are separate entries, so a test
  // can set a pause before one of them or drop the last.
  script.chunks.push_back({0ms, "0\r\n\r\n"});
  return script;
}

Script raw(const std::string& bytes) {
  Script script;
  script.chunks.push_back({0ms, bytes});
  return script;
}

struct FakeGateway::State {
  // The script, host, port and listener are set before the acceptor starts and only read
  // afterwards, so the threads use them without the mutex.
  Script script;
  std::string host;
  std::uint16_t port = 0;
  int listener = -1;
  // Atomic because the poll loops read it without the mutex.
  std::atomic<bool> stopping{false};
  mutable std::mutex mutex;
  std::condition_variable stop_requested;
  mutable std::condition_variable closed;
  std::vector<std::string> requests;
  std::vector<std::chrono::milliseconds> waits_before_close;
  // Finished threads stay in the list until the destructor joins them.
  std::vector<std::thread> connections;
  std::thread acceptor;

  // Sleeps for `length`; false when the gateway is being destroyed.
  bool pause(std::chrono::milliseconds length) {
    std::unique_lock<std::mutex> lock(mutex);
    // The timed wait returns the predicate's value, true when stopping, hence the negation. A zero
    // length does not sleep but still notices a stop.
    return !stop_requested.wait_for(lock, length,
                                    [&] { return stopping.load(); });
  }

  // Waits up to one poll interval; false when the gateway is being destroyed.
  bool wait_for(int fd, short events) const {
    // The poll result is dropped: true means "not stopping", not "ready", so callers must use
    // non-blocking calls and accept EAGAIN.
    pollfd entry{fd, events, 0};
    ::poll(&entry, 1, kPollMs);
    return !stopping;
  }

  void accept_loop() {
    while (wait_for(listener, POLLIN)) {
      const int fd = accept_connection(listener);
      // Usual after a poll that merely timed out: the listener is non-blocking and no client was
      // pending.
      if (fd < 0) continue;
      std::lock_guard<std::mutex> lock(mutex);
      // The new thread owns the descriptor and closes it however serve() ends.
      connections.emplace_back([this, fd] {
        serve(fd);
        ::close(fd);
      });
    }
  }

  void serve(int fd) {
    // The flag picks which of the two waits runs, and either one failing ends the connection. A
    // request left unread is not recorded, so requests() does not list it.
    if (script.leave_request_unread ? !await_request(fd) : !read_request(fd)) {
      return;
    }
    for (const Chunk& chunk : script.chunks) {
      if (!pause(chunk.pause_before) || !send_all(fd, chunk.bytes)) return;
    }
    // Tested first, so stalling wins when a script sets both flags.
    if (script.then_stall) {
      stall_until_closed(fd);
      return;
    }
    if (script.leave_request_unread) {
      pause(kResetDelay);
      return;
    }
    ::shutdown(fd, SHUT_WR);
    drain_until_closed(fd);
  }

  // False when the gateway is being destroyed first.
  bool await_request(int fd) const {
    for (;;) {
      pollfd entry{fd, POLLIN, 0};
      // Needs the poll result itself, unlike wait_for(). A client that closes without sending also
      // makes the descriptor readable and counts as a request.
      if (::poll(&entry, 1, kPollMs) > 0) return true;
      if (stopping) return false;
    }
  }

  bool read_request(int fd) {
    std::string request;
    char buffer[4096];
    for (;;) {
      const auto end = request.find("\r\n\r\n");
      if (end != std::string::npos) {
        // Keeps the head with its empty line and drops body bytes that came along: "GET /
        // HTTP/1.1\r\n\r\nabc" matches at 14 and is cut to 18 bytes.
        request.resize(end + 4);
        break;
      }
      if (!wait_for(fd, POLLIN)) return false;
      const auto n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
      // A close or an error ends the reading, not the exchange: what has arrived, perhaps nothing,
      // is recorded and the script is still played.
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) break;
      if (n > 0) request.append(buffer, static_cast<std::size_t>(n));
    }
    std::lock_guard<std::mutex> lock(mutex);
    // Recorded before the first chunk goes out, so a test that has received an answer finds its
    // request in the list.
    requests.push_back(request);
    return true;
  }

  bool send_all(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      if (!wait_for(fd, POLLOUT)) return false;
      const auto n = ::send(fd, bytes.data() + sent, bytes.size() - sent,
                            kSendFlags | MSG_DONTWAIT);
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
      // The kernel may take part of the bytes; the next round goes on from there.
      if (n > 0) sent += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Sends nothing more: waits for the client's close, or the gateway's end.
  void stall_until_closed(int fd) {
    const auto since = std::chrono::steady_clock::now();
    char buffer[4096];
    // Bytes the client still sends are discarded. Leaving the loop because of a stop records no
    // wait, since the client did not close.
    while (wait_for(fd, POLLIN)) {
      const auto n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - since);
        std::lock_guard<std::mutex> lock(mutex);
        waits_before_close.push_back(waited);
        closed.notify_all();
        return;
      }
    }
  }

  // Closing before the client has closed could turn unread bytes into a
  // reset that destroys the tail of the answer.
  void drain_until_closed(int fd) const {
    const auto until = std::chrono::steady_clock::now() + kLingerBound;
    char buffer[4096];
    // The time bound keeps a client that never closes from holding this thread.
    while (std::chrono::steady_clock::now() < until && wait_for(fd, POLLIN)) {
      const auto n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return;
    }
  }
};

FakeGateway::FakeGateway(Script script, const std::string& address,
                         std::uint16_t port)
    : state_(std::make_unique<State>()) {
  state_->script = std::move(script);
  state_->host = address;
  addrinfo hints{};
  // The numeric address itself selects IPv4 or IPv6; with AI_NUMERICHOST a host name is refused
  // instead of looked up.
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
  addrinfo* found = nullptr;
  if (::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints,
                    &found) != 0) {
    throw std::runtime_error("fake gateway: bad address " + address);
  }
  const int fd = open_socket(found->ai_family);
  if (fd >= 0) {
    // A port given by the test can be taken again right after a previous
    // gateway on it; accepting never blocks once poll has reported a client.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  const bool bound = fd >= 0 &&
                     ::bind(fd, found->ai_addr, found->ai_addrlen) == 0 &&
                     ::listen(fd, SOMAXCONN) == 0;
  // Saved at once, because freeing the addresses or closing the descriptor may change errno.
  const int error = errno;
  ::freeaddrinfo(found);
  if (!bound) {
    // The destructor does not run when a constructor throws, so the descriptor has to be closed
    // here.
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("fake gateway: cannot listen on " + address + ":" +
                             std::to_string(port) + ": " +
                             std::strerror(error));
  }
  // With port 0 the kernel picks the port, so the real one is read back; the storage type has room
  // for either address family.
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
  state_->port = ntohs(local.ss_family == AF_INET6
                           ? reinterpret_cast<sockaddr_in6*>(&local)->sin6_port
                           : reinterpret_cast<sockaddr_in*>(&local)->sin_port);
  state_->listener = fd;
  // Started last, once the fields it reads are set. It holds the State pointer, not the gateway's.
  state_->acceptor =
      std::thread([state = state_.get()] { state->accept_loop(); });
}

FakeGateway::~FakeGateway() {
  {
    // Setting the flag under the mutex keeps pause() from missing the notification between its
    // check and its sleep.
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->stopping = true;
  }
  state_->stop_requested.notify_all();
  // Joined with the mutex released, since the acceptor and the connections take it too.
  state_->acceptor.join();
  ::close(state_->listener);
  // The acceptor has stopped, so the list no longer grows.
  for (std::thread& connection : state_->connections) connection.join();
}

std::vector<std::chrono::milliseconds> FakeGateway::waits_before_close(
    std::size_t count) const {
  std::unique_lock<std::mutex> lock(state_->mutex);
  // After five seconds the list is returned as it stands, perhaps shorter than `count`; it can
  // also be longer.
  state_->closed.wait_for(
      lock, 5s, [&] { return state_->waits_before_close.size() >= count; });
  return state_->waits_before_close;
}

std::uint16_t FakeGateway::port() const { return state_->port; }

std::string FakeGateway::address() const {
  // An IPv6 host needs brackets to set its colons apart from the port's: "::1" with port 8080
  // gives "[::1]:8080".
  const bool v6 = state_->host.find(':') != std::string::npos;
  return (v6 ? "[" + state_->host + "]" : state_->host) + ":" +
         std::to_string(state_->port);
}

std::vector<std::string> FakeGateway::requests() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->requests;
}

UnansweredListener::UnansweredListener() {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener_, 0) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address),
                    &length) != 0) {
    // Leaves the port at 0 and filled() false, with no exception, so callers must check filled().
    return;
  }
  port_ = ntohs(address.sin_port);
  // Connects one client at a time until one has no peer after 100 ms, meaning its handshake got no
  // answer. Eight tries take about 800 ms at most.
  for (int attempt = 0; attempt < 8 && !filled_; ++attempt) {
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ::fcntl(client, F_SETFL, O_NONBLOCK);
    ::connect(client, reinterpret_cast<sockaddr*>(&address), length);
    // Kept open until destruction, so that the places taken in the queue stay taken.
    clients_.push_back(client);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    sockaddr_in peer{};
    socklen_t peer_length = sizeof peer;
    filled_ = ::getpeername(client, reinterpret_cast<sockaddr*>(&peer),
                            &peer_length) != 0;
  }
}

UnansweredListener::~UnansweredListener() {
  for (int client : clients_) ::close(client);
  if (listener_ >= 0) ::close(listener_);
}

std::unique_ptr<FakeGateway> gateway_on_port_80(const Script& script,
                                                std::string& why) {
  const auto give_up =
      std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    try {
      return std::make_unique<FakeGateway>(script, "127.0.0.1", 80);
    } catch (const std::exception& failure) {
      // Any failure is retried, not just a busy port. A success after retries leaves the last
      // failure's text in `why`.
      why = failure.what();
      if (std::chrono::steady_clock::now() > give_up) return nullptr;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
}

}  // namespace ventrelle::test_support
