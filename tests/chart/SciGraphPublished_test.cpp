// The published chart properties as Qt properties, the face the form designer and
// QUiLoader see: the same set as the catalogue's published entries, with their types and
// enumerations, each going through the control's setter to its engine property, and
// re-rendering at design time exactly when the catalogue marks it R.

#include <gtest/gtest.h>

#include <QColor>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QStringList>
#include <QWidget>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "RecordingEngine.h"
#include "chart/SciGraphCtl.h"

using scigraph::Kind;
using scigraph::PropertyInfo;

namespace {

std::map<std::string, const PropertyInfo *> publishedEntries() {
    std::map<std::string, const PropertyInfo *> m;
    for (std::size_t i = 0; i < scigraph::kPropertyCount; ++i)
        if (scigraph::kProperties[i].group == scigraph::Group::Published)
            m[scigraph::kProperties[i].name] = &scigraph::kProperties[i];
    return m;
}

QMetaProperty ownProperty(const char *name) {
    const QMetaObject &mo = SciGraph::staticMetaObject;
    return mo.property(mo.indexOfProperty(name));
}

} // namespace

TEST(SciGraphPublished, QtPropertiesAreTheCataloguesPublishedEntries) {
    const auto entries = publishedEntries();
    ASSERT_EQ(entries.size(), 264u);

    const QMetaObject &mo = SciGraph::staticMetaObject;
    EXPECT_STREQ(mo.className(), "SciGraph");
    std::set<std::string> own;
    for (int i = mo.propertyOffset(); i < mo.propertyCount(); ++i) {
        const QMetaProperty p = mo.property(i);
        own.insert(p.name());
        // None of them stands for one that QWidget publishes already.
        EXPECT_EQ(QWidget::staticMetaObject.indexOfProperty(p.name()), -1) << p.name();
        EXPECT_TRUE(p.isReadable() && p.isWritable() && p.isDesignable() && p.isStored()) << p.name();
    }
    std::set<std::string> catalogue;
    for (const auto &[name, info] : entries) catalogue.insert(name);
    EXPECT_EQ(own, catalogue);

    // The class library's own published properties are QWidget's (geometry, enabled,
    // cursor, toolTip, objectName ...), not declared again under their old names.
    for (const char *name : {"Align", "Cursor", "Enabled", "Height", "Hint", "Left", "Name", "Tag", "Top", "Visible",
                             "Width", "TabOrder", "TabStop"})
        EXPECT_EQ(mo.indexOfProperty(name), -1) << name;

    for (const auto &[name, info] : entries) {
        const QMetaProperty p = ownProperty(name.c_str());
        switch (info->kind) {
            case Kind::Bool: EXPECT_EQ(p.metaType(), QMetaType::fromType<bool>()) << name; break;
            case Kind::Int: EXPECT_EQ(p.metaType(), QMetaType::fromType<int>()) << name; break;
            case Kind::Color: EXPECT_EQ(p.metaType(), QMetaType::fromType<QColor>()) << name; break;
            // The designer edits no single: it is a double there.
            case Kind::Double:
            case Kind::Single: EXPECT_EQ(p.metaType(), QMetaType::fromType<double>()) << name; break;
            case Kind::String: EXPECT_EQ(p.metaType(), QMetaType::fromType<QString>()) << name; break;
            case Kind::Enum: {
                ASSERT_TRUE(p.isEnumType()) << name;
                const QMetaEnum e = p.enumerator();
                EXPECT_STREQ(e.name(), info->type);
                EXPECT_STREQ(e.scope(), "SciGraphCtl");
                const scigraph::EnumInfo *members = scigraph::findEnum(info->type);
                ASSERT_NE(members, nullptr) << info->type;
                QStringList keys;
                for (int k = 0; k < e.keyCount(); ++k) {
                    EXPECT_EQ(e.value(k), k) << name;
                    keys << QString::fromLatin1(e.key(k));
                }
                EXPECT_EQ(keys.join(QStringLiteral(", ")), QString::fromLatin1(members->members)) << name;
                break;
            }
        }
    }
}

// Every published property written through Qt's property system reaches its engine
// property through the control's setter and reads back through its getter; at design
// time the R-marked ones rebuild the picture at once, at run time none does.
TEST(SciGraphPublished, WritesReachTheEngineAndReRenderAsMarked) {
    for (const bool designing : {false, true}) {
        SCOPED_TRACE(designing ? "design time" : "run time");
        RecordingEngine engine;
        auto chart = std::make_unique<SciGraph>(nullptr, engine);
        chart->resize(320, 240);
        chart->Handle();
        chart->SetDesigning(designing);
        int rerendered = 0, marked = 0;
        for (const auto &[name, info] : publishedEntries()) {
            const QMetaProperty p = ownProperty(name.c_str());
            const std::string id = std::to_string(info->id);
            QVariant value;
            std::string call;
            switch (info->kind) {
                case Kind::Bool:
                    value = true;
                    call = "SetInt " + id + " 1";
                    break;
                case Kind::Int:
                    value = 7;
                    call = "SetInt " + id + " 7";
                    break;
                case Kind::Enum: {
                    // Member 1; the three translated types send their own code for it.
                    static_assert(sizeof(eViewingStyle) == 1);
                    const unsigned char one = 1;
                    value = QVariant(p.metaType(), &one);
                    const int code = name == "PlottingMethod" ? 2 : name == "PlottingMethodII" ? 2 : 1;
                    call = "SetInt " + id + " " + std::to_string(code);
                    break;
                }
                case Kind::Color:
                    value = QColor(1, 2, 3);
                    call = "SetInt " + id + " " + std::to_string(0x030201);
                    break;
                case Kind::Double:
                case Kind::Single:
                    value = 0.25;
                    call = "SetMem " + id + " 0 0.25";
                    engine.doubles[info->id] = 0.25;
                    break;
                case Kind::String:
                    value = QStringLiteral("T1");
                    call = "SetString " + id + " \"T1\"";
                    break;
            }
            engine.clear();
            ASSERT_TRUE(p.write(chart.get(), value)) << name;
            ASSERT_FALSE(engine.calls.empty()) << name;
            EXPECT_EQ(engine.calls.front().text, call) << name;
            const bool rerender = engine.has("Reinitialize") && engine.has("ResetImage 0 0");
            EXPECT_EQ(rerender, designing && info->mark == scigraph::Mark::R) << name;
            rerendered += rerender;
            marked += info->mark == scigraph::Mark::R;
            EXPECT_EQ(p.read(chart.get()), value) << name;
        }
        EXPECT_GT(marked, 0);
        EXPECT_EQ(rerendered, designing ? marked : 0);
    }
}
