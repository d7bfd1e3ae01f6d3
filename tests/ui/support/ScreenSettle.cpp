#include "ScreenSettle.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QWidget>

#include "ui/shell/ScreenCall.h"

namespace solvane::testing {

namespace {

bool AnyBusy(QWidget* screen) {
  for (const TScreenCalls* calls : screen->findChildren<TScreenCalls*>())
    if (calls->InFlight() > 0) return true;
  return false;
}

}  // namespace

bool Settle(QWidget* screen, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  QCoreApplication::processEvents();
  while (screen && AnyBusy(screen)) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  QCoreApplication::processEvents();
  return true;
}

}  // namespace solvane::testing
