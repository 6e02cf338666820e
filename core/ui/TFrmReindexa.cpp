#include "core/ui/TFrmReindexa.h"

#include "widgets/MessageBox.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

TFrmReindexa *FrmReindexa = nullptr;

// Pages flying from one folder to another, one step per frame.
class TFrmReindexa::Animation : public QWidget {
public:
    explicit Animation(QWidget *parent) : QWidget(parent) { setMinimumSize(272, 60); }
    int frame = 1;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF from(10, height() / 2.0 - 12, 30, 24), to(width() - 40, height() / 2.0 - 12, 30, 24);
        p.setBrush(QColor(230, 190, 90));
        p.drawRect(from);
        p.drawRect(to);
        const double t = double(frame - 1) / TFrmReindexa::kStopFrame;
        const double x = from.right() + t * (to.left() - from.right() - 14);
        const double y = height() / 2.0 - 20 * std::sin(t * 3.14159);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(x, y - 8, 14, 16));
    }
};

TFrmReindexa::TFrmReindexa(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmReindexa"));
    setWindowTitle(QStringLiteral("Utilidades"));
    resize(343, 238);
    auto *layout = new QVBoxLayout(this);
    auto *panel1 = new QWidget(this);
    panel1->setAutoFillBackground(true);
    QPalette pal = panel1->palette();
    pal.setColor(QPalette::Window, Qt::white);
    panel1->setPalette(pal);
    auto *top = new QVBoxLayout(panel1);
    Label1 = new QLabel(QStringLiteral("Procesando..."), panel1);
    TipoProcesoLbl = new QLabel(panel1);
    TipoProcesoLbl->setAlignment(Qt::AlignCenter);
    QFont bold = TipoProcesoLbl->font();
    bold.setBold(true);
    TipoProcesoLbl->setFont(bold);
    TipoProcesoLbl->setStyleSheet(QStringLiteral("color: grey"));
    Animate = new Animation(panel1);
    ProgressBar1 = new QProgressBar(panel1);
    ProgressBar1->setTextVisible(false);
    auto *group = new QGroupBox(panel1);
    auto *gl = new QVBoxLayout(group);
    NomObraLbl = new QLabel(group);
    LineaDetalleLbl = new QLabel(group);
    gl->addWidget(NomObraLbl);
    gl->addWidget(LineaDetalleLbl);
    top->addWidget(Label1);
    top->addWidget(TipoProcesoLbl);
    top->addWidget(Animate);
    top->addWidget(ProgressBar1);
    top->addWidget(group);
    layout->addWidget(panel1, 1);
    CancelBtn = new QPushButton(QStringLiteral("&Cancelar"), this);
    layout->addWidget(CancelBtn, 0, Qt::AlignRight);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { Tag = -1; });

    TimerAnimate = new QTimer(this);
    TimerAnimate->setInterval(100);
    connect(TimerAnimate, &QTimer::timeout, this, &TFrmReindexa::TimerAnimateTimer);
    m_frame = 1;
    TimerAnimate->start();
}

void TFrmReindexa::TimerAnimateTimer()
{
    if (++m_frame > kStopFrame)
        m_frame = 1;
    Animate->frame = m_frame;
    Animate->update();
    CancelBtn->update();
}

void TFrmReindexa::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        Tag = -1;
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFrmReindexa::reject()
{
    Tag = -1;
}

bool ReindexaProgress(int, int, const QString &)
{
    QApplication::processEvents();
    if (!FrmReindexa)
        return true;
    FrmReindexa->update();
    if (FrmReindexa->Tag == -1) {
        QApplication::restoreOverrideCursor();
        MessageBox::Information(QStringLiteral("Operación Cancelada por el usuario"));
        return false;
    }
    return true;
}

bool ReindexaFileProgress(int position, int total, const QString &fileName)
{
    if (!FrmReindexa)
        return true;
    if (position == 0) {
        FrmReindexa->Tag = 0;
        FrmReindexa->ProgressBar1->setMaximum(total);
        FrmReindexa->ProgressBar1->setValue(0);
    } else {
        FrmReindexa->LineaDetalleLbl->setText(QStringLiteral("Reindexando Fichero : ") + fileName);
        FrmReindexa->ProgressBar1->setValue(position);
        FrmReindexa->TimerAnimateTimer();
    }
    QApplication::processEvents();
    if (FrmReindexa->Tag == -1) {
        QApplication::restoreOverrideCursor();
        MessageBox::Information(QStringLiteral("Operación cancelada por el usuario"));
        return false;
    }
    return true;
}
