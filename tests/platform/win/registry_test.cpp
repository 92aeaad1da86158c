#include "platform/win/Registry.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace win;

namespace {

class WinRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        home = QString::fromStdString(testsupport::makeTempDir());
        setenv("XDG_CONFIG_HOME", home.toLocal8Bit().constData(), 1);
    }
    QString home;
};

// What the main form does at start and at exit: any failure falls back to the default.
int readOr(TRegistry &reg, const char *name, int fallback) {
    try {
        return reg.ReadInteger(name);
    } catch (const std::exception &) {
        return fallback;
    }
}

TEST_F(WinRegistry, FirstStartCreatesTheKeyAndMissingValuesRaise) {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(reg.OpenKey("\\SOFTWARE\\Vadro", false));
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Vadro", true));
    EXPECT_EQ(reg.CurrentPath(), "SOFTWARE\\Vadro");
    const QString file = home + "/registry/HKEY_LOCAL_MACHINE/SOFTWARE/Vadro.ini";
    EXPECT_EQ(TRegistry::KeyFile(HKEY_LOCAL_MACHINE, "\\SOFTWARE\\Vadro"), file);
    EXPECT_TRUE(QFile::exists(file));

    EXPECT_FALSE(reg.ValueExists("RealTimeRate"));
    try {
        reg.ReadInteger("RealTimeRate");
        FAIL() << "no exception";
    } catch (const ERegistryException &e) {
        EXPECT_EQ(e.Message(), "Failed to get data for 'RealTimeRate'");
    }
    EXPECT_EQ(readOr(reg, "RealTimeRate", 2), 2);
    EXPECT_EQ(readOr(reg, "RegModel", 585), 585);
    EXPECT_EQ(reg.ReadString("Missing"), ""); // the class library's way for strings
}

TEST_F(WinRegistry, ValuesRoundTripAcrossObjectsAndCase) {
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Vadro", true));
        reg.WriteInteger("RealTimeRate", 0);
        reg.WriteInteger("RegModel", 586);
        reg.WriteInteger("Negative", -2147483647 - 1);
        reg.WriteString("Text", "line one\nback\\slash = sign");
        reg.WriteInteger("regmodel", 583); // names ignore case
        reg.CloseKey();
    }
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("software\\VADRO", false)); // so do key names
    EXPECT_EQ(reg.ReadInteger("RealTimeRate"), 0);
    EXPECT_EQ(reg.ReadInteger("RegModel"), 583);
    EXPECT_EQ(reg.ReadInteger("Negative"), -2147483647 - 1);
    EXPECT_EQ(reg.ReadString("Text"), "line one\nback\\slash = sign");
    EXPECT_EQ(reg.GetDataType("Text"), rdString);
    EXPECT_EQ(reg.GetValueNames(), QStringList({"RealTimeRate", "RegModel", "Negative", "Text"}));
    EXPECT_TRUE(reg.DeleteValue("text"));
    EXPECT_FALSE(reg.ValueExists("Text"));
    // Keys of other roots are other files.
    TRegistry user;
    EXPECT_FALSE(user.OpenKey("\\SOFTWARE\\Vadro", false));
}

TEST_F(WinRegistry, WrongTypesRaise) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Palix", true));
    reg.WriteString("S", "12");
    reg.WriteInteger("I", 12);
    EXPECT_THROW(reg.ReadInteger("S"), ERegistryException);
    EXPECT_THROW(reg.ReadString("I"), ERegistryException);
    try {
        reg.ReadInteger("S");
    } catch (const ERegistryException &e) {
        EXPECT_EQ(e.Message(), "Invalid data type for 'S'");
    }
}

TEST_F(WinRegistry, NoOpenKeyAndBadKeyNamesAreRefused) {
    TRegistry reg;
    EXPECT_THROW(reg.ReadInteger("x"), ERegistryException);
    EXPECT_THROW(reg.WriteInteger("x", 1), ERegistryException);
    EXPECT_THROW(reg.ReadString("x"), ERegistryException);
    for (const char *bad : {"\\SOFTWARE\\..\\..\\etc", "a\\\\b", "..", "\\", "a/b"})
        EXPECT_FALSE(reg.OpenKey(bad, true)) << bad;
    EXPECT_FALSE(QFile::exists(home + "/etc.ini"));
    EXPECT_FALSE(QFile::exists(home + "/registry/etc.ini"));
}

// A file damaged by hand or by an old crash loses only its damaged lines.
TEST_F(WinRegistry, DamagedLinesAreIgnored) {
    const QString file = TRegistry::KeyFile(HKEY_LOCAL_MACHINE, "\\SOFTWARE\\Vadro");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Values]\r\nRealTimeRate=dword:abc\r\nRegModel=dword:586\r\ngarbage\r\nBig=dword:99999999999\r\n"
            "X=qword:1\r\nTail=dword:7");
    f.close();
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Vadro", false));
    EXPECT_EQ(readOr(reg, "RealTimeRate", 2), 2);
    EXPECT_EQ(reg.ReadInteger("RegModel"), 586);
    EXPECT_FALSE(reg.ValueExists("Big"));
    EXPECT_FALSE(reg.ValueExists("X"));
    EXPECT_EQ(reg.ReadInteger("Tail"), 7);
    // Writing rewrites the file whole, without the damage and without a temporary left over.
    reg.WriteInteger("RealTimeRate", 5);
    EXPECT_EQ(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files), QStringList({"Vadro.ini"}));
    EXPECT_EQ(reg.ReadInteger("RealTimeRate"), 5);
}

// Names that look like the file's own syntax are stored as given and read back, and
// stay when other values are written; files written before keep reading as they did.
TEST_F(WinRegistry, NamesLikeTheFileSyntaxRoundTrip) {
    const QString file = TRegistry::KeyFile(HKEY_LOCAL_MACHINE, "\\SOFTWARE\\Vadro");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    {
        QFile f(file); // as the layer wrote it so far
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Values]\nRealTimeRate=dword:2\na\\=b=sz:x\\\\y\nsp ace=sz: lead\n");
    }
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Vadro", false));
    EXPECT_EQ(reg.ReadString("a=b"), "x\\y");
    EXPECT_EQ(reg.ReadString("sp ace"), " lead");
    const QStringList names = {"[Values]", "[x", "\\[y", "=", "a=b", "#c", ";d", " e"};
    for (int i = 0; i < names.size(); ++i) reg.WriteInteger(names[i], i);
    reg.WriteInteger("After", 99);
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_TRUE(reg.ValueExists(names[i])) << names[i].toStdString();
        EXPECT_EQ(readOr(reg, names[i].toLatin1().constData(), -1), i) << names[i].toStdString();
    }
    EXPECT_EQ(reg.ReadInteger("RealTimeRate"), 2);
    EXPECT_EQ(reg.ReadString("sp ace"), " lead");
    EXPECT_EQ(reg.GetValueNames().size(), names.size() + 3);
}

// The unnamed value cannot be told from a damaged line in the file: refused, not lost.
TEST_F(WinRegistry, EmptyNameIsRefusedNotLost) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Key", true));
    EXPECT_THROW(reg.WriteString("", "x"), ERegistryException);
    EXPECT_THROW(reg.WriteInteger("", 1), ERegistryException);
    EXPECT_TRUE(reg.GetValueNames().isEmpty());
}

// A key file at the size limit, read value by value: every value is found. That a read
// is one pass over the file, and no search over the names, bench/registry_bench measures.
TEST_F(WinRegistry, LargeKeyReadsInOnePass) {
    const QString file = TRegistry::KeyFile(HKEY_CURRENT_USER, "\\Big");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    QByteArray text = "[Values]\n";
    int count = 0;
    for (; text.size() < (1 << 20) - 40; ++count)
        text += "Value" + QByteArray::number(count) + "=dword:" + QByteArray::number(count) + "\n";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Big", false));
    // Every read parses the whole key: the first, a middle and the last value, and all names.
    for (int i : {0, count / 2, count - 1}) EXPECT_EQ(reg.ReadInteger("VALUE" + QString::number(i)), i);
    EXPECT_EQ(reg.GetValueNames().size(), count);
}

// A key whose folder vanished (or cannot be written) reports the failure.
TEST_F(WinRegistry, WriteThatCannotBeStoredRaises) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Gone\\Key", true));
    reg.WriteInteger("A", 1);
    const QString dir = QFileInfo(TRegistry::KeyFile(HKEY_CURRENT_USER, "\\Gone\\Key")).absolutePath();
    ASSERT_TRUE(QDir(dir).removeRecursively());
    QFile blocker(dir); // a plain file where the folder was
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(reg.WriteInteger("A", 2), ERegistryException);
    EXPECT_TRUE(reg.LastWriteError().contains(TRegistry::KeyFile(HKEY_CURRENT_USER, "\\Gone\\Key")))
        << reg.LastWriteError().toStdString();
    EXPECT_THROW(reg.WriteString("B", "x"), ERegistryException);
    EXPECT_THROW(reg.ReadInteger("A"), ERegistryException);
    TRegistry fresh;
    EXPECT_FALSE(fresh.OpenKey("\\Gone\\Key", true));
    EXPECT_EQ(fresh.LastWriteError(),
              "Cannot create the folder of " + TRegistry::KeyFile(HKEY_CURRENT_USER, "\\Gone\\Key"));
}

// Whatever ends its lines (LF, CR LF, CR alone), a key file reads as written; a write
// keeps what was read.
TEST_F(WinRegistry, LinesEndedAnyWayAreRead) {
    const QString file = TRegistry::KeyFile(HKEY_LOCAL_MACHINE, "\\SOFTWARE\\Vadro");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    for (const char *end : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(QByteArray(end).toHex().toStdString());
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray("[Values]") + end + "RealTimeRate=dword:7" + end + "RegModel=dword:583" + end);
        }
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Vadro", false));
        EXPECT_EQ(readOr(reg, "RealTimeRate", 2), 7);
        EXPECT_EQ(readOr(reg, "RegModel", 585), 583);
        reg.WriteInteger("RealTimeRate", 9);
        EXPECT_EQ(readOr(reg, "RealTimeRate", 2), 9);
        EXPECT_EQ(readOr(reg, "RegModel", 585), 583);
    }
}

// Of a key file over the limit the whole lines of its first megabyte are read (a line
// cut there is not), and a write puts those back with the new value.
TEST_F(WinRegistry, AKeyOverTheLimitIsReadAsFarAsItGoesAndWrittenBack) {
    const QString file = TRegistry::KeyFile(HKEY_LOCAL_MACHINE, "\\SOFTWARE\\Vadro");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    QByteArray text = "[Values]\nRealTimeRate=dword:7\n";
    while (text.size() < (1 << 20) - 100) text += "# not a value of ours, only its length\n";
    text += QByteArray((1 << 20) - 12 - text.size(), '#') + "\n";
    text += "Cut=dword:12345\n"; // the megabyte ends after "Cut=dword:12"
    text += "Late=dword:1\n" + QByteArray(1 << 19, '#') + "\n";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Vadro", false));
    EXPECT_EQ(readOr(reg, "RealTimeRate", 2), 7);
    EXPECT_FALSE(reg.ValueExists("Cut"));
    EXPECT_FALSE(reg.ValueExists("Late"));
    reg.WriteInteger("RegModel", 583);
    EXPECT_LT(QFileInfo(file).size(), 1024);
    EXPECT_EQ(readOr(reg, "RealTimeRate", 2), 7);
    EXPECT_EQ(readOr(reg, "RegModel", 585), 583);
}

// A settings folder that takes no new file: the key's file is written in place while it
// may be; when it may not either, the write raises and says why. As root the writes run
// as nobody, whom the modes stop.
TEST_F(WinRegistry, AFolderThatTakesNoNewFileHasItsKeyWrittenInPlace) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Settings", true));
    reg.WriteInteger("A", 1);
    const QString file = TRegistry::KeyFile(HKEY_CURRENT_USER, "\\Settings");
    const QString folder = QFileInfo(file).absolutePath();
    ::chmod(QFile::encodeName(home).constData(), 0755);
    ::chmod(QFile::encodeName(folder).constData(), 0555);
    ::chmod(QFile::encodeName(file).constData(), 0666);
    const bool root = geteuid() == 0;
    auto asUser = [&](const std::function<void()> &f) {
        if (root) {
            ASSERT_TRUE(setegid(65534) == 0 && seteuid(65534) == 0);
        }
        f();
        if (root && (seteuid(0) != 0 || setegid(0) != 0)) std::abort();
    };
    asUser([&] {
        EXPECT_NO_THROW(reg.WriteInteger("A", 2));
        EXPECT_EQ(reg.LastWriteError(), "");
    });
    EXPECT_EQ(readOr(reg, "A", 0), 2);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"Settings.ini"}));

    ::chmod(QFile::encodeName(file).constData(), 0444);
    asUser([&] {
        EXPECT_THROW(reg.WriteInteger("A", 3), ERegistryException);
        // The reason as the system or the save file words it.
        EXPECT_TRUE(reg.LastWriteError().startsWith("Cannot write " + file + ": "))
            << reg.LastWriteError().toStdString();
    });
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_EQ(readOr(reg, "A", 0), 2);
}

} // namespace
