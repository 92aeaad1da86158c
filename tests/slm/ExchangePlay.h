#pragma once
// A line played for a meter exchange of slm/core, without a port: what arrives comes
// in during the waits. The trace of what the exchange did: D drop, R read, N a NUL
// written, C another write, W a wait, "." done; its asks and news (memory download):
// A asked whether the line was used (answered by `lineUsed`), S size, F found, P
// progress.

#include "slm/core/MeterLink.h"

#include <functional>
#include <string>
#include <vector>

namespace slmtest {

struct Line {
    // What arrives after the exchange's write number k (from 0), in the next wait.
    std::function<QByteArray(int k, const QByteArray &written)> answer = [](int, const QByteArray &) {
        return QByteArray();
    };
    // What arrives during wait number k (from 0) besides.
    std::function<QByteArray(int k)> during = [](int) { return QByteArray(); };
    // The answer to ask number k.
    std::function<bool(int k)> lineUsed = [](int) { return false; };
};

struct Played {
    std::string trace;
    std::vector<double> waits; // seconds
    std::vector<QByteArray> written;
};

template <class Exchange> Played play(Exchange &x, const Line &line, int steps = 100000) {
    Played p;
    QByteArray port, coming;
    int waits = 0, asks = 0;
    for (int i = 0; i < steps; ++i) {
        const slm::MeterStep s = x.next(int(port.size()));
        switch (s.kind) {
            case slm::MeterStep::Discard:
                port.clear();
                p.trace += 'D';
                break;
            case slm::MeterStep::Read:
                x.receive(port);
                port.clear();
                p.trace += 'R';
                break;
            case slm::MeterStep::Send:
                p.trace += s.bytes == QByteArray(1, '\0') ? 'N' : 'C';
                coming += line.answer(int(p.written.size()), s.bytes);
                p.written.push_back(s.bytes);
                break;
            case slm::MeterStep::Delay:
            case slm::MeterStep::Events:
                p.trace += 'W';
                p.waits.push_back(s.kind == slm::MeterStep::Delay ? s.seconds : s.ms / 1000.0);
                port += coming + line.during(waits++);
                coming.clear();
                break;
            case slm::MeterStep::AskLine:
                p.trace += 'A';
                if constexpr (requires { x.lineUsed(true); }) x.lineUsed(line.lineUsed(asks++));
                break;
            case slm::MeterStep::Size: p.trace += 'S'; break;
            case slm::MeterStep::Found: p.trace += 'F'; break;
            case slm::MeterStep::Progress: p.trace += 'P'; break;
            case slm::MeterStep::Done: p.trace += '.'; return p;
        }
    }
    return p;
}

} // namespace slmtest
