/*
 * Sets the live list's and the recording's state back to their starting values; each start also
 * copies the meter's current range top and both weightings, then clears that part's extremes.
 */
#include "slm/FileTransfer.h"

#include "slm/Meter.h"

namespace slm {

void ClearListExtremes() {
    ListMin = 130;
    ListMax = 0;
    ListMaxLine.clear();
    ListMinLine.clear();
}

void StartListFeed() {
    ListRangeTop = RangeTop;
    ListFreqWeighting = FreqWeighting;
    ListTimeWeighting = TimeWeighting;
    ClearListExtremes();
    ListRows = 0;
}

void ClearRecordExtremes() {
    RecMin = 130;
    RecMax = 0;
    MaxLine.clear();
    MinLine.clear();
}

void StartRecordingState() {
    FilePartNo = 0;
    RecRangeTop = RangeTop;
    RecFreqWeighting = FreqWeighting;
    RecTimeWeighting = TimeWeighting;
    ClearRecordExtremes();
}

} // namespace slm
