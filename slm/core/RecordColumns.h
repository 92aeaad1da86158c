#pragma once
// The columns of Palix's record files and of the windows that show, save and print
// them: the live list, the file list, the data list and the grid printout. A record
// line holds one field per column, in this order; the header and the caption rows are
// the columns' captions.

#include <QtGlobal>

#include <array>

namespace slm {

enum RecordColumn : int { colNumber, colStamp, colLevel, RecordColumnCount };

struct RecordColumnInfo {
    const char *Caption;    // header word, caption-row text
    const char *ListSample; // List: the column is as wide as this text
    const char *GridSample; // FileList and DataList: the same
    int PrintWidth;         // the grid printout pads the cell to this many characters
    int FileListPrint;      // the file-list printout right-aligns the field in as many
    // The longest text the field may hold as read: a number of up to 19 digits and its
    // sign, a "yyyy/mm/dd hh:nn:ss" stamp, a level such as "130.0". So the bound on
    // records bounds what a list holds.
    qsizetype MaxLength;
};

inline constexpr std::array<RecordColumnInfo, RecordColumnCount> RecordColumns{{
    {"No.s", "AAAAAAA", " 000000 ", 7, 31, 20},
    {"Date Time", "AAAA/AA/AAAA:AA:AA", "AAAA/AA/AAAA:AA:AA", 21, 21, 19},
    {"SPL", "AAAAAA", "AAAAAA", 15, 8, 16},
}};

} // namespace slm
