#pragma once
// A byte source that serves its data up to a point and then fails, as a disk does, for
// the readers of record files.

#include <QByteArray>
#include <QIODevice>

#include <algorithm>
#include <cstring>

class FailingSource : public QIODevice {
public:
    FailingSource(QByteArray data, qint64 failAt) : data_(std::move(data)), failAt_(failAt) {
        open(QIODevice::ReadOnly);
    }

protected:
    qint64 readData(char *out, qint64 max) override {
        if (at_ >= failAt_) {
            setErrorString("Input/output error");
            return -1;
        }
        const qint64 n = std::min({max, failAt_ - at_, qint64(data_.size()) - at_});
        std::memcpy(out, data_.constData() + at_, size_t(n));
        at_ += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray data_;
    qint64 failAt_, at_ = 0;
};
