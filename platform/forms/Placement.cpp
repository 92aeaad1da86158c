/*
 * Attaches a named child object to the widget that watches its Move, Resize and Show events and
 * runs the rule on it, never consuming an event. As a child, the keeper is deleted with the
 * widget, and a keeper found under the same name blocks a second one.
 */
#include "Placement.h"

#include <QEvent>
#include <QWidget>

#include <utility>

namespace forms {

namespace {

class PlacementKeeper : public QObject {
public:
    PlacementKeeper(QWidget *widget, const QString &name, std::function<void(QWidget *)> keep)
        : QObject(widget), keep_(std::move(keep)) {
        setObjectName(name);
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        const QEvent::Type t = event->type();
        // busy_ stops a move or resize made inside keep_ from calling keep_ again.
        if ((t == QEvent::Move || t == QEvent::Resize || t == QEvent::Show) && !busy_) {
            busy_ = true;
            keep_(static_cast<QWidget *>(watched));
            busy_ = false;
        }
        return false;
    }

private:
    std::function<void(QWidget *)> keep_;
    bool busy_ = false;
};

} // namespace

void KeepPlacement(QWidget *widget, const QString &name, std::function<void(QWidget *)> keep) {
    if (!widget || widget->findChild<PlacementKeeper *>(name, Qt::FindDirectChildrenOnly)) return;
    new PlacementKeeper(widget, name, std::move(keep));
}

} // namespace forms
