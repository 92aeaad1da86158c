// The port's data: reads, writes, the line's errors and modem status, purges and the
// list of ports.

#include "serial/ComPortDevice.h"

#include "platform/forms/Strings.h"
#include "platform/win/Win32.h"

namespace serial {

using namespace win;

// ---- data --------------------------------------------------------------------------

namespace {

// A transfer counts as pending only while its event exists and is still unsignaled; the zero
// time-out only polls. A direction with no event reports false.
bool pending(const TComTransfer &transfer) {
    return transfer.event && WaitForSingleObject(transfer.event, 0) != WAIT_OBJECT_0;
}

} // namespace

bool TCustomComPort::ReadPending() const { return pending(device_->read); }

bool TCustomComPort::WritePending() const { return pending(device_->write); }

// Blocks until the direction's outstanding transfer finishes. A finished transfer that moved fewer
// bytes than were asked for is raised with code 0 as "Timeout". Line errors are checked afterwards
// whether or not anything was waited for.
void TCustomComPort::waitFor(TComTransfer &transfer) {
    if (pending(transfer)) {
        DWORD transferred = 0;
        CheckResult(GetOverlappedResult(device_->handle, &transfer.overlapped, &transferred, TRUE));
        if (int(transferred) != transfer.length) RaiseError(0, QStringLiteral("Timeout"));
    }
    CheckLineErrors();
}

void TCustomComPort::startTransfer(TComTransfer &transfer, void *buffer, int length, bool waitOnCompletion,
                                   bool write) {
    // Waiting first keeps at most one outstanding operation per direction, so the caller's
    // previous buffer is released before a new one is handed over.
    waitFor(transfer);
    // The length is stored even for a zero-length call, so the next waitFor compares against the
    // right count. With zero, no I/O is started.
    transfer.length = length;
    if (length == 0) return;
    // The record is cleared so no state from the last transfer carries over. The event is attached
    // and reset, so pending() reports true until this transfer signals it.
    transfer.overlapped = OVERLAPPED{};
    transfer.overlapped.hEvent = transfer.event;
    ResetEvent(transfer.event);
    const HANDLE handle = device_->handle;
    DWORD transferred = 0;
    CheckResult(write ? WriteFile(handle, buffer, DWORD(length), &transferred, &transfer.overlapped)
                      : ReadFile(handle, buffer, DWORD(length), &transferred, &transfer.overlapped));
    if (waitOnCompletion) waitFor(transfer);
}

void TCustomComPort::Read(void *Buffer, int Length, bool WaitOnCompletion) {
    CheckOpen();
    // A negative length would let the driver write far past the caller's buffer.
    if (Length < 0)
        RaiseError(int(ERROR_INVALID_PARAMETER), QString::fromStdString(SysErrorMessage(ERROR_INVALID_PARAMETER)));
    if (beforeRead_) fire(beforeRead_, this, Buffer, Length, WaitOnCompletion);
    startTransfer(device_->read, Buffer, Length, WaitOnCompletion, false);
    if (afterRead_) fire(afterRead_, this, Buffer, Length, WaitOnCompletion);
}

void TCustomComPort::Write(const void *Buffer, int Length, bool WaitOnCompletion) {
    CheckOpen();
    if (Length < 0)
        RaiseError(int(ERROR_INVALID_PARAMETER), QString::fromStdString(SysErrorMessage(ERROR_INVALID_PARAMETER)));
    // The cast only lets one startTransfer signature serve both directions; WriteFile reads the
    // buffer and does not change it.
    void *buffer = const_cast<void *>(Buffer);
    if (beforeWrite_) fire(beforeWrite_, this, buffer, Length, WaitOnCompletion);
    startTransfer(device_->write, buffer, Length, WaitOnCompletion, true);
    if (afterWrite_) fire(afterWrite_, this, buffer, Length, WaitOnCompletion);
}

// ClearCommError also clears the driver's error word, so each reported error reaches OnLineError
// once.
void TCustomComPort::CheckLineErrors() {
    CheckOpen();
    DWORD errors = 0;
    COMSTAT stat{};
    CheckResult(ClearCommError(device_->handle, &errors, &stat));
    if (errors != 0 && onLineError_) fire(onLineError_, this, ToLineErrors(errors));
}

int TCustomComPort::InputCount() {
    DWORD errors = 0;
    COMSTAT stat{};
    CheckResult(ClearCommError(device_->handle, &errors, &stat));
    if (errors != 0 && onLineError_) fire(onLineError_, this, ToLineErrors(errors));
    // cbInQue is the number of bytes the driver has received but not yet handed out.
    return int(stat.cbInQue);
}

void TCustomComPort::PurgeInput() {
    // RXABORT ends a pending read, and RXCLEAR empties the input queue.
    if (isOpen()) CheckResult(PurgeComm(device_->handle, PURGE_RXABORT | PURGE_RXCLEAR));
}

void TCustomComPort::PurgeOutput() {
    if (isOpen()) CheckResult(PurgeComm(device_->handle, PURGE_TXABORT | PURGE_TXCLEAR));
}

TModemStatus TCustomComPort::ModemStatus() {
    // At design time the device is never touched, and the result is the empty set.
    if (Designing()) return {};
    CheckOpen();
    DWORD bits = 0;
    CheckResult(GetCommModemStatus(device_->handle, &bits));
    return ToModemStatus(bits);
}

void TCustomComPort::EnumComPorts(forms::TStrings *Ports) {
    if (!Ports) return;
    for (const std::string &name : EnumSerialPorts()) Ports->Add(QString::fromStdString(name));
}

} // namespace serial
