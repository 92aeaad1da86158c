#pragma once
// Palix's program state: the shared variables of the code modules Meter, FileTransfer
// and Rs232, in a few structs by meaning, held together in Program. The modules'
// headers give them the design's names (references to the members). Everything starts
// empty, zero or false unless a member says otherwise; tests that start the program
// again in one process assign a fresh ProgramState.

#include "platform/vb/Runtime.h"
#include "slm/core/Meter.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

namespace slm {

// The port chosen at start-up and what the start sends and stamps.
struct PortState {
    std::int16_t PortNumber = 0; // COM n, the n-th entry of the port list
    QString StampText;           // time stamp of the start, then of the last PC-side record
    QByteArray CmdStart;         // "A", 0, 0, 0
};

// The meter's memory: the one-time size query, the download and its sets.
struct MemoryState {
    vb::Boolean SizeQueryPending = vb::False; // the next good live frame asks for the size
    double MemorySize = 0;                    // K
    vb::Boolean MemoryOpen = vb::False;       // the data-logger window is open or a download runs
    std::array<QByteArray, 256> DataSets;     // of the last download, slots 1 to 255
};

// How often the PC records, and the meter's own sampling time as last read or written.
struct SamplingState {
    double SamplingTime = 0; // ticks of Timer2 per record; the start sets 1
    double SampleCounter = 0;
    vb::Boolean UsePcSampling = vb::False;
    double MeterSamplingTime = 0; // s
};

// The PC-side Leq/SEL period.
struct LeqState {
    bool PauseFlag = false;
    bool LeqArmed = false;
    double LeqPeriod = 0; // s
    double LeqStart = 0;  // seconds since midnight
};

// The live List window's feed and the strip chart: shown or not, the settings they
// opened under, and the list's rows and extremes.
struct LiveWindows {
    vb::Boolean ListShown = vb::False;
    double ListRangeTop = 0;
    QString ListFreqWeighting, ListTimeWeighting;
    double ListMax = 0, ListMin = 0;
    QString ListMaxLine, ListMinLine;
    double ListRows = 0;
    vb::Boolean GraphShown = vb::False;
    double GraphRangeTop = 0;
};

// The PC-side recording into a ".slm" file, and the save dialog's choice that it and
// the one-shot saves use.
struct RecordingState {
    vb::Boolean FileRecording = vb::False;
    double RecRangeTop = 0;
    QString RecFreqWeighting, RecTimeWeighting;
    double RecMax = 0, RecMin = 0;
    QString MaxLine, MinLine; // the "**" and "***" trailer lines
    double RecordNo = 0, FilePartNo = 0;
    int FileNo = 0;
    QString FileName;
    vb::Boolean FileChosen = vb::False;
};

// The bounds of the file shown in FileList and of the current plot.
struct PlotState {
    double PlotTop = 0, PlotBottom = 0, PlotCount = 0;
    double PlotHigh = 0, PlotLow = 0, PlotFirst = 0, PlotLast = 0, PlotSpan = 0;
};

struct ProgramState {
    PortState port;
    MeterState meter; // as the live frames tell it
    MemoryState memory;
    SamplingState sampling;
    LeqState leq;
    LiveWindows windows;
    RecordingState recording;
    PlotState plot;
};

inline ProgramState Program;

} // namespace slm
