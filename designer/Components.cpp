/*
 * Connects the designer's property system to the wrapped components. TComm forwards each property
 * to the serial::Comm::TComm it owns, converting enums by ordinal and sets by bit mask.
 * TVersionInfo links its label by name and postpones that link until Loaded. The static_asserts
 * pin the Qt enums and flags to the unit's own, so those casts stay exact. Each wrapper puts its
 * component into loading state at construction and passes SetDesigning on after the icon's own
 * switch.
 */
#include "designer/Components.h"

#include <QLabel>

#include <algorithm>
#include <limits>

namespace sc = serial::Comm;

// The Qt enums mirror the unit's types member for member.
static_assert(int(TComm::br256000) == int(sc::br256000) && int(TComm::br9600) == int(sc::br9600));
static_assert(int(TComm::paSpace) == int(sc::paSpace));
static_assert(int(TComm::sb20) == int(sc::sb20));
static_assert(int(TComm::da8) == int(sc::da8));
static_assert(int(TComm::fcDefault) == int(sc::fcDefault));
// Option and event sets are masks of 1 << ordinal on both sides, so the bits carry over unchanged.
static_assert(TComm::coNullStrip == 1 << sc::coNullStrip);
static_assert(TComm::evTxEmpty == 1 << sc::evTxEmpty && TComm::evRxChar == 1 << sc::evRxChar);

// ---- TComm ---------------------------------------------------------------------------

TComm::TComm(QWidget *parent)
    : components::TComponentIcon(components::Picture::Comm, parent), comm_(std::make_unique<sc::TComm>(nullptr)) {
    // The component stays in loading state while stored properties are applied, until Loaded runs.
    comm_->SetLoading(true);
}

TComm::~TComm() = default;

void TComm::SetDesigning(bool designing) {
    components::TComponentIcon::SetDesigning(designing);
    if (comm_) comm_->SetDesigning(designing);
}

void TComm::Loaded() { comm_->Loaded(); }

// Out-of-range codes are clamped before narrowing: -5 becomes 0 and 300 becomes 255.
char TComm::character(int value) { return static_cast<char>(std::clamp(value, 0, 255)); }

void TComm::SetReadBufSize(uint value) {
    // The unit takes a 16-bit size, so larger values saturate rather than wrap: 70000 becomes
    // 65535.
    comm_->SetReadBufSize(std::uint16_t(std::min<uint>(value, std::numeric_limits<std::uint16_t>::max())));
}

void TComm::SetWriteBufSize(uint value) {
    comm_->SetWriteBufSize(std::uint16_t(std::min<uint>(value, std::numeric_limits<std::uint16_t>::max())));
}

TComm::TCommEventTypes TComm::MonitorEvents() const {
    return TCommEventTypes::fromInt(int(comm_->MonitorEvents().Bits()));
}

void TComm::SetMonitorEvents(TCommEventTypes value) {
    // 0x1FF keeps only the nine defined event bits and drops any other bit the value carries.
    comm_->SetMonitorEvents(sc::TCommEventTypes::FromBits(std::uint32_t(value.toInt()) & 0x1FF));
}

TComm::TCommOptions TComm::Options() const { return TCommOptions::fromInt(int(comm_->Options().Bits())); }

void TComm::SetOptions(TCommOptions value) {
    // 0x1F keeps only the five defined option bits.
    comm_->SetOptions(sc::TCommOptions::FromBits(std::uint32_t(value.toInt()) & 0x1F));
}

// ---- TVersionInfo --------------------------------------------------------------------

TVersionInfo::TVersionInfo(QWidget *parent)
    : components::TComponentIcon(components::Picture::VersionInfo, parent),
      info_(std::make_unique<hygro::TVersionInfo>(nullptr)) {
    info_->SetLoading(true);
}

TVersionInfo::~TVersionInfo() = default;

void TVersionInfo::SetDesigning(bool designing) {
    components::TComponentIcon::SetDesigning(designing);
    if (info_) info_->SetDesigning(designing);
}

QLabel *TVersionInfo::findLabel(const QString &name) const {
    if (name.isEmpty()) return nullptr;
    QWidget *root = FormRoot();
    if (!root) return nullptr;
    // findChild searches only descendants, so the root itself is checked against the name first.
    if (root->objectName() == name) return qobject_cast<QLabel *>(root);
    return root->findChild<QLabel *>(name);
}

void TVersionInfo::SetFileVersionLabel(const QString &name) {
    // While the form is still being read, the label may not exist yet, so the name is kept for
    // Loaded.
    if (loading_) {
        pending_ = name;
        return;
    }
    info_->SetFileVersionLabel(findLabel(name));
}

QString TVersionInfo::FileVersionLabel() const {
    if (QLabel *label = info_->FileVersionLabel()) return label->objectName();
    // Before Loaded, a pending name reads back even though nothing is linked yet.
    return loading_ ? pending_ : QString();
}

void TVersionInfo::Loaded() {
    // Only the first call does its work; later calls return at once.
    if (!loading_) return;
    loading_ = false;
    if (!pending_.isEmpty()) info_->SetFileVersionLabel(findLabel(pending_));
    pending_.clear();
    // In design state the component only leaves loading state and its Loaded does not run.
    if (Designing())
        info_->SetLoading(false);
    else
        info_->Loaded();
}

// opRemove tells the component that this widget is gone, so a label it linked is dropped.
void TVersionInfo::WidgetRemoved(QWidget *widget) { info_->Notification(widget, hygro::opRemove); }
