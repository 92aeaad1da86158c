/*
 * Checks how meter tables are written to and read from text files: the separator chosen from a
 * file name, the round trip through FormatTableLine and TableFileReader, and the rules that end a
 * reading (a line without a separator, an overlong line, a row bound). It also checks what the
 * reader reports about why it stopped, the save-range rules and the print layout. Reading goes
 * through readAll, which pulls rows until nextRow returns false. The reader's longLine,
 * longLineTaken and cutAtMaxRows are asked only after that loop has ended.
 */
#include "hygro/core/TableFile.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace hygro;

namespace {

// QBuffer needs a QByteArray it can point at, so the const input is copied and lives as long as
// the reader. Each true nextRow adds one row, and the first false ends the table. With the default
// 9 columns the tests expect at most eight cells per row, as in the ten-field case below.
QList<QStringList> readAll(const QByteArray &content, char sep, int columns = 9) {
    QByteArray data = content;
    QBuffer buf(&data);
    buf.open(QIODevice::ReadOnly);
    TableFileReader reader(buf, sep, columns);
    QList<QStringList> rows;
    QStringList cells;
    while (reader.nextRow(cells)) rows << cells;
    return rows;
}

} // namespace

// Only the last three characters count, in any case: "csv" gives a comma even without a dot, as in
// "recordcsv", and anything else, no extension included, gives a TAB.
TEST(HygroTableFile, SeparatorByTheLastThreeCharacters) {
    EXPECT_EQ(SeparatorForFileName("/tmp/a.csv"), ',');
    EXPECT_EQ(SeparatorForFileName("/tmp/A.CSV"), ',');
    EXPECT_EQ(SeparatorForFileName("/tmp/a.txt"), '\t');
    EXPECT_EQ(SeparatorForFileName("/tmp/noext"), '\t');
    EXPECT_EQ(SeparatorForFileName("/tmp/recordcsv"), ',');
}

// The second row keeps overflow texts (OL, -OL) and two empty T2 cells, which must survive the
// round trip for both separators.
TEST(HygroTableFile, WrittenLinesReadBackIntoTheSameCells) {
    const QList<QStringList> rows = {
        {"07/03/2026", "14:05:09", "45.5", "%RH", "23.1", "C", "25.0", "C"},
        {"07/03/2026", "14:05:11", "OL", "%RH", "-OL", "C", "", ""},
    };
    for (char sep : {',', '\t'}) {
        QByteArray file;
        for (const QStringList &r : rows) file += FormatTableLine(r, sep) + "\r\n";
        EXPECT_TRUE(file.startsWith(QByteArray("07/03/2026") + sep + "14:05:09" + sep));
        // Each cell is followed by a separator, the last one too, so the cells "C", "", "" are
        // written as C and three separators.
        EXPECT_TRUE(file.contains(QByteArray("C") + sep + sep + sep + "\r\n")); // empty T2 cells
        EXPECT_EQ(readAll(file, sep), rows);
    }
    // A bare LF ends a line as CRLF does, and with 3 columns each line still gives its two cells.
    EXPECT_EQ(readAll("a\tb\t\nc\td\t\n", '\t', 3), (QList<QStringList>{{"a", "b"}, {"c", "d"}})); // LF only
}

// An empty line or foreign text has no separator and ends the table, so the row after it is never
// read. A TAB file read as CSV has no comma in its first line and gives no rows at all.
TEST(HygroTableFile, ReadingStopsAtTheFirstLineWithoutSeparator) {
    EXPECT_EQ(readAll("a,b,\r\n\r\nc,d,\r\n", ',').size(), 1);
    EXPECT_EQ(readAll("a,b,\r\nforeign line\r\nc,d,\r\n", ',').size(), 1);
    EXPECT_TRUE(readAll("a\tb\t\r\n", ',').empty()); // a TAB file opened as CSV
    // Cells past the eighth field and text after the last separator are dropped.
    EXPECT_EQ(readAll("1,2,3,4,5,6,7,8,9,10,tail\r\n", ','),
              (QList<QStringList>{{"1", "2", "3", "4", "5", "6", "7", "8"}}));
    // A last line without a line end is still read, but "tail" has no separator after it and is
    // not a cell.
    EXPECT_EQ(readAll("1,2,tail", ','), (QList<QStringList>{{"1", "2"}}));
}

TEST(HygroTableFile, OverlongLineGivesItsFirst179CharactersAndEndsTheTable) {
    const QByteArray exact = QByteArray(178, 'x') + ",";
    // 178 x's and the comma make exactly 179 characters, so the line is read whole and the next
    // line still counts: two rows.
    EXPECT_EQ(readAll(exact + "\r\n" + "a,\r\n", ',').size(), 2); // 179 characters are taken whole

    // "a," and 177 y's fill the 179 characters, so the comma after the y's is character 180, past
    // the cut. Only "a" becomes a cell, and the line's length ends the table before "b,".
    const QByteArray longLine = "a," + QByteArray(177, 'y') + ",tail,\r\n";
    auto rows = readAll(longLine + "b,\r\n", ',');
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0], (QStringList{"a"})); // the second separator lies past the cut
    // A huge line without separators inside the limit ends the table at once.
    EXPECT_TRUE(readAll(QByteArray(100000, 'z') + ",\r\n", ',').empty());
}

// The reader names the line whose length ended the table, and whether its first 179
// characters were taken as a row.
TEST(HygroTableFile, SaysWhichLongLineEndedTheReading) {
    const QByteArray row = "07/03/2026,14:00:00,45.0,%RH,23.0,C,,,";
    // rows is how many rows nextRow yields, longLine is the number of the line whose length ended
    // the table (0 when none did), and taken is whether that line's first 179 characters became a
    // row.
    struct Case {
        const char *what;
        QByteArray data;
        int rows, longLine;
        bool taken;
    } cases[] = {
        {"CR alone between lines: one long line", row + "\r" + row + "\r" + row + "\r" + row + "\r" + row + "\r", 1, 1,
         true},
        {"a long third line", row + "\r\n" + row + "\r\n" + row + QByteArray(200, 'x') + ",\r\n" + row + "\r\n", 3, 3,
         true},
        {"a long line without a separator in its first 179", row + "\n" + QByteArray(300, 'z') + ",\n", 1, 2, false},
        {"179 characters are a whole line", QByteArray(178, 'x') + ",\r\n" + row + "\r\n", 2, 0, false},
        {"a short foreign line ends the table unnamed", row + "\r\nforeign\r\n" + QByteArray(300, 'z') + ",", 1, 0,
         false},
    };
    // Each row is 38 characters. With CR alone as the line end, all five rows form one line of 195
    // characters, and its first 179 give the single row of the first case. A short foreign line
    // ends the table before the long line after it is reached, so that line is not named.
    for (const Case &c : cases) {
        QByteArray data = c.data;
        QBuffer buf(&data);
        buf.open(QIODevice::ReadOnly);
        TableFileReader reader(buf, ',', 9);
        QStringList cells;
        int rows = 0;
        while (reader.nextRow(cells)) ++rows;
        EXPECT_EQ(rows, c.rows) << c.what;
        EXPECT_EQ(reader.longLine(), c.longLine) << c.what;
        EXPECT_EQ(reader.longLineTaken(), c.taken) << c.what;
    }
    // A long line past the row bound: what ended the reading is the bound.
    QByteArray data = row + "\ny," + QByteArray(300, 'y') + ",\n";
    QBuffer buf(&data);
    buf.open(QIODevice::ReadOnly);
    // The fourth argument bounds the reading at one row, and the bound, not the 300-character line
    // after it, is reported as what ended the reading.
    TableFileReader reader(buf, ',', 9, 1);
    QStringList cells;
    while (reader.nextRow(cells)) {}
    EXPECT_TRUE(reader.cutAtMaxRows());
    EXPECT_EQ(reader.longLine(), 0);
}

// cutAtMaxRows is true only when a row follows the bound. Two rows with nothing after them, or
// with an empty line that ends the table, are not a cut.
TEST(HygroTableFile, ReadingStopsAtItsRowBoundAndSaysWhetherMoreFollowed) {
    struct Case {
        QByteArray data;
        int maxRows, rows;
        bool cut;
    } cases[] = {
        {"a,\r\nb,\r\nc,\r\n", 2, 2, true},
        {"a,\r\nb,\r\n", 2, 2, false},
        {"a,\r\nb,\r\n\r\nc,\r\n", 2, 2, false}, // the table ended before the bound's next row
    };
    for (const Case &c : cases) {
        QByteArray data = c.data;
        QBuffer buf(&data);
        buf.open(QIODevice::ReadOnly);
        TableFileReader reader(buf, ',', 9, c.maxRows);
        QStringList cells;
        int rows = 0;
        while (reader.nextRow(cells)) ++rows;
        EXPECT_EQ(rows, c.rows) << c.data.toStdString();
        EXPECT_EQ(reader.cutAtMaxRows(), c.cut) << c.data.toStdString();
    }
}

TEST(HygroSaveRange, Rules) {
    struct Case {
        bool all;
        const char *from, *to;
        int lastRow;
        bool valid;
        int expFrom, expTo;
    } cases[] = {
        {true, "x", "y", 10, true, 1, 10},  {false, "5", "3", 10, true, 3, 5},
        {false, "0", "2", 10, true, 1, 2},  {false, "2", "99", 10, true, 2, 10},
        {false, "-4", "6", 10, true, 4, 6}, {false, "a", "6", 10, false, 0, 0},
        {false, "1", "", 10, false, 0, 0},  {false, "1", "99999999999", 10, false, 0, 0},
    };
    for (const Case &c : cases) {
        // The all flag ignores both texts and gives 1..lastRow. Otherwise reversed bounds are
        // swapped (5, 3 gives 3..5), 0 rises to 1, 99 falls to lastRow and "-4" gives 4. A
        // non-number, an empty text and the eleven-digit number give no range at all instead of
        // being clamped.
        auto r = ResolveSaveRange(c.all, c.from, c.to, c.lastRow);
        ASSERT_EQ(r.has_value(), c.valid) << c.from << " " << c.to;
        if (!r) continue;
        EXPECT_EQ(r->from, c.expFrom) << c.from << " " << c.to;
        EXPECT_EQ(r->to, c.expTo) << c.from << " " << c.to;
    }
}

TEST(HygroPrintLayout, LinesPerPageAndPadding) {
    EXPECT_EQ(LinesPerPage(3300), 30);
    EXPECT_EQ(LinesPerPage(1099), 10);
    EXPECT_EQ(LinesPerPage(999), 1);
    // The first cell is padded to 16 characters ("NO" plus 14 spaces), and a longer following cell
    // is printed whole.
    EXPECT_EQ(PrintLine({"NO", "a-very-long-cell-text"}), QString("NO") + QString(14, ' ') + "a-very-long-cell-text");
}
