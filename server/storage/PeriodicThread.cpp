#include "storage/PeriodicThread.h"

namespace solvane::server {

TPeriodicThread::TPeriodicThread(std::function<std::chrono::milliseconds()> firstWait,
                                 std::chrono::milliseconds period,
                                 std::function<void(std::stop_token)> work)
    : m_firstWait(std::move(firstWait)),
      m_period(period),
      m_work(std::move(work)),
      m_thread([this](std::stop_token stop) { Loop(stop); }) {}

TPeriodicThread::~TPeriodicThread() {
  m_thread.request_stop();
  m_wake.notify_all();
}

void TPeriodicThread::Loop(std::stop_token stop) {
  for (auto wait = m_firstWait();; wait = m_period) {
    {
      std::unique_lock lock(m_mutex);
      m_wake.wait_for(lock, stop, wait, [] { return false; });
    }
    if (stop.stop_requested()) return;
    m_work(stop);
  }
}

}  // namespace solvane::server
