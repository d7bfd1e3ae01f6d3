#include "engine/ServerWait.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tasks/Unit_Handler_Define.h"

namespace solvane {

namespace {

// SOLVANE_SERVER_WAIT_SECONDS, when it is a number of seconds (fractions
// allowed); the default otherwise.
std::chrono::milliseconds MinimumFromEnvironment() {
  const char* text = std::getenv("SOLVANE_SERVER_WAIT_SECONDS");
  if (!text || !*text) return TRunServerWait::kDefaultMinimum;
  char* end = nullptr;
  const double seconds = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(seconds >= 0) || seconds > 86400.0)
    return TRunServerWait::kDefaultMinimum;
  return std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000));
}

}  // namespace

TRunServerWait::TRunServerWait() : m_minimum(MinimumFromEnvironment()) {}

void TRunServerWait::SetMinimumWindow(std::chrono::milliseconds window) {
  std::lock_guard lock(m_mutex);
  m_minimum = window;
}

std::chrono::milliseconds TRunServerWait::MinimumWindow() const {
  std::lock_guard lock(m_mutex);
  return m_minimum;
}

std::chrono::milliseconds TRunServerWait::WindowOf(const TTaskObject& task) const {
  const TTaskSchedule& s = task.ScheduleInfo;
  std::chrono::milliseconds startWindow{0};
  if (s.IsEnableSchedule && s.DelayExcuteMinute >= 2)
    startWindow = std::chrono::minutes(s.DelayExcuteMinute);
  return std::max(MinimumWindow(), startWindow);
}

bool TRunServerWait::NoteLost(TTaskObject& task, std::uint64_t serial) {
  const std::chrono::milliseconds window = WindowOf(task);
  std::lock_guard lock(m_mutex);
  if (m_serial != serial) {
    m_serial = serial;
    m_waiting = m_gaveUp = false;
    m_since.reset();
  }
  if (m_gaveUp) return false;
  if (!m_since) {
    m_since = TClock::now();
    m_window = window;
  }
  m_waiting = true;
  task.SetWaitingForServer(true);
  return true;
}

void TRunServerWait::NoteAnswered(std::uint64_t serial) {
  std::lock_guard lock(m_mutex);
  if (m_serial == serial && !m_waiting) m_since.reset();
}

bool TRunServerWait::IsWaiting(std::uint64_t serial) const {
  std::lock_guard lock(m_mutex);
  return m_serial == serial && m_waiting;
}

TRunServerWait::TVerdict TRunServerWait::Look(TTaskObject& task, std::uint64_t serial,
                                              bool reachable, TClock::time_point now) {
  std::lock_guard lock(m_mutex);
  if (m_serial != serial || !m_waiting) return TVerdict::NotWaiting;
  if (reachable) {
    // The outage's start stays until a request of the run is answered, so
    // a server that keeps dropping at once still meets the window.
    m_waiting = false;
  } else if (m_since && now - *m_since >= m_window) {
    m_waiting = false;
    m_gaveUp = true;
  } else {
    return TVerdict::StillWaiting;
  }
  task.SetWaitingForServer(false);
  return m_gaveUp ? TVerdict::GaveUp : TVerdict::ServerBack;
}

}  // namespace solvane
