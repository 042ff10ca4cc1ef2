// What kind of value a field type holds: shared by the table and its file.
#pragma once

#include "DataSet.h"

inline bool isNumeric(FieldType type)
{
    return type == FieldType::SmallInt || type == FieldType::Integer || type == FieldType::Float ||
           type == FieldType::Currency;
}

inline bool isIntegral(FieldType type)
{
    return type == FieldType::SmallInt || type == FieldType::Integer;
}
