#pragma once
// A non-visual component on a Qt form. The form designer places widgets only, so such
// a component rides on a small widget: in the designer it is the component's icon with
// its name below, which carries the component's published properties; at run time it
// is hidden for good and takes no space.

#include <QPixmap>
#include <QWidget>

#include <functional>

namespace components {

enum class Picture { Chart, Comm, VersionInfo };
// The palette and form icon of a component, drawn at the given size.
QPixmap ComponentPixmap(Picture picture, int size);

class TComponentIcon : public QWidget {
    Q_OBJECT

public:
    TComponentIcon(Picture picture, QWidget *parent);

    // Switches between the designer's icon and the run-time state (hidden, no size),
    // the component's state with it. Set before the stored properties are applied.
    virtual void SetDesigning(bool designing);
    bool Designing() const { return designing_; }

    // The widget under which names of other components of the same form are looked up:
    // the designer's form, else this widget's window.
    void SetFormRoot(std::function<QWidget *()> root) { formRoot_ = std::move(root); }
    QWidget *FormRoot() const;

    // After the form's stored description has been read: the component's Loaded.
    virtual void Loaded() = 0;

    void setVisible(bool visible) override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void fitToName();

    Picture picture_;
    bool designing_ = false;
    std::function<QWidget *()> formRoot_;
};

} // namespace components
