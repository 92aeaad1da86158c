// The form designer's plugin of our components: SciGraph on the page "Additional",
// TComm on "Samples", TVersionInfo on "Vadro". Qt Designer and QUiLoader both make
// the components through it; only the designer initialises it, so a component made
// for a form the designer edits is in its design state and one made by QUiLoader (or
// for the designer's preview) is not. Either way the component's Loaded runs once the
// form has been read, that is when the event loop next runs: QUiLoader has no hook at
// the end of a form.

#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QDesignerFormWindowInterface>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include <QIcon>
#include <QObject>
#include <QPointer>

#include <functional>

#include "chart/SciGraphCtl.h"
#include "designer/Components.h"

namespace {

using components::Picture;

struct Description {
    const char *name;
    const char *group;
    const char *toolTip;
    const char *whatsThis;
    const char *includeFile;
    Picture picture;
    int width, height;
};

constexpr Description kSciGraph{"SciGraph",
                                "Additional",
                                "SciGraph chart control",
                                "A chart: subsets of points drawn as lines, bars, points and more, with titles, "
                                "axes, a legend, zoom and hot spots. Data are set from code.",
                                "chart/SciGraphCtl.h",
                                Picture::Chart,
                                320,
                                240};
constexpr Description kComm{"TComm",
                            "Samples",
                            "TComm serial port component (non-visual)",
                            "A serial port with its line settings and event thread; no window of its own.",
                            "designer/Components.h",
                            Picture::Comm,
                            0,
                            0};
constexpr Description kVersionInfo{"TVersionInfo",
                                   "Vadro",
                                   "TVersionInfo: the program's file version in a label (non-visual)",
                                   "Writes the program file's version text into the label named by "
                                   "FileVersionLabel; no window of its own.",
                                   "designer/Components.h",
                                   Picture::VersionInfo,
                                   0,
                                   0};

class ComponentPlugin : public QObject, public QDesignerCustomWidgetInterface {
    Q_OBJECT
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    ComponentPlugin(const Description &d, QObject *parent) : QObject(parent), d_(d) {}

    QString name() const override { return QString::fromLatin1(d_.name); }
    QString group() const override { return QString::fromLatin1(d_.group); }
    QString toolTip() const override { return QString::fromLatin1(d_.toolTip); }
    QString whatsThis() const override { return QString::fromLatin1(d_.whatsThis); }
    QString includeFile() const override { return QString::fromLatin1(d_.includeFile); }
    QIcon icon() const override { return QIcon(components::ComponentPixmap(d_.picture, 32)); }
    bool isContainer() const override { return false; }
    bool isInitialized() const override { return core_ != nullptr; }
    void initialize(QDesignerFormEditorInterface *core) override { core_ = core; }

    QString domXml() const override {
        // A non-visual component's size is its icon's; a chart starts at a usable size.
        const QString geometry = d_.width ? QStringLiteral("  <property name=\"geometry\">\n"
                                                           "   <rect><x>0</x><y>0</y><width>%1</width>"
                                                           "<height>%2</height></rect>\n"
                                                           "  </property>\n")
                                                .arg(d_.width)
                                                .arg(d_.height)
                                          : QString();
        // Names as a form of the class library names its components: Comm1, VersionInfo1.
        QString base = name();
        if (base.startsWith(QLatin1Char('T'))) base.remove(0, 1);
        return QStringLiteral("<ui language=\"c++\">\n <widget class=\"%1\" name=\"%2\">\n%3 </widget>\n</ui>\n")
            .arg(name(), base + QLatin1Char('1'), geometry);
    }

    QWidget *createWidget(QWidget *parent) override {
        const bool designing = core_ && (!parent || QDesignerFormWindowInterface::findFormWindow(parent));
        QWidget *w = nullptr;
        std::function<void()> loaded;
        if (d_.picture == Picture::Chart) {
            auto *chart = new SciGraph(parent);
            chart->SetDesigning(designing);
            chart->SetLoading(true);
            keepName(chart, chart);
            loaded = [chart] { chart->Loaded(); };
            w = chart;
        } else {
            components::TComponentIcon *icon = nullptr;
            if (d_.picture == Picture::Comm) {
                auto *comm = new TComm(parent);
                keepName(comm, comm->Component());
                icon = comm;
            } else {
                auto *info = new TVersionInfo(parent);
                keepName(info, info->Component());
                if (designing) watchRemovals(info);
                icon = info;
            }
            icon->SetDesigning(designing);
            if (designing) {
                icon->SetFormRoot([icon]() -> QWidget * {
                    auto *form = QDesignerFormWindowInterface::findFormWindow(icon);
                    return form && form->mainContainer() ? form->mainContainer() : icon->window();
                });
            }
            loaded = [icon] { icon->Loaded(); };
            w = icon;
        }
        QMetaObject::invokeMethod(w, loaded, Qt::QueuedConnection);
        return w;
    }

private:
    // The class library's Name is the widget's objectName.
    static void keepName(QWidget *w, forms::TComponent *component) {
        QObject::connect(w, &QObject::objectNameChanged, w,
                         [component](const QString &name) { component->SetName(name); });
    }

    // A label the designer takes off the form (deleted or cut, kept for undo) is gone
    // for the component, as a deleted one is.
    static void watchRemovals(TVersionInfo *info) {
        QMetaObject::invokeMethod(
            info,
            [info] {
                if (auto *form = QDesignerFormWindowInterface::findFormWindow(info))
                    QObject::connect(form, &QDesignerFormWindowInterface::widgetRemoved, info,
                                     [info](QWidget *w) { info->WidgetRemoved(w); });
            },
            Qt::QueuedConnection);
    }

    const Description &d_;
    QDesignerFormEditorInterface *core_ = nullptr;
};

class MeterDesignerPlugin : public QObject, public QDesignerCustomWidgetCollectionInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface")
    Q_INTERFACES(QDesignerCustomWidgetCollectionInterface)

public:
    explicit MeterDesignerPlugin(QObject *parent = nullptr) : QObject(parent) {
        for (const Description *d : {&kSciGraph, &kComm, &kVersionInfo}) widgets_.append(new ComponentPlugin(*d, this));
    }
    QList<QDesignerCustomWidgetInterface *> customWidgets() const override { return widgets_; }

private:
    QList<QDesignerCustomWidgetInterface *> widgets_;
};

} // namespace

#include "MeterDesignerPlugin.moc"
