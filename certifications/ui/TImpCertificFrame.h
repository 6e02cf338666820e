#pragma once
// TImpCertificFrame: the certification print options that the print-parameter dialog docks
// for certification reports: the number of the certification to print and what to print of
// it. The checks are kept from one use to the next (settings section "ImpCertFrame").

#include <QString>
#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QSpinBox;
class TDMObra;

class TImpCertificFrame : public QWidget {
    Q_OBJECT
public:
    explicit TImpCertificFrame(QWidget *parent = nullptr);

    QSpinBox *NumCertEdt = nullptr;   // with its arrows (UpDownCert); not typed
    QCheckBox *ImprimirEmitidas = nullptr, *ImprimirMedicion = nullptr, *SoloCertActualChk = nullptr,
              *CertTotal = nullptr, *TodasPartidasChk = nullptr, *ImpDesc = nullptr, *SoloCertActChk = nullptr;
    QLabel *NomInformeLbl = nullptr;

    // The template file of the chosen report (relative to the reports folder).
    QString Informe;
    void SetNombreInforme(const QString &nombre);
    // No certification yet: 1 only; else the last one, at most the last one.
    void PreparaNumero(int ultimo);

    // What the report launcher reads after OK.
    struct Opciones {
        int numero = 1;
        bool emitidas = true, medicion = false, soloMedicionActual = false, reales = false, todasPartidas = false,
             descripciones = true, soloPartidasSeleccionada = false;
        // The certifications printed: "NUMCERT = n" (only the chosen one), "NUMCERT <= n"
        // (up to a number that is not the last), empty (all).
        QString filtro;
    };
    Opciones Lee() const;

    // Runs the chosen report (catalogue caption `nombre`, template Informe) on budget `numPre`
    // of works `obra` with these options: the preview, or the printer when `imprimir`.
    // Returns false when nothing was shown (no right, no template, failure: the user was told).
    bool Imprime(TDMObra &obra, const QString &numPre, const QString &nombre, bool imprimir, QWidget *parent);

    // Double-click on the report name: the template designer, for users with the right.
    void NomInformeLblDblClick();
    void GuardaOpciones() const;

protected:
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    int m_ultimo = 0;
};

// "Parámetros de Impresión" of certification report `nombre` (template `informe`) on budget
// `numPre` of works `obra`: the options frame, preset to the budget's last certification, and
// the buttons "Vista Previa" and "Imprimir" that run the report. `muestra` shows the dialog
// instead of running it modally (tests).
void MuestraImpresionCertificacion(QWidget *parent, TDMObra &obra, const QString &numPre, const QString &nombre,
                                   const QString &informe, const std::function<void(QWidget &)> &muestra = {});

// The main menu's certification reports: the report `nombre` of the catalogue on the works
// and budget in use (the certification window's, else the active works').
void ImprimeCertificacionMenu(const QString &nombre);
