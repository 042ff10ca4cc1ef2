// The Save and Open commands of the main window: the form-state file, the hidden mirrors of
// the combos and document lists, and the session area after a load.

#include "DataSet.h"
#include "Dialogs.h"
#include "Niveis.h"
#include "Recuperacao.h"
#include "SaveStateHelper.h"
#include "UVestralOrvela.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

const QString kFiltroDados = QStringLiteral("Data (*.dat)");
const QString kExtensaoDados = QStringLiteral(".dat");

// The default extension where the chosen name has none (a name typed with its folder, as in
// "/a.b/proj", can come back without it): the side files need the extension to have a folder.
QString comExtensao(const QString &fileName)
{
    if (fileName.isEmpty() || !QFileInfo(fileName).suffix().isEmpty()) return fileName;
    return fileName + kExtensaoDados;
}

QString posicao(const QComboBox *combo)
{
    return QString::number(combo->currentIndex());
}

// A text that is not a whole number, or a position the combo does not have, leaves it as it is.
void selecionaPosicao(QComboBox *combo, const QString &text)
{
    bool ok = false;
    const int position = text.trimmed().toInt(&ok);
    if (!ok || position < -1 || position >= combo->count()) return;
    combo->setCurrentIndex(position);
}

QStringList linhas(const QPlainTextEdit *memo)
{
    const QString text = memo->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

} // namespace

void TFVestralOrvela::Gravacao()
{
    // What is still being typed is part of the application: an open cell editor hands its
    // text to its table when it loses the focus, and a row being typed in a grid is posted.
    // A row the table refuses stops the command with its message; nothing is written.
    if (QWidget *focus = QApplication::focusWidget()) focus->clearFocus();
    for (DataSet *ds : {DSEntidadesCAE, DSEntidadesEstruturaSociataria})
        ds->checkBrowseMode();

    if (cSessaoIniciada && !nivelBackOffice(TipoUser) &&
        Dialogs::confirm(this, QStringLiteral("Deseja fazer cópia no servidor?"), Dialogs::Answer::No) ==
            Dialogs::Answer::Yes) {
        Copia(); // in place of the local file
        return;
    }

    const QString fileName = comExtensao(Dialogs::saveFileName(
        this, QStringLiteral("Gravar"), kFiltroDados, kExtensaoDados, Dialogs::kFicheirosFormulario));
    if (fileName.isEmpty()) return;

    GravaDados();
    QString reason;
    if (!TSaveStateHelper(m_componentes).SaveFormState(fileName, &reason)) {
        Dialogs::error(this, QStringLiteral("Não foi possível gravar o ficheiro:\n") + reason);
        return;
    }
    if (m_recuperacao) m_recuperacao->fimLimpo();
}

RecordValues espelhosDados(const TFVestralOrvela &w)
{
    RecordValues v;
    v.set(w.EFj->objectName(), posicao(w.EFormaJuridica));
    v.set(w.ECAEPrincipal->objectName(), posicao(w.CBCAEPrincipal));
    v.set(w.ECAEPrincipalDesc->objectName(), posicao(w.CBCAEPrincipalDesc));

    // Every path of each list, one per line: the CV list holds several files and must come
    // back whole.
    QListWidget *const listas[] = {w.ListBox1, w.ListBox2, w.ListBox3, w.ListBox4, w.ListBox5, w.ListBox6};
    QPlainTextEdit *const espelhos[] = {w.Memo1Es, w.Memo2Es, w.Memo3Es, w.Memo4Es, w.Memo5Es, w.Memo6Es};
    for (int i = 0; i < 6; ++i) {
        QStringList paths;
        for (int row = 0; row < listas[i]->count(); ++row)
            paths << listas[i]->item(row)->text();
        // A memo's value has its lines joined with CR LF.
        v.set(espelhos[i]->objectName(), paths.join(QLatin1String("\r\n")));
    }
    return v;
}

void TFVestralOrvela::GravaDados()
{
    applyRecord(m_componentes, espelhosDados(*this));
}

void TFVestralOrvela::Abrir()
{
    if (cSessaoIniciada && !nivelBackOffice(TipoUser) &&
        Dialogs::confirm(this, QStringLiteral("Deseja repor do servidor?"), Dialogs::Answer::No) ==
            Dialogs::Answer::Yes) {
        ReporDoServidor();
        return;
    }

    const QString fileName = Dialogs::openFileName(this, QStringLiteral("Abrir"), kFiltroDados,
                                                   kExtensaoDados, Dialogs::kFicheirosFormulario);
    if (fileName.isEmpty()) return;

    QString reason;
    if (!abreEstado(fileName, &reason))
        Dialogs::error(this, QStringLiteral("Não foi possível abrir o ficheiro:\n") + reason);
}

bool TFVestralOrvela::abreEstado(const QString &fileName, QString *reason)
{
    // The file carries the session area of the session in which it was saved.
    const QString contribuinte = LContribuinte->text();
    const QString entidade = LEntidade->text();
    const QString info = LInfo->text();

    if (!TSaveStateHelper(m_componentes).LoadFormState(fileName, reason)) return false;
    CarregaDados();

    // The file also carries the environment tag of the machine where it was saved.
    aplicaEtiquetaAmbiente();

    if (cSessaoIniciada) {
        LContribuinte->setText(contribuinte);
        LEntidade->setText(entidade);
        LInfo->setText(info);
        if (ENIF->text() != LContribuinte->text() && !LContribuinte->text().isEmpty())
            Dialogs::information(
                this, QStringLiteral(
                          "Atenção!\r\nO NIF inserido não é igual ao da identidade que iniciou sessão."));
    } else {
        cSessaoIniciada = false;
        aplicaBotaoSessao(false);
        LContribuinte->clear();
        LEntidade->clear();
        LInfo->clear();
    }

    // And the captions of the user who saved it.
    aplicaNivelUtilizador();
    return true;
}

void TFVestralOrvela::CarregaDados()
{
    selecionaPosicao(EFormaJuridica, EFj->text());
    selecionaPosicao(CBCAEPrincipal, ECAEPrincipal->text());
    selecionaPosicao(CBCAEPrincipalDesc, ECAEPrincipalDesc->text());

    // Each line of a mirror is one path: an import or a restore may have brought two documents
    // for one list, and Save writes them all. A file with one path per list opens as before.
    QListWidget *const listas[] = {ListBox1, ListBox2, ListBox3, ListBox4, ListBox5, ListBox6};
    QPlainTextEdit *const espelhos[] = {Memo1Es, Memo2Es, Memo3Es, Memo4Es, Memo5Es, Memo6Es};
    for (int i = 0; i < 6; ++i) {
        listas[i]->clear();
        for (QString line : linhas(espelhos[i])) {
            if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
            if (!line.trimmed().isEmpty()) listas[i]->addItem(line);
        }
    }

    if (nivelBackOffice(TipoUser)) SoLeitura(true);
}
