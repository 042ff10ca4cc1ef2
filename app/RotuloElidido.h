// A label of one line that shows as much of its text as fits, ending in "…", and the whole
// text as its tooltip. text() is always the whole text: the label is read by name.
#pragma once

#include <QLabel>

class RotuloElidido : public QLabel
{
    Q_OBJECT
public:
    explicit RotuloElidido(QWidget *parent = nullptr);

    // What the label shows at its present width.
    QString textoMostrado() const;

    // Any width will do: a long text is shortened, never widens the window.
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void acertaDica();
};
