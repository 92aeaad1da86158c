/*
 * The main window of the program, with its menus, toolbar, two-panel status bar, MDI client area,
 * serial port and one-second timer; the menu and toolbar commands reach their handlers through
 * RunHandler. The constructor resets the shared Program state, sets up the port at 9600 8N1 and
 * builds the controls, and FormCreate then reads the saved rate and model from the registry and
 * lists the ports. The first show runs FormShow: it searches for the meter, then creates the
 * panel, the real-time graph and the list, applies the model, lays the windows out and starts the
 * timer. A close waits for a running data-logger download, asks each child, stops the timer and
 * the port, and saves the settings. Delay and the handlers' waits run the event loop, so other
 * handlers can run while one waits.
 */
#include "hygro/UMain.h"

#include "hygro/UAbout.h"
#include "hygro/UDataLogger.h"
#include "hygro/UGraph.h"
#include "hygro/UList.h"
#include "hygro/UPanel.h"
#include "hygro/core/RateEditor.h"

#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/StringGrid.h"
#include "platform/forms/Strings.h"
#include "platform/forms/Sync.h"
#include "platform/win/Registry.h"
#include "platform/win/Win32.h"
#include "serial/ComPort.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

// Q_INIT_RESOURCE cannot be used inside a namespace, so the call sits in this global function.
static void initVadroResources() { Q_INIT_RESOURCE(Vadro); }

namespace hygro {

// The one program state; the inline references in UDataLogger.h, such as Downloaded and
// DownloadBusy, are bound to its fields.
ProgramState Program;

// Set by the constructor. The destructor clears it only while it still points at that form.
TfrmMain *frmMain = nullptr;

namespace {

// A 16 x 16 printer drawn in code: a white sheet at the top, a grey body, a white sheet coming out
// below and a green dot as the light.
QIcon printerIcon() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(0x30, 0x30, 0x30));
    p.setBrush(Qt::white);
    p.drawRect(4, 1, 7, 5);
    p.setBrush(QColor(0x90, 0x98, 0xa0));
    p.drawRect(1, 6, 13, 6);
    p.setBrush(Qt::white);
    p.drawRect(4, 10, 7, 5);
    p.setPen(QColor(0x20, 0xa0, 0x20));
    p.drawPoint(12, 8);
    return QIcon(pm);
}

// The style's help icon is missing on some platforms (a red cross in its place).
QIcon helpIcon() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2f, 0x6f, 0xb8));
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(12);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
    return QIcon(pm);
}

// An auto-raise button owned by the bar and appended to it; the caller connects its click.
QToolButton *toolButton(QToolBar *bar, const QIcon &icon, const QString &hint) {
    auto *b = new QToolButton(bar);
    b->setIcon(icon);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    bar->addWidget(b);
    return b;
}

// Only forms::Exception is swallowed here; any other exception still reaches the caller.
void closePort(serial::TComPort *port) {
    try {
        port->SetActive(false);
    } catch (const forms::Exception &) {
        // A port that vanished closes anyway; nothing is left to tell.
    }
}

// The "Tag" property of the Run button: 1 while the next click starts recording, 0 while it
// pauses. An unset property reads as 0.
int buttonTag(const QToolButton *b) { return b->property("Tag").toInt(); }

} // namespace

// Waits more than `ms` milliseconds and returns the time actually waited. It runs the event loop
// in slices of at most 50 ms, so other handlers can run during the wait. With ms = 120 the slices
// are 50, 50 and then about 21 ms, and the loop ends once the elapsed time exceeds 120.
unsigned Delay(unsigned ms) {
    const win::DWORD start = win::GetTickCount();
    for (;;) {
        const unsigned elapsed = win::GetTickCount() - start; // unsigned: a wrap does no harm
        if (elapsed > ms) return elapsed;
        QEventLoop loop;
        // The +1 lets the last slice end past `ms`, where the `elapsed > ms` test above returns.
        QTimer::singleShot(int(std::min(ms - elapsed + 1, 50u)), &loop, &QEventLoop::quit);
        loop.exec();
    }
}

TfrmMain::TfrmMain() {
    initVadroResources();
    // A program run starts from here; so does a second main form in one process.
    Program = ProgramState();
    // The reset above assigns a new state into the same object, so the references bound to its
    // fields stay valid.
    frmMain = this;
    setWindowTitle(QStringLiteral("Corvale for Humidity and Temperature Meter"));
    setWindowIcon(ProgramIcon());

    // Comm1RxChar handles the received bytes; the data-logger download takes this handler off
    // while it reads the port itself.
    Comm1 = std::make_unique<serial::TComPort>(nullptr);
    Comm1->SetBaudRate(serial::br9600);
    Comm1->SetDataBits(serial::db8);
    Comm1->SetParity(serial::paNone);
    Comm1->SetStopBits(serial::sb1);
    Comm1->SetOnRxChar(forms::Bind(this, &TfrmMain::Comm1RxChar));

    // One tick a second runs MainTimerTimer. The download and the close stop the timer, and
    // FormShow starts it last.
    MainTimer = new QTimer(this);
    MainTimer->setInterval(1000);
    connect(MainTimer, &QTimer::timeout, this, [this] { RunHandler([this] { MainTimerTimer(); }); });

    // The MDI client has no frame edge and no scroll bars of its own.
    MdiArea = new QMdiArea(this);
    MdiArea->setFrameShape(QFrame::NoFrame);
    MdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MdiArea->setBackground(QColor(0x80, 0x80, 0x80));
    setCentralWidget(MdiArea);
    // A smaller client area keeps every child's title bar in reach.
    MdiArea->viewport()->installEventFilter(this);

    // Each filter is a list of description|pattern pairs. A name typed without an extension is
    // saved as .csv.
    SaveDialog1 = std::make_unique<forms::TSaveDialog>();
    SaveDialog1->DefaultExt = QStringLiteral("csv");
    SaveDialog1->Filter = QStringLiteral(
        "TXT File(seperated by tab)[*.txt]|*.txt|CSV File(seperated by comma )[*.csv]|*.csv|All Files[*.*]|*.*");
    SaveDialog1->Options = forms::ofOverwritePrompt | forms::ofHideReadOnly;
    OpenDialog1 = std::make_unique<forms::TOpenDialog>();
    OpenDialog1->Filter = QStringLiteral(
        "TXT Files (seperated by tab)[*.txt]|*.txt|CSV Files (seperated by comma)[*.csv]|*.csv|All Files [*.*]|*.*");
    PrintDialog1 = std::make_unique<forms::TPrintDialog>();
    PrinterSetupDialog1 = std::make_unique<forms::TPrinterSetupDialog>();

    // FormCreate comes last because it fills ComboBoxDeviceName, which buildToolBar creates.
    buildMenus();
    buildToolBar();

    // Panels 0 and 1, the only indexes that StatusText and SetStatusText take.
    statusPanels_[0] = new QLabel(this);
    statusPanels_[1] = new QLabel(this);
    for (QLabel *l : statusPanels_) {
        l->setMinimumWidth(50);
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        statusBar()->addWidget(l);
    }

    FormCreate();
}

// The timer is stopped first so that no tick runs while the window is torn down.
TfrmMain::~TfrmMain() {
    MainTimer->stop();
    // The children go before the port they may still reach through frmMain.
    MdiArea->viewport()->removeEventFilter(this);
    delete MdiArea;
    // With a null MdiArea, ActiveMDIChild and MDIChildren return nothing from here on.
    MdiArea = nullptr;
    if (Comm1->Active()) closePort(Comm1.get());
    Comm1.reset();
    // A later main form may already hold the pointer; it is kept then.
    if (frmMain == this) frmMain = nullptr;
}

// Each action calls its handler through RunHandler; the actions are kept in members so that other
// code can enable, rename or hide them.
void TfrmMain::buildMenus() {
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    Open1 = file->addAction(QStringLiteral("&Open"), this, [this] { RunHandler([this] { Open1Click(); }); });
    mnuSave = file->addAction(QStringLiteral("&Save"), this, [this] { RunHandler([this] { mnuSaveClick(); }); });
    mnuPrint = file->addAction(QStringLiteral("&Print"), this, [this] { RunHandler([this] { btnPrintClick(); }); });
    mnuPrinterSetup = file->addAction(QStringLiteral("Printer Setup"), this,
                                      [this] { RunHandler([this] { mnuPrinterSetupClick(); }); });
    file->addSeparator();
    Exit1 = file->addAction(QStringLiteral("E&xit"), this, [this] { RunHandler([this] { Exit1Click(); }); });

    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    Clear1 = edit->addAction(QStringLiteral("&Clear Real Time Tabular and Graph"), this,
                             [this] { RunHandler([this] { Clear1Click(); }); });

    QMenu *view = menuBar()->addMenu(QStringLiteral("&View"));
    mnuPanel = view->addAction(QStringLiteral("&Panle"), this, [this] { RunHandler([this] { mnuPanelClick(); }); });
    RealTimeGraph1 = view->addAction(QStringLiteral("&Real-Time Graph"), this,
                                     [this] { RunHandler([this] { RealTimeGraph1Click(); }); });
    RealTimeTabular1 = view->addAction(QStringLiteral("Real-Time &Tabular"), this,
                                       [this] { RunHandler([this] { RealTimeTabular1Click(); }); });

    QMenu *realTime = menuBar()->addMenu(QStringLiteral("&Real Time Data"));
    mnuRun = realTime->addAction(QStringLiteral("&Run"), this, [this] { RunHandler([this] { btnRunClick(); }); });
    mnuStop = realTime->addAction(QStringLiteral("&Stop"), this, [this] { RunHandler([this] { btnStopClick(); }); });
    // FormShow enables Run once the meter link is up; Stop is enabled by the first Run.
    mnuRun->setEnabled(false);
    mnuStop->setEnabled(false);

    QMenu *option = menuBar()->addMenu(QStringLiteral("&Option"));
    QMenu *graph = option->addMenu(QStringLiteral("&Graph"));
    Graph1 = graph->menuAction();
    Scale1 = graph->addAction(QStringLiteral("&Humidity Scale"));
    Scale1->setObjectName(QStringLiteral("Scale1"));
    TemperatureScale1 = graph->addAction(QStringLiteral("&Temperature Scale"));
    TemperatureScale1->setObjectName(QStringLiteral("TemperatureScale1"));
    // Both scale actions share Scale1Click, which tells them apart by the action it receives; the
    // object names set above identify the two.
    for (QAction *a : {Scale1, TemperatureScale1})
        connect(a, &QAction::triggered, this, [this, a] { RunHandler([this, a] { Scale1Click(a); }); });

    // Shown by model (ApplyModel).
    LoadData1 =
        menuBar()->addAction(QStringLiteral("&DataLogger"), this, [this] { RunHandler([this] { LoadData1Click(); }); });
    // ApplyModel shows the command only for a known model that has a logger.
    LoadData1->setVisible(false);

    QMenu *window = menuBar()->addMenu(QStringLiteral("&Window"));
    Title1 = window->addAction(QStringLiteral("&Tile"), this, [this] { RunHandler([this] { Title1Click(); }); });
    Cascade1 = window->addAction(QStringLiteral("&Cascade"), this, [this] { RunHandler([this] { Cascade1Click(); }); });
    ArrangeIcons1 = window->addAction(QStringLiteral("&ArrangeIcons"), this,
                                      [this] { RunHandler([this] { ArrangeIcons1Click(); }); });
    // Everything after this separator is the child list, rebuilt each time the menu opens.
    QAction *separator = window->addSeparator();
    // The window menu lists the children, as an MDI parent's does.
    connect(window, &QMenu::aboutToShow, this, [this, window, separator] {
        const QList<QAction *> actions = window->actions();
        // The entries of the last opening are removed first. deleteLater frees them once control
        // returns to the event loop.
        for (int i = int(actions.indexOf(separator)) + 1; i < actions.size(); ++i) {
            window->removeAction(actions[i]);
            actions[i]->deleteLater();
        }
        int n = 1;
        for (QMdiSubWindow *w : MdiArea->subWindowList()) {
            // Numbered from 1 in the area's list order, e.g. "&1 Panel"; the active child is
            // checked.
            QAction *a = window->addAction(QStringLiteral("&%1 %2").arg(n++).arg(w->windowTitle()));
            a->setCheckable(true);
            a->setChecked(w == MdiArea->currentSubWindow());
            connect(a, &QAction::triggered, this, [this, w] { MdiArea->setActiveSubWindow(w); });
        }
    });

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    Content1 = help->addAction(QStringLiteral("&Content"), this, [this] { RunHandler([this] { Content1Click(); }); });
    AboutCorvale1 = help->addAction(QStringLiteral("&About Corvale "), this,
                                    [this] { RunHandler([this] { AboutCorvale1Click(); }); });
}

void TfrmMain::buildToolBar() {
    QToolBar *bar = addToolBar(QStringLiteral("Tools"));
    bar->setMovable(false);
    bar->setIconSize(QSize(20, 20));
    QStyle *s = style();
    // btnRunClick swaps these two icons on btnRun as recording starts and pauses.
    imgRun = s->standardIcon(QStyle::SP_MediaPlay);
    imgPause = s->standardIcon(QStyle::SP_MediaPause);

    btnOpen = toolButton(bar, s->standardIcon(QStyle::SP_DialogOpenButton), QStringLiteral("Open"));
    connect(btnOpen, &QToolButton::clicked, this, [this] { RunHandler([this] { Open1Click(); }); });
    btnSave = toolButton(bar, s->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Save"));
    connect(btnSave, &QToolButton::clicked, this, [this] { RunHandler([this] { mnuSaveClick(); }); });
    btnPrint = toolButton(bar, printerIcon(), QStringLiteral("Print"));
    connect(btnPrint, &QToolButton::clicked, this, [this] { RunHandler([this] { btnPrintClick(); }); });
    bar->addSeparator();
    btnRun = toolButton(bar, imgRun, QStringLiteral("Real Time Graph and Tabular "));
    // Tag 1 at the start matches the play icon; btnRunMouseMove chooses the tooltip from it.
    btnRun->setProperty("Tag", 1);
    btnRun->setEnabled(false);
    // The filter lets eventFilter refresh the tooltip as the mouse enters or moves over the
    // button.
    btnRun->installEventFilter(this);
    connect(btnRun, &QToolButton::clicked, this, [this] { RunHandler([this] { btnRunClick(); }); });
    btnStop =
        toolButton(bar, s->standardIcon(QStyle::SP_MediaStop), QStringLiteral("Stop Real Time Graph and Tabular"));
    btnStop->setEnabled(false);
    connect(btnStop, &QToolButton::clicked, this, [this] { RunHandler([this] { btnStopClick(); }); });
    bar->addSeparator();
    buildChartCommands(bar);
    bar->addSeparator();
    btnHelp = toolButton(bar, helpIcon(), QStringLiteral("Help"));
    connect(btnHelp, &QToolButton::clicked, this, [this] { RunHandler([this] { Content1Click(); }); });
    bar->addSeparator();

    ComboBoxDeviceName = new QComboBox(bar);
    ComboBoxDeviceName->setMinimumContentsLength(12);
    ComboBoxDeviceName->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    bar->addWidget(ComboBoxDeviceName);
    // OnChange is the user's choice, not a selection made by the program.
    connect(ComboBoxDeviceName, &QComboBox::activated, this,
            [this](int) { RunHandler([this] { ComboBoxDeviceNameChange(); }); });
    bar->addSeparator();

    auto *rateLabel = new QLabel(QStringLiteral("Real Time Sampling Rate"), bar);
    rateLabel->setContentsMargins(6, 0, 4, 0);
    bar->addWidget(rateLabel);
    MaskEdit1 = new QLineEdit(bar);
    // A '9' takes an optional digit; the spaces and the colon are fixed; an empty position shows
    // as '_'. MaskEdit1Change reads '_' as a blank.
    MaskEdit1->setInputMask(QStringLiteral("  99 : 99  ;_"));
    MaskEdit1->setToolTip(QStringLiteral("Editor for Real Time Sampling Rate"));
    // Wide enough for the template text plus 16 pixels of frame.
    MaskEdit1->setFixedWidth(MaskEdit1->fontMetrics().horizontalAdvance(QStringLiteral("  00 : 00  ")) + 16);
    bar->addWidget(MaskEdit1);
    // textChanged also fires for text the program sets; editorUpdating_ makes MaskEdit1Change skip
    // those.
    connect(MaskEdit1, &QLineEdit::textChanged, this, [this] { RunHandler([this] { MaskEdit1Change(); }); });
}

QString TfrmMain::StatusText(int panel) const { return statusPanels_[panel]->text(); }

void TfrmMain::SetStatusText(int panel, const QString &text) {
    QLabel *l = statusPanels_[panel];
    // Long reasons in panel 0 are cut at the window's edge rather than squeezing the
    // link text beside them; the status bar's tip holds them whole.
    if (panel == 0) l->setMaximumWidth(std::max(50, width() - 200));
    l->setText(text);
}

// Ends in a slash, so callers append a file or folder name directly.
QString TfrmMain::ProgramFolder() { return QCoreApplication::applicationDirPath() + QLatin1Char('/'); }

// Null before the area exists, after the destructor, or when no child is active.
QWidget *TfrmMain::ActiveMDIChild() const {
    QMdiSubWindow *w = MdiArea ? MdiArea->currentSubWindow() : nullptr;
    return w ? w->widget() : nullptr;
}

// Qt lists the stacking order bottom first; reversing it puts the topmost child first.
QList<QMdiSubWindow *> TfrmMain::MDIChildren() const {
    QList<QMdiSubWindow *> list = MdiArea ? MdiArea->subWindowList(QMdiArea::StackingOrder) : QList<QMdiSubWindow *>();
    std::reverse(list.begin(), list.end());
    return list;
}

// ---- creation, showing, closing ---------------------------------------------------

void TfrmMain::FormCreate() {
    // The 16 main and 16 sub LCD images come from the resources named LCDM0..LCDM15 and
    // LCDS0..LCDS15.
    for (int n = 0; n < 16; ++n) {
        LcdMainBitmaps[size_t(n)] = QImage(QStringLiteral(":/LCDM%1").arg(n));
        LcdSubBitmaps[size_t(n)] = QImage(QStringLiteral(":/LCDS%1").arg(n));
    }

    {
        // The key is opened, or created, under HKEY_LOCAL_MACHINE. A missing value or a failed
        // read falls back to the Settings default for that value only.
        win::TRegistry reg;
        reg.SetRootKey(win::HKEY_LOCAL_MACHINE);
        reg.OpenKey(RegistryKey, true);
        const Settings defaults;
        try {
            RealTimeRate = reg.ReadInteger(QStringLiteral("RealTimeRate"));
        } catch (...) {
            RealTimeRate = defaults.RealTimeRate;
        }
        try {
            RegModel = reg.ReadInteger(QStringLiteral("RegModel"));
        } catch (...) {
            RegModel = defaults.RegModel;
        }
    }

    // The first port found is selected, and its name with DevicePrefix becomes the port's device.
    forms::TStringList ports;
    Comm1->EnumComPorts(&ports);
    ComboBoxDeviceName->addItems(ports.List());
    ComboBoxDeviceName->setCurrentIndex(0);
    Comm1->SetDeviceName(DevicePrefix + ComboBoxDeviceName->currentText());
}

// FormShow runs on the first show only; later shows, such as a restore, skip it.
void TfrmMain::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    RunHandler([this] { FormShow(); });
}

void TfrmMain::FormShow() {
    // A rate of 0 is replaced by the default before it is shown and used.
    if (RealTimeRate == 0) RealTimeRate = Settings().RealTimeRate;
    {
        // The flag keeps MaskEdit1Change from parsing the text set here.
        editorUpdating_ = true;
        MaskEdit1->setText(RateEditorText(RealTimeRate));
        editorUpdating_ = false;
    }
    if (frmAbout) frmAbout->SetProgress(QStringLiteral("Initializing COM Port ...."));
    SearchMeter();
    // Closed while the search waited: nothing more starts, and the port that the
    // search opened again is closed.
    if (closing_) {
        closePort(Comm1.get());
        return;
    }

    // The panel must exist before ApplyModel, which loads its picture.
    frmPanel = new TfrmPanel();
    frmPanel->Show(MdiArea);

    btnRun->setEnabled(true);
    mnuRun->setEnabled(true);

    RealTimeGraph = createRealTimeGraph();
    RealTimeList = createRealTimeList();

    if (!LinkUp) {
        btnRun->setEnabled(false);
        mnuRun->setEnabled(false);
    }
    // ApplyModel runs after the panel and the list exist, so both get the model's picture and
    // headers. A missing picture file throws out of FormShow here.
    ApplyModel();
    // The graph's window and scroll step come from the rate, e.g. a rate of 60 gives 60 * 100 /
    // 86400, about 0.069.
    GraphWindow = GraphScrollStep = RealTimeRate * 100.0 / 86400.0;
    prepareRealTimeGraph();

    const QScreen *screen = QGuiApplication::primaryScreen();
    // A 480-pixel-high screen gets a 170-pixel graph and a 170-pixel list; any other screen gets
    // 427 and 221. The graph sits right of the panel at the top, with the list below it.
    const bool small = screen && screen->geometry().height() == 480;
    const int graphHeight = small ? 170 : 427;
    const int listHeight = small ? 170 : 221;
    frmPanel->SetBounds(0, 0, frmPanel->Bounds().width(), frmPanel->Bounds().height());
    const int left = frmPanel->Bounds().width();
    if (RealTimeGraph) {
        RealTimeGraph->SetBounds(left, 0, RealTimeGraph->Bounds().width(), graphHeight);
        // GraphRect and ListRect keep these places; btnRunClick recreates a closed list at
        // ListRect.
        GraphRect = RealTimeGraph->Bounds();
    }
    RealTimeList->SetBounds(left, graphHeight, RealTimeList->Bounds().width(), listHeight);
    ListRect = RealTimeList->Bounds();

    if (frmAbout) {
        frmAbout->SetProgress(QString());
        frmAbout->close();
    }
    // The timer starts only once every window and setting is in place.
    MainTimer->start();
}

void TfrmMain::ApplyModel() {
    // A model reported by the meter wins and is saved at close through RegModel; with none (0),
    // the saved model is used.
    if (MeterModel != 0)
        RegModel = MeterModel;
    else
        MeterModel = RegModel;

    const ModelTraits *model = FindModel(MeterModel);
    const bool known = model != nullptr;
    if (frmPanel && known) {
        const QString path = ProgramFolder() + QStringLiteral("RESOURCE/") + QLatin1String(model->panelPicture);
        QPixmap picture;
        // A missing or unreadable picture throws forms::Exception with the path.
        if (!QFileInfo::exists(path) || !picture.load(path))
            throw forms::Exception(QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(path));
        frmPanel->SetPicture(picture);
    }
    // An unknown model hides the DataLogger command and leaves RecordStride and the list headers
    // as they were.
    if (!known) {
        LoadData1->setVisible(false);
        return;
    }
    if (RealTimeList) setModelHeaders(RealTimeList);
    // The stride with which the data-logger transfer cuts the downloaded image into records.
    RecordStride = model->recordStride;
    LoadData1->setVisible(model->logger);
}

void TfrmMain::closeEvent(QCloseEvent *event) {
    // Set once the close has been accepted, so a second close during FormClose, or FormShow's
    // check after the search, goes straight through.
    if (closing_) {
        event->accept();
        return;
    }
    // The data-logger command owns the port until it returns: its download ends as when
    // its progress window is closed, and the window closes once the port is handed back.
    if (loggerRunning_) {
        closeAfterLogger_ = true;
        DownloadCancelled = true;
        event->ignore();
        return;
    }
    // The children are asked first, as an MDI parent does; one that refuses keeps
    // the program open with every window as it was. They are not closed: they go
    // with the main form.
    // A question lets events through; a window may go meanwhile.
    QList<QPointer<QMdiSubWindow>> frames;
    // A child's question can run the event loop and delete windows. A QPointer to a deleted frame
    // reads null, and that frame is skipped.
    for (QMdiSubWindow *w : MdiArea->subWindowList()) frames << w;
    for (const QPointer<QMdiSubWindow> &w : frames) {
        auto *child = w ? dynamic_cast<TMdiChild *>(w->widget()) : nullptr;
        if (child && !child->CloseQuery()) {
            event->ignore();
            return;
        }
    }
    // Starts false, so the close is refused unless FormCloseQuery ran and agreed.
    bool canClose = false;
    RunHandler([&] { canClose = FormCloseQuery(); });
    if (!canClose) {
        event->ignore();
        return;
    }
    // Set before FormClose, whose message box can run the event loop and let a second close come
    // in.
    closing_ = true;
    RunHandler([this] { FormClose(); });
    event->accept();
}

bool TfrmMain::FormCloseQuery() {
    // The timer is stopped first so that no new tick starts; the wait then lets a running tick or
    // receive handler finish before the port they use is closed.
    MainTimer->stop();
    WaitWhile([] { return TimerBusy || RxBusy; });
    closePort(Comm1.get());
    return true;
}

void TfrmMain::FormClose() {
    Program.glyphs = LcdGlyphs();
    win::TRegistry reg;
    reg.SetRootKey(win::HKEY_LOCAL_MACHINE);
    reg.OpenKey(RegistryKey, true);
    // Each write is tried; one that fails does not keep the other from its place.
    bool saved = true;
    try {
        reg.WriteInteger(QStringLiteral("RealTimeRate"), RealTimeRate);
    } catch (...) {
        saved = false;
    }
    try {
        reg.WriteInteger(QStringLiteral("RegModel"), RegModel);
    } catch (...) {
        saved = false;
    }
    // Said once: the next start would use other settings without a word.
    if (!saved)
        forms::ShowMessage(QStringLiteral("The sampling rate and the meter model could not be saved; the next "
                                          "start will not have them.\n%1")
                               .arg(reg.LastWriteError()));
}

// ---- commands -----------------------------------------------------------------------

void TfrmMain::btnRunClick() {
    // Run toggles: a running recording is paused, a paused or stopped one is resumed. In either
    // case the graph is brought up and the list restored, or recreated with the model's headers.
    runRealTimeGraph();
    if (RealTimeList) {
        RealTimeList->Restore();
    } else {
        RealTimeList = createRealTimeList();
        setModelHeaders(RealTimeList);
        RealTimeList->SetBounds(ListRect.x(), ListRect.y(), ListRect.width(), ListRect.height());
    }
    if (Running) {
        Running = false;
        btnRun->setIcon(imgRun);
        btnRun->setProperty("Tag", 1);
        mnuRun->setText(QStringLiteral("Run"));
        return;
    }
    // Stop stays enabled from here through later pauses; only btnStopClick disables it.
    resumeRealTimeGraph();
    Running = true;
    btnRun->setIcon(imgPause);
    btnRun->setProperty("Tag", 0);
    mnuRun->setText(QStringLiteral("Pause"));
    mnuStop->setEnabled(true);
    btnStop->setEnabled(true);
}

void TfrmMain::btnStopClick() {
    // Waits for a running tick before asking, so the question comes between rows.
    WaitWhile([] { return TimerBusy; });
    // No answers leaves the rows unsaved; Cancel, or a save that fails, returns with recording
    // unchanged.
    if (RowsAdded) {
        const int answer = forms::MessageDlg(QStringLiteral("Save changes to Real Time Tabular"), forms::mtConfirmation,
                                             forms::mbYesNoCancel);
        if (answer == forms::mrCancel) return;
        if (answer == forms::mrYes) {
            SaveRealTimeList = true;
            if (!mnuSaveClick()) return; // not saved: keep recording and the rows
        }
    }
    Running = false;
    RowsAdded = false;
    btnRun->setIcon(imgRun);
    btnRun->setProperty("Tag", 1);
    mnuRun->setText(QStringLiteral("Run"));
    // Run comes back only while the meter link is up.
    btnRun->setEnabled(LinkUp);
    mnuRun->setEnabled(LinkUp);
    btnStop->setEnabled(false);
    mnuStop->setEnabled(false);
}

void TfrmMain::Clear1Click() {
    if (RealTimeList) {
        forms::TStringGrid *g = RealTimeList->Grid1;
        // The list shrinks to its header and one row, which is blanked.
        g->SetRowCount(2);
        for (int c = 0; c < g->ColCount(); ++c) g->SetCells(c, 1, QString());
    }
    clearRealTimeGraph();
}

void TfrmMain::MaskEdit1Change() {
    if (editorUpdating_) return;
    // The text as the masked editor has it: a position not typed yet is a blank, so
    // one deleted digit of "05" reads " 5", not a text that is no number.
    const RateEdit edit = ParseRateEditor(MaskEdit1->displayText().replace(QLatin1Char('_'), QLatin1Char(' ')));
    RealTimeRate = edit.rate;
    // Corrected digits are written back, and the cursor is kept where the user was typing; the
    // flag stops the textChanged this causes from parsing again.
    if (edit.corrected) {
        editorUpdating_ = true;
        const int cursor = MaskEdit1->cursorPosition();
        MaskEdit1->setText(QStringLiteral("  ") + edit.minutes + QStringLiteral(" : ") + edit.seconds +
                           QStringLiteral("  "));
        MaskEdit1->setCursorPosition(cursor);
        editorUpdating_ = false;
    }
}

// An existing panel only comes to the front; a new one needs ApplyModel for its picture.
void TfrmMain::mnuPanelClick() {
    if (frmPanel) {
        frmPanel->BringToFront();
        return;
    }
    frmPanel = new TfrmPanel();
    frmPanel->Show(MdiArea);
    ApplyModel();
}

void TfrmMain::RealTimeGraph1Click() {
    // Asked for by name: it comes to the front, unlike the restore of Run.
    if (RealTimeGraph) {
        RealTimeGraph->BringToFront();
        return;
    }
    // A new graph starts counting its points from zero.
    GraphPointCount = 0;
    RealTimeGraph = createRealTimeGraph();
    prepareRealTimeGraph();
}

void TfrmMain::RealTimeTabular1Click() {
    if (RealTimeList) {
        RealTimeList->BringToFront();
        return;
    }
    RealTimeList = createRealTimeList();
    setModelHeaders(RealTimeList);
}

// Qt's own tiling grows the main window until every child gets its minimum size (seven
// children made it 1600 x 1230 on a 1000-pixel screen); the tiles stay inside the client
// area here, as the class library's do.
void TfrmMain::Title1Click() { TileInside(MdiArea); }
void TfrmMain::Cascade1Click() { MdiArea->cascadeSubWindows(); }

// Minimised children are laid left to right along the bottom in list order; two 160-pixel-wide
// icons land at x = 0 and x = 160.
void TfrmMain::ArrangeIcons1Click() {
    // Minimised children line up along the bottom of the client area.
    int x = 0;
    for (QMdiSubWindow *w : MdiArea->subWindowList()) {
        if (!w->isMinimized()) continue;
        w->move(x, MdiArea->height() - w->height());
        x += w->width();
    }
}

void TfrmMain::Content1Click() {
    forms::ShowMessage(QStringLiteral("Please see ") + ProgramFolder() + QStringLiteral("VadroHelp.Doc") +
                       QStringLiteral(" or VadroHelp.html"));
}

// The modal box lives on this stack; frmAbout points at it only during exec, and Forget clears the
// pointer on every way out, exceptions included.
void TfrmMain::AboutCorvale1Click() {
    TfrmAbout box;
    frmAbout = &box;
    struct Forget {
        ~Forget() { frmAbout = nullptr; }
    } forget;
    box.exec();
}

// Goes through closeEvent like any other close.
void TfrmMain::Exit1Click() { close(); }

// Tag 1 means the next click starts recording; any other value means it pauses.
void TfrmMain::btnRunMouseMove() {
    btnRun->setToolTip(buttonTag(btnRun) == 1 ? QStringLiteral("Start Real Time Graph and Tabular")
                                              : QStringLiteral("Pause Real Time Graph and Tabular"));
}

// The event is always passed on to the base class; the filter only reacts to it.
bool TfrmMain::eventFilter(QObject *watched, QEvent *event) {
    if (watched == btnRun && (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter)) btnRunMouseMove();
    // MdiArea is checked first: the destructor sets it to null. Each viewport resize keeps every
    // child reachable through KeepReachable.
    if (MdiArea && watched == MdiArea->viewport() && event->type() == QEvent::Resize)
        for (QMdiSubWindow *w : MdiArea->subWindowList()) KeepReachable(w);
    return QMainWindow::eventFilter(watched, event);
}

} // namespace hygro
