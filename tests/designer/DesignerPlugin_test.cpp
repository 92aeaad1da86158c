// The components' designer plugin, loaded from the build tree as Qt Designer and
// QUiLoader load it, and a stored form (Components.ui) read through QUiLoader. This
// program carries the version block "2.7.1.4", the version text of its form's label.

#include <gtest/gtest.h>

#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <QDesignerFormEditorInterface>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPluginLoader>
#include <QUiLoader>

#include <map>
#include <memory>

#include "chart/SciGraphCtl.h"
#include "designer/Components.h"
#include "support/TestSupport.h"

namespace {

QDesignerCustomWidgetCollectionInterface *plugin() {
    static QPluginLoader loader(QStringLiteral(METER_DESIGNER_PLUGIN));
    return qobject_cast<QDesignerCustomWidgetCollectionInterface *>(loader.instance());
}

QDesignerCustomWidgetInterface *component(const QString &name) {
    for (QDesignerCustomWidgetInterface *c : plugin()->customWidgets())
        if (c->name() == name) return c;
    return nullptr;
}

// What the designer does with the plugin: hands it its form editor first.
QDesignerFormEditorInterface &designerCore() {
    static QDesignerFormEditorInterface core;
    return core;
}

// A loader that finds our components through the plugin in the build tree, and no other.
void usePlugin(QUiLoader &loader) {
    loader.clearPluginPaths();
    loader.addPluginPath(QFileInfo(QStringLiteral(METER_DESIGNER_PLUGIN)).absolutePath());
}

// The form as a program reads it: QUiLoader finds our components through the plugin.
std::unique_ptr<QWidget> loadForm() {
    QUiLoader loader;
    usePlugin(loader);
    QFile file(QStringLiteral(METER_TEST_FORM));
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    std::unique_ptr<QWidget> form(loader.load(&file));
    EXPECT_TRUE(form) << loader.errorString().toStdString();
    return form;
}

bool designing(const forms::TComponent *c) { return c->ComponentState() & forms::csDesigning; }

// A left click in the middle of the chart's graph; true when the engine reported a
// hot spot for it, that is when the click reached the engine.
bool clickReachesTheEngine(SciGraph *chart) {
    int hotSpots = 0;
    chart->OnGraphHotSpot = [&](forms::TObject *, int, int, double, double) { ++hotSpots; };
    chart->SetAllowGraphHotSpots(true);
    chart->SetSGactions(sgReinitAndReset);
    const QPointF at(chart->width() / 2.0, chart->height() / 2.0);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, at, chart->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(chart, &e);
    }
    return hotSpots > 0;
}

} // namespace

TEST(DesignerPlugin, ListsTheComponentsInTheirGroups) {
    ASSERT_NE(plugin(), nullptr) << "no plugin at " METER_DESIGNER_PLUGIN;
    std::map<QString, QString> groups;
    for (QDesignerCustomWidgetInterface *c : plugin()->customWidgets()) {
        groups[c->name()] = c->group();
        EXPECT_FALSE(c->icon().isNull()) << c->name().toStdString();
        EXPECT_FALSE(c->toolTip().isEmpty());
        EXPECT_FALSE(c->isContainer());
        EXPECT_TRUE(c->domXml().contains(QStringLiteral("class=\"%1\"").arg(c->name()))) << c->domXml().toStdString();
    }
    const std::map<QString, QString> expected{
        {"SciGraph", "Additional"}, {"TComm", "Samples"}, {"TVersionInfo", "Vadro"}};
    EXPECT_EQ(groups, expected);
    EXPECT_EQ(component("SciGraph")->includeFile(), "chart/SciGraphCtl.h");
    EXPECT_EQ(component("TComm")->includeFile(), "designer/Components.h");
    EXPECT_TRUE(component("SciGraph")->domXml().contains("<width>320</width>"));

    // QUiLoader finds them through the same plugin.
    QUiLoader loader;
    usePlugin(loader);
    const QStringList available = loader.availableWidgets();
    for (const char *name : {"SciGraph", "TComm", "TVersionInfo"})
        EXPECT_TRUE(available.contains(QString::fromLatin1(name))) << name;
}

// The designer initialises the plugin; what it then makes is in its design state: the
// chart takes no click to its engine, the non-visual components show their icon, the
// version label reads "#File Version#".
TEST(DesignerPlugin, MakesComponentsInTheirDesignStateForTheDesigner) {
    ASSERT_NE(plugin(), nullptr);
    for (QDesignerCustomWidgetInterface *c : plugin()->customWidgets()) c->initialize(&designerCore());

    QWidget form;
    form.resize(500, 400);
    std::unique_ptr<QWidget> made(component("SciGraph")->createWidget(nullptr));
    auto *chart = qobject_cast<SciGraph *>(made.get());
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(designing(chart));
    chart->setParent(&form);
    chart->setGeometry(10, 10, 320, 240);
    form.show();
    EXPECT_FALSE(clickReachesTheEngine(chart));

    auto *comm = qobject_cast<TComm *>(component("TComm")->createWidget(nullptr));
    ASSERT_NE(comm, nullptr);
    comm->setParent(&form);
    comm->setObjectName(QStringLiteral("Comm1"));
    comm->show();
    EXPECT_TRUE(designing(comm->Component()));
    EXPECT_TRUE(comm->isVisible());
    EXPECT_GE(comm->width(), 28);
    EXPECT_EQ(comm->Component()->Name(), "Comm1");
    // Its setters store and refuse nothing; no device is touched.
    EXPECT_TRUE(comm->setProperty("DeviceName", QStringLiteral("/dev/does-not-exist")));
    EXPECT_TRUE(comm->setProperty("BaudRate", QVariant::fromValue(TComm::br115200)));
    EXPECT_EQ(comm->Component()->DeviceName(), "/dev/does-not-exist");
    EXPECT_EQ(comm->Component()->BaudRate(), serial::Comm::br115200);
    EXPECT_FALSE(comm->Component()->Enabled());

    auto *label = new QLabel(QStringLiteral("6.0.10.166"), &form);
    label->setObjectName(QStringLiteral("Label2"));
    auto *info = qobject_cast<TVersionInfo *>(component("TVersionInfo")->createWidget(nullptr));
    ASSERT_NE(info, nullptr);
    info->setParent(&form);
    EXPECT_TRUE(designing(info->Component()));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !(info->Component()->ComponentState() & forms::csLoading); }));
    info->SetFileVersionLabel(QStringLiteral("Label2"));
    EXPECT_EQ(label->text(), "#File Version#");
    EXPECT_EQ(info->FileVersionLabel(), "Label2");
    // The designer takes the label off the form: the component has no link, no error.
    info->WidgetRemoved(label);
    EXPECT_EQ(info->FileVersionLabel(), "");
    EXPECT_EQ(info->Component()->FileVersionLabel(), nullptr);
}

// A stored form read by QUiLoader: every value reaches the engine or the component as
// the form loads, Loaded follows once all are in, and the components are in their
// run-time state: the chart's engine takes clicks, the icons never show.
TEST(DesignerPlugin, FormLoadsThroughQUiLoaderInTheRunTimeState) {
    std::unique_ptr<QWidget> form = loadForm();
    ASSERT_TRUE(form);
    auto *chart = form->findChild<SciGraph *>(QStringLiteral("SciGraph1"));
    auto *comm = form->findChild<TComm *>(QStringLiteral("Comm1"));
    auto *info = form->findChild<TVersionInfo *>(QStringLiteral("VersionInfo1"));
    auto *label = form->findChild<QLabel *>(QStringLiteral("Label2"));
    ASSERT_TRUE(chart && comm && info && label);

    // The values, read back from the engine through the getters and by engine id.
    scigraph::SciGraphEngine &engine = scigraph::chartEngine();
    const HWND h = chart->GethObject();
    EXPECT_EQ(chart->MainTitle(), "Humidity");
    EXPECT_EQ(chart->SubTitle(), "583, T1 and T2");
    EXPECT_EQ(chart->YAxisLabel(), "%RH");
    EXPECT_EQ(engine.GetInt(h, 2340), 0xE0FFFF); // GraphBackColor, 0x00BBGGRR
    EXPECT_EQ(chart->PlottingMethod(), sgBar);
    EXPECT_EQ(engine.GetInt(h, 3090), 1); // sgBar's engine code
    EXPECT_EQ(chart->ManualScaleControlY(), sgManualMinAndMax);
    EXPECT_DOUBLE_EQ(chart->ManualMinY(), 10.5);
    EXPECT_DOUBLE_EQ(chart->ManualMaxY(), 90);
    EXPECT_FLOAT_EQ(chart->FontSizeGlobalCntl(), 1.25f);
    EXPECT_EQ(chart->Subsets(), 2);
    EXPECT_EQ(chart->Points(), 12);
    EXPECT_FALSE(chart->AllowCustomization());
    EXPECT_FALSE(designing(chart));
    EXPECT_EQ(chart->Name(), "SciGraph1");

    serial::Comm::TComm *c = comm->Component();
    EXPECT_EQ(c->DeviceName(), "/dev/ttyUSB0");
    EXPECT_EQ(c->BaudRate(), serial::Comm::br19200);
    EXPECT_EQ(c->Parity(), serial::Comm::paEven);
    EXPECT_EQ(c->StopBits(), serial::Comm::sb20);
    EXPECT_EQ(c->DataBits(), serial::Comm::da7);
    EXPECT_EQ(c->ReadBufSize(), 1024);
    EXPECT_EQ(c->WriteBufSize(), 2048); // not stored: the constructor's
    EXPECT_EQ(c->EventChars()->XOnChar(), 33);
    EXPECT_TRUE(c->Options() == (serial::Comm::TCommOptions{serial::Comm::coParityCheck, serial::Comm::coNullStrip}));
    EXPECT_TRUE(c->MonitorEvents() == (serial::Comm::TCommEventTypes{serial::Comm::evError, serial::Comm::evRxChar}));
    EXPECT_EQ(c->FlowControl(), serial::Comm::fcCTS);
    EXPECT_FALSE(c->Enabled());
    EXPECT_FALSE(designing(c));

    // Loaded runs once the whole form is in: the label, stored after the component,
    // then shows the program's version text.
    EXPECT_EQ(label->text(), "6.0.10.166");
    ASSERT_TRUE(testsupport::waitUntil([&] { return label->text() == "2.7.1.4"; }));
    EXPECT_EQ(info->Component()->FileVersionLabel(), label);
    EXPECT_EQ(info->FileVersionLabel(), "Label2");
    for (const forms::TComponent *x :
         {static_cast<const forms::TComponent *>(chart), static_cast<const forms::TComponent *>(c),
          static_cast<const forms::TComponent *>(info->Component())})
        EXPECT_EQ(x->ComponentState() & (forms::csDesigning | forms::csLoading), 0u);

    form->show();
    EXPECT_TRUE(chart->isVisible());
    EXPECT_TRUE(clickReachesTheEngine(chart));
    for (QWidget *icon : {static_cast<QWidget *>(comm), static_cast<QWidget *>(info)}) {
        icon->show();
        EXPECT_FALSE(icon->isVisible());
        EXPECT_EQ(icon->size(), QSize(0, 0));
    }
}
