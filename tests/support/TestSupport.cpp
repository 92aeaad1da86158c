/*
 * Helpers the tests share: a raw pseudo-terminal pair whose master end a test reads and writes,
 * waits that keep the Qt event loop running, counts of open descriptors and threads read from
 * /proc, build and source folders from the environment, temporary folders kept for the process's
 * life, PDF text and word boxes from the pdftotext tool, and a paint counter. The pair's reads and
 * waitUntil both pump events between checks, so the program under test goes on running while a
 * test waits on it.
 */
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

namespace testsupport {

// The 256-byte buffer receives the slave's device path from openpty; failure throws, so a
// constructed pair always holds two open descriptors.
PtyPair::PtyPair() {
    char name[256] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    slavePath_ = name;
    // Raw on both ends so that the bytes pass untouched.
    termios t{};
    tcgetattr(slave_, &t);
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
    // Close-on-exec, so that a child started with exec, such as a simulator, keeps neither end
    // open.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
}

PtyPair::~PtyPair() {
    closeMaster();
    closeSlave();
}

// Setting -1 makes a second close, or the destructor after an explicit close, do nothing instead
// of closing a number since given to another file.
void PtyPair::closeMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

void PtyPair::closeSlave() {
    if (slave_ >= 0) ::close(slave_);
    slave_ = -1;
}

// Loops on partial writes until every byte is out; EINTR and EAGAIN retry at once, and any other
// error throws with the rest unsent.
void PtyPair::writeMaster(const std::string &bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            throw std::runtime_error("write to pty master failed");
        }
        done += size_t(n);
    }
}

// Returns at most `count` bytes, and fewer when the timeout passes, the read sees end of file, or
// poll reports only a hangup or error.
std::string PtyPair::readMaster(size_t count, std::chrono::milliseconds timeout) {
    std::string out;
    QDeadlineTimer deadline(timeout.count());
    while (out.size() < count) {
        pollfd p{master_, POLLIN, 0};
        int left = int(deadline.remainingTime());
        if (left <= 0) break;
        // Keep the GUI thread's queue moving while the program under test writes.
        int r = ::poll(&p, 1, std::min(left, 10));
        if (r > 0 && (p.revents & POLLIN)) {
            char buf[256];
            // Never asks for more than is still missing, so bytes beyond `count` stay in the
            // terminal for the next read.
            ssize_t n = ::read(master_, buf, std::min(sizeof buf, count - out.size()));
            if (n > 0)
                out.append(buf, size_t(n));
            else if (n == 0)
                break;
        } else if (r > 0) {
            // Events without POLLIN, such as POLLHUP once the slave is closed, end the read rather
            // than spin until the deadline.
            break;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return out;
}

bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout.count());
    while (!done()) {
        // Checks once more after the deadline, so a condition met during the last round of events
        // still returns true.
        if (deadline.hasExpired()) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        QThread::usleep(200);
    }
    return true;
}

int openDescriptorCount() {
    int n = 0;
    if (DIR *d = opendir("/proc/self/fd")) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
        // Entries "." and ".." are skipped above; 0 is returned when /proc cannot be listed.
        --n; // the descriptor of the listing itself
    }
    return n;
}

std::string binDir() {
    if (const char *v = std::getenv("METER_BIN_DIR")) return v;
    return QCoreApplication::applicationDirPath().toStdString() + "/../bin";
}

std::string sourceDir() {
    if (const char *v = std::getenv("METER_SOURCE_DIR")) return v;
    return ".";
}

std::string makeTempDir() {
    // The static list keeps every QTemporaryDir alive until the program exits, so each returned
    // path stays valid; the folders go at exit.
    static std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    dirs.push_back(std::make_unique<QTemporaryDir>());
    return dirs.back()->path().toStdString();
}

namespace {
// What pdftotext writes to its standard output with these arguments.
QString pdftotext(const QStringList &args, int timeoutMs) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    // The wait's result is not checked: the output comes back as it stands, empty when pdftotext
    // wrote nothing.
    p.waitForFinished(timeoutMs);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// pdftotext -bbox writes XHTML: <page width=".." height=".."> and <word xMin=".." ..>text</word>.
QString pdfBoxes(const QString &pdf) { return pdftotext({QStringLiteral("-bbox"), pdf, QStringLiteral("-")}, 60000); }
} // namespace

QString pdfText(const QString &pdf, bool keepLayout) {
    QStringList args;
    if (keepLayout) args << QStringLiteral("-layout");
    args << pdf << QStringLiteral("-");
    return pdftotext(args, 30000);
}

std::vector<PdfWord> pdfWords(const QString &pdf) {
    std::vector<PdfWord> words;
    static const QRegularExpression tag(
        QStringLiteral("<page |<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" "
                       "yMax=\"([-0-9.]+)\">([^<]*)</word>"));
    // Each "<page " match starts the next page, numbered from 1; a word matched before any page
    // tag would get page 0.
    int page = 0;
    const QString xml = pdfBoxes(pdf);
    for (auto it = tag.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        const double x0 = m.captured(1).toDouble(), y0 = m.captured(2).toDouble();
        words.push_back({page, QRectF(QPointF(x0, y0), QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())),
                         m.captured(5)});
    }
    return words;
}

QSizeF pdfPageSize(const QString &pdf) {
    static const QRegularExpression size(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\""));
    const auto m = size.match(pdfBoxes(pdf));
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

std::vector<int> threadIds() {
    std::vector<int> ids;
    if (DIR *d = opendir("/proc/self/task")) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.') ids.push_back(std::atoi(e->d_name));
        closedir(d);
    }
    return ids;
}

int threadCount() { return int(threadIds().size()); }

char threadState(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The state is the first character after ") "; a missing or short stat line gives '?'.
    const size_t close = line.rfind(')'); // the name may hold blanks
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
}

void processPendingDeletes() {
    // Three rounds, so that objects whose destructors post further deferred deletes are deleted as
    // well.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

PaintWatch::PaintWatch(QObject *widget) { widget->installEventFilter(this); }

bool PaintWatch::eventFilter(QObject *, QEvent *event) {
    if (event->type() == QEvent::Paint) ++paints_;
    // Returning false only counts the paint; the widget still receives and handles it.
    return false;
}

} // namespace testsupport
