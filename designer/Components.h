#pragma once
// The non-visual components as the form designer and .ui files know them: TComm (the
// second serial component) and TVersionInfo (the version label's component), each a
// component icon (ComponentIcon.h) that owns the component and publishes its
// properties as Qt properties under the component's own names. Their class names are
// the components' own, as a stored form names them; the components themselves are
// serial::Comm::TComm and hygro::TVersionInfo, reached with Component().

#include "designer/ComponentIcon.h"

#include "hygro/VersionInfo.h"
#include "serial/Comm.h"

#include <QPointer>
#include <QString>

#include <memory>

class QLabel;

class TComm : public components::TComponentIcon {
    Q_OBJECT
    Q_PROPERTY(QString DeviceName READ DeviceName WRITE SetDeviceName)
    Q_PROPERTY(int ReadTimeout READ ReadTimeout WRITE SetReadTimeout)
    Q_PROPERTY(int WriteTimeout READ WriteTimeout WRITE SetWriteTimeout)
    Q_PROPERTY(uint ReadBufSize READ ReadBufSize WRITE SetReadBufSize)
    Q_PROPERTY(uint WriteBufSize READ WriteBufSize WRITE SetWriteBufSize)
    Q_PROPERTY(uint SuspendTime READ SuspendTime WRITE SetSuspendTime)
    Q_PROPERTY(TCommEventTypes MonitorEvents READ MonitorEvents WRITE SetMonitorEvents)
    Q_PROPERTY(TBaudRate BaudRate READ BaudRate WRITE SetBaudRate)
    Q_PROPERTY(TParity Parity READ Parity WRITE SetParity)
    Q_PROPERTY(TStopBits StopBits READ StopBits WRITE SetStopBits)
    Q_PROPERTY(TDataBits DataBits READ DataBits WRITE SetDataBits)
    // The sub-object EventChars, member by member (character codes 0-255).
    Q_PROPERTY(int XOnChar READ XOnChar WRITE SetXOnChar)
    Q_PROPERTY(int XOffChar READ XOffChar WRITE SetXOffChar)
    Q_PROPERTY(int ErrorChar READ ErrorChar WRITE SetErrorChar)
    Q_PROPERTY(int EofChar READ EofChar WRITE SetEofChar)
    Q_PROPERTY(int EvtChar READ EvtChar WRITE SetEvtChar)
    Q_PROPERTY(TCommOptions Options READ Options WRITE SetOptions)
    Q_PROPERTY(TFlowControl FlowControl READ FlowControl WRITE SetFlowControl)

public:
    // The unit's types as Qt enums and flags, member for member (checked in Components.cpp).
    enum TBaudRate {
        br110,
        br300,
        br600,
        br1200,
        br2400,
        br4800,
        br9600,
        br14400,
        br19200,
        br38400,
        br56000,
        br57600,
        br115200,
        br128000,
        br256000
    };
    Q_ENUM(TBaudRate)
    enum TParity { paNone, paOdd, paEven, paMark, paSpace };
    Q_ENUM(TParity)
    enum TStopBits { sb10, sb15, sb20 };
    Q_ENUM(TStopBits)
    enum TDataBits { da4, da5, da6, da7, da8 };
    Q_ENUM(TDataBits)
    enum TFlowControl { fcNone, fcCTS, fcDTR, fcSoftware, fcDefault };
    Q_ENUM(TFlowControl)
    // A set's bit is 1 << the member's ordinal, as in the class library's sets.
    enum TCommOption {
        coParityCheck = 1 << 0,
        coDsrSensitivity = 1 << 1,
        coIgnoreXOff = 1 << 2,
        coErrorChar = 1 << 3,
        coNullStrip = 1 << 4
    };
    Q_DECLARE_FLAGS(TCommOptions, TCommOption)
    Q_FLAG(TCommOptions)
    enum TCommEventType {
        evBreak = 1 << 0,
        evCts = 1 << 1,
        evDsr = 1 << 2,
        evError = 1 << 3,
        evRing = 1 << 4,
        evRlsd = 1 << 5,
        evRxChar = 1 << 6,
        evRxFlag = 1 << 7,
        evTxEmpty = 1 << 8
    };
    Q_DECLARE_FLAGS(TCommEventTypes, TCommEventType)
    Q_FLAG(TCommEventTypes)

    explicit TComm(QWidget *parent = nullptr);
    ~TComm() override;

    serial::Comm::TComm *Component() const { return comm_.get(); }
    void SetDesigning(bool designing) override;
    void Loaded() override;

    QString DeviceName() const { return comm_->DeviceName(); }
    void SetDeviceName(const QString &value) { comm_->SetDeviceName(value); }
    int ReadTimeout() const { return comm_->ReadTimeout(); }
    void SetReadTimeout(int value) { comm_->SetReadTimeout(value); }
    int WriteTimeout() const { return comm_->WriteTimeout(); }
    void SetWriteTimeout(int value) { comm_->SetWriteTimeout(value); }
    uint ReadBufSize() const { return comm_->ReadBufSize(); }
    void SetReadBufSize(uint value);
    uint WriteBufSize() const { return comm_->WriteBufSize(); }
    void SetWriteBufSize(uint value);
    uint SuspendTime() const { return comm_->SuspendTime(); }
    void SetSuspendTime(uint value) { comm_->SetSuspendTime(value); }
    TCommEventTypes MonitorEvents() const;
    void SetMonitorEvents(TCommEventTypes value);
    TBaudRate BaudRate() const { return TBaudRate(comm_->BaudRate()); }
    void SetBaudRate(TBaudRate value) { comm_->SetBaudRate(serial::Comm::TBaudRate(value)); }
    TParity Parity() const { return TParity(comm_->Parity()); }
    void SetParity(TParity value) { comm_->SetParity(serial::Comm::TParity(value)); }
    TStopBits StopBits() const { return TStopBits(comm_->StopBits()); }
    void SetStopBits(TStopBits value) { comm_->SetStopBits(serial::Comm::TStopBits(value)); }
    TDataBits DataBits() const { return TDataBits(comm_->DataBits()); }
    void SetDataBits(TDataBits value) { comm_->SetDataBits(serial::Comm::TDataBits(value)); }
    int XOnChar() const { return code(comm_->EventChars()->XOnChar()); }
    void SetXOnChar(int value) { comm_->EventChars()->SetXOnChar(character(value)); }
    int XOffChar() const { return code(comm_->EventChars()->XOffChar()); }
    void SetXOffChar(int value) { comm_->EventChars()->SetXOffChar(character(value)); }
    int ErrorChar() const { return code(comm_->EventChars()->ErrorChar()); }
    void SetErrorChar(int value) { comm_->EventChars()->SetErrorChar(character(value)); }
    int EofChar() const { return code(comm_->EventChars()->EofChar()); }
    void SetEofChar(int value) { comm_->EventChars()->SetEofChar(character(value)); }
    int EvtChar() const { return code(comm_->EventChars()->EvtChar()); }
    void SetEvtChar(int value) { comm_->EventChars()->SetEvtChar(character(value)); }
    TCommOptions Options() const;
    void SetOptions(TCommOptions value);
    TFlowControl FlowControl() const { return TFlowControl(comm_->FlowControl()); }
    void SetFlowControl(TFlowControl value) { comm_->SetFlowControl(serial::Comm::TFlowControl(value)); }

private:
    static int code(char c) { return static_cast<unsigned char>(c); }
    // A code outside a byte is cut to the nearest byte value.
    static char character(int value);

    std::unique_ptr<serial::Comm::TComm> comm_;
};
Q_DECLARE_OPERATORS_FOR_FLAGS(TComm::TCommOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(TComm::TCommEventTypes)

class TVersionInfo : public components::TComponentIcon {
    Q_OBJECT
    // The linked label, by its name on the same form ("" for none).
    Q_PROPERTY(QString FileVersionLabel READ FileVersionLabel WRITE SetFileVersionLabel)

public:
    explicit TVersionInfo(QWidget *parent = nullptr);
    ~TVersionInfo() override;

    hygro::TVersionInfo *Component() const { return info_.get(); }
    void SetDesigning(bool designing) override;
    // Links the label of that name: at once when the form has been read, else when it
    // is (Loaded), since the label may come later in the stored form.
    void SetFileVersionLabel(const QString &name);
    QString FileVersionLabel() const;
    // Resolves the pending link; at run time then the component's Loaded. At design
    // time the label keeps "#File Version#" rather than the designer program's version.
    void Loaded() override;
    // A widget the designer took off the form: the component forgets a label it was.
    void WidgetRemoved(QWidget *widget);

private:
    QLabel *findLabel(const QString &name) const;

    std::unique_ptr<hygro::TVersionInfo> info_;
    bool loading_ = true;
    QString pending_;
};
