#pragma once
// A display in front of a test's X server that breaks one of the client's
// connections at a chosen request: the n-th connection made to it is
// closed, both ways, as its client sends its r-th request (0: as soon as
// the server's answer to the connection's setup has passed). Where the
// break comes is counted in requests, so it does not depend on time.
//
//   XConnectionCut cut(":57", {.connection = 1, .request = 20});
//   if (!cut.Ready()) GTEST_SKIP() << "...";
//   ProgramRun run(program, log, {{"DISPLAY", cut.Display()}});
//   ... cut.Done() ...
//
// It listens on TCP at 127.0.0.1, port 6000 plus its display number (the
// first free one from 100 on), and reaches the server through its socket
// under /tmp/.X11-unix.
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tavrel::apptest {

class XConnectionCut {
 public:
  struct Where {
    int connection;  // 1: the first one made
    int request;     // 1: the first after the setup; 0: none
  };

  XConnectionCut(const std::string& serverDisplay, Where where) : where_(where) {
    server_ = "/tmp/.X11-unix/X" + serverDisplay.substr(serverDisplay.find(':') + 1);
    for (int n = 100; n < 1000 && listen_.get() < 0; ++n) {
      Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(uint16_t(6000 + n));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (fd.get() >= 0 && ::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
          ::listen(fd.get(), 8) == 0) {
        listen_ = std::move(fd);
        display_ = "127.0.0.1:" + std::to_string(n);
      }
    }
    if (listen_.get() >= 0 && wake_.get() >= 0) thread_ = std::thread([this] { Serve(); });
  }
  ~XConnectionCut() {
    if (thread_.joinable()) {
      const uint64_t one = 1;
      [[maybe_unused]] ssize_t n = ::write(wake_.get(), &one, sizeof one);
      thread_.join();
    }
  }
  XConnectionCut(const XConnectionCut&) = delete;
  XConnectionCut& operator=(const XConnectionCut&) = delete;

  bool Ready() const { return thread_.joinable(); }
  // The DISPLAY value that reaches the server through this one.
  std::string Display() const { return display_; }
  // True once the chosen connection was cut.
  bool Done() const { return done_; }

 private:
  // A socket, closed with its owner.
  class Fd {
   public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Fd& operator=(Fd&& o) noexcept {
      std::swap(fd_, o.fd_);
      return *this;
    }
    ~Fd() {
      if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

   private:
    int fd_ = -1;
  };

  // One client connection and its own connection to the server.
  struct Link {
    Fd client, server;
    int number = 0;
    std::vector<uint8_t> up, down;  // bytes not yet passed on: to the server, to the client
    bool setupSent = false;
    long answerLeft = -1;  // of the server's answer to the setup, once its length is known
    int requests = 0;
    bool Open() const { return client.get() >= 0; }
    void Close() { client = Fd(), server = Fd(); }
  };

  static bool SendAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
      const ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
      if (k <= 0) return false;
      p += k;
      n -= size_t(k);
    }
    return true;
  }
  static uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
  static uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }
  bool Chosen(const Link& l) const { return l.number == where_.connection; }

  // Passes on the whole messages held (the setup, then requests), cutting
  // at the chosen one. False once the link is closed.
  bool PassUp(Link& l) {
    size_t at = 0;
    bool alive = true;
    while (alive) {
      const size_t left = l.up.size() - at;
      const uint8_t* m = l.up.data() + at;
      size_t size = 0;
      if (!l.setupSent) {
        if (left < 12) break;  // byte order, version, then the lengths of the name and data of its authorisation
        size = 12 + (Le16(m + 6) + 3) / 4 * 4 + (Le16(m + 8) + 3) / 4 * 4;
      } else {
        if (left < 4) break;
        size = size_t(Le16(m + 2)) * 4;
        if (size == 0) {  // a big request: its length follows
          if (left < 8) break;
          size = size_t(Le32(m + 4)) * 4;
        }
      }
      if (size == 0 || left < size) break;
      if (l.setupSent && Chosen(l) && ++l.requests == where_.request) {
        Cut(l);
        return false;
      }
      l.setupSent = true;
      alive = SendAll(l.server.get(), m, size);
      at += size;
    }
    l.up.erase(l.up.begin(), l.up.begin() + long(at));
    if (!alive) l.Close();
    return alive;
  }
  // Passes the server's bytes on; with request 0, the connection is cut
  // once the answer to its setup has passed.
  bool PassDown(Link& l) {
    size_t size = l.down.size();
    const bool cutAfter = Chosen(l) && where_.request == 0;
    if (cutAfter) {
      // Its status, a byte, two version numbers, then its length in words.
      if (l.answerLeft < 0 && size < 8) return true;
      if (l.answerLeft < 0) l.answerLeft = 8 + long(Le16(l.down.data() + 6)) * 4;
      size = std::min(size, size_t(l.answerLeft));
    }
    if (!SendAll(l.client.get(), l.down.data(), size)) {
      l.Close();
      return false;
    }
    l.down.erase(l.down.begin(), l.down.begin() + long(size));
    if (cutAfter && (l.answerLeft -= long(size)) == 0) {
      Cut(l);
      return false;
    }
    return true;
  }
  void Cut(Link& l) {
    l.Close();
    done_ = true;
  }

  void Accept() {
    Link l;
    l.client = Fd(::accept4(listen_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!l.Open()) return;
    l.number = ++made_;
    l.server = Fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, server_.c_str(), sizeof a.sun_path - 1);
    if (l.server.get() >= 0 && ::connect(l.server.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
      links_.push_back(std::move(l));
  }

  void Serve() {
    for (;;) {
      std::vector<pollfd> fds{{wake_.get(), POLLIN, 0}, {listen_.get(), POLLIN, 0}};
      for (const Link& l : links_) {
        fds.push_back({l.client.get(), POLLIN, 0});
        fds.push_back({l.server.get(), POLLIN, 0});
      }
      if (::poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[0].revents) return;
      if (fds[1].revents & POLLIN) Accept();
      for (size_t i = 0; i + 2 < fds.size() && i / 2 < links_.size(); i += 2) {
        Link& l = links_[i / 2];
        // What one side sent, kept to be passed on; false once it closed.
        auto take = [&l](int fd, std::vector<uint8_t>& into) {
          uint8_t buf[65536];
          const ssize_t n = ::read(fd, buf, sizeof buf);
          if (n > 0)
            into.insert(into.end(), buf, buf + n);
          else
            l.Close();
          return n > 0;
        };
        if (fds[i + 2].revents && (!take(l.client.get(), l.up) || !PassUp(l))) continue;
        if (fds[i + 3].revents && take(l.server.get(), l.down)) PassDown(l);
      }
      std::erase_if(links_, [](const Link& l) { return !l.Open(); });
    }
  }

  Where where_;
  std::string server_, display_;
  Fd listen_;
  Fd wake_{::eventfd(0, EFD_CLOEXEC)};
  int made_ = 0;
  std::vector<Link> links_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace tavrel::apptest
