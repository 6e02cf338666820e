/*
 * Shows a code as EAN-13 bars in a modal dialog. MuestraEAN trims the text and lets the report
 * engine decide whether it can be encoded: if not, it reports an error and returns false; if so,
 * it builds the dialog around a widget that repaints the symbol from its own copy of the code.
 */
#include "purchasing/ui/TFrmEAN.h"

#include "data/Prompt.h"
#include "report/PageRenderer.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The symbol at two screen pixels a module, centred near the top.
class Simbolo final : public QWidget {
public:
    Simbolo(const QString &codigo, QWidget *parent) : QWidget(parent), m_codigo(codigo) { setMinimumSize(300, 140); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        report::FontSpec letra;
        letra.pointSize = 10;
        // One module is one screen pixel at 96 pixels an inch; module width 2 doubles it.
        const double pxPorMm = 96.0 / 25.4;
        // At the minimum width of 300 the box is 280 pixels wide, and the 95 modules of an EAN-13
        // need 190 at two pixels each.
        report::drawEan13(p, QRectF(10, 12, width() - 20, 100), m_codigo, 2, letra, pxPorMm);
    }

private:
    QString m_codigo;
};

// The encoder itself is the test: no modules means nothing to draw, so check and drawing cannot
// disagree.
bool esEan13(const QString &codigo)
{
    return !report::ean13Modules(codigo).isEmpty();
}

} // namespace

TFrmEAN::TFrmEAN(const QString &codigo, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmEAN"));
    setWindowTitle(QStringLiteral("Código EAN [") + codigo + QLatin1Char(']'));
    Imagen = new Simbolo(codigo, this);
    AceptarBtn = new QPushButton(QStringLiteral("Aceptar"), this);
    AceptarBtn->setDefault(true);
    auto *b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(AceptarBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(Imagen, 1);
    lay->addLayout(b);
    connect(AceptarBtn, &QPushButton::clicked, this, &QDialog::accept);
}

namespace purchasing {

bool MuestraEAN(const QString &codigo, QWidget *parent)
{
    const QString c = codigo.trimmed();
    if (!esEan13(c)) {
        data::prompt().error(QStringLiteral("El código EAN \"") + c + QStringLiteral("\" no tiene 13 dígitos: no se puede dibujar"),
                             data::caption::ErrorDatos);
        return false;
    }
    TFrmEAN d(c, parent);
    d.exec();
    return true;
}

} // namespace purchasing
