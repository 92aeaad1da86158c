#pragma once
// The windows a loop reads into, fills or saves from while it lets events run. The user
// may close any of them inside the events, and a closed child frees itself: the loop
// lets its events run through the guard and stops as soon as one of them has gone.

#include <QObject>
#include <QPointer>

#include <initializer_list>
#include <vector>

namespace forms {

class TWindowGuard {
public:
    TWindowGuard(std::initializer_list<QObject *> windows);

    // Every window given is still there.
    bool Alive() const;
    // Handles the events that are waiting (Application->ProcessMessages), then says
    // whether every window is still there.
    bool ProcessMessages();

private:
    std::vector<QPointer<QObject>> windows_;
};

} // namespace forms
