// The widget kinds whose behaviour differs from Qt's own.
#pragma once

#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPointer>
#include <QTabWidget>
#include <QWidget>

#include <functional>
#include <optional>

class QDialog;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

// A number box holds a single-precision value within a range, with a number of decimals.
// What the user types is read as leNumeroDigitado reads it; a text that is not a number in
// range, or has more decimals than the box holds, is refused when the box is left or Enter is pressed: the
// box keeps its value and shows a red frame, with the reason as its tooltip, until a value is accepted or
// set.
class NumberBox : public QDoubleSpinBox
{
    Q_OBJECT
public:
    explicit NumberBox(QWidget *parent = nullptr);

    float number() const { return static_cast<float>(value()); }
    // Narrows to single precision, as the box stores it.
    void setNumber(double v);
    // Text set to "0": the value becomes 0.
    void clear() override;

    // Takes what the user is typing as leaving the box would: a command given while the box
    // still has the focus reads the value typed, not the one before.
    void confirmaEdicao();

    // The box shows a refusal: the text it refused, and why (also its tooltip).
    bool recusou() const { return m_recusado.has_value(); }
    QString motivoRecusa() const { return m_recusado ? toolTip() : QString(); }

    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    double valueFromText(const QString &text) const override;

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool aceita(const QString &text) const;
    // Why a text is refused; empty when it is accepted.
    QString motivo(const QString &text) const;
    void confirma(const std::function<void()> &base);
    void marca(const std::optional<QString> &texto);

    std::optional<QString> m_recusado;
    bool m_editado = false;
    QString m_dicaAntes;
};

// A date box that can hold no date: it then shows nothing.
class DateBox : public QDateEdit
{
    Q_OBJECT
public:
    explicit DateBox(QWidget *parent = nullptr);

    bool isEmpty() const;
    // The date text in the user's short date format, empty for no date.
    QString dateText() const;
    // Parses in the user's short date format; an empty or unreadable text gives no date.
    void setDateText(const QString &text);
    void setDateValue(const QDate &date); // an invalid date gives no date
    QDate dateValue() const;              // invalid when empty
    void clearDate();

    static QDate emptyMarker();
    static QString shortDateFormat();

    // An empty box steps from today, not from its empty marker.
    void stepBy(int steps) override;

protected:
    // Tab leaves the box, as it leaves every other field: the day, month and year are reached
    // with the arrows (an empty box has no parts for Tab to go through).
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The character filter of an edit: only the allowed characters can be typed, and a pasted
// text keeps its allowed characters and drops the rest, as a character filter does ("123 456
// 789" pasted into a digits-only field gives "123456789"). A paste whose allowed characters
// do not fit the edit's length limit is refused whole (protegeColagem). Texts set by the
// program are not filtered.
void aplicaFiltroCaracteres(QLineEdit *edit, const QString &permitidos);
// An edit with a length limit and no filter: a paste that does not fit is refused whole, the
// edit unchanged, with a tooltip that says why (textoColagemRecusada), instead of being cut.
void protegeColagem(QLineEdit *edit);
QString textoColagemRecusada(qsizetype ficaria, int maximo);
// The allowed characters of `text`, in order.
QString filtraCaracteres(const QString &text, const QString &permitidos);

// A tab page with its own visible flag, independent of which page is current.
class TabPage : public QWidget
{
    Q_OBJECT
public:
    TabPage(QTabWidget *tabs, const QString &name, const QString &caption);

    QTabWidget *tabControl() const { return m_tabs; }
    QString caption() const;
    void setCaption(const QString &caption);
    bool pageVisible() const { return m_visible; }
    void setPageVisible(bool visible);
    void activate(); // becomes the current page of its tab control

private:
    QPointer<QTabWidget> m_tabs;
    bool m_visible = true;
};

// A picture: it has no value of its own in the form.
class Imagem : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;
};

// A toolbar image that acts as a command when clicked, or with Enter or Space when it has
// the keyboard focus; a focused command shows a frame.
class ImageButton : public Imagem
{
    Q_OBJECT
public:
    explicit ImageButton(QWidget *parent = nullptr);

    // Acts as a click would, when enabled.
    void click();

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

// The "Cancelar" and "OK" buttons of a dialog, right-aligned, with their given names; OK is the
// default button, Cancelar rejects the dialog.
QHBoxLayout *botoesCancelaOK(QDialog *dialogo, QPushButton *&cancela, const QString &nomeCancela,
                             QPushButton *&ok, const QString &nomeOK);
