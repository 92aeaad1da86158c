// A ".slm" record file opened with the main window's Open key, and one record line
// written and read back.

#include "FuzzSupport.h"

#include "slm/core/SlmFormat.h"

#include <array>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const slm::SlmContents c = slm::ReadSlm(bytes);
    const qsizetype records = c.Columns[0].size();
    for (int i = 0; i < slm::RecordColumnCount; ++i) {
        const QStringList &column = c.Columns[size_t(i)];
        if (column.size() != records) fuzzing::fail("the columns differ in length");
        for (const QString &field : column)
            if (field.size() > slm::RecordColumns[size_t(i)].MaxLength) fuzzing::fail("a field longer than its bound");
    }
    if (c.ItemsRead < records) fuzzing::fail("more records than items read");

    // A line the recording writes, from fields without the file's separators, reads back
    // as it was written.
    std::array<QString, slm::RecordColumnCount> fields;
    fuzzing::Input in(data, size);
    for (int i = 0; i < slm::RecordColumnCount; ++i)
        for (char ch : in.bytes(in.byte() % (slm::RecordColumns[size_t(i)].MaxLength + 1)))
            if (ch != '\t' && ch != '\r' && ch != '\n' && ch != ',' && ch != '*' && ch != '\0')
                fields[size_t(i)] += QLatin1Char(ch);
    const QByteArray line = slm::SlmFileLine(
        slm::SlmRecordLine(fields[slm::colNumber].toLongLong(), fields[slm::colStamp], fields[slm::colLevel]));
    slm::SlmItemReader reader(line);
    const slm::SlmItem item = slm::ParseSlmItem(reader.Next());
    if (item.kind != slm::SlmItem::Record || item.Fields[slm::colStamp] != fields[slm::colStamp] ||
        item.Fields[slm::colLevel] != fields[slm::colLevel])
        fuzzing::fail("a written record line reads back changed");
    return 0;
}
