#include "OrvelaService.h"
#include "Passwords.h"
#include "PrivateFiles.h"
#include "ReplyDocument.h"
#include "Schema.h"
#include "StatementParser.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <arpa/inet.h>
#include <climits>
#include <cmath>
#include <cstring>
#include <sqlite3.h>

namespace orvela::server {

namespace {

const QString kNoReplyDefault = "noreply@localhost";

constexpr int kEntityAccount = 1;
constexpr int kBackOfficeAccount = 2;
constexpr int kAdministratorAccount = 3;

QString quoted(const QString &name)
{
    return '"' + name + '"';
}

QString columnList(const TableDef &t)
{
    QStringList cols;
    for (const ColumnDef &c : t.columns)
        cols << quoted(QLatin1String(c.name));
    return cols.join(',');
}

// Values come back in the forms the client's readers expect.
QString formatValue(const ColumnDef &c, const QVariant &v)
{
    if (v.isNull()) return {};
    switch (c.kind) {
    case ValueKind::Date: {
        const QString s = v.toString();
        static const QRegularExpression eight("^\\d{8}$");
        if (eight.match(s).hasMatch()) return s.left(4) + '-' + s.mid(4, 2) + '-' + s.mid(6, 2);
        return s;
    }
    case ValueKind::Amount:
        return QString::number(v.toDouble(), 'f', 2).replace(u'.', u',');
    case ValueKind::RoundAmount:
        return QString::number(std::llround(v.toDouble()));
    case ValueKind::Whole:
        return QString::number(v.toLongLong());
    default:
        return v.toString();
    }
}

bool isNif(const QString &s)
{
    static const QRegularExpression re("^\\d{9}$");
    return re.match(s).hasMatch();
}

const QStringList &entityTablesForDelete()
{
    static const QStringList names = [] {
        QStringList l;
        for (const TableDef &t : tables())
            l << QLatin1String(t.name);
        return l;
    }();
    return names;
}

} // namespace

bool Network::parse(const QString &cidr, Network &out)
{
    const QStringList parts = cidr.trimmed().split(u'/');
    if (parts.size() > 2) return false;
    const QStringList octets = parts[0].split(u'.');
    if (octets.size() != 4) return false;
    quint32 addr = 0;
    for (const QString &o : octets) {
        bool ok = false;
        const uint v = o.toUInt(&ok);
        if (!ok || v > 255) return false;
        addr = (addr << 8) | v;
    }
    int bits = 32;
    if (parts.size() == 2) {
        bool ok = false;
        bits = parts[1].toInt(&ok);
        if (!ok || bits < 0 || bits > 32) return false;
    }
    out.mask = bits == 0 ? 0 : quint32(0xFFFFFFFFu << (32 - bits));
    out.address = addr & out.mask;
    return true;
}

Peer Peer::fromIpv6(const quint8 *bytes)
{
    static const quint8 mappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    Peer p;
    if (std::memcmp(bytes, mappedPrefix, sizeof mappedPrefix) == 0) {
        p.ipv4 =
            (quint32(bytes[12]) << 24) | (quint32(bytes[13]) << 16) | (quint32(bytes[14]) << 8) | bytes[15];
        return p;
    }
    p.isIpv6 = true;
    std::memcpy(p.ipv6.data(), bytes, 16);
    return p;
}

Peer Peer::fromText(const QString &address)
{
    const QByteArray text = address.trimmed().toLatin1();
    in_addr v4{};
    if (inet_pton(AF_INET, text.constData(), &v4) == 1) return Peer{ntohl(v4.s_addr)};
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.constData(), &v6) == 1) return fromIpv6(v6.s6_addr);
    return {};
}

bool Peer::isLoopback() const
{
    static const std::array<quint8, 16> v6Loopback = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return isIpv6 ? ipv6 == v6Loopback : (ipv4 >> 24) == 127;
}

QString Peer::text() const
{
    char buf[INET6_ADDRSTRLEN] = {};
    if (isIpv6) {
        inet_ntop(AF_INET6, ipv6.data(), buf, sizeof buf);
    } else {
        const in_addr v4{htonl(ipv4)};
        inet_ntop(AF_INET, &v4, buf, sizeof buf);
    }
    return QString::fromLatin1(buf);
}

OrvelaService::OrvelaService(const ServiceSettings &settings)
    : m_settings(settings), m_files(settings.dataDir + "/files"), m_outbox(settings.dataDir + "/outbox")
{
    m_db.open(settings.dataDir + "/orvela.db");
    if (!settings.defaultVersion.isEmpty()) {
        // A fresh configuration lets the current program log in and submit.
        Transaction t(m_db, Transaction::Write);
        m_db.prepare("UPDATE Configuracoes SET Ultima_Versao = ?1 WHERE Id = 1 AND Ultima_Versao = ''")
            .bind(settings.defaultVersion)
            .run();
        m_db.prepare("UPDATE Configuracoes SET Versao_Para_Submissao = ?1 WHERE Id = 1 AND "
                     "Versao_Para_Submissao = ''")
            .bind(settings.defaultVersion)
            .run();
        m_db.prepare("UPDATE Configuracoes SET Tipo_Ficheiros = ?1 WHERE Id = 1 AND Tipo_Ficheiros = ''")
            .bind("Documentos|*.pdf;*.jpg;*.jpeg;*.png")
            .run();
        t.commit();
    }
}

void OrvelaService::initialiseDataFolder(const QString &dataDir)
{
    if (!makePrivatePath(dataDir, dataDir + "/files") || !makePrivatePath(dataDir, dataDir + "/outbox"))
        throw std::runtime_error(QString("Não foi possível criar %1").arg(dataDir).toStdString());
    // Whatever an older version or a copy left behind: owner only.
    tightenModes(dataDir);
    Database db;
    db.open(dataDir + "/orvela.db");
}

bool OrvelaService::adminPeer() const
{
    if (m_peer.isLoopback()) return true;
    for (const Network &n : m_settings.adminNetworks)
        if (!m_peer.isIpv6 && m_peer.ipv4 != 0 && n.contains(m_peer.ipv4)) return true;
    return false;
}

QString OrvelaService::sessionNeededText()
{
    return QStringLiteral("Esta operação precisa de uma sessão iniciada a partir deste endereço. Inicie "
                          "sessão e tente de novo.");
}

bool OrvelaService::hasSession(const QString &nif, const QString &user, bool staffOnly)
{
    const qint64 since = QDateTime::currentSecsSinceEpoch() - m_settings.sessionSeconds;
    Transaction t(m_db, Transaction::Read);
    auto st = m_db.prepare("SELECT Utilizador, NIF, Tipo FROM Sessoes WHERE Endereco = ?1 AND Momento > ?2");
    st.bind(m_peer.text()).bind(since);
    while (st.step()) {
        const qint64 tipo = st.integer(2);
        if (tipo == kBackOfficeAccount || tipo == kAdministratorAccount) return true;
        if (staffOnly || tipo != kEntityAccount) continue;
        if (!nif.isEmpty() && st.text(1) == nif) return true;
        if (!user.isEmpty() && st.text(0).compare(user, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

void OrvelaService::requireEntitySession(const QString &nif)
{
    if (nif.isEmpty() || !hasSession(nif, {}, false)) {
        m_outcome = "sem sessão";
        throw ServiceFault(sessionNeededText());
    }
}

void OrvelaService::requireAccountSession(const QString &user)
{
    if (user.isEmpty() || !hasSession({}, user, false)) {
        m_outcome = "sem sessão";
        throw ServiceFault(sessionNeededText());
    }
}

void OrvelaService::requireStaffSession()
{
    if (!hasSession({}, {}, true)) {
        m_outcome = "sem sessão";
        throw ServiceFault(sessionNeededText());
    }
}

void OrvelaService::recordSession(const QString &user, const QString &nif, qint64 tipo)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    m_db.prepare("DELETE FROM Sessoes WHERE Momento <= ?1").bind(now - m_settings.sessionSeconds).run();
    m_db.prepare(
            "INSERT OR REPLACE INTO Sessoes (Endereco, Utilizador, NIF, Tipo, Momento) VALUES (?1, ?2, ?3, "
            "?4, ?5)")
        .bind(m_peer.text())
        .bind(user)
        .bind(nif)
        .bind(tipo)
        .bind(now)
        .run();
}

QString OrvelaService::noSpace(const WriteResult &result)
{
    m_outcome = "sem espaço: " + result.detail;
    return noSpaceText();
}

QString OrvelaService::now() const
{
    return QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
}

QString OrvelaService::refuse(const QString &text)
{
    m_outcome = "recusado";
    return text;
}

int OrvelaService::compareVersions(const QString &a, const QString &b)
{
    const QStringList pa = a.trimmed().split(u'.'), pb = b.trimmed().split(u'.');
    for (int i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const qlonglong x = i < pa.size() ? pa[i].trimmed().toLongLong() : 0;
        const qlonglong y = i < pb.size() ? pb[i].trimmed().toLongLong() : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// ---- accounts --------------------------------------------------------------------------

QString OrvelaService::login(const QString &Utilizador, const QString &password)
{
    m_outcome = "ok";
    QString account, hash, nif;
    qint64 tipo = 0, temporaria = 0;
    {
        Transaction t(m_db, Transaction::Read);
        auto st = m_db.prepare(
            "SELECT Utilizador, Hash, Tipo, Temporaria, NIF FROM Utilizadores WHERE Utilizador = ?1");
        st.bind(Utilizador);
        if (!st.step()) {
            m_outcome = "recusado";
            return {};
        }
        account = st.text(0);
        hash = st.text(1);
        tipo = st.integer(2);
        temporaria = st.integer(3);
        nif = st.text(4);
    }
    // The slow check runs outside any transaction.
    if (password.isEmpty() || !verifyPassword(hash, password)) {
        m_outcome = "recusado";
        return {};
    }
    {
        Transaction t(m_db, Transaction::Write);
        m_db.prepare("UPDATE Entidades SET UltimaUtilizacao = ?1 WHERE NIF = ?2").bind(now()).bind(nif).run();
        // A temporary password opens a session too: the password change that follows needs it.
        recordSession(account, nif, tipo);
        t.commit();
    }
    return replyDocument({{"utilizador", Utilizador},
                          {"password", password},
                          {"flag", QString::number(temporaria ? 0 : tipo)},
                          {"nif", nif}});
}

QString OrvelaService::VerificaUser(const QString &Utilizador)
{
    m_outcome = "ok";
    Transaction t(m_db, Transaction::Read);
    auto st = m_db.prepare("SELECT 1 FROM Utilizadores WHERE Utilizador = ?1");
    st.bind(Utilizador);
    return st.step() ? QString("Utilizador já existe") : QString();
}

QString OrvelaService::Alteralogin(const QString &Utilizador, const QString &password,
                                   const QString &NovaPassord)
{
    m_outcome = "ok";
    requireAccountSession(Utilizador);
    QString hash;
    {
        Transaction t(m_db, Transaction::Read);
        auto st = m_db.prepare("SELECT Hash FROM Utilizadores WHERE Utilizador = ?1");
        st.bind(Utilizador);
        if (st.step()) hash = st.text(0);
    }
    if (hash.isEmpty() || password.isEmpty() || !verifyPassword(hash, password))
        return refuse("Utilizador ou senha inválidos.");
    if (NovaPassord.isEmpty()) return refuse("A nova senha não pode ser vazia.");
    const QString newHash = hashPassword(NovaPassord);
    Transaction t(m_db, Transaction::Write);
    // Only if nobody changed it meanwhile.
    auto st =
        m_db.prepare("UPDATE Utilizadores SET Hash = ?1, Temporaria = 0 WHERE Utilizador = ?2 AND Hash = ?3");
    st.bind(newHash).bind(Utilizador).bind(hash).run();
    if (st.changes() != 1) return refuse("A senha foi alterada entretanto. Tente de novo.");
    t.commit();
    return {};
}

QString OrvelaService::Crialogin(const QString &NIF, const QString &Utilizador, const QString &password,
                                 int Tipo)
{
    m_outcome = "ok";
    if (!adminPeer()) return refuse("Operação reservada à administração do serviço.");
    if (Tipo != 2 && Tipo != 3) return refuse("Tipo de utilizador inválido.");
    if (Utilizador.trimmed().isEmpty() || Utilizador.size() > 100)
        return refuse("Nome de utilizador inválido.");
    if (password.isEmpty()) return refuse("A senha não pode ser vazia.");
    const QString hash = hashPassword(password);
    Transaction t(m_db, Transaction::Write);
    auto st =
        m_db.prepare("INSERT OR IGNORE INTO Utilizadores (Utilizador, NIF, Hash, Tipo, Temporaria, Criado) "
                     "VALUES (?1, ?2, ?3, ?4, 0, ?5)");
    st.bind(Utilizador).bind(NIF).bind(hash).bind(Tipo).bind(now()).run();
    if (st.changes() != 1) return refuse("Utilizador já existe");
    t.commit();
    return {};
}

QString OrvelaService::addUser(const QString &name, const QString &plainPassword, int type)
{
    if (type != 2 && type != 3) return "O tipo tem de ser 2 (backoffice) ou 3 (administrador).";
    if (name.trimmed().isEmpty()) return "Nome de utilizador inválido.";
    if (plainPassword.isEmpty()) return "A senha não pode ser vazia.";
    const Peer saved = m_peer;
    m_peer = Peer{0x7F000001};
    const QString r = Crialogin(name, name, encodePassword(plainPassword), type);
    m_peer = saved;
    return r;
}

OrvelaService::PendingMail OrvelaService::sendMail(const QString &to, const QString &subject,
                                                   const QString &body)
{
    QString from;
    SmtpAccount account;
    {
        Transaction t(m_db, Transaction::Read);
        auto st = m_db.prepare(
            "SELECT smtp_noreply_address, smtp_host, smtp_port, smtp_username, smtp_password FROM "
            "Configuracoes WHERE Id = 1");
        if (st.step()) {
            from = st.text(0).trimmed();
            account = {st.text(1), int(st.integer(2)), st.text(3).trimmed(), st.text(4)};
        }
    }
    if (!Outbox::isPlausibleAddress(from)) from = kNoReplyDefault;
    PendingMail pending;
    pending.mail = composeMail({from, to, subject, body});
    if (!pending.mail) {
        pending.note = "mensagem inválida";
        return pending;
    }
    if (!account.configured()) {
        pending.note = "sem servidor SMTP";
        return pending;
    }
    const SmtpResult r = SmtpSender(account).send(*pending.mail);
    pending.sent = r.sent;
    pending.note = r.sent ? "enviado por " + r.detail : "o envio falhou: " + r.detail;
    return pending;
}

WriteResult OrvelaService::keepUnsent(const PendingMail &pending)
{
    if (pending.sent) return {};
    if (!pending.mail) return {WriteResult::Failed, pending.note};
    WriteResult result;
    m_outbox.store(*pending.mail, &result);
    return result;
}

QString OrvelaService::InserirEntidadeNova(const QString &NIF, const QString &Designacao,
                                           const QString &Email, const QString &Telefone, const QString &Tipo,
                                           const QString &TipoEmprAssoc)
{
    m_outcome = "ok";
    if (!isNif(NIF)) return refuse("O NIF tem de ter nove algarismos.");
    if (Designacao.trimmed().isEmpty()) return refuse("Indique o nome da entidade.");
    const QString email = Email.trimmed();
    if (!Outbox::isPlausibleAddress(email)) return refuse("O endereço de e-mail não é válido.");
    if (Tipo != "E" && Tipo != "S" && Tipo != "N") return refuse("Tipo de entidade inválido.");
    if (Tipo == "E" ? (TipoEmprAssoc != "E" && TipoEmprAssoc != "A") : !TipoEmprAssoc.isEmpty())
        return refuse("Indique se é empresa ou associação.");

    // Asked before the mail leaves and again inside the write, where it counts.
    auto taken = [&]() -> QString {
        {
            auto st = m_db.prepare("SELECT 1 FROM Entidades WHERE NIF = ?1");
            st.bind(NIF);
            if (st.step()) return QString("Já existe uma entidade registada com o NIF %1.").arg(NIF);
        }
        auto st = m_db.prepare("SELECT 1 FROM Utilizadores WHERE Utilizador = ?1");
        st.bind(NIF);
        if (st.step()) return QString("Já existe um utilizador com o nome %1.").arg(NIF);
        return {};
    };
    {
        Transaction t(m_db, Transaction::Read);
        const QString why = taken();
        if (!why.isEmpty()) return refuse(why);
    }

    const QString temp = temporaryPassword();
    const QString hash = hashPassword(encodePassword(temp));
    const QString stamp = now();
    const QString body =
        QString("Foi registada a entidade %1 (NIF %2) no espaço Orvela do Município de Vestral.\n\n"
                "Utilizador: %2\nSenha temporária: %3\n\n"
                "No primeiro início de sessão terá de alterar esta senha.\n")
            .arg(Designacao, NIF, temp);
    const PendingMail mail = sendMail(email, "Orvela - registo e senha temporária", body);
    {
        Transaction t(m_db, Transaction::Write);
        // A registration of the same NIF that won the race in the meantime: its mail went out,
        // if by SMTP, with a password that opens nothing.
        const QString why = taken();
        if (!why.isEmpty()) return refuse(why);
        m_db.prepare(
                "INSERT INTO Entidades (NIF, Designacao, Email, Telefone, TipoCandidatura, TipoEmprAssoc, "
                "NomeRegisto, EmailRegisto, DataRegisto) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?2, ?3, ?7)")
            .bind(NIF)
            .bind(Designacao)
            .bind(email)
            .bind(Telefone)
            .bind(Tipo)
            .bind(TipoEmprAssoc)
            .bind(stamp)
            .run();
        m_db.prepare("INSERT INTO Utilizadores (Utilizador, NIF, Hash, Tipo, Temporaria, Criado) "
                     "VALUES (?1, ?1, ?2, 1, 1, ?3)")
            .bind(NIF)
            .bind(hash)
            .bind(stamp)
            .run();
        // The temporary password is only in this mail: an entity whose mail was neither sent
        // nor kept in the outbox is not registered.
        const WriteResult kept = keepUnsent(mail);
        if (kept.status == WriteResult::NoSpace) {
            const QString text = noSpace(kept);
            m_outcome += "; correio: " + mail.note;
            return text;
        }
        if (!kept.ok()) {
            const QString text =
                refuse("Não foi possível enviar o e-mail com a senha. A entidade não foi registada.");
            m_outcome += "; correio: " + mail.note + "; caixa de saída: " + kept.detail;
            return text;
        }
        t.commit();
    }
    m_outcome = "ok; correio: " + mail.note + (mail.sent ? "" : "; na caixa de saída");
    return {};
}

bool OrvelaService::EnviamailPwd(const QString &NIF, const QString &Email)
{
    m_outcome = "ok";
    QString to;
    {
        Transaction t(m_db, Transaction::Read);
        auto st = m_db.prepare("SELECT e.Email, e.EmailRegisto FROM Entidades e JOIN Utilizadores u ON "
                               "u.Utilizador = e.NIF AND u.Tipo = 1 WHERE e.NIF = ?1");
        st.bind(NIF);
        if (!st.step()) {
            m_outcome = "recusado";
            return false;
        }
        const QString typed = Email.trimmed();
        for (int i : {1, 0})
            if (!typed.isEmpty() && st.text(i).trimmed().compare(typed, Qt::CaseInsensitive) == 0)
                to = st.text(i).trimmed();
    }
    if (to.isEmpty()) {
        m_outcome = "recusado";
        return false;
    }
    const QString temp = temporaryPassword();
    const QString hash = hashPassword(encodePassword(temp));
    const QString body = QString("Foi pedida uma nova senha para a entidade com o NIF %1.\n\n"
                                 "Utilizador: %1\nSenha temporária: %2\n\n"
                                 "No próximo início de sessão terá de alterar esta senha.\n")
                             .arg(NIF, temp);
    const PendingMail mail = sendMail(to, "Orvela - nova senha temporária", body);
    Transaction t(m_db, Transaction::Write);
    auto st =
        m_db.prepare("UPDATE Utilizadores SET Hash = ?1, Temporaria = 1 WHERE Utilizador = ?2 AND Tipo = 1");
    st.bind(hash).bind(NIF).run();
    if (st.changes() != 1) {
        m_outcome = "recusado";
        return false;
    }
    // The old password stays unless the new one was sent or kept.
    const WriteResult kept = keepUnsent(mail);
    if (kept.status == WriteResult::NoSpace) {
        const QString text = noSpace(kept);
        m_outcome += "; correio: " + mail.note;
        throw ServiceFault(text);
    }
    if (!kept.ok()) {
        m_outcome = "falhou o envio: " + mail.note + "; caixa de saída: " + kept.detail;
        return false;
    }
    t.commit();
    m_outcome = "ok; correio: " + mail.note + (mail.sent ? "" : "; na caixa de saída");
    return true;
}

// ---- configuration ---------------------------------------------------------------------

QString OrvelaService::leConfiguracoes()
{
    m_outcome = "ok";
    Transaction t(m_db, Transaction::Read);
    auto st =
        m_db.prepare("SELECT Mail_Notificacao, Tipo_Ficheiros, Tamanho_Maximo_Ficheiros_MB, Ultima_Versao, "
                     "Versao_Para_Submissao, Numero_Max_Anexos, smtp_host, smtp_port, smtp_noreply_address, "
                     "smtp_username, smtp_password FROM Configuracoes WHERE Id = 1");
    if (!st.step()) return {};
    ReplyFields f;
    for (int i = 0; i < st.columnCount(); ++i)
        f.append({st.columnName(i).toLower(), st.value(i).toString()});
    // The mail password goes only to those who may change the configuration.
    if (!adminPeer()) f.last().second.clear();
    return replyDocument(f);
}

QString OrvelaService::InserirConfiguracoes(const QString &Mail_Notificacao, const QString &Tipo_Ficheiros,
                                            const QString &Ultima_Versao,
                                            const QString &Versao_Para_Submissao, const QString &smtp_host,
                                            const QString &smtp_noreply_address, const QString &smtp_username,
                                            const QString &smtp_password, int Tamanho_Maximo_Ficheiros_MB,
                                            int Numero_Max_Anexos, int smtp_port)
{
    m_outcome = "ok";
    if (!adminPeer()) return refuse("Operação reservada à administração do serviço.");
    if (Tamanho_Maximo_Ficheiros_MB < 0 || Numero_Max_Anexos < 0 || smtp_port < 0 || smtp_port > 65535)
        return refuse("Valores numéricos inválidos.");
    Transaction t(m_db, Transaction::Write);
    m_db.prepare(
            "UPDATE Configuracoes SET Mail_Notificacao = ?1, Tipo_Ficheiros = ?2, Ultima_Versao = ?3, "
            "Versao_Para_Submissao = ?4, smtp_host = ?5, smtp_noreply_address = ?6, smtp_username = ?7, "
            "smtp_password = ?8, Tamanho_Maximo_Ficheiros_MB = ?9, Numero_Max_Anexos = ?10, smtp_port = ?11 "
            "WHERE Id = 1")
        .bind(Mail_Notificacao)
        .bind(Tipo_Ficheiros)
        .bind(Ultima_Versao)
        .bind(Versao_Para_Submissao)
        .bind(smtp_host)
        .bind(smtp_noreply_address)
        .bind(smtp_username)
        .bind(smtp_password)
        .bind(Tamanho_Maximo_Ficheiros_MB)
        .bind(Numero_Max_Anexos)
        .bind(smtp_port)
        .run();
    t.commit();
    return {};
}

// ---- reading -----------------------------------------------------------------------------

QString OrvelaService::entityReply(const QString &nif, int copia)
{
    const TableDef &e = entityTable();
    QString sql;
    if (copia == 0)
        sql = "SELECT " + columnList(e) +
              ", TipoEmprAssoc, Aceitacao, NomeRegisto FROM Entidades WHERE NIF = ?1";
    else
        sql = "SELECT " + columnList(e) +
              " FROM Entidades_Copias WHERE NIF = ?1 AND Copia = ?2 "
              "ORDER BY rowid DESC LIMIT 1";
    auto st = m_db.prepare(sql);
    st.bind(nif);
    if (copia != 0) st.bind(copia);
    if (!st.step()) return {};
    ReplyFields f;
    int i = 0;
    for (const ColumnDef &c : e.columns)
        f.append({QString(QLatin1String(c.name)).toLower(), formatValue(c, st.value(i++))});
    if (copia == 0) {
        f.append({"tipoemprassoc", st.text(i)});
        f.append({"aceitacao", st.text(i + 1)});
        // The password change dialog names the entity from this element.
        f.append({"DesignacaoSocial", st.text(i + 2)});
    }
    return replyDocument(f);
}

QString OrvelaService::rowReply(const QString &base, const QString &nif, int k, int copia, bool byId)
{
    const TableDef *t = findTable(base);
    if (!t || k < 1) return {};
    const Family fam = copia == 0 ? Family::Permanent : Family::Copy;
    QString sql = "SELECT " + columnList(*t) + " FROM " + quoted(tableName(*t, fam)) + " WHERE NIF = ?1";
    if (copia != 0) sql += " AND Copia = ?3";
    if (byId)
        sql += " AND id = ?2 ORDER BY rowid DESC LIMIT 1";
    else
        sql += " ORDER BY id, rowid LIMIT 1 OFFSET ?2 - 1";
    auto st = m_db.prepare(sql);
    st.bind(nif).bind(k);
    if (copia != 0) st.bind(copia);
    if (!st.step()) return {};
    ReplyFields f;
    int i = 0;
    for (const ColumnDef &c : t->columns)
        f.append({QString(QLatin1String(c.name)).toLower(), formatValue(c, st.value(i++))});
    return replyDocument(f);
}

QString OrvelaService::LeTabela(const QString &NIF, const QString &Tabela, int id, int Copia)
{
    m_outcome = "ok";
    if (Copia < 0) return {};
    const QString table = Tabela.trimmed();
    auto is = [&](const char *name) { return table.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (!hasSession(NIF, {}, false)) {
        // The registration dialog asks, before any log-in, whether the NIF is registered: it
        // learns that and nothing of the row.
        if (!is("Entidades") || Copia != 0) requireEntitySession(NIF);
        m_outcome = "sem sessão: só a existência";
        Transaction t(m_db, Transaction::Read);
        auto st = m_db.prepare("SELECT 1 FROM Entidades WHERE NIF = ?1");
        st.bind(NIF);
        return st.step() ? replyDocument({{"nif", NIF}}) : QString();
    }
    Transaction t(m_db, Transaction::Read);
    if (is("Entidades")) return entityReply(NIF, Copia);
    if (is("EntidadesCAE") || is("EntidadesEstruturaSociataria"))
        return rowReply(table, NIF, id, Copia, false);
    if (is("ProspetivaEconomica")) return rowReply(table, NIF, id, Copia, true);
    if (is("Submissao")) {
        auto st = m_db.prepare("SELECT NIF, Utilizador, Data FROM Submissao WHERE NIF = ?1");
        st.bind(NIF);
        if (!st.step()) return {};
        return replyDocument({{"nif", st.text(0)}, {"utilizador", st.text(1)}, {"data", st.text(2)}});
    }
    if (is("Copias")) {
        if (id < 1) return {};
        auto st = m_db.prepare(
            "SELECT Copia, Data FROM Copias WHERE NIF = ?1 ORDER BY Copia LIMIT 1 OFFSET ?2 - 1");
        st.bind(NIF).bind(id);
        if (!st.step()) return {};
        return replyDocument({{"id", st.text(0)}, {"data", st.text(1)}});
    }
    m_outcome = "tabela desconhecida";
    return {};
}

QString OrvelaService::LeDocumentos(const QString &NIF, const QString &id, int Contador)
{
    return LeDocumentosCopia(NIF, id, Contador, 0);
}

QString OrvelaService::LeDocumentosCopia(const QString &NIF, const QString &id, int Contador, int Copia)
{
    m_outcome = "ok";
    requireEntitySession(NIF);
    if (Contador < 0 || Copia < 0) return {};
    const TableDef &d = *findTable("Documentos");
    Transaction t(m_db, Transaction::Read);
    QString sql = "SELECT " + columnList(d) + " FROM " +
                  quoted(tableName(d, Copia == 0 ? Family::Permanent : Family::Copy)) +
                  " WHERE NIF = ?1 AND id = ?2";
    if (Copia != 0) sql += " AND Copia = ?4";
    sql += " ORDER BY Contador, rowid LIMIT 1 OFFSET ?3";
    auto st = m_db.prepare(sql);
    st.bind(NIF).bind(id).bind(Contador);
    if (Copia != 0) st.bind(Copia);
    if (!st.step()) return {};
    ReplyFields f;
    int i = 0;
    for (const ColumnDef &c : d.columns)
        f.append({QString(QLatin1String(c.name)).toLower(), formatValue(c, st.value(i++))});
    return replyDocument(f);
}

QString OrvelaService::LeEntidadeSeq(const QString &NIF)
{
    m_outcome = "ok";
    requireStaffSession();
    Transaction t(m_db, Transaction::Read);
    auto st = m_db.prepare(entitySeqSql());
    st.bind(NIF);
    if (!st.step()) return {};
    return replyDocument({{"nif", st.text(0)},
                          {"designacao", st.text(1)},
                          {"ultima_utilizacao", st.text(2)},
                          {"ultima_submissao", st.text(3)}});
}

// ---- submissions and copies -----------------------------------------------------------------

QString OrvelaService::checkOpening(const QString &nif, const QString &versao)
{
    auto st = m_db.prepare("SELECT 1 FROM Entidades WHERE NIF = ?1");
    st.bind(nif);
    if (!st.step()) return QString("O NIF %1 não está registado.").arg(nif);
    auto cfg = m_db.prepare("SELECT Versao_Para_Submissao FROM Configuracoes WHERE Id = 1");
    if (cfg.step()) {
        const QString minimum = cfg.text(0).trimmed();
        if (!minimum.isEmpty() && compareVersions(versao, minimum) < 0)
            return QString("A versão %1 do programa já não permite submeter. Atualize para a versão %2 ou "
                           "posterior.")
                .arg(versao.trimmed(), minimum);
    }
    return {};
}

QString OrvelaService::InicioSubmissao(const QString &NIF, const QString &Versao)
{
    m_outcome = "ok";
    requireEntitySession(NIF);
    const QString folder = FileStore::newFolderName();
    QString oldFolder;
    {
        Transaction t(m_db, Transaction::Write);
        const QString why = checkOpening(NIF, Versao);
        if (!why.isEmpty()) return refuse(why);
        auto old = m_db.prepare("SELECT Pasta FROM SubmissoesAbertas WHERE NIF = ?1");
        old.bind(NIF);
        if (old.step()) oldFolder = old.text(0);
        // A new submission starts from nothing, documents included (the client never deletes those).
        for (const QString &name : entityTablesForDelete())
            m_db.prepare("DELETE FROM " + quoted(name + "_Tmp") + " WHERE NIF = ?1").bind(NIF).run();
        m_db.prepare("INSERT OR REPLACE INTO SubmissoesAbertas (NIF, Versao, Inicio, Pasta) VALUES (?1, ?2, "
                     "?3, ?4)")
            .bind(NIF)
            .bind(Versao)
            .bind(now())
            .bind(folder)
            .run();
        t.commit();
    }
    if (!oldFolder.isEmpty()) m_files.removeFolder(NIF, oldFolder);
    return {};
}

QString OrvelaService::InicioCopia(const QString &NIF, const QString &Versao)
{
    m_outcome = "ok";
    requireEntitySession(NIF);
    constexpr int kMaxCopies = 10;
    const QString folder = FileStore::newFolderName();
    QStringList dropped;
    {
        Transaction t(m_db, Transaction::Write);
        const QString why = checkOpening(NIF, Versao);
        if (!why.isEmpty()) return refuse(why);
        auto old = m_db.prepare("SELECT Pasta FROM Copias WHERE NIF = ?1 AND Copia >= ?2");
        old.bind(NIF).bind(kMaxCopies);
        while (old.step())
            dropped << old.text(0);
        for (const QString &name : entityTablesForDelete()) {
            const QString table = quoted(name + "_Copias");
            m_db.prepare("DELETE FROM " + table + " WHERE NIF = ?1 AND Copia >= ?2")
                .bind(NIF)
                .bind(kMaxCopies)
                .run();
            m_db.prepare("UPDATE " + table + " SET Copia = Copia + 1 WHERE NIF = ?1").bind(NIF).run();
        }
        m_db.prepare("DELETE FROM Copias WHERE NIF = ?1 AND Copia >= ?2").bind(NIF).bind(kMaxCopies).run();
        // Two steps so that the key (NIF, Copia) never collides half-way.
        m_db.prepare("UPDATE Copias SET Copia = -(Copia + 1) WHERE NIF = ?1").bind(NIF).run();
        m_db.prepare("UPDATE Copias SET Copia = -Copia WHERE NIF = ?1").bind(NIF).run();
        m_db.prepare("INSERT INTO Copias (NIF, Copia, Data, Pasta) VALUES (?1, 1, ?2, ?3)")
            .bind(NIF)
            .bind(now())
            .bind(folder)
            .run();
        t.commit();
    }
    for (const QString &f : dropped)
        m_files.removeFolder(NIF, f);
    return {};
}

QString OrvelaService::InserirTabela(const QString &Texto)
{
    m_outcome = "ok";
    const ParseResult parsed = parseStatement(Texto);
    if (!parsed.statement) return refuse("Instrução recusada: " + parsed.error + '.');
    const ParsedStatement &s = *parsed.statement;
    requireEntitySession(s.nif);
    const QString table = tableName(*s.table, s.family);

    Transaction t(m_db, Transaction::Write);
    if (s.family == Family::Submission) {
        auto st = m_db.prepare("SELECT 1 FROM SubmissoesAbertas WHERE NIF = ?1");
        st.bind(s.nif);
        if (!st.step()) return refuse(QString("Não existe uma submissão aberta para o NIF %1.").arg(s.nif));
    } else {
        if (s.copia != 1) return refuse("Só é possível escrever na cópia número 1.");
        auto st = m_db.prepare("SELECT 1 FROM Copias WHERE NIF = ?1 AND Copia = 1");
        st.bind(s.nif);
        if (!st.step()) return refuse(QString("Não existe uma cópia aberta para o NIF %1.").arg(s.nif));
    }

    if (s.kind == ParsedStatement::Kind::Delete) {
        m_db.prepare("DELETE FROM " + quoted(table) + " WHERE NIF = ?1").bind(s.nif).run();
    } else {
        QStringList cols, marks;
        if (s.family == Family::Copy) {
            cols << "Copia";
            marks << "1";
        }
        for (const ColumnDef *c : s.columns) {
            cols << quoted(QLatin1String(c->name));
            marks << "?";
        }
        auto st = m_db.prepare("INSERT INTO " + quoted(table) + " (" + cols.join(',') + ") VALUES (" +
                               marks.join(',') + ")");
        for (size_t i = 0; i < s.columns.size(); ++i) {
            const ColumnDef &c = *s.columns[i];
            const QString &v = s.values[i].text;
            bool ok = true;
            switch (c.kind) {
            case ValueKind::Whole: {
                const qlonglong n = v.toLongLong(&ok);
                st.bind(QVariant(n));
                break;
            }
            case ValueKind::Amount:
            case ValueKind::RoundAmount: {
                const double d = v.toDouble(&ok);
                ok = ok && std::isfinite(d);
                st.bind(QVariant(d));
                break;
            }
            default:
                st.bind(v);
            }
            if (!ok)
                return refuse(
                    QString("Instrução recusada: valor inválido na coluna %1.").arg(QLatin1String(c.name)));
        }
        st.run();
    }
    t.commit();
    return {};
}

QString OrvelaService::Submeter(const QString &Utilizador, const QString &NIF)
{
    m_outcome = "ok";
    requireEntitySession(NIF);
    const QString stamp = now();
    QString oldFolder, newFolder;
    {
        Transaction t(m_db, Transaction::Write);
        {
            auto st = m_db.prepare("SELECT Pasta FROM SubmissoesAbertas WHERE NIF = ?1");
            st.bind(NIF);
            if (!st.step()) return refuse(QString("Não existe uma submissão aberta para o NIF %1.").arg(NIF));
            newFolder = st.text(0);
        }
        {
            auto st = m_db.prepare("SELECT PastaDocumentos FROM Entidades WHERE NIF = ?1");
            st.bind(NIF);
            if (!st.step()) return refuse(QString("O NIF %1 não está registado.").arg(NIF));
            oldFolder = st.text(0);
        }
        {
            auto st = m_db.prepare("SELECT 1 FROM Entidades_Tmp WHERE NIF = ?1");
            st.bind(NIF);
            if (!st.step()) return refuse("A submissão não tem os dados da entidade.");
        }
        const TableDef &e = entityTable();
        QStringList setCols;
        for (const ColumnDef &c : e.columns)
            if (QLatin1String(c.name) != QLatin1String("NIF")) setCols << quoted(QLatin1String(c.name));
        // The registered name (NomeRegisto) stays; Designacao becomes the application's.
        m_db.prepare("UPDATE Entidades SET (" + setCols.join(',') + ") = (SELECT " + setCols.join(',') +
                     " FROM Entidades_Tmp WHERE NIF = ?1 ORDER BY rowid DESC LIMIT 1), PastaDocumentos = ?2, "
                     "UltimaSubmissao = ?3 WHERE NIF = ?1")
            .bind(NIF)
            .bind(newFolder)
            .bind(stamp)
            .run();
        for (const TableDef &td : tables()) {
            const QString perm = quoted(td.name), tmp = quoted(QLatin1String(td.name) + "_Tmp");
            if (&td != &entityTable()) {
                m_db.prepare("DELETE FROM " + perm + " WHERE NIF = ?1").bind(NIF).run();
                m_db.prepare("INSERT INTO " + perm + " (" + columnList(td) + ") SELECT " + columnList(td) +
                             " FROM " + tmp + " WHERE NIF = ?1 ORDER BY rowid")
                    .bind(NIF)
                    .run();
            }
            m_db.prepare("DELETE FROM " + tmp + " WHERE NIF = ?1").bind(NIF).run();
        }
        m_db.prepare("INSERT OR REPLACE INTO Submissao (NIF, Utilizador, Data) VALUES (?1, ?2, ?3)")
            .bind(NIF)
            .bind(Utilizador)
            .bind(stamp)
            .run();
        m_db.prepare("DELETE FROM SubmissoesAbertas WHERE NIF = ?1").bind(NIF).run();
        t.commit();
    }
    if (!oldFolder.isEmpty() && oldFolder != newFolder) m_files.removeFolder(NIF, oldFolder);
    return NIF + " em " + stamp;
}

// ---- documents -----------------------------------------------------------------------------

int OrvelaService::maxUploadBytes()
{
    Transaction t(m_db, Transaction::Read);
    auto st = m_db.prepare("SELECT Tamanho_Maximo_Ficheiros_MB FROM Configuracoes WHERE Id = 1");
    const qint64 mb = st.step() ? st.integer(0) : 0;
    return mb <= 0 || mb > 1024 ? INT_MAX : int(mb * 1024 * 1024);
}

bool OrvelaService::storeUpload(const QString &name, const QString &nif, const QString &code, int copia,
                                const QByteArray &bytes)
{
    m_outcome = "ok";
    requireEntitySession(nif);
    if (bytes.size() > maxUploadBytes()) {
        m_outcome = "recusado: tamanho";
        return false;
    }
    QString folder;
    {
        Transaction t(m_db, Transaction::Read);
        auto st = copia == 0 ? m_db.prepare("SELECT Pasta FROM SubmissoesAbertas WHERE NIF = ?1")
                             : m_db.prepare("SELECT Pasta FROM Copias WHERE NIF = ?1 AND Copia = 1");
        st.bind(nif);
        if ((copia != 0 && copia != 1) || !st.step()) {
            m_outcome = "recusado: nada aberto";
            return false;
        }
        folder = st.text(0);
    }
    const QString path = m_files.pathFor(nif, folder, code, name);
    if (path.isEmpty()) {
        m_outcome = "recusado: nome";
        return false;
    }
    const WriteResult written = m_files.write(path, bytes);
    if (written.status == WriteResult::NoSpace) throw ServiceFault(noSpace(written));
    if (!written.ok()) {
        m_outcome = "falhou a escrita: " + written.detail;
        return false;
    }
    return true;
}

bool OrvelaService::UploadFile(const QString &afilename, const QString &NIF, const QString &Tipo,
                               const QByteArray &afile)
{
    return storeUpload(afilename, NIF, Tipo, 0, afile);
}

bool OrvelaService::UploadFileCopia(const QString &afilename, const QString &NIF, const QString &Tipo,
                                    int Copia, const QByteArray &afile)
{
    if (Copia != 1) {
        m_outcome = "recusado: cópia";
        return false;
    }
    return storeUpload(afilename, NIF, Tipo, Copia, afile);
}

QByteArray OrvelaService::readDocument(const QString &name, const QString &nif, const QString &code,
                                       int copia)
{
    m_outcome = "ok";
    requireEntitySession(nif);
    QString folder;
    {
        Transaction t(m_db, Transaction::Read);
        QString sql = copia == 0
                          ? "SELECT e.PastaDocumentos FROM Entidades e JOIN Documentos d ON d.NIF = e.NIF "
                            "WHERE e.NIF = ?1 AND d.id = ?2 AND d.NomeFicheiro = ?3"
                          : "SELECT c.Pasta FROM Copias c JOIN Documentos_Copias d ON d.NIF = c.NIF AND "
                            "d.Copia = c.Copia WHERE c.NIF = ?1 AND d.id = ?2 AND d.NomeFicheiro = ?3 "
                            "AND c.Copia = ?4";
        auto st = m_db.prepare(sql);
        st.bind(nif).bind(code).bind(name);
        if (copia != 0) st.bind(copia);
        if (st.step()) folder = st.text(0);
    }
    QByteArray bytes;
    if (folder.isEmpty() || !m_files.read(m_files.pathFor(nif, folder, code, name), bytes)) {
        m_outcome = "não encontrado";
        throw ServiceFault("Documento não encontrado.");
    }
    return bytes;
}

QByteArray OrvelaService::DownloadFile(const QString &afilename, const QString &NIF, const QString &Tipo)
{
    if (afilename == backupFileName() && NIF == "0" && Tipo == "0") {
        m_outcome = "ok";
        if (!m_settings.maintenance || !adminPeer()) {
            m_outcome = "recusado";
            throw ServiceFault("Cópia de segurança não disponível.");
        }
        QFile f(m_settings.dataDir + "/backup/OrvelaDB.bak");
        if (!f.open(QIODevice::ReadOnly)) throw ServiceFault("Cópia de segurança não disponível.");
        return f.readAll();
    }
    return readDocument(afilename, NIF, Tipo, 0);
}

QByteArray OrvelaService::DownloadFileCopia(const QString &afilename, const QString &NIF, const QString &Tipo,
                                            int Copia)
{
    if (Copia < 1) throw ServiceFault("Cópia inválida.");
    return readDocument(afilename, NIF, Tipo, Copia);
}

// ---- maintenance ---------------------------------------------------------------------------

QString OrvelaService::QryDados(const QString &Qry, int TpQry)
{
    Q_UNUSED(TpQry)
    m_outcome = "ok";
    if (!m_settings.maintenance)
        return refuse("As ferramentas de manutenção estão desativadas neste serviço.");
    if (!adminPeer()) return refuse("Operação reservada à administração do serviço.");
    // The administrator's own statement, run as typed: this is the maintenance tool.
    char *err = nullptr;
    if (sqlite3_exec(m_db.handle(), Qry.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : QString("erro");
        sqlite3_free(err);
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        return refuse(msg);
    }
    if (!sqlite3_get_autocommit(m_db.handle())) {
        // Never leave a transaction open on this worker's connection.
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        return refuse("A instrução deixou uma transação aberta; foi anulada.");
    }
    return {};
}

QString OrvelaService::CpBD(int Tp)
{
    m_outcome = "ok";
    if (!m_settings.maintenance)
        return refuse("As ferramentas de manutenção estão desativadas neste serviço.");
    if (!adminPeer()) return refuse("Operação reservada à administração do serviço.");
    const QString dir = m_settings.dataDir + "/backup";
    const QString path = dir + "/OrvelaDB.bak";
    if (Tp == 0 || Tp == 1) {
        makePrivatePath(m_settings.dataDir, dir);
        QFile::remove(path + ".part");
        try {
            m_db.backupTo(path + ".part");
        } catch (const DatabaseError &e) {
            return refuse(
                QString("Não foi possível copiar a base de dados: %1").arg(QString::fromUtf8(e.what())));
        }
        QFile::remove(path);
        if (!QFile::rename(path + ".part", path))
            return refuse("Não foi possível guardar a cópia da base de dados.");
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return {};
    }
    if (Tp == 2 || Tp == 3) {
        QFile::remove(path);
        return {};
    }
    return refuse("Opção desconhecida.");
}

} // namespace orvela::server
