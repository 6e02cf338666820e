/*
 * Shows a job's progress from within the job's own loop. The job calls Step, which updates the
 * window and handles pending events; the button, Escape and reject() merely set Tag to -1. The
 * window never stops the job or closes itself, so the job must act on Step's answer.
 */
#include "widgets/TFrmProgress.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TFrmProgress::TFrmProgress(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmProgress"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    resize(251, 106);
    auto *layout = new QVBoxLayout(this);
    LineaDetalleLbl = new QLabel(this);
    LineaDetalleLbl->setAlignment(Qt::AlignCenter);
    LineaDetalleLbl->setWordWrap(true);
    LineaDetalleLbl->setMinimumHeight(2 * fontMetrics().height());
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setTextVisible(false);
    CancelBtn = new QPushButton(QStringLiteral("&Cancelar"), this);
    layout->addWidget(LineaDetalleLbl);
    layout->addWidget(ProgressBar1);
    layout->addWidget(CancelBtn, 0, Qt::AlignCenter);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { Tag = -1; });
}

bool TFrmProgress::Step(const QString &detail, int position)
{
    LineaDetalleLbl->setText(detail);
    // QProgressBar ignores a value beyond its range, so the maximum grows first: position 5 on the
    // initial 0 to 1 range makes it 0 to 5.
    if (position > ProgressBar1->maximum())
        ProgressBar1->setMaximum(position);
    ProgressBar1->setValue(position);
    // Runs before the mark is read, so a click handled here already makes this step return false.
    QApplication::processEvents();
    return !Cancelled();
}

void TFrmProgress::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        Tag = -1;
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFrmProgress::reject()
{
    // Closing is the job's business: the window only raises the cancel mark.
    Tag = -1;
}
