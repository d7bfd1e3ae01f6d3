#include "ui/shell/ScreenCall.h"

#include <QCoreApplication>
#include <QLabel>
#include <QThreadPool>
#include <QTreeWidget>
#include <QWidget>

namespace solvane {

namespace {

// A few workers: a screen holds at most one call at a time, and a call
// mostly waits for the server.
QThreadPool& CallPool() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool;
    p->setMaxThreadCount(4);
    return p;
  }();
  return *pool;
}

}  // namespace

TScreenCalls::TScreenCalls(QWidget* screen) : QObject(screen), m_screen(screen) {}

void TScreenCalls::SetHeld(std::vector<QWidget*> held) { m_held.assign(held.begin(), held.end()); }

void TScreenCalls::Post(std::function<void()> work, std::function<void()> deliver, bool command) {
  const std::uint64_t generation = m_generation;
  ++m_inFlight;
  if (m_pending++ == 0) SetBusy(true);
  QPointer<TScreenCalls> self(this);
  CallPool().start([work = std::move(work), deliver = std::move(deliver), self = std::move(self),
                    generation, command]() mutable {
    try {
      work();
    } catch (...) {
      // A result left as made: the screen still leaves its busy state.
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [deliver = std::move(deliver), self = std::move(self), generation, command] {
          if (self) self->Arrived(generation, command, deliver);
        },
        Qt::QueuedConnection);
  });
}

void TScreenCalls::Arrived(std::uint64_t generation, bool command,
                           const std::function<void()>& deliver) {
  --m_inFlight;
  const bool current = generation == m_generation;
  if (current && --m_pending == 0) SetBusy(false);
  if (current || command) deliver();
  emit Settled();
}

void TScreenCalls::MoveOn() {
  ++m_generation;
  if (m_pending == 0) return;
  m_pending = 0;
  SetBusy(false);
}

void TScreenCalls::SetBusy(bool busy) {
  if (!busy) {
    for (const QPointer<QWidget>& w : m_disabled)
      if (w) w->setEnabled(true);
    m_disabled.clear();
    m_screen->unsetCursor();
    if (m_busyNote) m_busyNote->hide();
    return;
  }
  std::vector<QPointer<QWidget>> held = m_held;
  if (held.empty()) held.emplace_back(m_screen);
  for (const QPointer<QWidget>& w : held) {
    if (!w || !w->isEnabled()) continue;
    w->setEnabled(false);
    m_disabled.push_back(w);
  }
  m_screen->setCursor(Qt::BusyCursor);
  if (!m_busyNote) {
    m_busyNote = new QLabel(QString::fromUtf8("正在处理,请稍候..."), m_screen);
    m_busyNote->setObjectName("BusyNote");
    m_busyNote->setStyleSheet(
        "QLabel { background: #fff8c4; border: 1px solid #c8b24a;"
        " padding: 3px 8px; color: #5a4a00; }");
  }
  m_busyNote->adjustSize();
  // In the middle, over the lists the call will fill, clear of the buttons.
  m_busyNote->move(std::max(0, (m_screen->width() - m_busyNote->width()) / 2),
                   std::max(0, (m_screen->height() - m_busyNote->height()) / 2));
  m_busyNote->raise();
  m_busyNote->show();
}

void TScreenCalls::WaitForAll() { CallPool().waitForDone(); }

TItemRef::TItemRef(QTreeWidgetItem* item) {
  if (!item || !item->treeWidget()) return;
  m_tree = item->treeWidget();
  m_index = m_tree->indexFromItem(item);
}

QTreeWidgetItem* TItemRef::Get() const {
  return m_tree && m_index.isValid() ? m_tree->itemFromIndex(m_index) : nullptr;
}

}  // namespace solvane
