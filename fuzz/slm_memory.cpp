// The sound level meter's memory downloaded through the program's own exchange: a
// meter played here answers the handshake, the size and pointer queries and "U" with
// the input as its image (leading byte, sets, trailing byte), 64 bytes a wait; what the
// download collects is split into its data sets, and every set decoded as a click on
// its row does.

#include "FuzzSupport.h"

#include "slm/core/Meter.h"
#include "slm/core/MemoryDownload.h"

namespace {

// The download of `image`: what it collected after its last request, and its sets;
// none when it asks again for ever (an image that holds no set).
bool download(const QByteArray &image, QByteArray &collected, std::vector<slm::StoredSet> &sets) {
    // The pointer of an image of this length: b3 x 65535 + b4 x 256 + b5.
    const long p = long(image.size()) + 14;
    if (p / 65535 > 255) return false;
    const QByteArray pointer =
        vb::Bytes({0x02, 0xAA, int(p / 65535), int(p % 65535 >> 8), int(p % 65535 & 0xFF), 0x03});
    slm::MemoryDownload x;
    QByteArray port, coming, rest;
    int requests = 0;
    for (long step = 0;; ++step) {
        if (step > 10000000) fuzzing::fail("the download never finished");
        const slm::MeterStep s = x.next(int(std::min<qsizetype>(port.size(), 0x7FFF)));
        switch (s.kind) {
            case slm::MeterStep::Discard: port.clear(); break;
            case slm::MeterStep::Read:
                x.receive(port);
                collected += port;
                port.clear();
                break;
            case slm::MeterStep::Send:
                if (s.bytes == QByteArray(1, '\0')) {
                    coming += slm::IdleFrame();
                } else if (s.bytes.startsWith('G')) {
                    coming += vb::Bytes({0x02, 0x1B, 0x1B, 0x1B, 1, 0x03});
                } else if (s.bytes.startsWith('R')) {
                    coming += pointer;
                } else if (s.bytes.startsWith('U')) {
                    // A request made again while the image holds no set: again for ever.
                    if (++requests > 3) return false;
                    collected.clear();
                    rest = image;
                } else {
                    fuzzing::fail("a command the download does not send");
                }
                break;
            case slm::MeterStep::Delay:
            case slm::MeterStep::Events:
                port += coming + rest.left(64);
                coming.clear();
                rest.remove(0, 64);
                break;
            case slm::MeterStep::AskLine: x.lineUsed(false); break;
            case slm::MeterStep::Done:
                if (x.noData() != (x.dataLength() == 0)) fuzzing::fail("no data with data to fetch");
                if (x.noData()) return false;
                if (x.shown() != x.dataLength()) fuzzing::fail("done before the data length came");
                sets = x.sets();
                return true;
            default: break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QByteArray received;
    std::vector<slm::StoredSet> sets;
    if (!download(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), received, sets)) return 0;
    const std::vector<slm::StoredSet> split = slm::SplitMemoryImage(received);
    if (split.size() != sets.size()) fuzzing::fail("the sets are not those of the collected image");
    for (size_t i = 0; i < sets.size(); ++i)
        if (split[i].Bytes != sets[i].Bytes || split[i].Records != sets[i].Records ||
            split[i].Sampling != sets[i].Sampling)
            fuzzing::fail("the sets are not those of the collected image");
    if (sets.size() > size_t(slm::MaxStoredSets)) fuzzing::fail("more sets than the slots hold");
    // The data between the leading and the trailing byte, then the end mark (the first
    // set's marker again). The sets follow each other there, each starts inside the
    // data and ends where the next marker or the data's end stands.
    const QByteArray stored = received.size() > 2 ? received.mid(1, received.size() - 2) : QByteArray();
    const QByteArray image = stored + received.mid(1, 4);
    const QByteArray marker(reinterpret_cast<const char *>(slm::SetMarker), 4);
    qsizetype total = 0, at = 0;
    for (const slm::StoredSet &s : sets) {
        total += s.Bytes.size();
        if (s.Records < 0) fuzzing::fail("a negative record count");
        const qsizetype whole = slm::SetHeaderBytes + 2 * qsizetype(s.Records);
        if (s.Bytes.size() != whole && !(s.Records == 1 && s.Bytes.size() < whole))
            fuzzing::fail("a set is not its header and its records");
        if (!s.Bytes.startsWith(marker)) fuzzing::fail("a set does not start with a marker");
        // Bytes where no marker stands are skipped up to the next marker.
        const qsizetype start = image.indexOf(marker, at);
        if (start < 0 || image.mid(start, s.Bytes.size()) != s.Bytes)
            fuzzing::fail("a set is not the bytes at the next marker");
        if (start >= stored.size()) fuzzing::fail("the end mark was taken for a set");
        const qsizetype end = start + s.Bytes.size();
        if (s.Records > 1 && end > stored.size()) fuzzing::fail("a set's records run into the end mark");
        if (s.Bytes.size() == whole && end < stored.size() - 1 && image.mid(end, 4) != marker)
            fuzzing::fail("a set ends before the next marker");
        at = end;
        // Sets and records decode alike: the first few sets and the last, and the first
        // 64 records of each, are enough. A full memory (255 sets, or one set of
        // thousands of records) would otherwise make an input cost milliseconds.
        if (&s - sets.data() >= 4 && &s != &sets.back()) continue;
        const QByteArray head = s.Bytes.left(slm::SetHeaderBytes + 2 * 64);
        const slm::DecodedSet d = slm::DecodeDataSet(head, s.Sampling > 0 ? s.Sampling : 1, 2026, 48);
        if (d.DamagedRecords > d.RecordCount) fuzzing::fail("more damaged records than records");
        if (d.Shown > 48 || d.Shown > d.RecordCount) fuzzing::fail("more records shown than the bound allows");
        for (std::int64_t i = 1; i <= d.Shown; ++i) d.Record(i);
        d.MaxText();
        d.MinText();
    }
    // The first set's marker is copied to the end as the last set's end mark.
    if (total > received.size() + 4) fuzzing::fail("the sets hold more bytes than were received");
    return 0;
}
