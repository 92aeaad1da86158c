// The serial port component: its settings and sub-objects, errors, opening and closing,
// and the device settings. The comm events are in ComPortEvents.cpp, the data in
// ComPortData.cpp.

#include "ComPort.h"
#include "serial/ComPortDevice.h"

#include "platform/comm/Comm.h"
#include "platform/forms/Sync.h"
#include "platform/win/Win32.h"

#include <QDir>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace serial {

using namespace win;

// ---- mapping tables ----------------------------------------------------------------

int BaudRateValue(TBaudRate rate) {
    // Indexed by the TBaudRate ordinal; the unsigned cast turns a negative ordinal into a large
    // one, so any ordinal outside the table gives 0.
    static constexpr int rates[] = {0,     50,    75,    110,   150,   300,    600,    1200,   1800,
                                    2000,  2400,  3600,  4800,  7200,  9600,   10400,  14400,  15625,
                                    19200, 28800, 38400, 56000, 57600, 115200, 128000, 256000, 0};
    return unsigned(rate) < std::size(rates) ? rates[rate] : 0;
}

// The ordinal plus 3, so an ordinal of 5 gives 8; dbDefault gives 0.
int DataBitsValue(TDataBits bits) { return bits == dbDefault ? 0 : int(bits) + 3; }
// The ordinal minus one; FillDCB never calls this or StopBitsValue for the default value, so the
// default never reaches the DCB.
int ParityValue(TParity parity) { return int(parity) - 1; }
int StopBitsValue(TStopBits bits) { return int(bits) - 1; }

// FillDCB clears DCB::fDtrControl and ORs in this result; dcDefault and any other value give 0.
std::uint32_t DTRControlBits(TDTRControl c) {
    switch (c) {
        case dcEnable: return 0x10;
        case dcHandshake: return 0x20;
        default: return 0;
    }
}

std::uint32_t RTSControlBits(TRTSControl c) {
    switch (c) {
        case rcEnable: return 0x1000;
        case rcHandshake: return 0x2000;
        case rcToggle: return 0x3000;
        default: return 0;
    }
}

// The input and output bits combine for xcInputOutput: 0x200 | 0x100 = 0x300.
std::uint32_t XOnXOffControlBits(TXOnXOffControl c) {
    switch (c) {
        case xcInput: return 0x200;
        case xcOutput: return 0x100;
        case xcInputOutput: return 0x300;
        default: return 0;
    }
}

// Indexed by the TOption ordinal; FillDCB walks every option from opCheckParity to opAbortOnError
// through it.
std::uint32_t OptionBit(TOption o) {
    static constexpr std::uint32_t bits[] = {0x2, 0x4, 0x8, 0x40, 0x80, 0x400, 0x800, 0x4000};
    return bits[o];
}

std::uint32_t PriorityClassValue(TPriorityClass c) {
    static constexpr std::uint32_t values[] = {0, 0x40, 0x20, 0x80, 0x100};
    return values[c];
}

// The i-th table entry sets TLineError(i), so the table must list the bits in the order of the
// TLineError enumerators; bits not in the table are ignored.
TLineErrors ToLineErrors(std::uint32_t errorWord) {
    static constexpr std::uint32_t bits[] = {CE_BREAK,   CE_DNS, CE_FRAME,  CE_IOE,      CE_MODE,  CE_OOP,
                                             CE_OVERRUN, CE_PTO, CE_RXOVER, CE_RXPARITY, CE_TXFULL};
    TLineErrors set;
    for (unsigned i = 0; i < std::size(bits); ++i)
        if (errorWord & bits[i]) set.Include(TLineError(i));
    return set;
}

// The i-th entry maps to TModemStatusValue(i), so the order must follow that enum.
TModemStatus ToModemStatus(std::uint32_t modemBits) {
    static constexpr std::uint32_t bits[] = {MS_CTS_ON, MS_DSR_ON, MS_RING_ON, MS_RLSD_ON};
    TModemStatus set;
    for (unsigned i = 0; i < std::size(bits); ++i)
        if (modemBits & bits[i]) set.Include(TModemStatusValue(i));
    return set;
}

// ---- texts and process priority ----------------------------------------------------

namespace {

const QString closedPortText = QStringLiteral("Can't perform this operation on a closed port");
const QString openPortText = QStringLiteral("Can't perform this operation on an open port");

// Process priority classes as nice values, applied to every thread of the process.
// Raising priority needs a privilege; without it the value is left as it is.
int niceOfClass(TPriorityClass c) {
    // A lower nice value means a higher priority; any class not listed gives 0.
    switch (c) {
        case pcIdle: return 19;
        case pcHigh: return -10;
        case pcRealTime: return -20;
        default: return 0;
    }
}

// Each entry of /proc/self/task is a thread id, and setpriority with PRIO_PROCESS on a thread id
// sets that thread's nice value.
void setProcessNice(int nice) {
    QDir tasks(QStringLiteral("/proc/self/task"));
    const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &id : ids) setpriority(PRIO_PROCESS, id_t(id.toInt()), nice);
}

int processNice() {
    // getpriority can return -1 as a real nice value, so errno is cleared first to tell that apart
    // from an error.
    errno = 0;
    return getpriority(PRIO_PROCESS, id_t(getpid()));
}

} // namespace

// ---- EComError ---------------------------------------------------------------------

EComError::EComError(int code, const QString &message) : forms::Exception(message), errorCode_(code) {}

// ---- sub-objects -------------------------------------------------------------------

#define SUBOBJECT_SETTER(Class, Name, Type, field, apply)                                                              \
    void Class::Set##Name(Type value) {                                                                                \
        if (field == value) return;                                                                                    \
        field = value;                                                                                                 \
        comPort_->apply();                                                                                             \
    }

// Each setter returns at once on an equal value; otherwise it stores the value and calls the
// port's Apply method, which returns without a device call while the port is closed or at design
// time.
SUBOBJECT_SETTER(TFlowControl, DTR, TDTRControl, dtr_, ApplyDCB)
SUBOBJECT_SETTER(TFlowControl, RTS, TRTSControl, rts_, ApplyDCB)
SUBOBJECT_SETTER(TFlowControl, XOnXOff, TXOnXOffControl, xOnXOff_, ApplyDCB)
SUBOBJECT_SETTER(TFlowControl, XOnLimit, std::uint16_t, xOnLimit_, ApplyDCB)
SUBOBJECT_SETTER(TFlowControl, XOffLimit, std::uint16_t, xOffLimit_, ApplyDCB)
SUBOBJECT_SETTER(TCharacters, XOn, char, xOn_, ApplyDCB)
SUBOBJECT_SETTER(TCharacters, XOff, char, xOff_, ApplyDCB)
SUBOBJECT_SETTER(TCharacters, Error, char, error_, ApplyDCB)
SUBOBJECT_SETTER(TCharacters, Eof, char, eof_, ApplyDCB)
SUBOBJECT_SETTER(TCharacters, Event, char, event_, ApplyDCB)
SUBOBJECT_SETTER(TBufferSizes, Input, int, input_, ApplyBufferSizes)
SUBOBJECT_SETTER(TBufferSizes, Output, int, output_, ApplyBufferSizes)
SUBOBJECT_SETTER(TTimeouts, ReadInterval, int, readInterval_, ApplyTimeouts)
SUBOBJECT_SETTER(TTimeouts, ReadMultiplier, int, readMultiplier_, ApplyTimeouts)
SUBOBJECT_SETTER(TTimeouts, ReadConstant, int, readConstant_, ApplyTimeouts)
SUBOBJECT_SETTER(TTimeouts, WriteMultiplier, int, writeMultiplier_, ApplyTimeouts)
SUBOBJECT_SETTER(TTimeouts, WriteConstant, int, writeConstant_, ApplyTimeouts)

#undef SUBOBJECT_SETTER

// ---- the port ----------------------------------------------------------------------

TCustomComPort::TCustomComPort(forms::TComponent *AOwner)
    : forms::TComponent(AOwner),
      device_(std::make_unique<TComDevice>()),
      link_(std::make_shared<TComLink>()),
      bufferSizes_(std::make_unique<TBufferSizes>(this)),
      characters_(std::make_unique<TCharacters>(this)),
      flowControl_(std::make_unique<TFlowControl>(this)),
      timeouts_(std::make_unique<TTimeouts>(this)) {
    // Closures queued by Close on another thread hold this link, not the port, and find port null
    // once the destructor has run.
    link_->port = this;
}

TCustomComPort::~TCustomComPort() {
    // A handler running on the event thread finishes before the port is closed and
    // goes; calls it queues for the GUI thread meanwhile are run here so that they
    // cannot block it.
    while (!link_->dispatchLock.try_lock()) {
        forms::CheckSynchronize();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    try {
        // Close can raise through RaiseError and the handlers; the exception is swallowed here.
        Close();
    } catch (...) {
        // A destructor cannot report; the device is released below all the same.
    }
    // When Close raised before CloseDevice ran, the device is still released here.
    if (isOpen()) CloseDevice();
    link_->port = nullptr;
    link_->dispatchLock.unlock();
}

void TCustomComPort::Loaded() {
    forms::TComponent::Loaded();
    // SetActive does nothing while loading, so the Active value stored during loading is acted on
    // here.
    SetActive(activeFlag_);
}

bool TCustomComPort::isOpen() const { return device_->handle != INVALID_HANDLE_VALUE; }

QString TCustomComPort::About() const { return QStringLiteral("TComPort serial port component 1.0"); }

// At design time Active reports the stored flag, since the port is never opened then.
bool TCustomComPort::Active() const { return Designing() ? activeFlag_ : isOpen(); }

void TCustomComPort::SetActive(bool value) {
    // The port opens or closes only when the value changes outside design time and loading; the
    // flag is stored in every case, so Loaded can act on it later.
    if (value != Active() && !Designing() && !LoadingState()) {
        if (value)
            Open();
        else
            Close();
    }
    activeFlag_ = value;
}

void TCustomComPort::SetBaudRate(TBaudRate value) {
    if (value == baudRate_) return;
    baudRate_ = value;
    ApplyDCB();
}

int TCustomComPort::CustomBaudRate() const {
    return baudRate_ == brCustom ? customBaudRate_ : BaudRateValue(baudRate_);
}

void TCustomComPort::SetCustomBaudRate(int value) {
    if (value == customBaudRate_) return;
    customBaudRate_ = value;
    // Any new value also switches the rate to brCustom, so FillDCB sends customBaudRate_.
    baudRate_ = brCustom;
    ApplyDCB();
}

void TCustomComPort::SetDataBits(TDataBits value) {
    if (value == dataBits_) return;
    dataBits_ = value;
    ApplyDCB();
}

void TCustomComPort::SetDeviceName(const QString &value) {
    if (value == deviceName_) return;
    // CheckClosed raises while the port is open outside design time, before the name changes, so
    // an open port keeps the device it opened.
    CheckClosed();
    deviceName_ = value;
}

void TCustomComPort::SetParity(TParity value) {
    if (value == parity_) return;
    parity_ = value;
    ApplyDCB();
}

void TCustomComPort::SetStopBits(TStopBits value) {
    if (value == stopBits_) return;
    stopBits_ = value;
    ApplyDCB();
}

void TCustomComPort::SetOptions(TOptions value) {
    if (value == options_) return;
    options_ = value;
    ApplyDCB();
}

void TCustomComPort::SetPriorityClass(TPriorityClass value) {
    if (value == priorityClass_) return;
    CheckClosed();
    // Read by OpenDevice only, so it cannot change while the port is open.
    priorityClass_ = value;
}

void TCustomComPort::SetSynchronizeEvents(bool value) {
    if (value == synchronizeEvents_) return;
    CheckClosed();
    synchronizeEvents_ = value;
}

void TCustomComPort::SetThreadPriority(forms::TThreadPriority value) {
    if (value == threadPriority_) return;
    threadPriority_ = value;
    // Applied at once to a running event thread; otherwise it is only stored.
    if (thread_) thread_->SetPriority(value);
}

// The mask holds one EV_ bit for each event handler that is assigned; with no handlers it is 0.
std::uint32_t TCustomComPort::EventMask() const {
    std::uint32_t mask = 0;
    if (onRxChar_) mask |= EV_RXCHAR;
    if (onRxFlag_) mask |= EV_RXFLAG;
    if (onTxEmpty_) mask |= EV_TXEMPTY;
    if (onCTSChange_) mask |= EV_CTS;
    if (onDSRChange_) mask |= EV_DSR;
    if (onRLSDChange_) mask |= EV_RLSD;
    if (onBreak_) mask |= EV_BREAK;
    if (onLineError_) mask |= EV_ERR;
    if (onRing_) mask |= EV_RING;
    if (onPrinterError_) mask |= EV_PERR;
    if (onRx80PercFull_) mask |= EV_RX80FULL;
    if (onEvent1_) mask |= EV_EVENT1;
    if (onEvent2_) mask |= EV_EVENT2;
    return mask;
}

// ---- errors ------------------------------------------------------------------------

void TCustomComPort::RaiseError(int code, const QString &message) {
    EComError error(code, message);
    TComAction action = caFail;
    if (onError_) {
        // The handler is copied before the call, so it can reassign onError_ safely; it may change
        // action from the default caFail.
        const TComErrorEvent handler = onError_;
        handler(this, error, action);
    }
    // With caAbort, forms::Abort is called; otherwise the EComError is thrown to the caller.
    if (action == caAbort) forms::Abort();
    throw error;
}

void TCustomComPort::CheckResult(bool success) {
    if (success) return;
    const DWORD code = GetLastError();
    // A failure with no code, or one still pending on an overlapped operation, does not raise.
    if (code == ERROR_SUCCESS || code == ERROR_IO_PENDING) return;
    // The code is cleared first so a later check does not report it again; example: code 5 raises
    // EComError(5, "Access is denied.").
    SetLastError(ERROR_SUCCESS);
    RaiseError(int(code), QString::fromStdString(SysErrorMessage(code)));
}

void TCustomComPort::CheckOpen() {
    // Port-state errors carry code 0, which is ERROR_SUCCESS, so they cannot be taken for a system
    // code.
    if (!isOpen()) RaiseError(0, closedPortText);
}

void TCustomComPort::CheckClosed() {
    if (isOpen() && !Designing()) RaiseError(0, openPortText);
}

// ---- open and close ----------------------------------------------------------------

void TCustomComPort::Open() {
    if (isOpen()) return;
    if (beforeOpen_) fire(beforeOpen_, this);
    OpenDevice();
    // afterOpen fires only if the device really opened; an already open port fires neither event.
    if (isOpen() && afterOpen_) fire(afterOpen_, this);
}

void TCustomComPort::OpenDevice() {
    // Leftovers of an earlier failed open are released first, and the last error is cleared so
    // CheckResult sees only codes from this open.
    CloseDevice();
    SetLastError(ERROR_SUCCESS);
    TComDevice &d = *device_;
    try {
        if (priorityClass_ != pcDefault) {
            // The nice value is saved so that CloseDevice can restore it, and it restores it only
            // while prioritySaved is set.
            d.savedNice = processNice();
            d.prioritySaved = true;
            setProcessNice(niceOfClass(priorityClass_));
        }
        // Both events are manual-reset and start signalled.
        d.read.event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
        CheckResult(d.read.event != nullptr);
        d.write.event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
        CheckResult(d.write.event != nullptr);
        const QByteArray name = deviceName_.toLocal8Bit();
        // Share mode 0 opens the device for this handle alone, in overlapped mode.
        d.handle = CreateFileA(name.constData(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL, nullptr);
        CheckResult(d.handle != INVALID_HANDLE_VALUE);
        // The device is purged and every stored setting is applied, now that isOpen is true; a
        // failure in any step raises.
        PurgeInput();
        PurgeOutput();
        ApplyBufferSizes();
        ApplyDCB();
        ApplyTimeouts();
        ApplyEventMask();
    } catch (...) {
        // Any failure releases what was opened so far and restores the priority before the
        // exception goes on, so the port is left closed.
        CloseDevice();
        throw;
    }
}

void TCustomComPort::Close() {
    if (!forms::IsGuiThread()) {
        // Devices are closed on the GUI thread only, where the event thread is stopped.
        std::shared_ptr<TComLink> link = link_;
        // Off the GUI thread the close is queued and this call returns, so the port may still be
        // open afterwards; the copied link keeps the TComLink alive for the closure.
        forms::Synchronize([link] {
            if (TCustomComPort *port = link->port) port->Close();
        });
        return;
    }
    closeNow();
}

void TCustomComPort::closeNow() {
    if (!isOpen()) return;
    // beforeClose fires only for an open port, and afterClose only when the device really closed.
    if (beforeClose_) fire(beforeClose_, this);
    CloseDevice();
    if (!isOpen() && afterClose_) fire(afterClose_, this);
}

void TCustomComPort::CloseDevice() {
    // StopThread runs before any handle is closed.
    StopThread();
    TComDevice &d = *device_;
    // Each handle is reset to its empty value after closing, so CloseDevice can run again without
    // a second CloseHandle.
    if (d.handle != INVALID_HANDLE_VALUE) {
        CloseHandle(d.handle);
        d.handle = INVALID_HANDLE_VALUE;
    }
    if (d.write.event) {
        CloseHandle(d.write.event);
        d.write.event = nullptr;
    }
    if (d.read.event) {
        CloseHandle(d.read.event);
        d.read.event = nullptr;
    }
    // The process priority is restored only when OpenDevice changed it.
    if (d.prioritySaved) {
        setProcessNice(d.savedNice);
        d.prioritySaved = false;
    }
}

// ---- device settings ---------------------------------------------------------------

void TCustomComPort::ApplyDCB() {
    // Read, modify, write: the current state is fetched first, so every field FillDCB leaves alone
    // keeps the device's value.
    if (!isOpen() || Designing()) return;
    DCB dcb{};
    dcb.DCBlength = sizeof(DCB);
    CheckResult(GetCommState(device_->handle, &dcb));
    FillDCB(dcb);
    CheckResult(SetCommState(device_->handle, &dcb));
}

void TCustomComPort::FillDCB(DCB &dcb) const {
    // A *Default setting leaves its field as the device reported it.
    if (baudRate_ != brDefault)
        dcb.BaudRate = DWORD(baudRate_ == brCustom ? customBaudRate_ : BaudRateValue(baudRate_));
    if (dataBits_ != dbDefault) dcb.ByteSize = BYTE(DataBitsValue(dataBits_));
    if (parity_ != paDefault) dcb.Parity = BYTE(ParityValue(parity_));
    if (stopBits_ != sbDefault) dcb.StopBits = BYTE(StopBitsValue(stopBits_));
    // The characters and the XOn and XOff limits are always written, whatever their values.
    dcb.XonChar = characters_->XOn();
    dcb.XoffChar = characters_->XOff();
    dcb.ErrorChar = characters_->Error();
    dcb.EofChar = characters_->Eof();
    dcb.EvtChar = characters_->Event();
    if (flowControl_->DTR() != dcDefault)
        dcb.Flags = (dcb.Flags & ~DCB::fDtrControl) | DTRControlBits(flowControl_->DTR());
    if (flowControl_->RTS() != rcDefault)
        dcb.Flags = (dcb.Flags & ~DCB::fRtsControl) | RTSControlBits(flowControl_->RTS());
    if (flowControl_->XOnXOff() != xcDefault)
        dcb.Flags = (dcb.Flags & ~(DCB::fOutX | DCB::fInX)) | XOnXOffControlBits(flowControl_->XOnXOff());
    dcb.XonLim = flowControl_->XOnLimit();
    dcb.XoffLim = flowControl_->XOffLimit();
    // Each option bit is set or cleared explicitly, so an option removed from options_ is cleared
    // on the device as well.
    for (int o = opCheckParity; o <= opAbortOnError; ++o) {
        const DWORD bit = OptionBit(TOption(o));
        dcb.Flags = options_.Contains(TOption(o)) ? (dcb.Flags | bit) : (dcb.Flags & ~bit);
    }
}

void TCustomComPort::ApplyBufferSizes() {
    if (!isOpen() || Designing()) return;
    CheckResult(SetupComm(device_->handle, DWORD(bufferSizes_->Input()), DWORD(bufferSizes_->Output())));
}

void TCustomComPort::ApplyTimeouts() {
    if (!isOpen() || Designing()) return;
    COMMTIMEOUTS t{};
    // The current timeouts are fetched first, so any field not set here keeps the device's value.
    CheckResult(GetCommTimeouts(device_->handle, &t));
    t.ReadIntervalTimeout = DWORD(timeouts_->ReadInterval());
    t.ReadTotalTimeoutMultiplier = DWORD(timeouts_->ReadMultiplier());
    t.ReadTotalTimeoutConstant = DWORD(timeouts_->ReadConstant());
    t.WriteTotalTimeoutMultiplier = DWORD(timeouts_->WriteMultiplier());
    t.WriteTotalTimeoutConstant = DWORD(timeouts_->WriteConstant());
    CheckResult(SetCommTimeouts(device_->handle, &t));
}

} // namespace serial
