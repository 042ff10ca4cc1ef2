/*
 * Packs and checks the recovery copy of the form, and decides where it lives and when to offer it.
 * empacota writes a text header, a QDataStream body, and a SHA-256 digest of everything before it.
 * The body holds the creation time in UTC, the designation, the state, and the named tables.
 * desempacota checks the header, the digest, the stream status, leftover bytes and table names
 * before returning anything. A copy is offered only when it was created after the clean-exit time
 * kept in the fim-limpo file, and both files sit in a folder keyed on the program's path.
 */
#include "CopiaRecuperacao.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace CopiaRecuperacao {

namespace {

const QByteArray kCabecalho = QByteArrayLiteral("ORVELA-RECUPERACAO 1\n");
// The stream version is fixed so that writing and reading always use the same encoding.
constexpr QDataStream::Version kVersaoStream = QDataStream::Qt_6_0;
constexpr int kTamanhoResumo = 32; // SHA-256

QByteArray resumo(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

void defineErro(QString *erro, const QString &texto)
{
    if (erro) *erro = texto;
}

} // namespace

int atrasoGravacao(qint64 desdePrimeiraAlteracaoMs)
{
    // A negative elapsed time counts as 0. The result is capped at kAtrasoMs and shrinks so that
    // the write happens no later than kAtrasoMaximoMs after the first change; once that much time
    // has passed, it is 0.
    const qint64 resta = kAtrasoMaximoMs - std::max<qint64>(0, desdePrimeiraAlteracaoMs);
    return int(std::clamp<qint64>(resta, 0, kAtrasoMs));
}

QByteArray empacota(const Conteudo &conteudo)
{
    QByteArray bytes = kCabecalho;
    {
        // The inner scope ends the stream before the digest is appended to the same bytes.
        QDataStream out(&bytes, QIODevice::WriteOnly | QIODevice::Append);
        out.setVersion(kVersaoStream);
        out << conteudo.criada.toUTC() << conteudo.designacao << conteudo.estado
            << quint32(conteudo.tabelas.size());
        for (const auto &[nome, dados] : conteudo.tabelas)
            out << nome << dados;
    }
    // The digest covers the header as well, so a changed header also fails the check.
    bytes += resumo(bytes);
    return bytes;
}

std::optional<Conteudo> desempacota(const QByteArray &bytes, QString *erro)
{
    // Anything shorter than the header plus a digest cannot hold a body.
    if (!bytes.startsWith(kCabecalho) || bytes.size() < kCabecalho.size() + kTamanhoResumo) {
        defineErro(erro, QStringLiteral("não é uma cópia de recuperação ou está incompleta"));
        return std::nullopt;
    }
    const QByteArray corpo = bytes.left(bytes.size() - kTamanhoResumo);
    // The last 32 bytes must equal the digest recomputed over everything before them.
    if (resumo(corpo) != bytes.right(kTamanhoResumo)) {
        defineErro(erro, QStringLiteral("o conteúdo está incompleto ou alterado"));
        return std::nullopt;
    }
    Conteudo c;
    QDataStream in(corpo.mid(kCabecalho.size()));
    in.setVersion(kVersaoStream);
    quint32 n = 0;
    in >> c.criada >> c.designacao >> c.estado >> n;
    // The count comes from the file, so the loop also stops at the first stream error rather than
    // relying on n.
    for (quint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
        std::pair<QString, QByteArray> tabela;
        in >> tabela.first >> tabela.second;
        c.tabelas.append(tabela);
    }
    // A name that would reach outside the side-file folder is refused, as is anything left over.
    const bool nomesValidos = std::all_of(c.tabelas.cbegin(), c.tabelas.cend(), [](const auto &t) {
        return !t.first.isEmpty() && !t.first.contains(QLatin1Char('/')) &&
               !t.first.contains(QLatin1Char('\\')) && !t.first.startsWith(QLatin1Char('.'));
    });
    // Any one of these failures rejects the whole copy; no partial content is returned.
    if (in.status() != QDataStream::Ok || !in.atEnd() || !c.criada.isValid() || !nomesValidos) {
        defineErro(erro, QStringLiteral("o conteúdo não pode ser lido"));
        return std::nullopt;
    }
    return c;
}

QString pastaInstalacao(const QString &pastaDados, const QString &pastaPrograma)
{
    // The same folder reached by another spelling is the same installation.
    const QFileInfo info(pastaPrograma);
    const QString canonica = info.canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so the cleaned absolute path is
    // used instead.
    const QString programa = canonica.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonica;
    // The first 16 hex characters of the path's SHA-256 name the folder, giving each installation
    // its own copy under recuperacao.
    const QByteArray chave =
        QCryptographicHash::hash(programa.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QDir(pastaDados).filePath(QStringLiteral("recuperacao/") + QString::fromLatin1(chave));
}

QString ficheiroCopia(const QString &pastaInstalacao)
{
    return QDir(pastaInstalacao).filePath(QStringLiteral("formulario.rec"));
}

QString ficheiroFimLimpo(const QString &pastaInstalacao)
{
    return QDir(pastaInstalacao).filePath(QStringLiteral("fim-limpo"));
}

QByteArray textoFimLimpo(const QDateTime &quando)
{
    // Written in UTC with milliseconds, followed by a newline; leFimLimpo trims the newline before
    // parsing.
    return quando.toUTC().toString(Qt::ISODateWithMs).toLatin1() + '\n';
}

std::optional<QDateTime> leFimLimpo(const QByteArray &texto)
{
    const QDateTime quando = QDateTime::fromString(QString::fromLatin1(texto.trimmed()), Qt::ISODateWithMs);
    // Text that does not parse, including an empty file, counts as no clean exit.
    if (!quando.isValid()) return std::nullopt;
    return quando;
}

bool deveOferecer(const QDateTime &criada, const std::optional<QDateTime> &fimLimpo)
{
    // For example, a copy created at 10:05 after a clean exit recorded at 10:00 is offered, and
    // one created at 09:55 is not. With no clean-exit record, any valid copy is offered.
    return criada.isValid() && (!fimLimpo || criada > *fimLimpo);
}

QString pergunta(const QDateTime &criada, const QString &designacao)
{
    // A blank designation is shown as a placeholder, so the question never has an empty name.
    const QString nome =
        designacao.trimmed().isEmpty() ? QStringLiteral("(sem designação)") : designacao.trimmed();
    return QStringLiteral("Existe uma candidatura que não foi gravada, de %1, guardada automaticamente em "
                          "%2.\r\nDeseja recuperá-la?")
        .arg(nome, criada.toLocalTime().toString(QStringLiteral("dd/MM/yyyy 'às' hh:mm:ss")));
}

QString mensagemDanificada(const QString &motivo)
{
    QString texto = QStringLiteral("A cópia de recuperação da candidatura não gravada está danificada e foi "
                                   "descartada.");
    // The reason is added on a new line only when one was given.
    if (!motivo.isEmpty()) texto += QStringLiteral("\r\n") + motivo;
    return texto;
}

} // namespace CopiaRecuperacao
