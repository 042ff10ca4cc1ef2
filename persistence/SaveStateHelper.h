// Saving and loading the state of a form: one JSON text with the value of every visual
// component, keyed by its name, and one side file per data set. Works on any form through its
// component registry.
#pragma once

#include <QByteArray>
#include <QString>

class ComponentRegistry;
class RecordValues;

class TSaveStateHelper
{
public:
    explicit TSaveStateHelper(const ComponentRegistry &registry);

    // Writes the side files and the JSON text. Every file is replaced atomically, and the JSON
    // text only after all side files were written, so a failed save leaves the previous files
    // intact. False with the reason in *error on failure.
    bool SaveFormState(const QString &fileName, QString *error = nullptr);

    // Reads the JSON text and the side files into the components, in creation order, through
    // their ordinary setters. A file that cannot be read or is not a form-state file (empty, not
    // JSON, top level not an object, a side file that cannot be read) changes nothing and gives
    // false with the reason. A component without a member, or whose "data" has the wrong JSON
    // type, keeps its value; unknown members are ignored.
    bool LoadFormState(const QString &fileName, QString *error = nullptr);

    // The JSON text that a save writes; or that it would write for these values.
    QByteArray formStateJson() const;
    QByteArray formStateJson(const RecordValues &values) const;

    // The file's path with its extension removed; empty when the file name has no extension.
    static QString sideFileFolder(const QString &fileName);

private:
    const ComponentRegistry &m_registry;
};

// Position, counted from 1, of the last occurrence of c in s; 0 when absent.
int LastCharPos(const QString &s, QChar c);
