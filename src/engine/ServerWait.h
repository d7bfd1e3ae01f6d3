#pragma once
// A run's wait for a server it lost. A file whose transfer or check ends
// because the connection was lost does not fail: it goes back to the queue
// and the run waits, with the task still running, until the pool has
// reconnected (the pool brings dropped connections back with its back-off).
// Only when the wait outlasts its window do such files fail as "server
// unreachable".
//
// The window: the task's start window when it is scheduled with one
// (DelayExcuteMinute of 2 or more), and never less than the minimum, two
// minutes unless the environment variable SOLVANE_SERVER_WAIT_SECONDS gives
// another number of seconds (tests shorten it; read once, when the engine
// is made).
//
// One wait per run (identified by the run's serial); an outage ends when the
// server answers a request of the run again. Once a window has passed, the
// run waits no more: its remaining files fail as they come.
//
// Thread safety: every operation takes the wait's own lock; callers may hold
// the task's lock (it comes first in the engine's lock order).

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

namespace solvane {

class TTaskObject;

class TRunServerWait {
 public:
  using TClock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kDefaultMinimum{120};

  TRunServerWait();

  // The minimum window (tests; the environment's value otherwise).
  void SetMinimumWindow(std::chrono::milliseconds window);
  std::chrono::milliseconds MinimumWindow() const;
  // The window of task: its start window, at least the minimum.
  // REQUIRES: the task's lock held or the task not shared yet.
  std::chrono::milliseconds WindowOf(const TTaskObject& task) const;

  // A file of run `serial` of task lost the server. True: keep the file
  // queued, the run waits (the task says so); false: this run's wait has
  // already passed its window, the file fails.
  bool NoteLost(TTaskObject& task, std::uint64_t serial);
  // The server answered a request of run `serial`: the outage is over.
  void NoteAnswered(std::uint64_t serial);
  // Whether run `serial` waits for the server now (nothing is handed out).
  bool IsWaiting(std::uint64_t serial) const;

  enum class TVerdict { NotWaiting, StillWaiting, ServerBack, GaveUp };
  // The dispatcher's look at a waiting run: reachable tells whether the
  // pool has a connection up again. Ends the wait when it is (ServerBack)
  // or when the window has passed (GaveUp); the task's flag follows.
  TVerdict Look(TTaskObject& task, std::uint64_t serial, bool reachable,
                TClock::time_point now = TClock::now());

 private:
  mutable std::mutex m_mutex;
  std::chrono::milliseconds m_minimum{kDefaultMinimum};
  std::uint64_t m_serial = 0;  // the run the fields below belong to
  bool m_waiting = false;
  bool m_gaveUp = false;
  std::optional<TClock::time_point> m_since;  // first loss of this outage
  std::chrono::milliseconds m_window{kDefaultMinimum};
};

}  // namespace solvane
