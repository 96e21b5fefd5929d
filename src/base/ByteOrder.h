#pragma once
// Byte order helpers. Every 16- and 32-bit number and every single-precision
// float inside a meter image is stored most significant byte first. The
// pointer readers trust the caller; the QByteArray readers check bounds and
// give 0 / false when the value does not lie wholly inside the array.
#include <QByteArray>
#include <bit>
#include <cstdint>
#include <cstring>

namespace kelvo {

inline void CopyBytes(void *dest, const void *src, std::size_t count)
{
    if (count > 0)
        std::memcpy(dest, src, count);
}

// Reverses the four bytes of a 32-bit value in place.
inline void SwapBytes4(uint32_t &value)
{
    value = (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) | (value << 24);
}
inline void SwapBytes4(int32_t &value)
{
    uint32_t u = static_cast<uint32_t>(value);
    SwapBytes4(u);
    value = static_cast<int32_t>(u);
}
inline void SwapBytes4(float &value)
{
    uint32_t u = std::bit_cast<uint32_t>(value);
    SwapBytes4(u);
    value = std::bit_cast<float>(u);
}

// ---- big-endian readers from a raw pointer (caller guarantees the bytes exist)
inline uint16_t ReadBeU16(const uint8_t *p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t ReadBeU32(const uint8_t *p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline int32_t ReadBeI32(const uint8_t *p)
{
    return static_cast<int32_t>(ReadBeU32(p));
}
inline float ReadBeFloat(const uint8_t *p)
{
    return std::bit_cast<float>(ReadBeU32(p));
}

// ---- writers (the simulator and tests build images with them)
inline void WriteBeU16(uint8_t *p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void WriteBeU32(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
inline void WriteBeFloat(uint8_t *p, float v)
{
    WriteBeU32(p, std::bit_cast<uint32_t>(v));
}

// ---- bounds-checked readers on an image
inline bool InBounds(const QByteArray &a, qsizetype offset, qsizetype size)
{
    return offset >= 0 && size >= 0 && offset <= a.size() && size <= a.size() - offset;
}
inline const uint8_t *BytePtr(const QByteArray &a, qsizetype offset)
{
    return reinterpret_cast<const uint8_t *>(a.constData()) + offset;
}

inline uint8_t ByteAt(const QByteArray &a, qsizetype offset)
{
    return InBounds(a, offset, 1) ? BytePtr(a, offset)[0] : 0;
}
inline uint16_t BeU16At(const QByteArray &a, qsizetype offset)
{
    return InBounds(a, offset, 2) ? ReadBeU16(BytePtr(a, offset)) : 0;
}
inline uint32_t BeU32At(const QByteArray &a, qsizetype offset)
{
    return InBounds(a, offset, 4) ? ReadBeU32(BytePtr(a, offset)) : 0;
}
inline int32_t BeI32At(const QByteArray &a, qsizetype offset)
{
    return static_cast<int32_t>(BeU32At(a, offset));
}
inline float BeFloatAt(const QByteArray &a, qsizetype offset)
{
    return InBounds(a, offset, 4) ? ReadBeFloat(BytePtr(a, offset)) : 0.0f;
}

// Variants that tell the caller whether the value was there.
inline bool ReadBeU16(const QByteArray &a, qsizetype offset, uint16_t &out)
{
    if (!InBounds(a, offset, 2))
        return false;
    out = ReadBeU16(BytePtr(a, offset));
    return true;
}
inline bool ReadBeU32(const QByteArray &a, qsizetype offset, uint32_t &out)
{
    if (!InBounds(a, offset, 4))
        return false;
    out = ReadBeU32(BytePtr(a, offset));
    return true;
}
inline bool ReadBeFloat(const QByteArray &a, qsizetype offset, float &out)
{
    if (!InBounds(a, offset, 4))
        return false;
    out = ReadBeFloat(BytePtr(a, offset));
    return true;
}

} // namespace kelvo
