/*
 * Lets the user choose where an image comes from: a file, offered at once, or a scanner found by a
 * background search. The constructor fills the list with the file and starts the search;
 * escaneresEncontrados() then puts the scanners above it. Each row carries a number in
 * Qt::UserRole, either a position in m_escaneres or the file's mark, and the queries read the
 * choice from the current row.
 */
#include "widgets/ScannerSourceDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Negative, so it can't match a scanner's position, which starts at 0.
constexpr int kFichero = -1;

} // namespace

ScannerSourceDialog::ScannerSourceDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SeleccionOrigen"));
    setWindowTitle(QStringLiteral("Seleccionar Origen"));
    auto *titulo = new QLabel(QStringLiteral("&Origen de la imagen:"), this);
    OrigenesLst = new QListWidget(this);
    titulo->setBuddy(OrigenesLst);
    EstadoLbl = new QLabel(QStringLiteral("Buscando escáneres..."), this);
    EstadoLbl->setWordWrap(true);
    AceptarBtn = new QPushButton(QStringLiteral("&Aceptar"), this);
    AceptarBtn->setDefault(true);
    CancelarBtn = new QPushButton(QStringLiteral("&Cancelar"), this);

    auto *fichero = new QListWidgetItem(TextoFichero(), OrigenesLst);
    fichero->setData(Qt::UserRole, kFichero);

    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(AceptarBtn);
    botones->addWidget(CancelarBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(titulo);
    lay->addWidget(OrigenesLst, 1);
    lay->addWidget(EstadoLbl);
    lay->addLayout(botones);

    auto eleccion = [this] { AceptarBtn->setEnabled(OrigenesLst->currentItem() != nullptr); };
    connect(OrigenesLst, &QListWidget::currentItemChanged, this, eleccion);
    // A press is noted apart from the current row, which code can also change; once noted, the
    // search's result no longer moves the selection.
    connect(OrigenesLst, &QListWidget::itemPressed, this, [this] { m_elegido = true; });
    connect(OrigenesLst, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(AceptarBtn, &QPushButton::clicked, this, [this] {
        if (OrigenesLst->currentItem())
            accept();
    });
    connect(CancelarBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Called once by hand so that the accept button matches the list before any change is
    // signalled.
    eleccion();

    // The list is asked for in the background: a network scanner may take seconds to answer.
    m_busqueda = new platform::BusquedaEscaneres(this);
    // Connected before the search starts, so that its result can't be missed.
    connect(m_busqueda, &platform::BusquedaEscaneres::Terminada, this, &ScannerSourceDialog::escaneresEncontrados);
    m_busqueda->Empieza();
    resize(420, 280);
}

void ScannerSourceDialog::escaneresEncontrados(const QList<platform::Escaner> &escaneres, const QString &error)
{
    m_escaneres = escaneres;
    // The scanners go before the file, in the order the tool gave them; the first is chosen
    // unless the user chose already.
    for (int i = 0; i < escaneres.size(); ++i) {
        auto *item = new QListWidgetItem(escaneres[i].nombre + QStringLiteral("  [") + escaneres[i].dispositivo + QStringLiteral("]"));
        item->setData(Qt::UserRole, i);
        // Inserting at `i` pushes the file down: with two scanners they take rows 0 and 1 and the
        // file row 2. Rows are told apart by their stored number, so the shift doesn't matter.
        OrigenesLst->insertItem(i, item);
    }
    if (!error.isEmpty())
        EstadoLbl->setText(error);
    else if (escaneres.isEmpty())
        EstadoLbl->setText(QStringLiteral("No se ha encontrado ningún escáner."));
    else
        EstadoLbl->setText(QStringLiteral("Escáneres encontrados: %1").arg(escaneres.size()));
    // With no scanners found, row 0 is the file.
    if (!m_elegido)
        OrigenesLst->setCurrentRow(0);
}

bool ScannerSourceDialog::Buscando() const
{
    return m_busqueda->EnMarcha();
}

bool ScannerSourceDialog::EsFichero() const
{
    const QListWidgetItem *item = OrigenesLst->currentItem();
    return item && item->data(Qt::UserRole).toInt() == kFichero;
}

// Gives a default-constructed scanner when no row is current or the file is chosen, so EsFichero()
// should be asked to tell those cases from a real one.
platform::Escaner ScannerSourceDialog::Escaner() const
{
    const QListWidgetItem *item = OrigenesLst->currentItem();
    const int i = item ? item->data(Qt::UserRole).toInt() : kFichero;
    return i >= 0 && i < m_escaneres.size() ? m_escaneres[i] : platform::Escaner{};
}
