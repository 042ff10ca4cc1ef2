// The database's schema version (PRAGMA user_version) and the ordered steps that bring an older
// database up to it. Version 0 is a database made before versions were recorded (its tables made
// with CREATE TABLE IF NOT EXISTS), or a new, empty file.
#pragma once

#include "Database.h"

#include <QString>
#include <functional>

namespace orvela::server {

inline constexpr int kSchemaVersion = 2;

// A database written by a newer service: nothing in it is touched.
class SchemaTooNew : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};

// The version recorded in the open database.
int schemaVersion(Database &db);

// Throws SchemaTooNew, before anything is written, when the database is newer than this service.
void refuseNewerSchema(Database &db, const QString &path);

// Runs every step above the database's version, each in its own write transaction that also
// records the step's version, and tells `log` about each (by default, standard error). Safe when
// several connections open the same file at once: a step another one applied is skipped.
void migrate(Database &db, const std::function<void(const QString &)> &log = {});

} // namespace orvela::server
