// Data folders in the service tests: copies, every file's bytes, every table's rows, and the
// service's commands run as their own process.
#pragma once

#include "Database.h"
#include "ServiceFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStringList>

namespace data_folder {

inline QString fixture2002()
{
    return QStringLiteral(ORVELA_SOURCE_DIR "/tests/server/fixtures/release-2.0.0.2");
}

inline bool copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + '/' + QDir(from).relativeFilePath(path);
        QDir().mkpath(QFileInfo(target).path());
        if (!QFile::copy(path, target)) return false;
    }
    return true;
}

// Relative path -> bytes, for every file under `root/sub` (all of root when `sub` is empty).
inline QMap<QString, QByteArray> files(const QString &root, const QString &sub = {})
{
    QMap<QString, QByteArray> out;
    QDirIterator it(sub.isEmpty() ? root : root + '/' + sub,
                    QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly)) out.insert(QDir(root).relativeFilePath(f.fileName()), f.readAll());
    }
    return out;
}

// Every row of every table of `reference`, read from `db` with the reference's own columns (as
// quote() writes them: type and value exactly).
inline QMap<QString, QStringList> rows(const QString &db, const QString &reference)
{
    orvela::server::Database ref, target;
    ref.openExisting(reference);
    target.openExisting(db);
    QMap<QString, QStringList> out;
    auto tables = ref.prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    while (tables.step()) {
        const QString table = tables.text(0);
        QStringList cols;
        auto info = ref.prepare("SELECT name FROM pragma_table_info(?1)");
        info.bind(table);
        while (info.step())
            cols << "quote(\"" + info.text(0) + "\")";
        auto st =
            target.prepare("SELECT " + cols.join(" || '|' || ") + " FROM \"" + table + "\" ORDER BY rowid");
        QStringList r;
        while (st.step())
            r << st.text(0);
        out.insert(table, r);
    }
    return out;
}

struct Run
{
    int status = -1;
    QString out, err;
};

// orvela-service with these arguments and this standard input.
inline Run service(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess p;
    p.start(ServiceFixture::serviceBinary(), arguments);
    Run r;
    if (!p.waitForStarted(10000)) return r;
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit) return r;
    r.status = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace data_folder
