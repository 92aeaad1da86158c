#pragma once
// Code module Meter: the names of the meter's state as the live frames tell it, and of
// the memory size query. The decoders are slm/core/Meter.h; the structs ProgramState.h.

#include "slm/ProgramState.h"
#include "slm/core/Meter.h"

namespace slm {

inline double &RangeTop = Program.meter.RangeTop;
inline double &RangeBottom = Program.meter.RangeBottom;
inline QString &TimeWeighting = Program.meter.TimeWeighting;
inline QString &FreqWeighting = Program.meter.FreqWeighting;
inline bool &FastFlag = Program.meter.FastFlag;
inline bool &SlowFlag = Program.meter.SlowFlag;
inline bool &ImpFlag = Program.meter.ImpFlag;
inline int &WeightCFlag = Program.meter.WeightCFlag;
inline int &OverFlag = Program.meter.OverFlag;
inline int &UnderFlag = Program.meter.UnderFlag;
inline QString &LevelText = Program.meter.LevelText;
inline int &SubIndex = Program.meter.SubIndex;
inline std::array<double, 8> &SubLevels = Program.meter.SubLevels;

inline vb::Boolean &SizeQueryPending = Program.memory.SizeQueryPending;
inline double &MemorySize = Program.memory.MemorySize;
inline double &MeterSamplingTime = Program.sampling.MeterSamplingTime;

} // namespace slm
