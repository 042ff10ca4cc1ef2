/*
 * Runs one administrator command, picked from the words left after the options, on the data
 * folder: account management, backup, restore, check or listing the outbox. runCommand() first
 * refuses to run as root on a folder owned by another user. It then dispatches on the first word,
 * and any std::exception the commands throw becomes an error line with status 1. Confirmations and
 * counts go to standard error, tables and findings to standard output. Status 64 means the words
 * matched no known form.
 */
#include "Commands.h"
#include "Accounts.h"
#include "Backup.h"
#include "OutboxRetry.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace orvela::server::admin {

namespace {

// 64 is the value of EX_USAGE in sysexits.h; each dispatcher returns it when the words do not
// match.
constexpr int kUsage = 64;

void say(FILE *to, const QString &text)
{
    std::fprintf(to, "%s", text.toUtf8().constData());
}

// Prints the text on stderr with the program's name in front and gives exit status 1.
int failed(const QString &text)
{
    say(stderr, "orvela-service: " + text + '\n');
    return 1;
}

// One line from standard input, not echoed when it is a terminal.
QString readPassword()
{
    // The prompt and the echo change only when stdin is a terminal; piped input is read as a
    // single line with no prompt.
    const bool tty = isatty(STDIN_FILENO);
    termios saved{};
    if (tty) {
        std::fputs("Senha: ", stderr);
        // The terminal's settings are saved here and restored after the line; the newline is
        // printed afterwards because echo was off while the user typed.
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fputs("\n", stderr);
    }
    // Trailing CR and LF are stripped, so a password piped from a file with CRLF endings reads the
    // same.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    return QString::fromStdString(line);
}

int userCommand(const QStringList &w, const ServiceSettings &settings)
{
    // The data folder is initialised before any user verb, list included.
    OrvelaService::initialiseDataFolder(settings.dataDir);
    const QString verb = w.value(1);
    if (verb == "add") {
        bool ok = false;
        const int type = w.value(4).toInt(&ok);
        // add needs exactly "user add NAME --type N" with an integer N; addUser() then accepts
        // only 2 or 3.
        if (w.size() != 5 || w[3] != "--type" || !ok) return kUsage;
        OrvelaService service(settings);
        // add goes through OrvelaService; the other verbs work through the Accounts functions on a
        // plain Database connection.
        const QString error = service.addUser(w[2], readPassword(), type);
        if (!error.isEmpty()) return failed(error);
        say(stderr, QString("orvela-service: conta %1 criada (tipo %2)\n").arg(w[2]).arg(type));
        return 0;
    }
    Database db;
    db.open(settings.dataDir + "/orvela.db");
    if (verb == "list" && w.size() == 2) {
        say(stdout, accountTable(listAccounts(db)));
        return 0;
    }
    // passwd, disable, enable and remove each take exactly one name; an unknown verb also returns
    // the usage status.
    if (w.size() != 3) return kUsage;
    const QString name = w[2];
    QString error, done;
    if (verb == "passwd") {
        error = setPassword(db, name, readPassword());
        done = "senha da conta %1 mudada; as suas sessões terminaram";
    } else if (verb == "disable") {
        error = setDisabled(db, name, true);
        done = "conta %1 desativada; as suas sessões terminaram";
    } else if (verb == "enable") {
        error = setDisabled(db, name, false);
        done = "conta %1 ativada";
    } else if (verb == "remove") {
        error = removeAccount(db, name);
        done = "conta %1 removida; as suas sessões terminaram";
    } else {
        return kUsage;
    }
    if (!error.isEmpty()) return failed(error);
    say(stderr, "orvela-service: " + done.arg(name) + '\n');
    return 0;
}

int checkCommand(const ServiceSettings &settings)
{
    const CheckReport r = check(settings.dataDir);
    for (const QString &fault : r.faults)
        say(stdout, "FALHA " + fault + '\n');
    for (const QString &orphan : r.orphans)
        say(stdout, "ÓRFÃO " + orphan + '\n');
    say(stderr, QString("orvela-service: %1 falhas, %2 ficheiros órfãos\n")
                    .arg(r.faults.size())
                    .arg(r.orphans.size()));
    // Status 1 only when there are faults; orphans alone do not fail the check.
    return r.ok() ? 0 : 1;
}

int outboxCommand(const ServiceSettings &settings)
{
    const std::vector<OutboxEntry> entries = outboxEntries(settings.dataDir);
    say(stdout, "FICHEIRO\tESCRITO\tBYTES\tPARA\tASSUNTO\n");
    for (const OutboxEntry &e : entries)
        say(stdout, QStringList{e.name, e.written.toString("yyyy-MM-dd HH:mm:ss"), QString::number(e.bytes),
                                e.to, e.subject}
                            .join('\t') +
                        '\n');
    say(stderr, QString("orvela-service: %1 mensagens por enviar\n").arg(entries.size()));
    return 0;
}

} // namespace

const char *commandsUsage()
{
    return "  orvela-service --data PASTA user add NOME --type 2|3   (senha lida da entrada padrão)\n"
           "  orvela-service --data PASTA user list\n"
           "  orvela-service --data PASTA user passwd NOME          (senha lida da entrada padrão)\n"
           "  orvela-service --data PASTA user disable|enable|remove NOME\n"
           "  orvela-service --data PASTA backup DESTINO\n"
           "  orvela-service --data PASTA restore ORIGEM            (PASTA vazia ou nova)\n"
           "  orvela-service --data PASTA check\n"
           "  orvela-service --data PASTA outbox\n"
           "  orvela-service --version\n";
}

int runCommand(const QStringList &w, const ServiceSettings &settings)
{
    // Files that root made in the service's folder (the database's journal, a new account's
    // database) would keep the service from opening them.
    struct stat folder
    {
    };
    // As root, the command is refused if the folder belongs to a non-root user; if stat() fails,
    // the check is skipped and the command goes on.
    if (geteuid() == 0 && ::stat(QFile::encodeName(settings.dataDir).constData(), &folder) == 0 &&
        folder.st_uid != 0)
        return failed(
            QString("%1 pertence a outro utilizador: corra o comando como ele (runuser -u UTILIZADOR "
                    "-- orvela-service ...).")
                .arg(settings.dataDir));
    // AdminError from backup, restore and check, and any other std::exception, end as an error
    // line with status 1.
    try {
        const QString command = w.value(0);
        if (command == "user") return userCommand(w, settings);
        // backup and restore each take exactly one path after the command word.
        if (command == "backup" && w.size() == 2) {
            const BackupReport r = backup(settings.dataDir, w[1]);
            say(stderr, QString("orvela-service: cópia em %1: base de dados e %2 ficheiros, %3 bytes\n")
                            .arg(QDir(w[1]).absolutePath())
                            .arg(r.files)
                            .arg(r.bytes));
            return 0;
        }
        if (command == "restore" && w.size() == 2) {
            restore(w[1], settings.dataDir);
            say(stderr, QString("orvela-service: %1 reposto a partir de %2\n").arg(settings.dataDir, w[1]));
            return 0;
        }
        if (command == "check" && w.size() == 1) return checkCommand(settings);
        if (command == "outbox" && w.size() == 1) return outboxCommand(settings);
        return kUsage;
    } catch (const std::exception &e) {
        return failed(QString::fromUtf8(e.what()));
    }
}

} // namespace orvela::server::admin
