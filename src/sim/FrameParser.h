#pragma once
// Cuts request frames (55 addr ~addr group code L data... checksum) out of a byte
// stream. Garbage, half frames and frames with a wrong checksum never block it:
// it drops what cannot start a frame and looks further for the next one.
#include <QByteArray>

namespace kelvo::sim {

quint8 frameChecksum(const char *data, int len); // one's complement of the 8-bit sum

class FrameParser
{
public:
    struct Frame
    {
        QByteArray raw;
        bool checksumOk = false;
    };

    void feed(const QByteArray &bytes);
    bool next(Frame &out);
    void clear() { m_buf.clear(); }
    int pending() const { return int(m_buf.size()); }

    static constexpr int kMaxData = 248;

private:
    // -1: cannot start a frame here; 0: could, more bytes needed; else its length.
    int candidate(int pos) const;
    bool completeAndValid(int pos) const;

    QByteArray m_buf;
};

} // namespace kelvo::sim
