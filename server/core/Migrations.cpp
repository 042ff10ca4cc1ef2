#include "Migrations.h"
#include "Schema.h"

#include <cstdio>
#include <vector>

namespace orvela::server {

namespace {

struct Step
{
    int version; // the version the step leads to
    const char *what;
    void (*run)(Database &db);
};

// In order; a released step never changes, a change of schema is a new step at the end.
const std::vector<Step> &steps()
{
    static const std::vector<Step> s = {
        {1, "tabelas da versão 2.0.0.2, agora com a versão do esquema registada",
         [](Database &db) {
             // Creates what a new database lacks; an older one already has every table.
             db.exec(schemaSql());
             db.exec("INSERT OR IGNORE INTO Configuracoes (Id) VALUES (1)");
         }},
        {2, "contas que o administrador pode desativar (Utilizadores.Desativada)",
         [](Database &db) {
             db.exec("ALTER TABLE Utilizadores ADD COLUMN Desativada INTEGER NOT NULL DEFAULT 0");
         }},
    };
    return s;
}

void toStandardError(const QString &line)
{
    std::fprintf(stderr, "orvela-service: %s\n", line.toUtf8().constData());
}

} // namespace

int schemaVersion(Database &db)
{
    auto st = db.prepare("PRAGMA user_version");
    return st.step() ? int(st.integer(0)) : 0;
}

void refuseNewerSchema(Database &db, const QString &path)
{
    const int found = schemaVersion(db);
    if (found > kSchemaVersion)
        throw SchemaTooNew(
            QString("A base de dados %1 tem o esquema na versão %2, mais recente do que a %3 que "
                    "este orvela-service conhece; foi deixada como estava. Use a versão do "
                    "orvela-service que a escreveu, ou uma mais recente.")
                .arg(path)
                .arg(found)
                .arg(kSchemaVersion)
                .toStdString());
}

void migrate(Database &db, const std::function<void(const QString &)> &log)
{
    if (schemaVersion(db) >= kSchemaVersion) return;
    const auto say = log ? log : toStandardError;
    bool fresh = false, applied = false;
    {
        auto st = db.prepare("SELECT count(*) FROM sqlite_master");
        fresh = st.step() && st.integer(0) == 0 && schemaVersion(db) == 0;
    }
    for (const Step &step : steps()) {
        Transaction t(db, Transaction::Write);
        // Read again under the write lock: another connection may have got here first.
        const int from = schemaVersion(db);
        if (from >= step.version) continue;
        step.run(db);
        // PRAGMA takes no bound parameter; the value is our own number.
        db.exec(QString("PRAGMA user_version = %1").arg(step.version));
        t.commit();
        applied = true;
        // A new file is no upgrade: one line for it below.
        if (!fresh)
            say(QString("esquema da base de dados: versão %1 -> %2 (%3)")
                    .arg(from)
                    .arg(step.version)
                    .arg(step.what));
    }
    if (fresh && applied) say(QString("base de dados nova, esquema na versão %1").arg(kSchemaVersion));
}

} // namespace orvela::server
