#pragma once
// Unit UMain: the MDI main form of Vadro and the shared state of the program: the
// settings, the meter link, the meter display state, the real-time recording and its
// windows, and the data-logger download.

#include "hygro/core/LoggerTransfer.h"
#include "hygro/core/MeterDisplay.h"
#include "hygro/core/MeterLink.h"
#include "hygro/core/ModelTraits.h"
#include "hygro/core/PollTick.h"
#include "hygro/core/TableColumns.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QIcon>
#include <QMainWindow>
#include <QImage>
#include <QPointer>
#include <QRect>

#include <array>
#include <memory>
#include <string>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;

namespace forms {
class TObject;
class TOpenDialog;
class TPrintDialog;
class TPrinterSetupDialog;
class TSaveDialog;
class TStringGrid;
} // namespace forms

namespace serial {
class TComPort;
}

class SciGraph;

namespace hygro {

class TfrmGraph;
class TfrmList;
class TfrmPanel;
class TMdiChild;

// A chart window (TfrmGraph, and the data-logger window): the chart commands (scale,
// undo zoom) act on the active one's SciGraph1.
class TChartForm {
public:
    virtual ~TChartForm() = default;
    SciGraph *SciGraph1 = nullptr;
};

// ---- state of the program ------------------------------------------------------------
// A few structs by meaning, held together in Program; the names the other units use are
// references to their members. A program run starts from a fresh ProgramState: the main
// form's constructor assigns one (the tests make several main forms in one process).

// The key the settings are kept under, from HKEY_LOCAL_MACHINE.
inline const QString RegistryKey = QStringLiteral("\\SOFTWARE\\Vadro");

// The two values kept in the registry; a first start runs with these.
struct Settings {
    int RegModel = 585;   // the last model, for a start that finds no meter
    int RealTimeRate = 2; // seconds between two real-time samples
};

// The meter and the link to it: which model answered, the poll tick's own state (worked
// on in place), the busy flags that closing, Stop, a port change and the download wait
// on, and the bytes received but not yet cut into frames.
struct MeterLink {
    int MeterModel = 0;   // 582, 583, 585 or 586; 0 = none yet
    int RecordStride = 0; // bytes per logged record: 4 (582, 585) or 6 (583, 586)
    int IdentByte = 0;    // 13 selects the stream download, any other value the block one
    PollTickState poll;
    bool TimerBusy = false; // a poll tick runs
    bool RxBusy = false;    // the receive handler runs
    bool FirstTick = true;  // the next tick only starts the interval clock
    std::string RxBuffer;
    bool MaxMinBlinkPhase = false, RecBlinkPhase = false;
    unsigned char KeyCommand = 0; // write buffer of a panel key's byte
};

// Recording into the real-time table and chart, and what is not saved yet.
struct Recording {
    bool Running = false;
    bool RowsAdded = false;         // the real-time table took rows since the last Stop
    bool SaveRealTimeList = false;  // the next save takes the real-time table
    bool LoggerDataUnsaved = false; // a download that was not saved yet
};

// The real-time windows (null when closed), where start-up placed them, and the chart's
// time span and points.
struct RealTimeWindows {
    QPointer<TfrmList> RealTimeList;
    QPointer<TfrmGraph> RealTimeGraph;
    QRect GraphRect, ListRect;
    double GraphWindow = 0, GraphScrollStep = 0; // days
    int GraphPointCount = 0;                     // the index of the next point; 0 = a fresh chart
};

// The LCD glyphs of the panel, loaded when the main form is created.
struct LcdGlyphs {
    std::array<QImage, 16> LcdMainBitmaps;
    std::array<QImage, 16> LcdSubBitmaps;
};

// The data-logger download (the data-logger unit names its fields): the last memory
// downloaded, replaced only by the next successful download, and the run's flags.
struct LoggerState {
    LoggerImage Downloaded;
    bool DownloadBusy = false;       // a download runs
    bool DownloadCancelled = false;  // the user ended it; the download sees it at its next step
    unsigned char LoggerCommand = 0; // write buffer of "P", "y", "n" and "Q"
};

struct ProgramState {
    Settings settings;
    MeterLink link;
    MeterDisplayState display; // decoded readings, latches, LCD digits, annunciators
    Recording recording;
    RealTimeWindows windows;
    LcdGlyphs glyphs;
    LoggerState logger;
};

extern ProgramState Program;

inline int &RegModel = Program.settings.RegModel;
inline int &RealTimeRate = Program.settings.RealTimeRate;

inline int &MeterModel = Program.link.MeterModel;
inline int &RecordStride = Program.link.RecordStride;
inline int &IdentByte = Program.link.IdentByte;
inline bool &LinkUp = Program.link.poll.linkUp;
inline bool &FrameReceived = Program.link.poll.frameReceived;
inline int &MissedPolls = Program.link.poll.missedPolls;
inline int &TicksSinceSample = Program.link.poll.ticksSinceSample;
inline bool &Key0Down = Program.link.poll.key0Down;
inline bool &Key4Down = Program.link.poll.key4Down;
inline int &Key0HoldTicks = Program.link.poll.key0HoldTicks;
inline int &Key4HoldTicks = Program.link.poll.key4HoldTicks;
inline bool &KeySent = Program.link.poll.keySent;
inline bool &TimerBusy = Program.link.TimerBusy;
inline bool &RxBusy = Program.link.RxBusy;
inline bool &FirstTick = Program.link.FirstTick;
inline std::string &RxBuffer = Program.link.RxBuffer;
inline bool &MaxMinBlinkPhase = Program.link.MaxMinBlinkPhase;
inline bool &RecBlinkPhase = Program.link.RecBlinkPhase;
inline unsigned char &KeyCommand = Program.link.KeyCommand;

inline MeterDisplayState &Display = Program.display;

inline bool &Running = Program.recording.Running;
inline bool &RowsAdded = Program.recording.RowsAdded;
inline bool &SaveRealTimeList = Program.recording.SaveRealTimeList;
inline bool &LoggerDataUnsaved = Program.recording.LoggerDataUnsaved;

inline QPointer<TfrmList> &RealTimeList = Program.windows.RealTimeList;
inline QPointer<TfrmGraph> &RealTimeGraph = Program.windows.RealTimeGraph;
inline QRect &GraphRect = Program.windows.GraphRect;
inline QRect &ListRect = Program.windows.ListRect;
inline double &GraphWindow = Program.windows.GraphWindow;
inline double &GraphScrollStep = Program.windows.GraphScrollStep;
inline int &GraphPointCount = Program.windows.GraphPointCount;
// Points the real-time chart holds, and how many the oldest ones are dropped by.
inline constexpr int RealTimePoints = 5000, ShiftPoints = 100;

inline std::array<QImage, 16> &LcdMainBitmaps = Program.glyphs.LcdMainBitmaps;
inline std::array<QImage, 16> &LcdSubBitmaps = Program.glyphs.LcdSubBitmaps;

// Put before the port names given to Comm1. The Win32 device prefix "\\.\" is empty
// here: device names are paths.
extern const QString DevicePrefix;

// Waits `ms` milliseconds on the tick count, processing window messages; returns the
// milliseconds that passed.
unsigned Delay(unsigned ms);

class TfrmMain : public QMainWindow {
public:
    TfrmMain();
    ~TfrmMain() override;

    // Components other forms use.
    std::unique_ptr<serial::TComPort> Comm1;
    QTimer *MainTimer = nullptr;
    QComboBox *ComboBoxDeviceName = nullptr;
    QLineEdit *MaskEdit1 = nullptr;
    QMdiArea *MdiArea = nullptr;
    QToolButton *btnOpen = nullptr, *btnSave = nullptr, *btnPrint = nullptr, *btnRun = nullptr, *btnStop = nullptr,
                *btnHelp = nullptr;
    QAction *mnuRun = nullptr, *mnuStop = nullptr, *LoadData1 = nullptr;
    // Chart commands: "Output data to graph", "Undo Zoom", "&Option" -> "&Graph" (Graph1)
    // -> "&Humidity Scale" (Scale1), "&Temperature Scale" (TemperatureScale1).
    QToolButton *btnOutputGraph = nullptr, *SpeedButton1 = nullptr;
    QAction *Graph1 = nullptr, *Scale1 = nullptr, *TemperatureScale1 = nullptr;
    QAction *Open1 = nullptr, *mnuSave = nullptr, *mnuPrint = nullptr, *mnuPrinterSetup = nullptr, *Exit1 = nullptr,
            *Clear1 = nullptr, *mnuPanel = nullptr, *RealTimeGraph1 = nullptr, *RealTimeTabular1 = nullptr,
            *Title1 = nullptr, *Cascade1 = nullptr, *ArrangeIcons1 = nullptr, *Content1 = nullptr,
            *AboutCorvale1 = nullptr;
    QIcon imgRun, imgPause;
    std::unique_ptr<forms::TSaveDialog> SaveDialog1;
    std::unique_ptr<forms::TOpenDialog> OpenDialog1;
    std::unique_ptr<forms::TPrintDialog> PrintDialog1;
    std::unique_ptr<forms::TPrinterSetupDialog> PrinterSetupDialog1;

    // Status bar panel text (panel 1 carries the link).
    QString StatusText(int panel) const;
    void SetStatusText(int panel, const QString &text);

    // Form events.
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void ApplyModel();

    // Meter link.
    void SearchMeter();
    bool ParseIdentReply(const unsigned char *reply);
    void MainTimerTimer();
    void Comm1RxChar(forms::TObject *Sender);
    void ComboBoxDeviceNameChange();
    void DecodeFrame(const RealTimeFrame &frame);
    void UpdateAnnunciators();

    // Real-time table and chart.
    void AppendGridRow(const QDateTime &time);
    void AppendGraphPoint(const QDateTime &time);

    // Charts (also the data-logger window's). SetupChart prepares a chart: the template
    // first, then the fixed settings; times are chart x values (days, DateTimeToDays).
    // minX 0 leaves the time axis to the template or the engine. Template errors are
    // shown and the chart is still prepared.
    void SetupChart(SciGraph *chart, int points, double maxX, double minX, int model);
    // The chart template file: length, then the engine's saved state. Save raises the
    // stream errors; Load too, and returns false when the engine refused the block.
    void SaveChartTemplate(SciGraph *chart, const QString &path);
    bool LoadChartTemplate(SciGraph *chart, const QString &path);
    // The steps of a chart window's OnCustomizeDlg: after OK the chart's look becomes
    // the template of every chart prepared afterwards.
    void ChartCustomized(SciGraph *chart);
    // SGnarg1 := 0, SGnarg2 := 0, sgResetImage, sgInvalidateImage.
    static void ApplyChart(SciGraph *chart);
    // Where the template is written: the user's settings folder (ConfigHome()/Vadro/
    // template/), since an installed program's folder is not the user's to write. It is
    // read from there first and from template/ beside the program second (one put there
    // for all users); ChartTemplateToRead is the first of the two that exists, or empty.
    static QString ChartTemplateFolder();
    static QString ChartTemplatePath();
    static QString ProgramChartTemplatePath();
    static QString ChartTemplateToRead();

    // Chart commands.
    void btnOutputGraphClick();
    // Sender: Scale1 (humidity axis) or TemperatureScale1 (temperature axis).
    void Scale1Click(QObject *Sender);
    void SpeedButton1Click();
    void PrintChart(SciGraph *chart);

    // Commands.
    void btnRunClick();
    void btnStopClick();
    void Clear1Click();
    void MaskEdit1Change();
    void mnuPanelClick();
    void RealTimeGraph1Click();
    void RealTimeTabular1Click();
    void Title1Click();
    void Cascade1Click();
    void ArrangeIcons1Click();
    void Content1Click();
    void AboutCorvale1Click();
    void Exit1Click();
    void btnRunMouseMove();

    // Table files and printing.
    // True when every chosen row was written; the close question and Stop keep the
    // real-time rows when it is false.
    bool mnuSaveClick();
    void Open1Click();
    void btnPrintClick();
    void PrintGrid(forms::TStringGrid *grid, const QString &title);
    void mnuPrinterSetupClick();

    // Data logger (UMainLogger.cpp).
    void LoadData1Click();

    // The active MDI child form, or none.
    QWidget *ActiveMDIChild() const;
    // The children's frames from the topmost down, as the class library lists them.
    QList<QMdiSubWindow *> MDIChildren() const;
    // The program's folder, with a trailing '/'.
    static QString ProgramFolder();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void buildToolBar();
    void writePortByte(char command);
    void showLinkLost();
    void setModelHeaders(TfrmList *list);
    TfrmList *createRealTimeList();
    void runLoggerCommand();
    void handBackLoggerPort();
    // The real-time chart window, shown; then prepared with the time axis from now on.
    TfrmGraph *createRealTimeGraph();
    void prepareRealTimeGraph();
    // The chart steps of Run (before the table's) and of its start or resume, and of Clear.
    void runRealTimeGraph();
    void resumeRealTimeGraph();
    void clearRealTimeGraph();
    void buildChartCommands(QToolBar *bar);

    QLabel *statusPanels_[2] = {nullptr, nullptr};
    bool shown_ = false;
    bool closing_ = false;
    bool loggerRunning_ = false;    // the data-logger command is under way
    bool closeAfterLogger_ = false; // the window was closed meanwhile: close once it ends
    bool editorUpdating_ = false;
    QElapsedTimer tickClock_;       // the interval correction runs on a clock that never jumps
    unsigned char commandByte_ = 0; // write buffer of the poll and long-press bytes
    unsigned char rxChunk_[RxChunk] = {};
};

extern TfrmMain *frmMain;

} // namespace hygro
