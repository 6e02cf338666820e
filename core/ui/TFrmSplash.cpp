#include "core/ui/TFrmSplash.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>

TFrmSplash *FrmSplash = nullptr;

TFrmSplash::TFrmSplash(const QString &title, QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FrmSplash"));
    setWindowTitle(QStringLiteral("Iniciando Aplicación..."));
    setFixedSize(449, 229);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(43, 87, 154));
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);

    auto *lay = new QGridLayout(this);
    Label1 = new QLabel(title, this);
    QFont f1(QStringLiteral("Segoe UI Semibold"));
    f1.setBold(true);
    f1.setPixelSize(43);
    Label1->setFont(f1);
    Label2 = new QLabel(QStringLiteral("Presupuestos, certificaciones y costes de obra"), this);
    QFont f2(QStringLiteral("Calibri"));
    f2.setItalic(true);
    Label2->setFont(f2);
    InfoScreen = new QLabel(QStringLiteral("Inicializando Aplicación..."), this);
    QFont f3(QStringLiteral("Calibri"));
    f3.setPixelSize(13);
    InfoScreen->setFont(f3);
    Derechos = new QLabel(QStringLiteral("Gestión de obras\npara empresas constructoras"), this);
    Derechos->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    Gauge1 = new QProgressBar(this);
    Gauge1->setFixedSize(353, 3);
    Gauge1->setTextVisible(false);
    Gauge1->setStyleSheet(QStringLiteral("QProgressBar{background:silver;border:0}QProgressBar::chunk{background:rgb(36,73,130)}"));
    lay->addWidget(Label1, 0, 0, 1, 2);
    lay->addWidget(Label2, 1, 0, 1, 2);
    lay->setRowStretch(2, 1);
    lay->addWidget(Gauge1, 3, 0, 1, 2, Qt::AlignHCenter);
    lay->addWidget(InfoScreen, 4, 0, Qt::AlignLeft | Qt::AlignBottom);
    lay->addWidget(Derechos, 4, 1);
}

void TFrmSplash::SetInfo(const QString &text)
{
    InfoScreen->setText(text);
    // A start opens a hundred datasets in a fraction of a second: the line is painted at once
    // at most every few hundredths of a second, often enough to follow, not once for each.
    if (!m_painted.isValid() || m_painted.elapsed() >= 40) {
        InfoScreen->repaint();
        m_painted.start();
    }
}

void TFrmSplash::SetGaugeMaximum(int maximum)
{
    Gauge1->setMaximum(maximum);
    Gauge1->setValue(0);
    m_steps = 0;
    m_gaugePainted.invalidate();
}

void TFrmSplash::GaugeStep()
{
    // The bar paints itself at once on every value it takes: like the line, it takes the steps
    // counted so far every few hundredths of a second, and the last one always.
    ++m_steps;
    if (m_steps >= Gauge1->maximum() || !m_gaugePainted.isValid() || m_gaugePainted.elapsed() >= 40) {
        Gauge1->setValue(std::min(m_steps, Gauge1->maximum()));
        m_gaugePainted.start();
    }
}
