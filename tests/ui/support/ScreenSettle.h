#pragma once
// Waiting in a GUI test for the server calls a screen started: the event
// loop runs until none of them is on its way.

class QWidget;

namespace solvane::testing {

// True once no call of screen (or of a widget inside it) is on its way,
// those the screen moved on from included; false after timeoutMs.
bool Settle(QWidget* screen, int timeoutMs = 20000);

}  // namespace solvane::testing
