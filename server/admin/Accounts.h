// The administrator's account commands on the service's own machine: list, password, disable,
// enable, remove. They work on the database directly, also while the service runs.
#pragma once

#include "Database.h"

#include <QString>
#include <vector>

namespace orvela::server::admin {

struct AccountRow
{
    QString name;
    QString nif;
    int type = 0; // 1 entity, 2 back office, 3 administrator
    bool temporaryPassword = false;
    bool disabled = false;
    QString created;
};

std::vector<AccountRow> listAccounts(Database &db);

// Each returns empty on success, else why not. Whatever ends or changes an account's access also
// ends its sessions and any recovery password waiting for it.
QString setPassword(Database &db, const QString &name, const QString &plainPassword);
QString setDisabled(Database &db, const QString &name, bool disabled);
QString removeAccount(Database &db, const QString &name);

// The account list as the command prints it: a header and one tab-separated line per account.
QString accountTable(const std::vector<AccountRow> &rows);

} // namespace orvela::server::admin
