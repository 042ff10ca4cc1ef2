// The JSON text of the form-state file, written from and read into the record's values.
// Pure: the form supplies its members (name and what "data" holds, in creation order) and
// the values; nothing here knows a widget.
#pragma once

#include "RecordValues.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

struct FormStateMember
{
    // What the member's "data" holds.
    enum class Data
    {
        Text,     // string: edits, memos, labels, tab captions
        Date,     // string in the user's short date format, empty for no date
        List,     // string: the selected item's text
        Flag,     // true or false
        Number,   // number: a number box
        Position, // integer: the applicant-type selector, the progress bar
        Name,     // string: the component's own name (combos, grids, panels, the timer)
        None,     // an empty object: images and buttons
    };
    QString name;
    Data data;
};

// The compact ASCII JSON text: one member per entry, in the order given.
QByteArray writeFormState(const QList<FormStateMember> &members, const RecordValues &values);

// The values that a load applies: an entry for each member of `root` whose "data" has the
// kind's JSON type. Check boxes and radio buttons are unchecked by anything but true. A list
// box's entry is its current list (`current`) with the selected item's text replaced, and
// is absent when none is selected. Members without a matching entry are left out.
RecordValues readFormState(const QJsonObject &root, const QList<FormStateMember> &members,
                           const RecordValues &current);
