/*
 * Ties the pure recovery-copy rules to the main window. The constructor connects each input's
 * change signal to alterado(), which restarts a single-shot timer with a delay from
 * atrasoGravacao. The timer's end calls gravaAgora, which packs what Save would write into one
 * file through QSaveFile. fimLimpo removes the copy and stamps the clean-end time. At start,
 * ofereceNoArranque checks the copy against that stamp, asks the user, and loads it through the
 * window's abreEstado from a temporary folder. The data folder override is static and shared by
 * every instance.
 */
#include "Recuperacao.h"

#include "Componentes.h"
#include "CopiaRecuperacao.h"
#include "DataSet.h"
#include "Dialogs.h"
#include "Endpoints.h"
#include "Niveis.h"
#include "OperacaoLonga.h"
#include "SaveStateHelper.h"
#include "UVestralOrvela.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>

using Componentes::Kind;
namespace CR = CopiaRecuperacao;

namespace {

QString &pastaDadosDefinida()
{
    // Empty means the platform's application data folder, as chosen in pastaDados.
    static QString pasta;
    return pasta;
}

constexpr QFileDevice::Permissions kSoDono = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kPastaSoDono = kSoDono | QFileDevice::ExeOwner;

// The folder and its parent "recuperacao" are the user's alone: the copy is their form.
bool preparaPasta(const QString &pasta, QString *erro)
{
    if (!QDir().mkpath(pasta)) {
        *erro = QStringLiteral("não foi possível criar a pasta %1").arg(QDir::toNativeSeparators(pasta));
        return false;
    }
    // Only the folder and its direct parent are restricted; any further ancestors that mkpath
    // created keep their default permissions. A failure to set permissions is ignored.
    for (const QString &p : {QFileInfo(pasta).absolutePath(), pasta})
        QFile::setPermissions(p, kPastaSoDono);
    return true;
}

bool escreveFicheiro(const QString &fileName, const QByteArray &bytes, QString *erro)
{
    QSaveFile file(fileName);
    // The calls short-circuit, so the first failure stops the rest. QSaveFile writes to a
    // temporary file and commit puts it in place, so a failed write leaves the previous file as it
    // was. The permissions are set before any bytes are written.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kSoDono) ||
        file.write(bytes) != bytes.size() || !file.commit()) {
        *erro = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(fileName), file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

QByteArray leFicheiro(const QString &fileName)
{
    QFile file(fileName);
    // A missing or unreadable file gives empty bytes, so callers cannot tell it from an empty
    // file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

RecuperacaoFormulario::RecuperacaoFormulario(TFVestralOrvela &janela) : QObject(&janela), m_janela(janela)
{
    // Each change restarts the timer; it fires once, only after the chosen delay passes without a
    // restart.
    m_temporizador.setSingleShot(true);
    connect(&m_temporizador, &QTimer::timeout, this, [this] {
        // An import or a restore fills the form while it runs: its half would be no copy.
        if (OperacaoLonga::emCurso())
            m_temporizador.start(CR::kAtrasoMs);
        else
            gravaAgora();
    });
    // The connections are made once, over the components registered at this moment.
    ligaAlteracoes();
}

void RecuperacaoFormulario::setPastaDados(const QString &pasta)
{
    pastaDadosDefinida() = pasta;
}

QString RecuperacaoFormulario::pastaDados()
{
    const QString &definida = pastaDadosDefinida();
    return definida.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : definida;
}

QString RecuperacaoFormulario::ficheiroCopia()
{
    // Both paths are computed anew on each call, so they follow setPastaDados and the program
    // folder.
    return CR::ficheiroCopia(CR::pastaInstalacao(pastaDados(), programFolder()));
}

QString RecuperacaoFormulario::ficheiroFimLimpo()
{
    return CR::ficheiroFimLimpo(CR::pastaInstalacao(pastaDados(), programFolder()));
}

// Each kind of input once, by its own change signal, so that a control added to the record
// is watched without code of its own.
void RecuperacaoFormulario::ligaAlteracoes()
{
    // One handler for every signal; the signals' arguments are dropped.
    const auto alteracao = [this] { alterado(); };
    for (QObject *c : m_janela.componentes().items()) {
        switch (Componentes::kind(c)) {
        case Kind::Edit:
            connect(static_cast<QLineEdit *>(c), &QLineEdit::textChanged, this, alteracao);
            break;
        case Kind::Memo:
            connect(static_cast<QPlainTextEdit *>(c), &QPlainTextEdit::textChanged, this, alteracao);
            break;
        case Kind::NumberBox:
            connect(static_cast<QDoubleSpinBox *>(c), &QDoubleSpinBox::valueChanged, this, alteracao);
            break;
        case Kind::DateBox:
            connect(static_cast<QDateEdit *>(c), &QDateEdit::dateChanged, this, alteracao);
            break;
        case Kind::CheckBox:
        case Kind::RadioButton:
            connect(static_cast<QAbstractButton *>(c), &QAbstractButton::toggled, this, alteracao);
            break;
        case Kind::ComboBox:
        case Kind::TypeSelector:
            connect(static_cast<QComboBox *>(c), &QComboBox::currentIndexChanged, this, alteracao);
            break;
        case Kind::ListBox: {
            // A list box is watched through its model, which catches items added, removed, edited
            // or reset. A change of selection alone emits none of these.
            QAbstractItemModel *model = static_cast<QListWidget *>(c)->model();
            connect(model, &QAbstractItemModel::rowsInserted, this, alteracao);
            connect(model, &QAbstractItemModel::rowsRemoved, this, alteracao);
            connect(model, &QAbstractItemModel::dataChanged, this, alteracao);
            connect(model, &QAbstractItemModel::modelReset, this, alteracao);
            break;
        }
        case Kind::DataSet: {
            auto *dataSet = static_cast<DataSet *>(c);
            connect(dataSet, &DataSet::rowsInserted, this, alteracao);
            connect(dataSet, &DataSet::rowsRemoved, this, alteracao);
            connect(dataSet, &DataSet::rowChanged, this, alteracao);
            connect(dataSet, &DataSet::layoutChanged, this, alteracao);
            break;
        }
        default:
            break;
        }
    }
}

void RecuperacaoFormulario::alterado()
{
    // Back-office users start no timer, so they get no copy.
    if (nivelBackOffice(m_janela.TipoUser)) return;
    // The clock restarts only when no write is pending, that is, at the first change after a
    // write. Later changes keep it running, so the wait computed from it can cap the total delay
    // near kAtrasoMaximoMs even if the user never pauses.
    if (!m_temporizador.isActive()) m_desdePrimeira.start();
    m_temporizador.start(CR::atrasoGravacao(m_desdePrimeira.elapsed()));
}

bool RecuperacaoFormulario::gravaAgora()
{
    // Stopped first, so a direct call leaves no second write pending.
    m_temporizador.stop();
    if (nivelBackOffice(m_janela.TipoUser)) return false;

    const ComponentRegistry &registo = m_janela.componentes();
    CR::Conteudo conteudo;
    conteudo.criada = QDateTime::currentDateTimeUtc();
    conteudo.designacao = m_janela.EDesignacao->text();
    // What Save would write, the mirrors included, read without touching the form.
    RecordValues valores = readRecord(registo);
    const RecordValues espelhos = espelhosDados(m_janela);
    // The mirror values override the record's own values of the same name.
    for (const QString &nome : espelhos.names())
        valores.set(nome, espelhos.value(nome));
    conteudo.estado = TSaveStateHelper(registo).formStateJson(valores);
    // Each DataSet is stored under its object name, the name it gets back as a side file on
    // restore.
    for (const QObject *c : registo.items())
        if (const auto *dataSet = qobject_cast<const DataSet *>(c))
            conteudo.tabelas.append({dataSet->objectName(), dataSet->toBytes()});

    const QString fileName = ficheiroCopia();
    QString erro;
    if (!preparaPasta(QFileInfo(fileName).absolutePath(), &erro) ||
        !escreveFicheiro(fileName, CR::empacota(conteudo), &erro)) {
        // No message: the user is typing. Tried again at the next change.
        if (!m_falhaRegistada)
            qWarning("Orvela: não foi possível gravar a cópia de recuperação: %s", qPrintable(erro));
        // Logged only on the first failure; a later success clears the flag.
        m_falhaRegistada = true;
        return false;
    }
    m_falhaRegistada = false;
    return true;
}

void RecuperacaoFormulario::fimLimpo()
{
    m_temporizador.stop();
    // The copy is removed before the stamp is written, so a failed stamp still leaves no copy to
    // offer.
    descarta();
    const QString stamp = ficheiroFimLimpo();
    QString erro;
    if (!preparaPasta(QFileInfo(stamp).absolutePath(), &erro) ||
        !escreveFicheiro(stamp, CR::textoFimLimpo(QDateTime::currentDateTimeUtc()), &erro))
        qWarning("Orvela: não foi possível registar o fim da candidatura: %s", qPrintable(erro));
}

void RecuperacaoFormulario::descarta()
{
    QFile::remove(ficheiroCopia());
}

bool RecuperacaoFormulario::ofereceNoArranque()
{
    const QString fileName = ficheiroCopia();
    // Nothing to offer, and no message.
    if (!QFileInfo::exists(fileName)) return false;

    QString motivo;
    const std::optional<CR::Conteudo> copia = CR::desempacota(leFicheiro(fileName), &motivo);
    if (!copia) {
        // A damaged copy is removed before the warning, so it is not offered at the next start.
        descarta();
        Dialogs::warning(&m_janela, CR::mensagemDanificada(motivo));
        return false;
    }
    // A missing stamp file reaches leFimLimpo as empty bytes.
    if (!CR::deveOferecer(copia->criada, CR::leFimLimpo(leFicheiro(ficheiroFimLimpo())))) {
        descarta(); // older than the last clean end: already saved or given up
        return false;
    }
    // Yes is the default answer; any other answer discards the copy.
    if (Dialogs::confirm(&m_janela, CR::pergunta(copia->criada, copia->designacao), Dialogs::Answer::Yes) !=
        Dialogs::Answer::Yes) {
        descarta();
        return false;
    }

    // Unpacked as a form-state file with its side files, in a private folder, so that Open's
    // own code loads it.
    QTemporaryDir pasta;
    // The temporary folder is removed when pasta leaves scope, after abreEstado has read from it.
    // The side-file folder is this path without ".dat".
    const QString estado = pasta.filePath(QStringLiteral("Recuperacao.dat"));
    const QString lateral = TSaveStateHelper::sideFileFolder(estado);
    QString erro;
    // Once a step fails, the short-circuit skips every later write.
    bool escrito = pasta.isValid() && QDir().mkpath(lateral) && escreveFicheiro(estado, copia->estado, &erro);
    for (const auto &[nome, dados] : copia->tabelas)
        escrito =
            escrito && escreveFicheiro(QDir(lateral).filePath(nome + QStringLiteral(".dat")), dados, &erro);
    // On any failure the copy is discarded. When the temporary folder or its subfolder could not
    // be made, erro is still empty.
    if (!escrito || !m_janela.abreEstado(estado, &erro)) {
        descarta();
        Dialogs::warning(&m_janela, CR::mensagemDanificada(erro));
        return false;
    }
    return true;
}
