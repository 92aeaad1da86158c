#pragma once
// Code module FileTransfer: the names of the program-wide state of recording, the
// Leq/SEL period, the list and chart windows, the memory download and the plots (the
// structs: ProgramState.h), and the steps that start its parts afresh.

#include "slm/ProgramState.h"

namespace slm {

inline bool &PauseFlag = Program.leq.PauseFlag;
inline bool &LeqArmed = Program.leq.LeqArmed;
inline double &LeqPeriod = Program.leq.LeqPeriod; // s
inline double &LeqStart = Program.leq.LeqStart;   // seconds since midnight
inline vb::Boolean &MemoryOpen = Program.memory.MemoryOpen;
inline std::array<QByteArray, 256> &DataSets = Program.memory.DataSets;
inline double &SamplingTime = Program.sampling.SamplingTime;
inline double &SampleCounter = Program.sampling.SampleCounter;
inline vb::Boolean &UsePcSampling = Program.sampling.UsePcSampling;
inline vb::Boolean &ListShown = Program.windows.ListShown;
inline double &ListRangeTop = Program.windows.ListRangeTop;
inline QString &ListFreqWeighting = Program.windows.ListFreqWeighting;
inline QString &ListTimeWeighting = Program.windows.ListTimeWeighting;
inline double &ListMax = Program.windows.ListMax;
inline double &ListMin = Program.windows.ListMin;
inline QString &ListMaxLine = Program.windows.ListMaxLine;
inline QString &ListMinLine = Program.windows.ListMinLine;
inline double &ListRows = Program.windows.ListRows;
inline vb::Boolean &GraphShown = Program.windows.GraphShown;
inline double &GraphRangeTop = Program.windows.GraphRangeTop;
inline vb::Boolean &FileRecording = Program.recording.FileRecording;
inline double &RecRangeTop = Program.recording.RecRangeTop;
inline QString &RecFreqWeighting = Program.recording.RecFreqWeighting;
inline QString &RecTimeWeighting = Program.recording.RecTimeWeighting;
inline double &RecMax = Program.recording.RecMax;
inline double &RecMin = Program.recording.RecMin;
inline QString &MaxLine = Program.recording.MaxLine;
inline QString &MinLine = Program.recording.MinLine;
inline double &RecordNo = Program.recording.RecordNo;
inline double &FilePartNo = Program.recording.FilePartNo;
inline int &FileNo = Program.recording.FileNo;
inline QString &FileName = Program.recording.FileName;
inline vb::Boolean &FileChosen = Program.recording.FileChosen;
inline double &PlotTop = Program.plot.PlotTop;
inline double &PlotBottom = Program.plot.PlotBottom;
inline double &PlotCount = Program.plot.PlotCount;
inline double &PlotHigh = Program.plot.PlotHigh;
inline double &PlotLow = Program.plot.PlotLow;
inline double &PlotFirst = Program.plot.PlotFirst;
inline double &PlotLast = Program.plot.PlotLast;
inline double &PlotSpan = Program.plot.PlotSpan;

// The live list starts afresh under the settings the meter shows now: no extremes, no
// rows counted.
void StartListFeed();
// The list's maximum and minimum start again at 0 and 130, without texts.
void ClearListExtremes();
// A recording starts under the settings the meter shows now, at part 0, without extremes.
void StartRecordingState();
// The maximum and minimum of a record file (or of its next part) start again.
void ClearRecordExtremes();

} // namespace slm
