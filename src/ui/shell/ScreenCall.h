#pragma once
// A screen's server call (or mail-store read) off the GUI thread. The work
// runs on a worker; its result comes back as a queued call on the GUI
// thread to the screen that asked. Meanwhile the screen shows it is busy
// and refuses input to the widgets it holds (the whole screen unless it
// names fewer). The work gets values, never widgets or tree items: a click
// elsewhere cannot free what it uses.
//
// A screen that moves on (a reset of its trees, a new opening) calls
// MoveOn(): results of the calls in flight are then dropped, as they are
// when the screen is gone. A command (a change on the server the user must
// hear about) is told its outcome even after MoveOn, as long as the screen
// lives; its completion must not rely on the screen's old state.

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace solvane {

class TScreenCalls : public QObject {
  Q_OBJECT
 public:
  // screen: shown busy while a call of its current generation runs.
  explicit TScreenCalls(QWidget* screen);

  // Widgets refused while a call runs; the whole screen when none are named.
  void SetHeld(std::vector<QWidget*> held);

  // Runs work on a worker; done(result) on the GUI thread, unless the
  // screen moved on meanwhile or is gone.
  template <class R>
  void Run(std::function<R()> work, std::function<void(R&)> done) {
    Start(std::move(work), std::move(done), false);
  }
  // As Run, but done also runs after MoveOn (never after the screen is gone).
  template <class R>
  void RunCommand(std::function<R()> work, std::function<void(R&)> done) {
    Start(std::move(work), std::move(done), true);
  }

  // The results of the calls in flight go nowhere; the screen is no longer
  // busy for them.
  void MoveOn();
  bool Busy() const { return m_pending > 0; }
  // Calls on their way, those moved on from included.
  int InFlight() const { return m_inFlight; }
  std::uint64_t Generation() const { return m_generation; }

  // Waits until no call runs (at exit, before the shared state goes).
  static void WaitForAll();

 signals:
  // After every delivered or dropped result (tests wait on it).
  void Settled();

 private:
  template <class R>
  void Start(std::function<R()> work, std::function<void(R&)> done, bool command) {
    auto result = std::make_shared<R>();
    Post([work = std::move(work), result] { *result = work(); },
         [done = std::move(done), result] { done(*result); }, command);
  }
  // Runs work on a worker, then back on the GUI thread deliver (when due).
  void Post(std::function<void()> work, std::function<void()> deliver, bool command);
  void Arrived(std::uint64_t generation, bool command, const std::function<void()>& deliver);
  void SetBusy(bool busy);

  QWidget* m_screen;
  std::vector<QPointer<QWidget>> m_held;
  std::vector<QPointer<QWidget>> m_disabled;  // what SetBusy turned off
  QLabel* m_busyNote = nullptr;
  std::uint64_t m_generation = 0;
  int m_pending = 0;  // calls of the current generation in flight
  int m_inFlight = 0;
};

// A tree node a completion comes back to: null once the node (or its tree)
// is gone, never a dangling pointer.
class TItemRef {
 public:
  TItemRef() = default;
  explicit TItemRef(QTreeWidgetItem* item);
  QTreeWidgetItem* Get() const;

 private:
  QPointer<QTreeWidget> m_tree;
  QPersistentModelIndex m_index;
};

}  // namespace solvane
