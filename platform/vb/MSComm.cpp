/*
 * Serial port object with MSComm-style properties, built on Win32 overlapped I/O. Settings are
 * validated as text when set and turned into a DCB whenever the port is open. Opening maps
 * CommPort to the enumerated serial ports, opens the device exclusively, creates one manual-reset
 * event each for reads and writes, then runs setUp. Input polls the receive queue. Output writes
 * with a bounded wait and reopens an adapter that vanished and came back on the same path.
 * closePort releases every handle, and the destructor calls it.
 */
#include "MSComm.h"

#include "Runtime.h"
#include "platform/comm/Comm.h"

#include <QStringList>

#include <algorithm>

#include <vector>

namespace vb {

namespace {
constexpr int errInvalidPropertyValue = 380;
constexpr int errInvalidPort = 8002;
constexpr int errPortOpen = 8005;
constexpr int errSettings = 8015;
constexpr int errNotOpen = 8012;
} // namespace

// Expects exactly four comma-separated, trimmed fields. For example, "9600,n,8,1" gives baud 9600,
// parity 'N', 8 data bits and 1 stop bit. Baud must be nonzero, data bits 4 to 8, and stop bits
// exactly "1", "1.5" or "2".
bool ParseSettings(const QString &text, LineSettings &out) {
    const QStringList parts = text.split(',');
    if (parts.size() != 4) return false;
    bool ok = false;
    const unsigned baud = parts[0].trimmed().toUInt(&ok);
    if (!ok || baud == 0) return false;
    const QString parity = parts[1].trimmed().toUpper();
    // The length check matters because contains alone would accept substrings such as "NE".
    if (parity.size() != 1 || !QString("NEOMS").contains(parity)) return false;
    const int data = parts[2].trimmed().toInt(&ok);
    if (!ok || data < 4 || data > 8) return false;
    const QString stop = parts[3].trimmed();
    double stopBits = 0;
    if (stop == "1")
        stopBits = 1;
    else if (stop == "1.5")
        stopBits = 1.5;
    else if (stop == "2")
        stopBits = 2;
    else
        return false;
    // out is written only after every field has passed, so a failed parse leaves it unchanged.
    out.baud = baud;
    out.parity = char(parity[0].unicode());
    out.dataBits = data;
    out.stopBits = stopBits;
    return true;
}

MSComm::~MSComm() { closePort(); }

// Only the range is checked here; whether that port exists is checked at open time.
void MSComm::SetCommPort(int port) {
    if (port < 1 || port > 16) throw RuntimeError(errInvalidPort, "Invalid Port Number");
    if (PortOpen()) throw RuntimeError(errPortOpen, "Port already open");
    commPort_ = std::int16_t(port);
}

// Only parseable text reaches settings_, which is why applySettings ignores ParseSettings' result.
// settings_ is stored before applying, so it holds the new text even if applySettings throws.
void MSComm::SetSettings(const QString &settings) {
    LineSettings parsed;
    if (!ParseSettings(settings, parsed)) throw RuntimeError(errInvalidPropertyValue, "Invalid property value");
    settings_ = settings;
    if (PortOpen()) applySettings();
}

// Zero means Input returns the whole receive queue.
void MSComm::SetInputLen(int count) {
    if (count < 0) throw RuntimeError(errInvalidPropertyValue, "Invalid property value");
    inputLen_ = count;
}

// Starts from the device's current DCB and changes only the fields below. Binary mode is forced
// on, and CTS/DSR and XON/XOFF flow control, null stripping and abort-on-error are all cleared.
void MSComm::applySettings() {
    LineSettings s;
    ParseSettings(settings_, s);
    win::DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!win::GetCommState(handle_, &dcb))
        throw RuntimeError(errSettings, QString::fromStdString(win::SysErrorMessage(win::GetLastError())));
    dcb.BaudRate = s.baud;
    dcb.ByteSize = win::BYTE(s.dataBits);
    dcb.Flags |= win::DCB::fBinary;
    dcb.Flags &= ~(win::DCB::fOutxCtsFlow | win::DCB::fOutxDsrFlow | win::DCB::fOutX | win::DCB::fInX |
                   win::DCB::fNull | win::DCB::fAbortOnError);
    switch (s.parity) {
        case 'E': dcb.Parity = win::EVENPARITY; break;
        case 'O': dcb.Parity = win::ODDPARITY; break;
        case 'M': dcb.Parity = win::MARKPARITY; break;
        case 'S': dcb.Parity = win::SPACEPARITY; break;
        default: dcb.Parity = win::NOPARITY; break;
    }
    if (dcb.Parity == win::NOPARITY)
        dcb.Flags &= ~win::DCB::fParity;
    else
        dcb.Flags |= win::DCB::fParity;
    // A value of 2 maps to two stop bits, 1.5 to one and a half, and anything else to one.
    dcb.StopBits = s.stopBits == 2 ? win::TWOSTOPBITS : s.stopBits == 1.5 ? win::ONE5STOPBITS : win::ONESTOPBIT;
    if (!win::SetCommState(handle_, &dcb))
        throw RuntimeError(errSettings, QString::fromStdString(win::SysErrorMessage(win::GetLastError())));
}

// Closing an already closed port goes through closePort and raises no error.
void MSComm::SetPortOpen(bool open) {
    if (!open) {
        closePort();
        return;
    }
    if (PortOpen()) throw RuntimeError(errPortOpen, "Port already open");
    const std::vector<std::string> ports = win::EnumSerialPorts();
    // CommPort counts from 1, so CommPort 3 opens ports[2], and any number above the count of
    // enumerated ports is invalid.
    if (commPort_ < 1 || size_t(commPort_) > ports.size()) throw RuntimeError(errInvalidPort, "Invalid Port Number");
    const std::string &path = ports[size_t(commPort_) - 1];
    win::HANDLE h = openDevice(path);
    if (h == win::INVALID_HANDLE_VALUE) {
        const win::DWORD err = win::GetLastError();
        // A sharing violation (the port is held elsewhere) is reported as port already open; every
        // other failure is reported as an invalid port.
        throw RuntimeError(err == win::ERROR_SHARING_VIOLATION ? errPortOpen : errInvalidPort,
                           QString::fromStdString(win::OpenFailureText(path, err)));
    }
    handle_ = h;
    path_ = QString::fromStdString(path);
    // These events are manual-reset and start unsignalled; Input and SetOutput reset them before
    // each overlapped operation.
    readEvent_ = win::CreateEventA(nullptr, win::TRUE, win::FALSE, nullptr);
    writeEvent_ = win::CreateEventA(nullptr, win::TRUE, win::FALSE, nullptr);
    // Any setup failure leaves the port fully closed before the error propagates.
    try {
        setUp();
    } catch (...) {
        closePort();
        throw;
    }
}

// Share mode 0 opens the device exclusively, and overlapped mode is required for the OVERLAPPED
// reads and writes used below.
win::HANDLE MSComm::openDevice(const std::string &path) {
    return win::CreateFileA(path.c_str(), win::GENERIC_READ | win::GENERIC_WRITE, 0, nullptr, win::OPEN_EXISTING,
                            win::FILE_FLAG_OVERLAPPED, nullptr);
}

// The setup order is buffer sizes, then line settings, then timeouts, then a purge. Zero write
// timeouts impose no limit, so SetOutput bounds the wait itself.
void MSComm::setUp() {
    if (!win::SetupComm(handle_, InBufferSize, OutBufferSize))
        throw RuntimeError(errSettings, QString::fromStdString(win::SysErrorMessage(win::GetLastError())));
    applySettings();
    // Reads return at once with what is queued: every reader polls.
    win::COMMTIMEOUTS t{win::MAXDWORD, 0, 0, 0, 0};
    if (!win::SetCommTimeouts(handle_, &t))
        throw RuntimeError(errSettings, QString::fromStdString(win::SysErrorMessage(win::GetLastError())));
    // Discards bytes queued before this open or reopen.
    win::PurgeComm(handle_, win::PURGE_RXCLEAR | win::PURGE_TXCLEAR);
}

// The read and write events are kept across the swap. Only a RuntimeError from setUp is caught.
bool MSComm::reopenVanished() {
    if (!Vanished()) return false;
    // The handle of the gone device stays until the new one is set up: a port that
    // cannot be opened again stays open, and vanished, for the next try.
    const win::HANDLE h = openDevice(path_.toStdString());
    if (h == win::INVALID_HANDLE_VALUE) return false;
    const win::HANDLE gone = handle_;
    handle_ = h;
    try {
        setUp();
    } catch (const RuntimeError &) {
        handle_ = gone;
        win::CloseHandle(h);
        return false;
    }
    win::CloseHandle(gone);
    return true;
}

// Each handle is closed only if it is set, and then all are nulled, so a second call changes
// nothing.
void MSComm::closePort() {
    if (handle_) win::CloseHandle(handle_);
    if (readEvent_) win::CloseHandle(readEvent_);
    if (writeEvent_) win::CloseHandle(writeEvent_);
    handle_ = readEvent_ = writeEvent_ = nullptr;
    path_.clear();
}

// The queue length is clamped to 32767 to fit int16. A failed ClearCommError reads as 0.
std::int16_t MSComm::InBufferCount() {
    if (!PortOpen()) throw RuntimeError(errNotOpen, "Operation valid only when the port is open");
    win::DWORD errors = 0;
    win::COMSTAT stat{};
    if (!win::ClearCommError(handle_, &errors, &stat)) return 0;
    return std::int16_t(std::min<win::DWORD>(stat.cbInQue, 0x7FFF));
}

// Returns true only when the port is open and ClearCommError fails with an error that DeviceGone
// accepts.
bool MSComm::Vanished() {
    if (!PortOpen()) return false;
    win::DWORD errors = 0;
    win::COMSTAT stat{};
    if (win::ClearCommError(handle_, &errors, &stat)) return false;
    return win::DeviceGone(win::GetLastError());
}

QByteArray MSComm::Input() {
    if (!PortOpen()) throw RuntimeError(errNotOpen, "Operation valid only when the port is open");
    win::DWORD errors = 0;
    win::COMSTAT stat{};
    if (!win::ClearCommError(handle_, &errors, &stat) || stat.cbInQue == 0) return {};
    win::DWORD want = stat.cbInQue;
    // For example, with 100 bytes queued and InputLen 10, 10 bytes are read and 90 stay queued.
    if (inputLen_ > 0 && win::DWORD(inputLen_) < want) want = win::DWORD(inputLen_);
    QByteArray data(int(want), '\0');
    win::OVERLAPPED ov{};
    ov.hEvent = readEvent_;
    win::ResetEvent(readEvent_);
    win::DWORD got = 0;
    // A pending read is waited out; because of the timeouts it completes with what was queued.
    if (!win::ReadFile(handle_, data.data(), want, &got, &ov)) {
        if (win::GetLastError() != win::ERROR_IO_PENDING || !win::GetOverlappedResult(handle_, &ov, &got, win::TRUE))
            return {};
    }
    data.truncate(int(std::min(got, want)));
    return data;
}

void MSComm::SetOutput(const QByteArray &bytes) {
    if (!PortOpen()) throw RuntimeError(errNotOpen, "Operation valid only when the port is open");
    if (bytes.isEmpty()) return;
    win::OVERLAPPED ov{};
    ov.hEvent = writeEvent_;
    win::ResetEvent(writeEvent_);
    win::DWORD sent = 0;
    bool written = win::WriteFile(handle_, bytes.constData(), win::DWORD(bytes.size()), &sent, &ov);
    // A replugged adapter: the same path has a device again.
    if (!written && win::DeviceGone(win::GetLastError()) && reopenVanished())
        written = win::WriteFile(handle_, bytes.constData(), win::DWORD(bytes.size()), &sent, &ov);
    if (!written) {
        if (win::GetLastError() != win::ERROR_IO_PENDING) return;
        // A line that takes nothing for half a second (flow stopped, far end gone) must
        // not hold the window: the bytes are dropped.
        if (win::WaitForSingleObject(writeEvent_, 500) != win::WAIT_OBJECT_0)
            win::PurgeComm(handle_, win::PURGE_TXABORT | win::PURGE_TXCLEAR);
        // The OVERLAPPED and the buffer live on this stack frame, so the wait must cover the
        // aborted write before returning.
        win::GetOverlappedResult(handle_, &ov, &sent, win::TRUE);
    }
}

} // namespace vb
