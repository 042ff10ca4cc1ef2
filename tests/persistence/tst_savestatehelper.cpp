/*
 * Qt Test suite for TSaveStateHelper, which writes a form's component values to a JSON file and
 * each DataSet's rows to a side file in a folder named after that file, then reads both back. The
 * Form fixture builds one component of each kind and registers them in creation order. fill() sets
 * known values, and snapshot() captures the form-state JSON plus the table rows, so any change a
 * load makes can be detected. The tests compare saved bytes with a golden text and load
 * hand-written files to check call order and per-member rules. They also check that unreadable
 * main or side files change nothing, and that a failed save leaves the old files and no
 * temporaries. initTestCase fixes the locale before any test runs, because date text depends on
 * it.
 */
#include "Componentes.h"
#include "DataSet.h"
#include "SaveStateHelper.h"
#include "Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <unistd.h>

// QTest runs each private slot as a test in declaration order; a slot ending in _data supplies the
// rows for the slot of the same name.
class TstSaveStateHelper : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void goldenFile();
    void roundTrip();
    void loadAppliesInCreationOrder();
    void extraAndMissingMembers();
    void memberValues_data();
    void memberValues();
    void unreadableFilesLoadNothing_data();
    void unreadableFilesLoadNothing();
    void sideFiles();
    void failedSaveKeepsOldFiles_data();
    void failedSaveKeepsOldFiles();
    void lastCharPos_data();
    void lastCharPos();
    void sideFileFolder_data();
    void sideFileFolder();
};

namespace {

// A small form with one component of every kind, registered in creation order. The names are
// chosen so that alphabetical order differs from creation order.
struct Form
{
    // Declared before registry, so it is destroyed after it; every component is created with
    // window, or one of its descendants, as parent and is deleted with it.
    QWidget window;
    // Keeps components in the order add() was called; kGolden and loadAppliesInCreationOrder both
    // depend on that order rather than on name order.
    ComponentRegistry registry;
    QLineEdit *EEdit;
    QPlainTextEdit *MMemo;
    NumberBox *NBNum;
    DateBox *EData;
    QCheckBox *CBCheck;
    QRadioButton *RBAno, *RBSem;
    QComboBox *CBCombo, *PBTipo;
    QListWidget *ListBox1;
    QLabel *LNQn;
    QTabWidget *TC;
    TabPage *TabItem1;
    QFrame *PPainel;
    QScrollArea *ScrollBox1;
    QTableView *GGrelha;
    ImageButton *Image1;
    QPushButton *BGravar;
    QProgressBar *PB;
    QTimer *Timer1;
    DataSet *DSTabela;
    QObject *OpenDialog;

    // The name is set before registration; memberValues later finds components through
    // registry.byName with these same names.
    template <typename T> T *add(T *c, const char *name)
    {
        c->setObjectName(QLatin1String(name));
        return registry.add(c);
    }

    Form()
    {
        EEdit = add(new QLineEdit(&window), "EEdit");
        MMemo = add(new QPlainTextEdit(&window), "MMemo");
        NBNum = add(new NumberBox(&window), "NBNum");
        // The range and two decimals admit every number the tests load, such as 0.1, 2.5 and 3.
        NBNum->setRange(0, 1000000000);
        NBNum->setDecimals(2);
        EData = add(new DateBox(&window), "EData");
        CBCheck = add(new QCheckBox(&window), "CBCheck");
        RBAno = add(new QRadioButton(&window), "RBAno");
        RBSem = add(new QRadioButton(&window), "RBSem");
        CBCombo = add(new QComboBox(&window), "CBCombo");
        // The two items exist only so a current index can be set; kGolden saves this combo as its
        // own name, never as its item text.
        CBCombo->addItems({QStringLiteral("Sociedade Anónima"), QStringLiteral("Cooperativa")});
        PBTipo = add(new QComboBox(&window), "PBTipo");
        // Marked before its items are added; goldenFile checks the kind, and kGolden saves this
        // combo as an index (2) instead of a name.
        Componentes::markTypeSelector(PBTipo);
        PBTipo->addItems({QStringLiteral("E"), QStringLiteral("S"), QStringLiteral("N")});
        // Starting at -1 makes fill()'s index 2, and a loaded index 1, a real change that fires
        // currentIndexChanged.
        PBTipo->setCurrentIndex(-1);
        ListBox1 = add(new QListWidget(&window), "ListBox1");
        // Only the selected item's text is saved, so with row 0 selected the golden member is
        // C:/Docs/cv.pdf.
        ListBox1->addItems({QStringLiteral("C:/Docs/cv.pdf"), QStringLiteral("outro.pdf")});
        LNQn = add(new QLabel(&window), "LNQn");
        TC = add(new QTabWidget(&window), "TC");
        TabItem1 =
            add(new TabPage(TC, QStringLiteral("TabItem1"), QStringLiteral("Identificação")), "TabItem1");
        // PPainel and ScrollBox1 sit inside the tab page; kGolden saves each as its own name.
        PPainel = add(new QFrame(TabItem1), "PPainel");
        ScrollBox1 = add(new QScrollArea(TabItem1), "ScrollBox1");
        GGrelha = add(new QTableView(&window), "GGrelha");
        Image1 = add(new ImageButton(&window), "Image1");
        BGravar = add(new QPushButton(&window), "BGravar");
        PB = add(new QProgressBar(&window), "PB");
        // A non-widget component; kGolden saves it as its name.
        Timer1 = add(new QTimer(&window), "Timer1");
        // Its rows go to the side file projeto/DSTabela.dat, not to the JSON: kGolden has no
        // DSTabela member.
        DSTabela = add(new DataSet(QStringLiteral("DSTabela"), &window), "DSTabela");
        DSTabela->addField({QStringLiteral("Codigo"), FieldType::String, 5});
        DSTabela->addField({QStringLiteral("Nome"), FieldType::String, 100});
        // A bare QObject; kGolden has no OpenDialog member, so it is not written.
        OpenDialog = add(new QObject(&window), "OpenDialog");
    }

    // Each value is chosen to exercise a rule of the file format: non-ASCII text, quotes, slash
    // and backslash, a line break, a single-precision number and a locale date.
    void fill()
    {
        EEdit->setText(QStringLiteral("Ação \"citada\" a/b\\c"));
        MMemo->setPlainText(QStringLiteral("linha 1\nsegunda linha"));
        // kGolden records 0.100000001490116, which is 0.1 held as a single and widened to double;
        // roundTrip therefore compares with 0.1f.
        NBNum->setNumber(0.1);
        // Under the pt_PT short format this is written as 05/03/2024, with each slash escaped in
        // the JSON.
        EData->setDateValue(QDate(2024, 3, 5));
        CBCheck->setChecked(true);
        // Checking RBSem leaves RBAno false, and both values are saved.
        RBSem->setChecked(true);
        CBCombo->setCurrentIndex(1);
        PBTipo->setCurrentIndex(2);
        ListBox1->setCurrentRow(0);
        LNQn->setText(QStringLiteral("2024"));
        // The caption, not the tab's name, is saved as TabItem1's data.
        TabItem1->setCaption(QStringLiteral("Caraterização do beneficiário"));
        PB->setValue(40);
        // The side file receives these two rows; roundTrip and sideFiles read them back by index.
        DSTabela->appendRow({QStringLiteral("74100"), QStringLiteral("Actividades de design")});
        DSTabela->appendRow({QStringLiteral("90030"), QStringLiteral("Criação artística e literária")});
    }

    // Every value the form-state file carries, plus the table's rows, as one text.
    QString snapshot() const
    {
        // Rows are joined as code|name; per record, e.g. "74100|Actividades de
        // design;90030|Criação artística e literária;".
        QString rows;
        for (int r = 0; r < DSTabela->recordCount(); ++r)
            rows += DSTabela->value(r, 0).toString() + QLatin1Char('|') + DSTabela->value(r, 1).toString() +
                    QLatin1Char(';');
        // The '#' separates the JSON from the rows. fromLatin1 suffices because the JSON escapes
        // non-ASCII characters, as kGolden shows.
        return QString::fromLatin1(TSaveStateHelper(registry).formStateJson()) + QLatin1Char('#') + rows;
    }
};

const QByteArray kGolden =
    R"({"EEdit":{"data":"A\u00E7\u00E3o \"citada\" a\/b\\c"},)"
    R"("MMemo":{"data":"linha 1\r\nsegunda linha"},)"
    R"("NBNum":{"data":0.100000001490116},)"
    R"("EData":{"data":"05\/03\/2024"},)"
    R"("CBCheck":{"data":true},"RBAno":{"data":false},"RBSem":{"data":true},)"
    R"("CBCombo":{"data":"CBCombo"},"PBTipo":{"data":2},)"
    R"("ListBox1":{"data":"C:\/Docs\/cv.pdf"},"LNQn":{"data":"2024"},)"
    R"("TC":{"data":"TC"},"TabItem1":{"data":"Carateriza\u00E7\u00E3o do benefici\u00E1rio"},)"
    R"("PPainel":{"data":"PPainel"},"ScrollBox1":{"data":"ScrollBox1"},"GGrelha":{"data":"GGrelha"},)"
    R"("Image1":{},"BGravar":{},"PB":{"data":40},"Timer1":{"data":"Timer1"}})";

// Returns a marker on failure, so a missing file never compares equal to expected content.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// True only when the open succeeds and every byte is written; Truncate drops any older, longer
// content.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

// Runs once, before every other test.
void TstSaveStateHelper::initTestCase()
{
    // The date box shows the user's short date format; fix it for the exact bytes.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
}

// Saves a filled form and checks the main file byte for byte, plus the side-file folder beside it.
void TstSaveStateHelper::goldenFile()
{
    QTemporaryDir dir;
    Form form;
    form.fill();
    // The kinds the golden text relies on: a change in Componentes shows here first.
    QCOMPARE(Componentes::kind(form.PBTipo), Componentes::Kind::TypeSelector);
    QCOMPARE(Componentes::kind(form.Image1), Componentes::Kind::Image);

    // projeto.dat gets its side files in a projeto folder next to it, the rule sideFileFolder_data
    // checks.
    const QString fileName = dir.filePath(QStringLiteral("projeto.dat"));
    QString error;
    // QVERIFY2 prints the helper's error text if the save fails.
    QVERIFY2(TSaveStateHelper(form.registry).SaveFormState(fileName, &error), qPrintable(error));
    const QByteArray bytes = readAll(fileName);
    QCOMPARE(bytes, kGolden);
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("projeto/DSTabela.dat"))).isFile());
    // Only the side file is in the folder: no temporary files left behind.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("projeto"))).entryList(QDir::Files | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("DSTabela.dat")});
}

void TstSaveStateHelper::roundTrip()
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("projeto.dat"));
    Form saved;
    saved.fill();
    QString error;
    QVERIFY2(TSaveStateHelper(saved.registry).SaveFormState(fileName, &error), qPrintable(error));

    // The loaded form starts with other selections, so a restored value can be told from a
    // default.
    Form loaded;
    // RBAno is checked first; after the load it must be unchecked and RBSem checked.
    loaded.RBAno->setChecked(true);
    loaded.ListBox1->setCurrentRow(1); // only the selected item's text is restored
    loaded.CBCombo->setCurrentIndex(0);
    QVERIFY2(TSaveStateHelper(loaded.registry).LoadFormState(fileName, &error), qPrintable(error));

    QCOMPARE(loaded.EEdit->text(), saved.EEdit->text());
    QCOMPARE(loaded.MMemo->toPlainText(), saved.MMemo->toPlainText());
    // Compared as 0.1f because the value round-trips through single precision.
    QCOMPARE(loaded.NBNum->number(), 0.1f);
    QCOMPARE(loaded.EData->dateValue(), QDate(2024, 3, 5));
    QVERIFY(loaded.CBCheck->isChecked());
    QVERIFY(!loaded.RBAno->isChecked());
    QVERIFY(loaded.RBSem->isChecked());
    QCOMPARE(loaded.CBCombo->currentIndex(), 0); // combos are not restored by this file
    QCOMPARE(loaded.PBTipo->currentIndex(), 2);
    // The load writes the saved text into the selected row 1, replacing outro.pdf; row 0 already
    // had this text.
    QCOMPARE(loaded.ListBox1->item(1)->text(), QStringLiteral("C:/Docs/cv.pdf"));
    QCOMPARE(loaded.ListBox1->item(0)->text(), QStringLiteral("C:/Docs/cv.pdf"));
    QCOMPARE(loaded.LNQn->text(), QStringLiteral("2024"));
    QCOMPARE(loaded.TabItem1->caption(), QStringLiteral("Caraterização do beneficiário"));
    QCOMPARE(loaded.PB->value(), 40);
    // Both rows come from the side file, since the JSON has no table data.
    QCOMPARE(loaded.DSTabela->recordCount(), 2);
    QCOMPARE(loaded.DSTabela->value(1, QStringLiteral("Nome")).toString(),
             QStringLiteral("Criação artística e literária"));

    // Saved again, the loaded form gives the same bytes except the list box's other selection.
    loaded.ListBox1->setCurrentRow(0);
    // With this state the loaded form matches the filled one in everything the JSON carries.
    loaded.CBCombo->setCurrentIndex(1);
    // formStateJson yields the bytes without writing a file; matching kGolden shows that a load
    // followed by a save loses nothing the save writes.
    QCOMPARE(TSaveStateHelper(loaded.registry).formStateJson(), kGolden);
}

// Change handlers run in creation order, whatever the order of the members in the file.
void TstSaveStateHelper::loadAppliesInCreationOrder()
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("ordem.dat"));
    // The members are deliberately out of creation order, with PB first and MMemo last.
    QVERIFY(writeAll(fileName, R"({"PB":{"data":7},"TabItem1":{"data":"T"},"PBTipo":{"data":1},)"
                               R"("NBNum":{"data":3},"EData":{"data":"01\/02\/2023"},"EEdit":{"data":"x"},)"
                               R"("CBCheck":{"data":true},"MMemo":{"data":"m"}})"));
    Form form;
    QStringList order;
    // Appends the component's name each time one of the change signals below fires.
    auto record = [&order](const QObject *c) { order << c->objectName(); };
    connect(form.EEdit, &QLineEdit::textChanged, [&] { record(form.EEdit); });
    connect(form.MMemo, &QPlainTextEdit::textChanged, [&] { record(form.MMemo); });
    connect(form.NBNum, &QDoubleSpinBox::valueChanged, [&] { record(form.NBNum); });
    connect(form.EData, &QDateEdit::dateChanged, [&] { record(form.EData); });
    connect(form.CBCheck, &QCheckBox::toggled, [&] { record(form.CBCheck); });
    // PBTipo starts at -1, so loading index 1 fires this signal.
    connect(form.PBTipo, &QComboBox::currentIndexChanged, [&] { record(form.PBTipo); });
    connect(form.PB, &QProgressBar::valueChanged, [&] { record(form.PB); });
    QString error;
    QVERIFY2(TSaveStateHelper(form.registry).LoadFormState(fileName, &error), qPrintable(error));
    // Handlers fired in creation order. TabItem1 has no signal here, so its caption is checked
    // directly.
    QCOMPARE(order, QStringList({"EEdit", "MMemo", "NBNum", "EData", "CBCheck", "PBTipo", "PB"}));
    QCOMPARE(form.TabItem1->caption(), QStringLiteral("T"));
}

void TstSaveStateHelper::extraAndMissingMembers()
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("outra.dat"));
    // This file mixes an unknown component (ENovoCampo), a top-level member that is not an object
    // (Versao) and an extra key inside LNQn. All must be tolerated, and the load must still
    // succeed.
    QVERIFY(writeAll(fileName, R"({"ENovoCampo":{"data":"x"},"EEdit":{"data":"novo"},"Versao":7,)"
                               R"("LNQn":{"data":"2031","extra":true}})"));
    Form form;
    form.fill();
    // Taken after fill(), so the comparison below catches any component the load touched besides
    // the two named ones.
    const QString before = form.snapshot();
    QString error;
    QVERIFY2(TSaveStateHelper(form.registry).LoadFormState(fileName, &error), qPrintable(error));
    QCOMPARE(form.EEdit->text(), QStringLiteral("novo"));
    QCOMPARE(form.LNQn->text(), QStringLiteral("2031"));
    // Restoring the two loaded values lets the whole snapshot be compared with the one taken
    // before the load.
    form.EEdit->setText(QStringLiteral("Ação \"citada\" a/b\\c"));
    form.LNQn->setText(QStringLiteral("2024"));
    QCOMPARE(form.snapshot(), before); // nothing else moved, the table included
}

// One member per row, applied to a filled form: the component's value afterwards.
void TstSaveStateHelper::memberValues_data()
{
    // expected is the text that memberValues reads back from the component, so one string column
    // serves every kind.
    QTest::addColumn<QString>("component");
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<QString>("expected");

    const QString edit = QStringLiteral("Ação \"citada\" a/b\\c");
    // An edit keeps its filled text whenever data is not a string, including null, a missing data
    // key and a member that is not an object.
    QTest::newRow("edit: number") << "EEdit" << QByteArray(R"({"data":5})") << edit;
    QTest::newRow("edit: null") << "EEdit" << QByteArray(R"({"data":null})") << edit;
    QTest::newRow("edit: no data") << "EEdit" << QByteArray("{}") << edit;
    QTest::newRow("edit: member not an object") << "EEdit" << QByteArray(R"("texto")") << edit;
    QTest::newRow("edit: escapes") << "EEdit" << QByteArray(R"({"data":"\u00C1\/\"\\\t"})")
                                   << QStringLiteral("Á/\"\\\t");
    // Saved \r\n pairs become plain \n in the memo.
    QTest::newRow("memo: CR LF") << "MMemo" << QByteArray(R"({"data":"a\r\nb\r\nc"})") << "a\nb\nc";
    QTest::newRow("memo: array") << "MMemo" << QByteArray(R"({"data":["a"]})") << "linha 1\nsegunda linha";
    // The widened single reads back as the float 0.1, printed as "0.1".
    QTest::newRow("number: widened single")
        << "NBNum" << QByteArray(R"({"data":0.100000001490116})") << "0.1";
    QTest::newRow("number: plain double narrowed") << "NBNum" << QByteArray(R"({"data":2.5})") << "2.5";
    // Non-numeric data leaves the filled 0.1 in place.
    QTest::newRow("number: string") << "NBNum" << QByteArray(R"({"data":"3"})") << "0.1";
    QTest::newRow("number: boolean") << "NBNum" << QByteArray(R"({"data":true})") << "0.1";
    // Empty text clears the date, so its text is empty.
    QTest::newRow("date: empty text") << "EData" << QByteArray(R"({"data":""})") << "";
    // A number is ignored; the expected text is the date fill() already set.
    QTest::newRow("date: number") << "EData" << QByteArray(R"({"data":20240305})") << "05/03/2024";
    QTest::newRow("check: false") << "CBCheck" << QByteArray(R"({"data":false})") << "false";
    // A member object whose data is not a JSON boolean (a string, 1 or no data) leaves the box
    // unchecked. Only a member that is not an object keeps the filled true.
    QTest::newRow("check: string true") << "CBCheck" << QByteArray(R"({"data":"true"})") << "false";
    QTest::newRow("check: 1") << "CBCheck" << QByteArray(R"({"data":1})") << "false";
    QTest::newRow("check: no data") << "CBCheck" << QByteArray("{}") << "false";
    QTest::newRow("check: member not an object") << "CBCheck" << QByteArray("false") << "true";
    // Loading false into the checked radio button unchecks it.
    QTest::newRow("radio: checked one unchecked") << "RBSem" << QByteArray(R"({"data":false})") << "false";
    QTest::newRow("radio: other one checked") << "RBAno" << QByteArray(R"({"data":true})") << "true";
    QTest::newRow("type: 0") << "PBTipo" << QByteArray(R"({"data":0})") << "0";
    QTest::newRow("type: -1 empties") << "PBTipo" << QByteArray(R"({"data":-1})") << "-1";
    // A string, a fraction or an index past the three items leaves the filled index 2.
    QTest::newRow("type: string") << "PBTipo" << QByteArray(R"({"data":"1"})") << "2";
    QTest::newRow("type: fraction") << "PBTipo" << QByteArray(R"({"data":1.5})") << "2";
    QTest::newRow("type: beyond the items") << "PBTipo" << QByteArray(R"({"data":3})") << "2";
    // The item text is ignored, and the filled index 1 stays.
    QTest::newRow("combo: own name ignored") << "CBCombo" << QByteArray(R"({"data":"Cooperativa"})") << "1";
    QTest::newRow("list: selected item text")
        << "ListBox1" << QByteArray(R"({"data":"novo.pdf"})") << "novo.pdf";
    // A label takes only string data; the number leaves "2024".
    QTest::newRow("label: number") << "LNQn" << QByteArray(R"({"data":2031})") << "2024";
    QTest::newRow("tab caption") << "TabItem1" << QByteArray(R"({"data":"Outra"})") << "Outra";
    QTest::newRow("progress: number") << "PB" << QByteArray(R"({"data":75})") << "75";
    // A progress bar takes only numeric data; the string leaves the filled 40.
    QTest::newRow("progress: string") << "PB" << QByteArray(R"({"data":"75"})") << "40";
}

void TstSaveStateHelper::memberValues()
{
    QFETCH(QString, component);
    QFETCH(QByteArray, member);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("membro.dat"));
    // Wraps the row's member under the component's name, e.g. {"EEdit":{"data":5}}.
    QVERIFY(writeAll(fileName, "{\"" + component.toLatin1() + "\":" + member + "}"));
    Form form;
    form.fill();
    QString error;
    QVERIFY2(TSaveStateHelper(form.registry).LoadFormState(fileName, &error), qPrintable(error));

    // Found by object name, the same name add() set on the component.
    QObject *c = form.registry.byName(component);
    QString actual;
    // QAbstractButton covers both the check box and the radio buttons. A kind matching no branch
    // leaves actual empty.
    if (auto *e = qobject_cast<QLineEdit *>(c))
        actual = e->text();
    else if (auto *m = qobject_cast<QPlainTextEdit *>(c))
        actual = m->toPlainText();
    else if (auto *n = qobject_cast<NumberBox *>(c))
        actual = QString::number(n->number());
    else if (auto *d = qobject_cast<DateBox *>(c))
        actual = d->dateText();
    else if (auto *b = qobject_cast<QAbstractButton *>(c))
        actual = b->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
    else if (auto *cb = qobject_cast<QComboBox *>(c))
        actual = QString::number(cb->currentIndex());
    else if (auto *l = qobject_cast<QListWidget *>(c))
        actual = l->currentItem()->text();
    else if (auto *lb = qobject_cast<QLabel *>(c))
        actual = lb->text();
    else if (auto *t = qobject_cast<TabPage *>(c))
        actual = t->caption();
    else if (auto *p = qobject_cast<QProgressBar *>(c))
        actual = QString::number(p->value());
    QCOMPARE(actual, expected);
    // QString::number prints 6 significant digits, so 0.100000001490116 also prints "0.1"; this
    // exact comparison with 0.1f tells the widened single apart from other near values.
    if (component == QLatin1String("NBNum") && expected == QLatin1String("0.1"))
        QCOMPARE(form.NBNum->number(), 0.1f);
}

void TstSaveStateHelper::unreadableFilesLoadNothing_data()
{
    QTest::addColumn<QString>("name");
    // Together with isFolder, this column picks what is created at the path before the load.
    QTest::addColumn<QByteArray>("content"); // null: do not create the file
    QTest::addColumn<bool>("isFolder");

    QTest::newRow("empty") << "vazio.dat" << QByteArray("") << false;
    QTest::newRow("malformed") << "mal.dat" << QByteArray(R"({"EEdit":{"data":"x"},)") << false;
    QTest::newRow("truncated string") << "mal.dat" << QByteArray(R"({"EEdit":{"data":"x)") << false;
    QTest::newRow("top level array") << "lista.dat" << QByteArray(R"([{"EEdit":{"data":"x"}}])") << false;
    QTest::newRow("top level string") << "texto.dat" << QByteArray(R"("EEdit")") << false;
    // The length is passed explicitly because the bytes start with a NUL.
    QTest::newRow("binary") << "bin.dat" << QByteArray("\x00\xFF\xFE{", 4) << false;
    // A null QByteArray creates nothing, unlike the empty but non-null one in the first row.
    QTest::newRow("missing file") << "naoexiste.dat" << QByteArray() << false;
    QTest::newRow("a folder") << "pasta.dat" << QByteArray() << true;
    // Valid JSON, yet the load must fail: a name without an extension has no side-file folder (see
    // sideFileFolder_data).
    QTest::newRow("no extension") << "semextensao" << QByteArray(R"({"EEdit":{"data":"x"}})") << false;
    // An empty name is turned into a null path below, not into a path inside the folder.
    QTest::newRow("no file name") << "" << QByteArray() << false;
}

void TstSaveStateHelper::unreadableFilesLoadNothing()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, isFolder);

    QTemporaryDir dir;
    // An empty name stays a null QString instead of becoming the temporary folder's own path.
    const QString fileName = name.isEmpty() ? QString() : dir.filePath(name);
    if (isFolder)
        QVERIFY(QDir().mkpath(fileName));
    else if (!content.isNull())
        QVERIFY(writeAll(fileName, content));
    // A valid side file waits beside it: loading it would change the table.
    {
        // The block ends other's life before form is built. other only serves to write a one-row
        // table.
        Form other;
        other.DSTabela->appendRow({QStringLiteral("01111"), QStringLiteral("Cerealicultura")});
        // Empty when the name has no extension, and then no side file is written.
        const QString folder = TSaveStateHelper::sideFileFolder(fileName);
        if (!folder.isEmpty()) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(other.DSTabela->saveToFile(folder + QStringLiteral("/DSTabela.dat")));
        }
    }

    Form form;
    form.fill();
    const QString before = form.snapshot();
    QString error;
    // The load must report failure with a message and leave every value and table row as filled.
    QVERIFY(!TSaveStateHelper(form.registry).LoadFormState(fileName, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(form.snapshot(), before);
}

void TstSaveStateHelper::sideFiles()
{
    QTemporaryDir dir;
    // The file sits in a subfolder, so its side folder is Candidaturas/projeto.
    const QString fileName = dir.filePath(QStringLiteral("Candidaturas/projeto.dat"));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("Candidaturas"))));
    Form saved;
    saved.fill();
    QString error;
    QVERIFY2(TSaveStateHelper(saved.registry).SaveFormState(fileName, &error), qPrintable(error));
    const QString sideFile = dir.filePath(QStringLiteral("Candidaturas/projeto/DSTabela.dat"));
    QVERIFY(QFileInfo(sideFile).isFile());

    // A newer save replaces the side file.
    saved.DSTabela->appendRow({QStringLiteral("99000"), QStringLiteral("Organismos")});
    // The second save overwrites the side file, which now holds three rows.
    QVERIFY2(TSaveStateHelper(saved.registry).SaveFormState(fileName, &error), qPrintable(error));
    Form loaded;
    QVERIFY2(TSaveStateHelper(loaded.registry).LoadFormState(fileName, &error), qPrintable(error));
    // Three rows show the newer side file was read, not the first one.
    QCOMPARE(loaded.DSTabela->recordCount(), 3);
    QCOMPARE(loaded.DSTabela->value(2, 0).toString(), QStringLiteral("99000"));

    // Without its side file a table keeps its rows; the rest still loads.
    QVERIFY(QFile::remove(sideFile));
    // Starts with one row of its own, which must survive a load with no side file present.
    Form keeps;
    keeps.DSTabela->appendRow({QStringLiteral("01111"), QStringLiteral("Cerealicultura")});
    QVERIFY2(TSaveStateHelper(keeps.registry).LoadFormState(fileName, &error), qPrintable(error));
    // One row means the table was left alone, while EEdit still loaded from the JSON.
    QCOMPARE(keeps.DSTabela->recordCount(), 1);
    QCOMPARE(keeps.EEdit->text(), saved.EEdit->text());

    // The load creates a missing side-file folder and still loads.
    QVERIFY(QDir(dir.filePath(QStringLiteral("Candidaturas/projeto"))).removeRecursively());
    Form again;
    QVERIFY2(TSaveStateHelper(again.registry).LoadFormState(fileName, &error), qPrintable(error));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("Candidaturas/projeto"))).isDir());
    QCOMPARE(again.EEdit->text(), saved.EEdit->text());

    // A side file that cannot be read: nothing at all is loaded.
    QVERIFY(writeAll(sideFile, QByteArray("not a table\x01\x02", 13)));
    Form untouched;
    untouched.fill();
    untouched.EEdit->setText(QStringLiteral("antes"));
    const QString before = untouched.snapshot();
    // The error names the bad side file, and even EEdit's "antes" survives, so no JSON value was
    // applied.
    QVERIFY(!TSaveStateHelper(untouched.registry).LoadFormState(fileName, &error));
    QVERIFY(error.contains(QStringLiteral("DSTabela.dat")));
    QCOMPARE(untouched.snapshot(), before);
}

void TstSaveStateHelper::failedSaveKeepsOldFiles_data()
{
    // Each row sets up one way for a save to fail on the file system.
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("target is a folder") << "folder";
    QTest::newRow("side-file folder blocked by a file") << "blocked";
    QTest::newRow("side file blocked by a folder") << "sidefolder";
    QTest::newRow("read-only folder") << "readonly";
}

void TstSaveStateHelper::failedSaveKeepsOldFiles()
{
    QFETCH(QString, obstacle);
    // Root bypasses permission checks, so the read-only row could not fail.
    if (obstacle == QLatin1String("readonly") && ::geteuid() == 0)
        QSKIP("file permissions do not bind the super-user");

    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Candidaturas"));
    const QString fileName = folder + QStringLiteral("/projeto.dat");
    const QString sideFolder = folder + QStringLiteral("/projeto");
    // Creates both the main folder and the side folder beside where projeto.dat goes.
    QVERIFY(QDir().mkpath(sideFolder));
    const QByteArray oldJson = R"({"EEdit":{"data":"antigo"}})";
    const QByteArray oldSide = "old side file";
    // The side file whose old bytes must survive; it is cleared when the row leaves no such file.
    QString sideFile = sideFolder + QStringLiteral("/DSTabela.dat");

    // The target path itself is a folder, so there is no old JSON to compare.
    if (obstacle == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(fileName));
        sideFile.clear();
    } else {
        QVERIFY(writeAll(fileName, oldJson));
        // The side folder is replaced by a plain file holding oldSide, which must stay intact.
        if (obstacle == QLatin1String("blocked")) {
            QVERIFY(QDir(sideFolder).removeRecursively());
            QVERIFY(writeAll(sideFolder, oldSide));
            sideFile = sideFolder;
        } else if (obstacle == QLatin1String("sidefolder")) {
            QVERIFY(QDir().mkpath(sideFile + QStringLiteral("/x")));
            sideFile.clear();
        } else {
            QVERIFY(writeAll(sideFile, oldSide));
        }
    }
    // Write permission is removed from both folders; the old files remain readable.
    if (obstacle == QLatin1String("readonly")) {
        QFile::setPermissions(sideFolder, QFile::ReadOwner | QFile::ExeOwner);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    }

    Form form;
    form.fill();
    QString error;
    const bool saved = TSaveStateHelper(form.registry).SaveFormState(fileName, &error);

    // Write permission is restored before any check can return, so QTemporaryDir can delete the
    // tree.
    if (obstacle == QLatin1String("readonly")) {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(sideFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The save must fail with an error message, whatever the obstacle.
    QVERIFY(!saved);
    QVERIFY(!error.isEmpty());
    if (obstacle == QLatin1String("folder")) {
        QVERIFY(QFileInfo(fileName).isDir());
    } else {
        // The old JSON bytes are still there, so the main file was not replaced.
        QCOMPARE(readAll(fileName), oldJson);
    }
    if (!sideFile.isEmpty()) QCOMPARE(readAll(sideFile), oldSide);
    // No temporary file is left in the folders.
    for (const QString &f : {folder, sideFolder}) {
        const QStringList entries = QDir(f).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString &e : entries)
            QVERIFY2(e == QLatin1String("projeto.dat") || e == QLatin1String("DSTabela.dat") ||
                         e == QLatin1String("projeto"),
                     qPrintable(e));
    }
}

void TstSaveStateHelper::lastCharPos_data()
{
    // Positions are 1-based, with 0 for no match: in "a.b.dat" the last '.' is the fourth
    // character, so 4.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::newRow("last of several") << "a.b.dat" << 4;
    QTest::newRow("first character") << ".dat" << 1;
    QTest::newRow("last character") << "abc." << 4;
    QTest::newRow("absent") << "abc" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TstSaveStateHelper::lastCharPos()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QCOMPARE(LastCharPos(text, QLatin1Char('.')), position);
}

void TstSaveStateHelper::sideFileFolder_data()
{
    // The folder is the path with its last extension removed, or empty when the file name itself
    // has no dot.
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("folder");
    QTest::newRow("extension removed") << "/home/u/Candidaturas/projeto.dat"
                                       << "/home/u/Candidaturas/projeto";
    QTest::newRow("last extension only") << "/home/u/p.v2.dat"
                                         << "/home/u/p.v2";
    QTest::newRow("no extension") << "/home/u/projeto"
                                  << "";
    // The dot in u.v belongs to a folder, so the file has no extension and the result is empty.
    QTest::newRow("dot in a folder name only") << "/home/u.v/projeto"
                                               << "";
}

void TstSaveStateHelper::sideFileFolder()
{
    QFETCH(QString, fileName);
    QFETCH(QString, folder);
    QCOMPARE(TSaveStateHelper::sideFileFolder(fileName), folder);
}

// Provides main, which runs all the test slots above.
QTEST_MAIN(TstSaveStateHelper)
#include "tst_savestatehelper.moc"
