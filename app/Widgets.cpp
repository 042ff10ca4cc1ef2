#include "Widgets.h"

#include "Cores.h"
#include "Formatos.h"

#include <QAction>
#include <QCalendarWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QTabWidget>
#include <QToolTip>

#include <cmath>
#include <memory>

NumberBox::NumberBox(QWidget *parent) : QDoubleSpinBox(parent)
{
    setMinimum(0);
    setDecimals(0);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setKeyboardTracking(false);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { m_editado = true; });
}

void NumberBox::setNumber(double v)
{
    marca(std::nullopt);
    setValue(static_cast<double>(static_cast<float>(v)));
}

void NumberBox::clear()
{
    marca(std::nullopt);
    setValue(0);
}

QString NumberBox::motivo(const QString &text) const
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return QStringLiteral("Valor recusado: a caixa não pode ficar vazia.");
    const std::optional<double> v = leNumeroDigitado(text);
    if (!v || *v < minimum() || *v > maximum())
        return QStringLiteral("Valor recusado: «%1» não é um número entre %2 e %3.")
            .arg(t, locale().toString(minimum(), 'f', 0), locale().toString(maximum(), 'f', 0));
    // Rounding to the decimals the box holds would change what was typed without a word.
    const double escala = std::pow(10.0, decimals());
    const double escalado = *v * escala;
    if (std::abs(escalado - std::round(escalado)) > 1e-9 * std::max(1.0, std::abs(escalado)))
        return decimals() == 0 ? QStringLiteral("Valor recusado: «%1» não pode ter casas decimais.").arg(t)
                               : QStringLiteral("Valor recusado: «%1» tem mais de %2 casas decimais.")
                                     .arg(t)
                                     .arg(decimals());
    return QString();
}

bool NumberBox::aceita(const QString &text) const
{
    return motivo(text).isEmpty();
}

// Anything may be typed; only a number in range is taken when the box is left.
QValidator::State NumberBox::validate(QString &input, int &) const
{
    return aceita(input) ? QValidator::Acceptable : QValidator::Intermediate;
}

// Nothing is guessed: a text that is not a number stays refused.
void NumberBox::fixup(QString &) const {}

double NumberBox::valueFromText(const QString &text) const
{
    return leNumeroDigitado(text).value_or(value());
}

void NumberBox::confirma(const std::function<void()> &base)
{
    // Only what the user typed since the last time is judged: a refusal stays shown while
    // the box is merely visited.
    if (isReadOnly() || !m_editado) {
        base();
        return;
    }
    m_editado = false;
    const QString texto = text();
    const bool recusa = !aceita(texto);
    base();
    marca(recusa ? std::optional<QString>(texto) : std::nullopt);
}

void NumberBox::confirmaEdicao()
{
    confirma([this] { interpretText(); });
}

void NumberBox::focusOutEvent(QFocusEvent *event)
{
    confirma([&] { QDoubleSpinBox::focusOutEvent(event); });
}

void NumberBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        confirma([&] { QDoubleSpinBox::keyPressEvent(event); });
    else
        QDoubleSpinBox::keyPressEvent(event);
}

void NumberBox::marca(const std::optional<QString> &texto)
{
    if (!texto) {
        if (!m_recusado) return;
        m_recusado.reset();
        setStyleSheet(QString());
        setToolTip(m_dicaAntes);
        return;
    }
    if (!m_recusado) m_dicaAntes = toolTip();
    m_recusado = texto;
    setStyleSheet(QStringLiteral("NumberBox { border: 2px solid #c00000; }"));
    const QString razao = motivo(*texto) + QStringLiteral(" Mantém-se o valor anterior.");
    setToolTip(razao);
    QToolTip::showText(mapToGlobal(QPoint(0, height())), razao, this);
}

QString DateBox::shortDateFormat()
{
    return formatoDataCurta();
}

DateBox::DateBox(QWidget *parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(shortDateFormat());
    setMinimumDate(emptyMarker());
    // The minimum date stands for "no date" and shows as nothing.
    setSpecialValueText(QStringLiteral(" "));
    clearDate();
    // The calendar of an empty box opens on today's month, not on the empty marker's.
    calendarWidget()->installEventFilter(this);
}

void DateBox::stepBy(int steps)
{
    if (isEmpty()) {
        setDate(QDate::currentDate());
        return;
    }
    QDateEdit::stepBy(steps);
}

bool DateBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == calendarWidget() && event->type() == QEvent::Show && isEmpty()) {
        const QDate today = QDate::currentDate();
        calendarWidget()->setCurrentPage(today.year(), today.month());
    }
    return QDateEdit::eventFilter(watched, event);
}

QDate DateBox::emptyMarker()
{
    return QDate(1752, 9, 14);
}

bool DateBox::isEmpty() const
{
    return date() == emptyMarker();
}

QString DateBox::dateText() const
{
    return textoDataCurta(dateValue());
}

void DateBox::setDateText(const QString &text)
{
    setDateValue(leDataCurta(text));
}

void DateBox::setDateValue(const QDate &d)
{
    setDate(d.isValid() && d > emptyMarker() ? d : emptyMarker());
}

QDate DateBox::dateValue() const
{
    return isEmpty() ? QDate() : date();
}

void DateBox::clearDate()
{
    setDate(emptyMarker());
}

namespace {

// Pasting into an edit with a length limit, and a character filter when it has one: the
// keyboard, the context menu and the middle button. A paste whose allowed characters do not
// fit is refused whole, with a tooltip that says why, rather than cut short without a word.
class ColaInteiro : public QObject
{
public:
    ColaInteiro(QLineEdit *edit, const QString &permitidos) : QObject(edit), m_permitidos(permitidos) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *edit = static_cast<QLineEdit *>(watched);
        if (edit->isReadOnly()) return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste))
                return cola(edit, QClipboard::Clipboard);
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton &&
                QGuiApplication::clipboard()->supportsSelection())
                return cola(edit, QClipboard::Selection);
            break;
        case QEvent::ContextMenu: {
            std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
            if (auto *paste = menu->findChild<QAction *>(QStringLiteral("edit-paste"))) {
                paste->disconnect();
                connect(paste, &QAction::triggered, edit, [this, edit] {
                    if (!cola(edit, QClipboard::Clipboard)) edit->paste();
                });
            }
            menu->exec(static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        }
        default:
            break;
        }
        return false;
    }

private:
    // True when the paste was done or refused here; false leaves it to the edit.
    bool cola(QLineEdit *edit, QClipboard::Mode mode) const
    {
        const QString texto = QGuiApplication::clipboard()->text(mode);
        const QString colado = m_permitidos.isEmpty() ? texto : filtraCaracteres(texto, m_permitidos);
        const qsizetype ficaria = edit->text().size() - edit->selectedText().size() + colado.size();
        if (ficaria > edit->maxLength()) {
            QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())),
                               textoColagemRecusada(ficaria, edit->maxLength()), edit);
            return true;
        }
        if (m_permitidos.isEmpty()) return false;
        edit->insert(colado);
        return true;
    }

    QString m_permitidos;
};

} // namespace

QString textoColagemRecusada(qsizetype ficaria, int maximo)
{
    return QStringLiteral("Não colado: o campo aceita no máximo %1 caracteres e ficaria com %2.")
        .arg(maximo)
        .arg(ficaria);
}

void protegeColagem(QLineEdit *edit)
{
    edit->installEventFilter(new ColaInteiro(edit, QString()));
}

QString filtraCaracteres(const QString &text, const QString &permitidos)
{
    QString kept;
    for (const QChar c : text)
        if (permitidos.contains(c)) kept.append(c);
    return kept;
}

void aplicaFiltroCaracteres(QLineEdit *edit, const QString &permitidos)
{
    const QRegularExpression re(QStringLiteral("[%1]*").arg(QRegularExpression::escape(permitidos)));
    edit->setValidator(new QRegularExpressionValidator(re, edit));
    edit->installEventFilter(new ColaInteiro(edit, permitidos));
}

namespace {

// Lays out a tab bar's tabs again now. Qt loses a visibility change of a tab made while the
// bar is hidden (a later change of another tab clears the pending layout), which leaves a
// visible tab with no place on the bar: it is neither drawn nor clickable.
void refazBarra(QTabBar *bar)
{
    if (bar->count() > 0 && bar->isVisible()) bar->setTabText(0, bar->tabText(0));
}

class RefazAoMostrar : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) refazBarra(static_cast<QTabBar *>(watched));
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

TabPage::TabPage(QTabWidget *tabs, const QString &name, const QString &caption) : QWidget(tabs), m_tabs(tabs)
{
    setObjectName(name);
    tabs->addTab(this, caption);
    QTabBar *bar = tabs->tabBar();
    if (!bar->property("orvelaRefazAoMostrar").toBool()) {
        bar->setProperty("orvelaRefazAoMostrar", true);
        bar->installEventFilter(new RefazAoMostrar(bar));
    }
}

QString TabPage::caption() const
{
    return m_tabs ? m_tabs->tabText(m_tabs->indexOf(const_cast<TabPage *>(this))) : QString();
}

void TabPage::setCaption(const QString &caption)
{
    if (m_tabs) m_tabs->setTabText(m_tabs->indexOf(this), caption);
}

void TabPage::setPageVisible(bool visible)
{
    m_visible = visible;
    if (!m_tabs) return;
    m_tabs->setTabVisible(m_tabs->indexOf(this), visible);
    refazBarra(m_tabs->tabBar());
}

void TabPage::activate()
{
    if (m_tabs) m_tabs->setCurrentWidget(this);
}

ImageButton::ImageButton(QWidget *parent) : Imagem(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAlignment(Qt::AlignCenter);
    // Reached with Tab, so that every command can be given without a mouse; a click leaves
    // the focus where it was, so the field being typed in is not left by a click.
    setFocusPolicy(Qt::TabFocus);
}

void ImageButton::click()
{
    if (isEnabled()) emit clicked();
}

void ImageButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) click();
    Imagem::mouseReleaseEvent(event);
}

void ImageButton::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            event->accept();
            click();
            return;
        }
        break;
    default:
        break;
    }
    Imagem::keyPressEvent(event);
}

void ImageButton::paintEvent(QPaintEvent *event)
{
    Imagem::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(this);
    QPen pen(Cores::marcaFoco(), 2, Qt::DashLine);
    painter.setPen(pen);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
}

QHBoxLayout *botoesCancelaOK(QDialog *dialogo, QPushButton *&cancela, const QString &nomeCancela,
                             QPushButton *&ok, const QString &nomeOK)
{
    cancela = new QPushButton(QStringLiteral("Cancelar"), dialogo);
    cancela->setObjectName(nomeCancela);
    cancela->setAutoDefault(false);
    ok = new QPushButton(QStringLiteral("OK"), dialogo);
    ok->setObjectName(nomeOK);
    ok->setDefault(true);
    QObject::connect(cancela, &QPushButton::clicked, dialogo, &QDialog::reject);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(cancela);
    botoes->addWidget(ok);
    return botoes;
}
