#include "SaveStateHelper.h"

#include "Componentes.h"
#include "DataSet.h"
#include "JsonWriter.h"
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
    if (error) *error = reason;
}

QString sideFilePath(const QString &folder, const QObject *dataSet)
{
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
    if (!QDir().mkpath(*folder)) {
        setReason(error, QStringLiteral("Não foi possível criar a pasta %1.").arg(nativePath(*folder)));
        return false;
    }
    return true;
}

// The selected item of a list box, or nullptr when none is selected.
QListWidgetItem *selectedItem(const QListWidget *list)
{
    QListWidgetItem *current = list->currentItem();
    if (current && current->isSelected()) return current;
    const QList<QListWidgetItem *> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

// The checked button of an exclusive group refuses to be unchecked; a loaded false must
// uncheck it all the same.
void setButtonChecked(QAbstractButton *button, bool checked)
{
    if (checked || !button->isChecked()) {
        button->setChecked(checked);
        return;
    }
    QButtonGroup *group = button->group();
    const bool groupExclusive = group && group->exclusive();
    const bool autoExclusive = button->autoExclusive();
    if (groupExclusive) group->setExclusive(false);
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(autoExclusive);
    if (groupExclusive) group->setExclusive(true);
}

void writeData(JsonWriter &json, const QObject *c, Kind k)
{
    switch (k) {
    case Kind::Edit:
        json.key(QStringLiteral("data"));
        json.value(static_cast<const QLineEdit *>(c)->text());
        break;
    case Kind::Memo:
        json.key(QStringLiteral("data"));
        json.value(Componentes::memoText(c));
        break;
    case Kind::Label:
        json.key(QStringLiteral("data"));
        json.value(static_cast<const QLabel *>(c)->text());
        break;
    case Kind::DateBox:
        json.key(QStringLiteral("data"));
        json.value(static_cast<const DateBox *>(c)->dateText());
        break;
    case Kind::TabPage:
        json.key(QStringLiteral("data"));
        json.value(static_cast<const TabPage *>(c)->caption());
        break;
    case Kind::ListBox: {
        const QListWidgetItem *item = selectedItem(static_cast<const QListWidget *>(c));
        json.key(QStringLiteral("data"));
        json.value(item ? item->text() : QString());
        break;
    }
    case Kind::CheckBox:
    case Kind::RadioButton:
        json.key(QStringLiteral("data"));
        json.value(static_cast<const QAbstractButton *>(c)->isChecked());
        break;
    case Kind::NumberBox:
        // The box holds single precision; widened, 0.1 is written as 0.100000001490116.
        json.key(QStringLiteral("data"));
        json.value(static_cast<double>(static_cast<const NumberBox *>(c)->number()));
        break;
    case Kind::ProgressBar:
        json.key(QStringLiteral("data"));
        json.value(static_cast<const QProgressBar *>(c)->value());
        break;
    case Kind::TypeSelector:
        json.key(QStringLiteral("data"));
        json.value(static_cast<const QComboBox *>(c)->currentIndex());
        break;
    case Kind::ComboBox:
    case Kind::Grid:
    case Kind::Panel:
    case Kind::ScrollBox:
    case Kind::TabControl:
    case Kind::Splitter:
    case Kind::Timer:
        // These expose no value of their own: the member holds the component's name.
        json.key(QStringLiteral("data"));
        json.value(c->objectName());
        break;
    case Kind::Image:
    case Kind::Button:
    case Kind::Other:
    case Kind::DataSet:
    case Kind::NonVisual:
        break;
    }
}

// Applies one member to its component through the component's ordinary setter. A value of the
// wrong JSON type leaves the component as it is.
void applyData(QObject *c, Kind k, const QJsonObject &member)
{
    const QJsonValue data = member.value(QLatin1String("data"));
    switch (k) {
    case Kind::CheckBox:
    case Kind::RadioButton:
        // Only true checks; false, a missing "data" or any other value unchecks.
        setButtonChecked(static_cast<QAbstractButton *>(c), data.isBool() && data.toBool());
        return;
    case Kind::TypeSelector: {
        if (!data.isDouble()) return;
        auto *combo = static_cast<QComboBox *>(c);
        const double d = data.toDouble();
        if (d != std::floor(d) || d < -1 || d >= combo->count()) return;
        combo->setCurrentIndex(static_cast<int>(d));
        return;
    }
    case Kind::NumberBox:
        if (data.isDouble()) static_cast<NumberBox *>(c)->setNumber(data.toDouble());
        return;
    case Kind::ProgressBar:
        if (data.isDouble() && std::isfinite(data.toDouble()))
            static_cast<QProgressBar *>(c)->setValue(static_cast<int>(std::lround(data.toDouble())));
        return;
    default:
        break;
    }

    if (!data.isString()) return;
    const QString text = data.toString();
    switch (k) {
    case Kind::Edit:
        static_cast<QLineEdit *>(c)->setText(text);
        break;
    case Kind::Memo:
        Componentes::setMemoText(c, text);
        break;
    case Kind::Label:
        static_cast<QLabel *>(c)->setText(text);
        break;
    case Kind::DateBox:
        static_cast<DateBox *>(c)->setDateText(text);
        break;
    case Kind::TabPage:
        static_cast<TabPage *>(c)->setCaption(text);
        break;
    case Kind::ListBox:
        // Only the selected item's text travels; the items themselves are not restored here.
        if (QListWidgetItem *item = selectedItem(static_cast<QListWidget *>(c))) item->setText(text);
        break;
    default:
        // Name-valued kinds, images and buttons: nothing to apply.
        break;
    }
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
    return s.lastIndexOf(c) + 1;
}

TSaveStateHelper::TSaveStateHelper(const ComponentRegistry &registry) : m_registry(registry) {}

QString TSaveStateHelper::sideFileFolder(const QString &fileName)
{
    const int dot = LastCharPos(fileName, QLatin1Char('.'));
    const QString normalized = QDir::fromNativeSeparators(fileName);
    const int separator = normalized.lastIndexOf(QLatin1Char('/'));
    // A dot before the last separator belongs to a folder name: the file has no extension.
    if (dot == 0 || dot - 1 < separator) return QString();
    return fileName.left(dot - 1);
}

QByteArray TSaveStateHelper::formStateJson() const
{
    JsonWriter json;
    json.beginObject();
    for (const QObject *c : m_registry.items()) {
        const Kind k = Componentes::kind(c);
        if (!Componentes::isVisual(k)) continue;
        json.key(c->objectName());
        json.beginObject();
        writeData(json, c, k);
        json.endObject();
    }
    json.endObject();
    return json.data();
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
        QTemporaryFile temporary(target + QLatin1String(".XXXXXX"));
        temporary.setAutoRemove(false);
        if (!temporary.open()) {
            removeStaged(staged);
            setReason(error, QStringLiteral("Não foi possível gravar %1: %2")
                                 .arg(nativePath(target), temporary.errorString()));
            return false;
        }
        temporary.close();
        staged.append({temporary.fileName(), target});
        QString reason;
        if (!dataSet->saveToFile(temporary.fileName(), &reason)) {
            removeStaged(staged);
            setReason(error,
                      QStringLiteral("Não foi possível gravar %1: %2").arg(nativePath(target), reason));
            return false;
        }
    }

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
            removeStaged(staged.mid(i));
            setReason(error, QStringLiteral("Não foi possível gravar %1: %2")
                                 .arg(nativePath(staged[i].target), QString::fromLocal8Bit(ec.message())));
            return false;
        }
    }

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
        setReason(error, QStringLiteral("O ficheiro %1 está vazio.").arg(nativePath(fileName)));
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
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
        if (!QFileInfo::exists(path)) continue;
        DataSet probe(c->objectName());
        QString reason;
        if (!probe.loadFromFile(path, &reason)) {
            setReason(error, QStringLiteral("Não foi possível ler %1: %2").arg(nativePath(path), reason));
            return false;
        }
    }

    for (QObject *c : m_registry.items()) {
        const Kind k = Componentes::kind(c);
        if (auto *dataSet = qobject_cast<DataSet *>(c)) {
            const QString path = sideFilePath(folder, c);
            if (!QFileInfo::exists(path)) continue; // the table keeps its rows
            QString reason;
            if (!dataSet->loadFromFile(path, &reason)) {
                setReason(error, QStringLiteral("Não foi possível ler %1: %2").arg(nativePath(path), reason));
                return false;
            }
            continue;
        }
        if (!Componentes::isVisual(k)) continue;
        const QJsonValue member = root.value(c->objectName());
        if (!member.isObject()) continue;
        try {
            applyData(c, k, member.toObject());
        } catch (const std::exception &) {
            // A change handler that fails skips this component only.
        }
    }
    return true;
}
