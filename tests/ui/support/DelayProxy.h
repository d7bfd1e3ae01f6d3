#pragma once
// A relay on 127.0.0.1 in front of the real server whose replies arrive
// late: every chunk the server sends waits Delay() before it goes on to the
// client. The GUI tests use it to act while a screen's call is on its way.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace solvane::testing {

class TDelayProxy {
 public:
  // Listens on a free port of 127.0.0.1 and relays to serverPort there.
  explicit TDelayProxy(std::uint16_t serverPort);
  ~TDelayProxy();
  TDelayProxy(const TDelayProxy&) = delete;
  TDelayProxy& operator=(const TDelayProxy&) = delete;

  std::uint16_t Port() const { return m_port; }
  void SetDelay(std::chrono::milliseconds delay) { m_delayMs = delay.count(); }
  std::chrono::milliseconds Delay() const { return std::chrono::milliseconds(m_delayMs.load()); }

 private:
  struct TState;
  void Accept();

  std::uint16_t m_serverPort;
  std::uint16_t m_port = 0;
  std::atomic<std::int64_t> m_delayMs{0};
  std::unique_ptr<TState> m_state;
  std::thread m_acceptor;
};

}  // namespace solvane::testing
