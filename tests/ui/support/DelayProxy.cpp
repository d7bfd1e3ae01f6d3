#include "DelayProxy.h"

#include <asio.hpp>

namespace solvane::testing {

using asio::ip::tcp;

struct TDelayProxy::TState {
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::mutex mutex;
  std::vector<std::shared_ptr<tcp::socket>> sockets;
  std::vector<std::thread> relays;
  bool stopping = false;
};

namespace {

// Copies from one socket to the other until either side closes; each chunk
// waits delay() first.
template <class TDelay>
void Relay(std::shared_ptr<tcp::socket> from, std::shared_ptr<tcp::socket> to, TDelay delay) {
  std::array<char, 64 * 1024> buffer;
  asio::error_code error;
  for (;;) {
    const std::size_t n = from->read_some(asio::buffer(buffer), error);
    if (error) break;
    std::this_thread::sleep_for(delay());
    asio::write(*to, asio::buffer(buffer.data(), n), error);
    if (error) break;
  }
  to->shutdown(tcp::socket::shutdown_both, error);
  from->shutdown(tcp::socket::shutdown_both, error);
}

}  // namespace

TDelayProxy::TDelayProxy(std::uint16_t serverPort)
    : m_serverPort(serverPort), m_state(std::make_unique<TState>()) {
  const tcp::endpoint here(asio::ip::make_address("127.0.0.1"), 0);
  m_state->acceptor.open(here.protocol());
  m_state->acceptor.bind(here);
  m_state->acceptor.listen();
  m_port = m_state->acceptor.local_endpoint().port();
  m_acceptor = std::thread([this] { Accept(); });
}

void TDelayProxy::Accept() {
  for (;;) {
    auto client = std::make_shared<tcp::socket>(m_state->io);
    asio::error_code error;
    m_state->acceptor.accept(*client, error);
    if (error) return;
    std::lock_guard lock(m_state->mutex);
    if (m_state->stopping) return;  // the destructor's wake-up call
    auto server = std::make_shared<tcp::socket>(m_state->io);
    server->connect({asio::ip::make_address("127.0.0.1"), m_serverPort}, error);
    if (error) continue;
    m_state->sockets.insert(m_state->sockets.end(), {client, server});
    m_state->relays.emplace_back(
        [client, server] { Relay(client, server, [] { return std::chrono::milliseconds(0); }); });
    m_state->relays.emplace_back(
        [this, client, server] { Relay(server, client, [this] { return Delay(); }); });
  }
}

TDelayProxy::~TDelayProxy() {
  asio::error_code error;
  {
    std::lock_guard lock(m_state->mutex);
    m_state->stopping = true;
    for (auto& socket : m_state->sockets) socket->shutdown(tcp::socket::shutdown_both, error);
  }
  // A blocked accept wakes for a connection, not for a close.
  tcp::socket wake(m_state->io);
  wake.connect({asio::ip::make_address("127.0.0.1"), m_port}, error);
  m_acceptor.join();
  m_state->acceptor.close(error);
  for (std::thread& relay : m_state->relays) relay.join();
}

}  // namespace solvane::testing
