#pragma once
// Work that the server does by itself now and then (the store check, the
// prune), each in a thread of its own: first after a wait, then every
// period, until the owner is destroyed.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace solvane::server {

class TPeriodicThread {
 public:
  // firstWait is asked on the thread, once, before the first run. work
  // should return soon once its stop token is requested.
  TPeriodicThread(std::function<std::chrono::milliseconds()> firstWait,
                  std::chrono::milliseconds period, std::function<void(std::stop_token)> work);
  // Stops the thread, after the run in progress.
  ~TPeriodicThread();
  TPeriodicThread(const TPeriodicThread&) = delete;
  TPeriodicThread& operator=(const TPeriodicThread&) = delete;

 private:
  void Loop(std::stop_token stop);

  std::function<std::chrono::milliseconds()> m_firstWait;
  std::chrono::milliseconds m_period;
  std::function<void(std::stop_token)> m_work;
  std::mutex m_mutex;
  std::condition_variable_any m_wake;
  std::jthread m_thread;  // last: started once the members above exist
};

}  // namespace solvane::server
