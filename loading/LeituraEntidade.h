// The entity's registered row read into the record's values: which control receives which
// element, and each conversion. Pure: the window applies the result (see LeEntidade).
#pragma once

#include "RecordValues.h"

#include <QMap>
#include <QString>
#include <functional>
#include <optional>

// One reply's elements by name; a missing element reads as the empty text.
using Elementos = std::function<QString(const QString &elemento)>;

// The applicant-type step: the position of PBTipo for the letter ("E" 0, "S" 1, "N" 2;
// nothing: left as it is) and whether the entity is a company ("E") or an association.
struct TipoEntidadeLido
{
    std::optional<int> posicaoTipo;
    bool tipoE = false;
    bool empresa = false;
};
TipoEntidadeLido leTipoEntidade(const Elementos &e);

// The postal code "3000-123" split into its two boxes ("3000", "123"); without a "-" the
// first box stays empty and the second takes the first three characters.
QPair<QString, QString> divideCodigoPostal(const QString &codigo);

// The values of a full load, but for the applicant-type step and the tables: the text
// fields, the principal activity code when its position converts, the products, and the
// guarded block (dates, capital, acceptance) up to its first failure.
RecordValues valoresEntidade(const Elementos &e);

// A shareholder's participation: commas become the user's decimal separator. Throws
// OrvelaError when the text does not convert.
double participacao(const QString &texto);
