// For the start-up benchmark alone: with O3EDIT_REPORT_READY set in the environment, a program
// prints "ready NS" on its standard output once its window has been painted for the first time
// and its event loop then waits with nothing left to do, NS being the steady clock's reading in
// nanoseconds. The benchmark compares that with the moment it started the program. Without the
// variable nothing is watched.
#pragma once

class QWidget;

// Watches window's first paint, and the event loop's first wait after it.
void ReportWhenReady(QWidget& window);
