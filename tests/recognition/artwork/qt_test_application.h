#pragma once

// The one QApplication of this test program, for the tests that need Qt's event loop or
// widgets. Made on first request (offscreen unless QT_QPA_PLATFORM says otherwise) and
// destroyed at the program's global tear-down; an application object that someone else made
// first is used as it is.

namespace tovalune::test {

// Returns whether the application object can show widgets.
bool ensureQtApplication();

} // namespace tovalune::test
