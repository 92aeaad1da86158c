#pragma once
// A rule that a window's place must keep, applied whenever the window moves, changes
// size or is shown, whoever moved it (the window manager, the MDI area, a stored
// position).

#include <QString>

#include <functional>

class QWidget;

namespace forms {

// Calls `keep` with `widget` after each of its moves, resizes and shows, not for the
// moves `keep` itself makes. A widget takes one rule of a name: a second call with the
// same name changes nothing. The rule goes with the widget.
void KeepPlacement(QWidget *widget, const QString &name, std::function<void(QWidget *)> keep);

} // namespace forms
