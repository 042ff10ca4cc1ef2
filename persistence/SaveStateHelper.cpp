/*
 * Saves and loads the form as a JSON text file for the visual components, plus one side file per
 * DataSet in a folder named after the file without its extension. formMembers turns the registry,
 * in creation order, into the member list that FormStateText writes and reads, and memberData
 * picks each kind's "data". SaveFormState stages every side file beside its target and keeps the
 * JSON text uncommitted in a QSaveFile. It then renames the side files into place and commits the
 * text last. LoadFormState reads, parses and probes everything before loading the tables and
 * applying the values.
 */
#include "SaveStateHelper.h"

#include "Componentes.h"
#include "DataSet.h"
#include "FormStateText.h"
#include "Widgets.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cmath>
#include <exception>
#include <filesystem>
#include <system_error>

using Componentes::Kind;

namespace {

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

void setReason(QString *error, const QString &reason)
{
    // The error pointer may be null; the reason is then dropped.
    if (error) *error = reason;
}

QString sideFilePath(const QString &folder, const QObject *dataSet)
{
    // For example, folder "d/cand" and a table named "T" give "d/cand/T.dat".
    return folder + QLatin1Char('/') + dataSet->objectName() + QLatin1String(".dat");
}

// Makes sure the side-file folder exists, with any missing parents.
bool prepareFolder(const QString &fileName, QString *folder, QString *error)
{
    // The variant without a file name (the platform's per-form storage) is not built: the
    // commands always pass the name chosen in the file dialog.
    if (fileName.isEmpty()) {
        setReason(error, QStringLiteral("Não foi indicado nenhum ficheiro."));
        return false;
    }
    *folder = TSaveStateHelper::sideFileFolder(fileName);
    if (folder->isEmpty()) {
        setReason(error, QStringLiteral("O nome do ficheiro %1 não tem extensão.").arg(nativePath(fileName)));
        return false;
    }
    // Load calls this too, so opening a file also creates its side folder when it is absent.
    if (!QDir().mkpath(*folder)) {
        setReason(error, QStringLiteral("Não foi possível criar a pasta %1.").arg(nativePath(*folder)));
        return false;
    }
    return true;
}

// What each kind of component writes as its member's "data".
FormStateMember::Data memberData(Kind k)
{
    using Data = FormStateMember::Data;
    switch (k) {
    case Kind::Edit:
    case Kind::Memo:
    case Kind::Label:
    case Kind::TabPage:
        return Data::Text;
    case Kind::DateBox:
        return Data::Date;
    case Kind::ListBox:
        return Data::List;
    case Kind::CheckBox:
    case Kind::RadioButton:
        return Data::Flag;
    case Kind::NumberBox:
        return Data::Number;
    case Kind::ProgressBar:
    case Kind::TypeSelector:
        return Data::Position;
    case Kind::ComboBox:
    case Kind::Grid:
    case Kind::Panel:
    case Kind::ScrollBox:
    case Kind::TabControl:
    case Kind::Splitter:
    case Kind::Timer:
        // These expose no value of their own in the file: the member holds the name.
        return Data::Name;
    default:
        return Data::None;
    }
}

// The visual components in creation order, each with what its member holds.
QList<FormStateMember> formMembers(const ComponentRegistry &registry)
{
    QList<FormStateMember> members;
    for (const QObject *c : registry.items()) {
        const Kind k = Componentes::kind(c);
        // Components that isVisual rejects get no member in the JSON text.
        if (Componentes::isVisual(k)) members.append({c->objectName(), memberData(k)});
    }
    return members;
}

struct StagedFile
{
    QString temporary;
    QString target;
};

void removeStaged(const QList<StagedFile> &staged)
{
    for (const StagedFile &s : staged)
        QFile::remove(s.temporary);
}

} // namespace

int LastCharPos(const QString &s, QChar c)
{
    // A 1-based position, or 0 when c is absent. For example, "a.b.dat" with '.' gives 4.
    return s.lastIndexOf(c) + 1;
}

TSaveStateHelper::TSaveStateHelper(const ComponentRegistry &registry) : m_registry(registry) {}

QString TSaveStateHelper::sideFileFolder(const QString &fileName)
{
    // For example, "C:\d\cand.dat" gives dot 10 and separator 4, so the folder is "C:\d\cand".
    // With "C:\d.x\cand", dot is 5 and separator 6, so the result is empty. The kept part has the
    // caller's original separators.
    const int dot = LastCharPos(fileName, QLatin1Char('.'));
    const QString normalized = QDir::fromNativeSeparators(fileName);
    const int separator = normalized.lastIndexOf(QLatin1Char('/'));
    // A dot before the last separator belongs to a folder name: the file has no extension.
    if (dot == 0 || dot - 1 < separator) return QString();
    return fileName.left(dot - 1);
}

QByteArray TSaveStateHelper::formStateJson() const
{
    // The form's current values, as Save writes them.
    return formStateJson(readRecord(m_registry));
}

QByteArray TSaveStateHelper::formStateJson(const RecordValues &values) const
{
    // Used with values gathered elsewhere, as the recovery copy does.
    return writeFormState(formMembers(m_registry), values);
}

bool TSaveStateHelper::SaveFormState(const QString &fileName, QString *error)
{
    QString folder;
    if (!prepareFolder(fileName, &folder, error)) return false;

    // Every side file is first written beside its target, and nothing replaces an old file
    // until all new ones, the JSON text included, were written in full.
    QList<StagedFile> staged;
    for (const QObject *c : m_registry.items()) {
        const auto *dataSet = qobject_cast<const DataSet *>(c);
        if (!dataSet) continue;
        const QString target = sideFilePath(folder, dataSet);
        // The temporary file sits beside its target, so the later rename stays in the same folder.
        // Auto-removal is off so the file outlives this object; removeStaged deletes it on
        // failure.
        QTemporaryFile temporary(target + QLatin1String(".XXXXXX"));
        temporary.setAutoRemove(false);
        if (!temporary.open()) {
            removeStaged(staged);
            setReason(error, QStringLiteral("Não foi possível gravar %1: %2")
                                 .arg(nativePath(target), temporary.errorString()));
            return false;
        }
        // Closed before saveToFile writes it by name.
        temporary.close();
        // Recorded before the save, so a failed save also removes its own temporary file.
        staged.append({temporary.fileName(), target});
        QString reason;
        if (!dataSet->saveToFile(temporary.fileName(), &reason)) {
            removeStaged(staged);
            setReason(error,
                      QStringLiteral("Não foi possível gravar %1: %2").arg(nativePath(target), reason));
            return false;
        }
    }

    // Not committed until every side file is in place, so the old text stays until the end.
    QSaveFile file(fileName);
    const QByteArray text = formStateJson();
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        removeStaged(staged);
        setReason(error, QStringLiteral("Não foi possível gravar %1: %2").arg(nativePath(fileName), reason));
        return false;
    }

    for (int i = 0; i < staged.size(); ++i) {
        std::error_code ec;
        // Replaces the old side file in one step.
        std::filesystem::rename(std::filesystem::path(staged[i].temporary.toStdU16String()),
                                std::filesystem::path(staged[i].target.toStdU16String()), ec);
        if (ec) {
            file.cancelWriting();
            // Only the temporary files not yet renamed, from i on, are removed, and the JSON text
            // is cancelled.
            removeStaged(staged.mid(i));
            setReason(error, QStringLiteral("Não foi possível gravar %1: %2")
                                 .arg(nativePath(staged[i].target), QString::fromLocal8Bit(ec.message())));
            return false;
        }
    }

    // The text is replaced last, after every side file.
    if (!file.commit()) {
        setReason(
            error,
            QStringLiteral("Não foi possível gravar %1: %2").arg(nativePath(fileName), file.errorString()));
        return false;
    }
    return true;
}

bool TSaveStateHelper::LoadFormState(const QString &fileName, QString *error)
{
    QString folder;
    // Load needs a name with an extension too, to find the side files.
    if (!prepareFolder(fileName, &folder, error)) return false;

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        setReason(
            error,
            QStringLiteral("Não foi possível ler %1: %2").arg(nativePath(fileName), file.errorString()));
        return false;
    }
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        setReason(
            error,
            QStringLiteral("Não foi possível ler %1: %2").arg(nativePath(fileName), file.errorString()));
        return false;
    }
    file.close();

    // Nothing is applied until the whole file and every side file are known to be readable,
    // so that a bad file leaves the form as it was.
    if (text.isEmpty()) {
        // An empty file is rejected before parsing.
        setReason(error, QStringLiteral("O ficheiro %1 está vazio.").arg(nativePath(fileName)));
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
    // Both a parse error and a root that is not an object are reported as "not a form file"; only
    // the parse error adds its position.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        const QString detail =
            parseError.error != QJsonParseError::NoError
                ? QStringLiteral(" (%1, posição %2)").arg(parseError.errorString()).arg(parseError.offset)
                : QString();
        setReason(error, QStringLiteral("O ficheiro %1 não é um ficheiro de candidatura%2.")
                             .arg(nativePath(fileName), detail));
        return false;
    }
    const QJsonObject root = doc.object();

    for (const QObject *c : m_registry.items()) {
        if (!qobject_cast<const DataSet *>(c)) continue;
        const QString path = sideFilePath(folder, c);
        // A side file that is absent is skipped, and that table keeps its rows.
        if (!QFileInfo::exists(path)) continue;
        // A separate DataSet with the same name takes the trial load and is then thrown away, so a
        // bad side file is found while the real table is untouched.
        DataSet probe(c->objectName());
        QString reason;
        if (!probe.loadFromFile(path, &reason)) {
            setReason(error, QStringLiteral("Não foi possível ler %1: %2").arg(nativePath(path), reason));
            return false;
        }
    }

    // The tables first: no change handler of a control reads their rows.
    for (QObject *c : m_registry.items()) {
        auto *dataSet = qobject_cast<DataSet *>(c);
        if (!dataSet) continue;
        const QString path = sideFilePath(folder, c);
        if (!QFileInfo::exists(path)) continue; // the table keeps its rows
        QString reason;
        if (!dataSet->loadFromFile(path, &reason)) {
            setReason(error, QStringLiteral("Não foi possível ler %1: %2").arg(nativePath(path), reason));
            return false;
        }
    }
    // The current record supplies each list box's items, whose selected text readFormState
    // replaces.
    const RecordValues values = readFormState(root, formMembers(m_registry), readRecord(m_registry));
    applyRecord(m_registry, values, ApplyFailures::SkipFailures);
    return true;
}
