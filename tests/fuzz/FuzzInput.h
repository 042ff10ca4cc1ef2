// What the fuzz targets share: the input as Qt bytes, its parts, and the check that stops a
// run when a property that must hold does not (libFuzzer keeps the input that broke it).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline QByteArrayView bytes(const uint8_t *data, size_t size)
{
    return QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Several inputs in one: parts separated by the record separator byte, which none of the
// formats read here uses, so the seeds stay readable.
inline QList<QByteArrayView> parts(QByteArrayView input, qsizetype most = 64)
{
    QList<QByteArrayView> out;
    while (out.size() + 1 < most) {
        const qsizetype at = input.indexOf('\x1e');
        if (at < 0) break;
        out.append(input.first(at));
        input = input.sliced(at + 1);
    }
    out.append(input);
    return out;
}

[[noreturn]] inline void fail(const char *what)
{
    std::fprintf(stderr, "fuzz property broken: %s\n", what);
    std::abort();
}

inline void require(bool holds, const char *what)
{
    if (!holds) fail(what);
}

} // namespace fuzz
