#pragma once

// Message boxes show texts from outside (station names, server errors) as plain text.

class QMessageBox;

namespace tovalune::platform {

// Sets every label of `box` to plain text. Call it after the texts are set: the
// informative label exists only from setInformativeText() on, and setTextFormat() does
// not reach it in every Qt 6 release.
void showLabelsAsPlainText(QMessageBox& box);

} // namespace tovalune::platform
