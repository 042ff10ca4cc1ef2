/*
 * Turns a record's values into the form-state JSON text and back. writeFormState walks the members
 * in the order given and writes one object per member through JsonWriter, its "data" chosen by the
 * member's kind. readFormState walks the same members over a parsed root and builds only the
 * entries whose "data" has the expected JSON type. Name members are written but never read back,
 * and List reading needs the form's current list, so the two directions are not exact mirrors.
 */
#include "FormStateText.h"

#include "Formatos.h"
#include "JsonWriter.h"

#include <QJsonValue>
#include <cmath>

using Data = FormStateMember::Data;

QByteArray writeFormState(const QList<FormStateMember> &members, const RecordValues &values)
{
    JsonWriter json;
    json.beginObject();
    for (const FormStateMember &m : members) {
        json.key(m.name);
        json.beginObject();
        // A None member gets no key, so its object stays "{}". Every other kind gets one "data"
        // key, and the switch writes its value next, as JsonWriter requires inside an object.
        if (m.data != Data::None) json.key(QStringLiteral("data"));
        switch (m.data) {
        case Data::Text:
            json.value(values.text(m.name));
            break;
        case Data::Date:
            json.value(textoDataCurta(values.date(m.name)));
            break;
        case Data::List:
            json.value(values.list(m.name).selectedText());
            break;
        case Data::Flag:
            json.value(values.checked(m.name));
            break;
        case Data::Number:
            json.value(values.number(m.name));
            break;
        case Data::Position:
            json.value(values.position(m.name));
            break;
        case Data::Name:
            // The member's own name is its data; readFormState ignores it.
            json.value(m.name);
            break;
        case Data::None:
            break;
        }
        json.endObject();
    }
    json.endObject();
    return json.data();
}

RecordValues readFormState(const QJsonObject &root, const QList<FormStateMember> &members,
                           const RecordValues &current)
{
    RecordValues values;
    for (const FormStateMember &m : members) {
        // A missing member, or one that is not an object, leaves no entry, so the load leaves that
        // control as it is.
        const QJsonValue member = root.value(m.name);
        if (!member.isObject()) continue;
        const QJsonValue data = member.toObject().value(QLatin1String("data"));
        switch (m.data) {
        case Data::Flag:
            // Only true checks; false, a missing "data" or any other value unchecks.
            values.setChecked(m.name, data.isBool() && data.toBool());
            break;
        case Data::Number:
            if (data.isDouble()) values.setNumber(m.name, data.toDouble());
            break;
        case Data::Position: {
            if (!data.isDouble()) break;
            const double d = data.toDouble();
            // Only whole numbers below 1e9 in size become a position, so the int cast cannot
            // overflow. For example, 3.0 gives 3, while 2.5 or 1e12 leave no entry.
            if (d == std::floor(d) && std::abs(d) < 1e9) values.setPosition(m.name, static_cast<int>(d));
            break;
        }
        case Data::Text:
            if (data.isString()) values.setText(m.name, data.toString());
            break;
        case Data::Date:
            if (data.isString()) values.setDate(m.name, leDataCurta(data.toString()));
            break;
        case Data::List: {
            // Only the selected item's text travels; the items themselves are not restored here.
            ListItems list = current.list(m.name);
            // With no selection (selected is -1) or an index past the end, nothing is set.
            if (!data.isString() || list.selected < 0 || list.selected >= list.items.size()) break;
            // For example, items ["A","B"] with selected 1 and data "C" become ["A","C"].
            list.items[list.selected] = data.toString();
            values.setList(m.name, list);
            break;
        }
        case Data::Name:
        case Data::None:
            break;
        }
    }
    return values;
}
