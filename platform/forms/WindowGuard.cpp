/*
 * Keeps the windows as QPointers, which become null once a window is destroyed.
 */
#include "WindowGuard.h"

#include "Application.h"

#include <algorithm>

namespace forms {

TWindowGuard::TWindowGuard(std::initializer_list<QObject *> windows) : windows_(windows.begin(), windows.end()) {}

bool TWindowGuard::Alive() const {
    return std::none_of(windows_.begin(), windows_.end(), [](const QPointer<QObject> &w) { return w.isNull(); });
}

bool TWindowGuard::ProcessMessages() {
    // Checked both before and after, since the events themselves may close a window.
    if (!Alive()) return false;
    Application->ProcessMessages();
    return Alive();
}

} // namespace forms
