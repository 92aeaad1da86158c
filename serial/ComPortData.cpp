// The port's data: reads, writes, the line's errors and modem status, purges and the
// list of ports.

#include "serial/ComPortDevice.h"

#include "platform/forms/Strings.h"
#include "platform/win/Win32.h"

namespace serial {

using namespace win;

// ---- data --------------------------------------------------------------------------

bool TCustomComPort::ReadPending() const {
    return device_->readEvent && WaitForSingleObject(device_->readEvent, 0) != WAIT_OBJECT_0;
}

bool TCustomComPort::WritePending() const {
    return device_->writeEvent && WaitForSingleObject(device_->writeEvent, 0) != WAIT_OBJECT_0;
}

void TCustomComPort::waitForRead() {
    if (ReadPending()) {
        DWORD transferred = 0;
        CheckResult(GetOverlappedResult(device_->handle, &device_->readOverlapped, &transferred, TRUE));
        if (int(transferred) != device_->readLength) RaiseError(0, QStringLiteral("Timeout"));
    }
    CheckLineErrors();
}

void TCustomComPort::waitForWrite() {
    if (WritePending()) {
        DWORD transferred = 0;
        CheckResult(GetOverlappedResult(device_->handle, &device_->writeOverlapped, &transferred, TRUE));
        if (int(transferred) != device_->writeLength) RaiseError(0, QStringLiteral("Timeout"));
    }
    CheckLineErrors();
}

void TCustomComPort::Read(void *Buffer, int Length, bool WaitOnCompletion) {
    CheckOpen();
    // A negative length would let the driver write far past the caller's buffer.
    if (Length < 0)
        RaiseError(int(ERROR_INVALID_PARAMETER), QString::fromStdString(SysErrorMessage(ERROR_INVALID_PARAMETER)));
    if (beforeRead_) fire(beforeRead_, this, Buffer, Length, WaitOnCompletion);
    waitForRead();
    TComDevice &d = *device_;
    d.readLength = Length;
    if (Length != 0) {
        d.readOverlapped = OVERLAPPED{};
        d.readOverlapped.hEvent = d.readEvent;
        ResetEvent(d.readEvent);
        DWORD transferred = 0;
        CheckResult(ReadFile(d.handle, Buffer, DWORD(Length), &transferred, &d.readOverlapped));
        if (WaitOnCompletion) waitForRead();
    }
    if (afterRead_) fire(afterRead_, this, Buffer, Length, WaitOnCompletion);
}

void TCustomComPort::Write(const void *Buffer, int Length, bool WaitOnCompletion) {
    CheckOpen();
    if (Length < 0)
        RaiseError(int(ERROR_INVALID_PARAMETER), QString::fromStdString(SysErrorMessage(ERROR_INVALID_PARAMETER)));
    void *buffer = const_cast<void *>(Buffer);
    if (beforeWrite_) fire(beforeWrite_, this, buffer, Length, WaitOnCompletion);
    waitForWrite();
    TComDevice &d = *device_;
    d.writeLength = Length;
    if (Length != 0) {
        d.writeOverlapped = OVERLAPPED{};
        d.writeOverlapped.hEvent = d.writeEvent;
        ResetEvent(d.writeEvent);
        DWORD transferred = 0;
        CheckResult(WriteFile(d.handle, Buffer, DWORD(Length), &transferred, &d.writeOverlapped));
        if (WaitOnCompletion) waitForWrite();
    }
    if (afterWrite_) fire(afterWrite_, this, buffer, Length, WaitOnCompletion);
}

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
    return int(stat.cbInQue);
}

void TCustomComPort::PurgeInput() {
    if (isOpen()) CheckResult(PurgeComm(device_->handle, PURGE_RXABORT | PURGE_RXCLEAR));
}

void TCustomComPort::PurgeOutput() {
    if (isOpen()) CheckResult(PurgeComm(device_->handle, PURGE_TXABORT | PURGE_TXCLEAR));
}

TModemStatus TCustomComPort::ModemStatus() {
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
