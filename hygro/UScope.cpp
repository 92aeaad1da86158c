/*
 * Builds one fixed-size dialog with three widget sets: a row-range group, a progress bar with byte
 * counters, and OK/Cancel. All of them start hidden, and each caller shows the parts it needs. The
 * constructor registers the dialog in frmScope; the destructor clears it only if it still points
 * here. ShowModal runs exec, while Show and ShowProgress stay modeless, so callers poll
 * ModalResult. While DownloadBusy, Escape, the close box and reject only set DownloadCancelled and
 * leave the dialog open.
 */
#include "hygro/UScope.h"

#include "hygro/UDataLogger.h"

#include <QCloseEvent>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace hygro {

TfrmScope *frmScope = nullptr;

// The newest dialog replaces any earlier one in frmScope.
TfrmScope::TfrmScope() {
    frmScope = this;
    setWindowTitle(QStringLiteral("Print Range"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(337, 134);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setGeometry(8, 4, 321, 78);
    radAll = new QRadioButton(QStringLiteral("&All"), GroupBox1);
    radAll->setGeometry(12, 10, 120, 22);
    radAll->setChecked(true);
    radNo = new QRadioButton(QStringLiteral("&Select"), GroupBox1);
    radNo->setGeometry(12, 42, 80, 22);
    Label1 = new QLabel(QStringLiteral("&from"), GroupBox1);
    Label1->setGeometry(96, 44, 34, 18);
    edtSelFrom = new QLineEdit(GroupBox1);
    edtSelFrom->setGeometry(132, 42, 70, 22);
    // setBuddy lets the label's mnemonic move focus to the edit; the same applies to "&to" below.
    Label1->setBuddy(edtSelFrom);
    Label2 = new QLabel(QStringLiteral("&to"), GroupBox1);
    Label2->setGeometry(212, 44, 24, 18);
    edtSelTo = new QLineEdit(GroupBox1);
    edtSelTo->setGeometry(238, 42, 70, 22);
    Label2->setBuddy(edtSelTo);

    Progress1 = new QProgressBar(this);
    // The progress widgets occupy the same area as the range group, so only one set is meant to be
    // shown at a time.
    Progress1->setGeometry(16, 44, 305, 18);
    Progress1->setRange(0, 100);
    SText1 = new QLabel(QStringLiteral("bytes received"), this);
    SText1->setGeometry(16, 16, 200, 18);
    SText2 = new QLabel(QStringLiteral("total bytes"), this);
    SText2->setGeometry(16, 70, 90, 18);
    lblBytesReceived = new QLabel(this);
    lblBytesReceived->setGeometry(220, 16, 100, 18);
    lblTotalBytes = new QLabel(this);
    lblTotalBytes->setGeometry(110, 70, 100, 18);

    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setGeometry(80, 96, 80, 28);
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn2->setGeometry(180, 96, 80, 28);
    // ModalResult is set before done, so modeless callers, who get no return value from exec,
    // still see which button was pressed.
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        ModalResult = forms::mrOk;
        done(forms::mrOk);
    });
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        ModalResult = forms::mrCancel;
        done(forms::mrCancel);
    });

    // Hiding GroupBox1 also hides its radio buttons, labels and edits.
    for (QWidget *w : std::initializer_list<QWidget *>{GroupBox1, Progress1, SText1, SText2, lblBytesReceived,
                                                       lblTotalBytes, BitBtn1, BitBtn2})
        w->hide();
}

TfrmScope::~TfrmScope() {
    if (frmScope == this) frmScope = nullptr;
}

forms::TModalResult TfrmScope::ShowModal() {
    ModalResult = forms::mrNone;
    setModal(true);
    exec();
    // A dialog closed without a button leaves mrNone, which is reported as mrCancel.
    return ModalResult == forms::mrNone ? forms::mrCancel : ModalResult;
}

void TfrmScope::Show() {
    setModal(false);
    show();
    raise();
}

// The bar restarts at 0 of maximum, and Cancel shows only when cancel is true.
void TfrmScope::ShowProgress(const QString &caption, const QString &text, int maximum, bool cancel) {
    setWindowTitle(caption);
    SText1->setText(text);
    SText1->show();
    Progress1->setRange(0, maximum);
    Progress1->setValue(0);
    Progress1->show();
    BitBtn2->setVisible(cancel);
    Show();
}

void TfrmScope::reject() {
    // During a download, only the flag is set and the dialog stays open.
    if (DownloadBusy) {
        DownloadCancelled = true;
        return;
    }
    // Escape or the close box: Cancel.
    ModalResult = forms::mrCancel;
    QDialog::reject();
}

void TfrmScope::closeEvent(QCloseEvent *event) {
    // The close event is ignored so the window stays up until the download ends.
    if (DownloadBusy) {
        DownloadCancelled = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace hygro
