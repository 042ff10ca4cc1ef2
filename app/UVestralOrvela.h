// The main window: the application record in its controls, the toolbar, the session
// area, the status line and the error panel.
#pragma once

#include "Componentes.h"
#include "Endpoints.h"
#include "ReplyDocument.h"

#include <QMainWindow>
#include <QStringList>
#include <optional>

class DataSet;
class RecuperacaoFormulario;
enum class Familia;
class TFCopias;
class TFConfiguracoes;
class TFCriaEntidades;
class TFCriaUtilizadores;
class TFEntidades;
class TFFerramentas;
class TFLogin;
class TFNovoAcesso;
class TFPedidoNovaPassword;
struct TipoEntidadeLido;
struct ResultadoMapeamento;
enum class Variante;
enum class MomentoSessao;
class DataSetGrid;
class DateBox;
class ImageButton;
class Imagem;
class NumberBox;
class TabPage;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSplitter;
class QStringListModel;
class QTabWidget;
class QTableView;
class QTimer;

class TFVestralOrvela : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFVestralOrvela(QWidget *parent = nullptr);
    ~TFVestralOrvela() override;

    // --- session fields
    qint16 TipoUser = 0;
    bool cSessaoIniciada = false;
    QString User;
    QString versao;
    QString vPermiteSubmissao = QStringLiteral("N");
    qint16 Copiau = 0;
    QString NIFT;
    bool vLe = false;
    bool Abriu = false;

    // --- commands and modes
    void LimpaTudo();
    void SoLeitura(bool Sim);
    void Novo();     // New command: confirm, then clear
    void Gravacao(); // Save command
    void Timer1Timer();

    // --- layouts
    void PBTipoChange();
    void TipoEntidade();
    void RBAno1Change();
    void RBSEM1Change();
    void RBMen1Change();
    void RBAno2Change();
    void RBSem2Change();
    void RBMen2Change();
    void CBAP13Change();
    void CBAPa13Change();
    void CBAPb13Change();

    // --- activity codes and shareholders
    void CBCAEPrincipalChange();
    void CBCAEPrincipalDescChange();
    void CBCAESecundarioChange();
    void CBCAESecundarioDescChange();
    void BtAEntidadesCAEClick();
    void BtREntidadesCAEClick();
    void BtAEntidadesEstruturaSociatariaClick();
    void BtGEntidadesEstruturaSociatariaClick();
    void BtREntidadesEstruturaSociatariaClick();

    // --- form-state file: Save and Open commands
    void GravaDados();
    void CarregaDados();
    void Abrir();
    // Open after its file dialog: the file into the form, then the session area and the
    // captions. False with the reason, the form unchanged, when the file cannot be read.
    bool abreEstado(const QString &fileName, QString *reason);
    // The automatic copy of the form kept until a clean end.
    RecuperacaoFormulario *recuperacao() const { return m_recuperacao; }

    // --- field marks and whole-form validation
    void ENIFValidate();
    void ENIPCValidate();
    void EEmailValidate();
    void EDescricaoCodigoPostalValidate();
    // The marks of the fields among `valores`, once the program has written them.
    void MarcasDosValores(const RecordValues &valores);
    void Valida();
    void ListBox15Click();

    // --- printing: the printout of the applicant type, in a preview
    void Image4Click();

    // --- document lists
    void InsereFicheiroLista(QListWidget *lista, int MaxItemLista);
    bool JaConstanaLista(QListWidget *lista, const QString &ficheiro);
    static qint64 FileSize(const QString &ficheiro);
    void ApagaItemLista(QListWidget *lista);
    void AbrePastaFicheiros();
    QString pastaDocumentos() const;

    // The session button: "Iniciar sessão" in sea green, or "Terminar sessão" in red.
    void aplicaBotaoSessao(bool aberta);

    // --- session: log-in and log-out, and the layout of each moment of a session
    void BInicioSessaoClick();
    void aplicaLayoutSessao(MomentoSessao momento);

    // --- submission and server copy
    void Image6Click(); // the command "Submeter"
    void Submeter();
    void Copia();
    bool ExportaDocumentos(QListWidget *Lista, const QString &NomeFich, const QString &CodFich);
    bool ExportaDocumentosCopia(QListWidget *Lista, const QString &NomeFich, const QString &CodFich);

    // --- import of the current application, restore of a server copy, their documents
    void Image7Click(); // the command "Importar"
    void Importar();
    void ReporDoServidor(); // the Open command's Yes: the copies window, then the restore
    void Repor(int Copia);
    bool ImportaDocumentos(QListWidget *Lista, const QString &NomeFich);
    bool RepoemDocumentos(QListWidget *Lista, const QString &NomeFich, int Copia);

    // --- entity load: the registered data of the entity with this NIF (all of it when vLe,
    // else the applicant type only). Service and conversion errors pass on to the caller.
    void LeEntidade(const QString &NIF);

    // The dialogs, created once at start.
    TFLogin *FLogin = nullptr;
    TFNovoAcesso *FNovoAcesso = nullptr;
    TFPedidoNovaPassword *FPedidoNovaPassword = nullptr;
    TFCriaEntidades *FCriaEntidades = nullptr;
    TFCriaUtilizadores *FCriaUtilizadores = nullptr;
    TFCopias *FCopias = nullptr;
    TFConfiguracoes *FConfiguracoes = nullptr;
    TFFerramentas *FFerramentas = nullptr;
    TFEntidades *FEntidades = nullptr;

    // --- back office: the entity list (Image6a) and the tools window (Image9).
    void MostraEntidades();
    void Image9Click();

    // The environment tag for the marker files in the program's folder.
    static QString etiquetaAmbiente();
    void aplicaEtiquetaAmbiente();

    // The configured filter of the document dialog, in its configured form
    // ("Descrição|*.a;*.b"); empty until a configuration has been read.
    QString filtroDocumentos() const { return m_filtroDocumentos; }
    // Asks the service for the configured document types (clear operation, step 7).
    void LeConfiguracaoFicheiros();

    // The layout of the current user level (TipoUser): the commands of toolbar places 5
    // and 6 with their captions.
    void aplicaNivelUtilizador();

    // Height of the error panel when collapsed to a bar.
    static constexpr int kAlturaPainelFechado = 17;

    // Height of the error panel as the layout asked for it.
    int alturaPainelErros() const { return m_alturaPainel; }
    void setAlturaPainelErros(int height);

    const ComponentRegistry &componentes() const { return m_componentes; }

    // --- header and status
    QFrame *HeaderToolBar = nullptr;
    QFrame *PBotes = nullptr;
    ImageButton *Image3 = nullptr, *Image2 = nullptr, *Image1 = nullptr, *Image4 = nullptr, *Image5 = nullptr,
                *Image5a = nullptr, *Image6 = nullptr, *Image6a = nullptr, *Image7 = nullptr,
                *Image9 = nullptr, *Image10 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr,
           *Label6 = nullptr, *Label7 = nullptr, *Label106 = nullptr, *Label108 = nullptr;
    QLabel *Label98 = nullptr;
    QComboBox *PBTipo = nullptr;
    QFrame *PImagemCM = nullptr;
    Imagem *Image11 = nullptr, *Image8 = nullptr;
    QLabel *StyleTextObject1 = nullptr;
    QLabel *Label314 = nullptr, *LContribuinte = nullptr, *Label319 = nullptr, *LEntidade = nullptr;
    QPushButton *BInicioSessao = nullptr;

    QSplitter *Splitter1 = nullptr;
    QTabWidget *TC = nullptr;
    QFrame *PAtencao = nullptr;
    QLabel *Label69 = nullptr;
    QProgressBar *PB = nullptr;
    QFrame *PInfo = nullptr;
    QLabel *LInfo = nullptr, *LVersao = nullptr;
    QFrame *CalloutPanel1 = nullptr;
    QLabel *LResultaValida = nullptr;
    QPushButton *BFechaPainelLog = nullptr;
    QListWidget *ListBox15 = nullptr, *ListBox16 = nullptr, *ListBox17 = nullptr;
    QTimer *Timer1 = nullptr;

    // --- tabs
    TabPage *TabItem1 = nullptr, *TIE = nullptr, *TIS = nullptr, *TIN = nullptr, *TBDoc = nullptr,
            *TabItem5 = nullptr;
    QTabWidget *TabControl1 = nullptr, *TabControl2 = nullptr, *TabControl3 = nullptr;
    TabPage *TabItem6 = nullptr, *TabItem100 = nullptr, *TabItem300 = nullptr, *TabItem2 = nullptr,
            *TabItem301 = nullptr, *TabItem8 = nullptr, *TabItem9 = nullptr;

    // --- identification
    QLineEdit *EDesignacao = nullptr, *ENome = nullptr, *EMorada = nullptr, *ECodigoPostal1 = nullptr,
              *ECodigoPostal2 = nullptr, *EDescricaoCodigoPostal = nullptr, *ECC = nullptr, *ENIF = nullptr,
              *ETelefone = nullptr, *EEmail = nullptr, *ESitProf = nullptr;
    QLabel *LSitProf0 = nullptr;
    QLabel *ErroENIF = nullptr, *ErroEEmail = nullptr, *ErroECodigoPostal = nullptr;

    // --- entity
    QRadioButton *RGEmp = nullptr, *RGAssoc = nullptr;
    QLabel *LDesSoc = nullptr, *LForJur = nullptr, *Label82 = nullptr, *LCAEPrinc = nullptr,
           *LCAESec = nullptr, *Label86 = nullptr, *LCapSoc = nullptr, *Label8 = nullptr, *LDtIniAt = nullptr,
           *LEstSec = nullptr;
    QLineEdit *EDesignacaoSocial = nullptr, *ENIPC = nullptr, *Eprodutos = nullptr;
    QLabel *ErroENIPC = nullptr;
    QComboBox *EFormaJuridica = nullptr, *CBCAEPrincipal = nullptr, *CBCAEPrincipalDesc = nullptr,
              *CBCAESecundario = nullptr, *CBCAESecundarioDesc = nullptr;
    QPushButton *BtAEntidadesCAE = nullptr, *BtREntidadesCAE = nullptr;
    QTableView *GEntidadesCAE = nullptr, *GEntidadesEstruturaSociataria = nullptr;
    NumberBox *ECapitalSocial = nullptr;
    DateBox *EDataConstituicao = nullptr, *EDataInicioAtividade = nullptr;
    QPushButton *BtAEntidadesEstruturaSociataria = nullptr, *BtGEntidadesEstruturaSociataria = nullptr,
                *BtREntidadesEstruturaSociataria = nullptr;
    QLineEdit *EFj = nullptr, *ECAEPrincipal = nullptr, *ECAEPrincipalDesc = nullptr;

    // --- project with company or association
    QList<QCheckBox *> CBAP; // CBAP1 to CBAP13 at [0..12]
    QCheckBox *CBAP13 = nullptr;
    QLabel *LAE = nullptr;
    QLineEdit *EAreaEnquadra = nullptr;
    QPlainTextEdit *MDP = nullptr, *MCC = nullptr, *MFC = nullptr, *MMotiv1 = nullptr;
    NumberBox *NBFFCP = nullptr, *NBFFEB = nullptr, *NBFFII = nullptr, *NBPT1 = nullptr;
    QCheckBox *CBLoc = nullptr, *CBNac = nullptr, *CBInt = nullptr;
    QLabel *LNQn = nullptr, *LNQn1 = nullptr, *LNQn2 = nullptr;
    NumberBox *NBNQ[6][3] = {};
    QRadioButton *RBAno1 = nullptr, *RBSEM1 = nullptr, *RBMen1 = nullptr;
    NumberBox *NBMu1 = nullptr, *NBMu2 = nullptr, *NBMu3 = nullptr;

    // --- project without company or association
    QList<QCheckBox *> CBAPa; // CBAPa0 to CBAPa13
    QCheckBox *CBAPa13 = nullptr;
    QLabel *LAE1 = nullptr;
    QLineEdit *EAreaEnquadra1 = nullptr;
    QPlainTextEdit *MDescProj1 = nullptr, *MAspRelev1 = nullptr, *MMotUtil1 = nullptr;
    QRadioButton *RBAno2 = nullptr, *RBSem2 = nullptr, *RBMen2 = nullptr;
    NumberBox *NBMu01 = nullptr, *NBMu02 = nullptr, *NBMu03 = nullptr;
    QCheckBox *CBEC = nullptr;
    NumberBox *NBP1 = nullptr;

    // --- occasional use
    QList<QCheckBox *> CBAPb; // CBAPb0 to CBAPb13
    QCheckBox *CBAPb13 = nullptr;
    QLabel *LAE2 = nullptr;
    QLineEdit *EAreaEnquadra2 = nullptr;
    NumberBox *NBP2 = nullptr, *NBDU2 = nullptr;
    QLabel *LNota2 = nullptr, *LNota3 = nullptr;

    // --- documents
    QFrame *Pda = nullptr, *Pdb = nullptr, *Pdc = nullptr, *Pdd = nullptr, *Pde = nullptr, *Pdf = nullptr;
    QLabel *LDa = nullptr, *LDb = nullptr, *LDc = nullptr, *LDd = nullptr, *LDe = nullptr, *LDf = nullptr;
    QPushButton *BS1 = nullptr, *BS2 = nullptr, *BS3 = nullptr, *BS4 = nullptr, *BS5 = nullptr,
                *BS6 = nullptr;
    QPushButton *BR1 = nullptr, *BR2 = nullptr, *BR3 = nullptr, *BR4 = nullptr, *BR5 = nullptr,
                *BR6 = nullptr;
    QListWidget *ListBox1 = nullptr, *ListBox2 = nullptr, *ListBox3 = nullptr, *ListBox4 = nullptr,
                *ListBox5 = nullptr, *ListBox6 = nullptr;
    QLabel *LNota1 = nullptr;
    QPlainTextEdit *Memo1Es = nullptr, *Memo2Es = nullptr, *Memo3Es = nullptr, *Memo4Es = nullptr,
                   *Memo5Es = nullptr, *Memo6Es = nullptr;

    // --- acceptance
    QPlainTextEdit *Memo1 = nullptr;
    QCheckBox *CBAceitacao = nullptr;

    // --- data sets
    DataSet *DSCAE = nullptr;
    DataSet *DSEntidadesCAE = nullptr;
    DataSet *DSEntidadesEstruturaSociataria = nullptr;
    DataSet *CDSVazio = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Places on the entity page: fields start at x, captions are right-aligned to end at x.
    static constexpr int kMargemEntidade = 64;
    static constexpr int kLarguraLegenda = 200;
    static int xCampo(int x) { return x + kMargemEntidade; }
    static int xLegenda(int fim) { return fim + kMargemEntidade - kLarguraLegenda; }

    // Places that the record's creation and the layouts share. Entity page: the first row
    // (captions sit 3 px lower than their fields), the company's NIPC and products, and the
    // association's, where the NIPC takes the legal form's place and the purpose the codes'.
    static constexpr int kYLinha1Legenda = 81, kYLinha1Campo = 78;
    static constexpr int kFimLegendaNIPCEmpresa = 596, kXNIPCEmpresa = 603, kXErroNIPCEmpresa = 684;
    static constexpr int kFimLegendaColuna1 = 144, kXColuna1 = 151, kXErroNIPCAssociacao = 230;
    static constexpr int kYProdutosLegendaEmpresa = 285, kYProdutosEmpresa = 281;
    static constexpr int kYProdutosLegendaAssociacao = 113, kYProdutosAssociacao = 110;
    // Documents page: the CV panel under the five lists of type E or alone at the top for
    // type S, and the note under them.
    static constexpr int kYPainelCVEmpresa = 260, kYPainelCVSem = 0, kYLinhaCVSem = 12;
    static constexpr int kYNotaDocumentos = 345, kYNotaDocumentosSem = 87;

    void criaCabecalho(QWidget *host);
    void criaSeparadores(QWidget *host);
    void criaRodape(QWidget *host);
    void criaPainelErros(QWidget *host);
    void criaDados();
    void ligaComandos();
    void aplicaModalidade(QRadioButton *button, NumberBox *own, NumberBox *other1, NumberBox *other2);
    void mostraBlocoEmpresa(bool show);
    void mostraConteudoPainel(bool aberto);
    void leConfiguracao(const std::optional<TransportTimeouts> &limites);
    void passoTipoEntidade(const TipoEntidadeLido &tipo);
    void preparaBarra(int maximo);
    void avancaBarra();
    void terminaBarra();
    void enviaLinhas(Familia familia);
    ResultadoMapeamento leAplicacao(Variante variante, const QString &nifEntidade, int copia);
    void passoDocumentos(Variante variante, int copia);
    bool transfereLista(QListWidget *Lista, const QString &NomeFich, int Copia, bool copia);
    void avisaNaoTransferidos();
    bool exportaLista(QListWidget *Lista, const QString &NomeFich, const QString &CodFich, Familia familia);

    ComponentRegistry m_componentes;
    ReplyDocument XMLDocument1;    // reads the replies of the entity load
    QStringList m_naoTransferidos; // documents an import or restore could not bring
    QStringListModel *m_codigosCAE = nullptr;
    QStringListModel *m_nomesCAE = nullptr;
    DataSetGrid *m_grelhaCAE = nullptr;
    DataSetGrid *m_grelhaSocios = nullptr;
    QString m_filtroDocumentos;
    int m_alturaPainel = kAlturaPainelFechado;
    RecuperacaoFormulario *m_recuperacao = nullptr;
    // The start's read of the configuration waits until the window is shown.
    bool m_configuracaoPendente = false;
};
