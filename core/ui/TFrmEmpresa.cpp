/*
 * Shows the company settings and moves them between the controls, the current company row and the
 * program's ini file. Data-aware boxes work on the row by themselves, while the colour and the
 * data folder pass through m_form, which loads and stores them with functions given here.
 * Accepting stores those two, writes the ini folders and then posts the row. While open, the
 * window lends the data module two callbacks, and while active it lifts the company filter;
 * releaseBindings takes all this back and must run before the window is gone. MuestraEmpresa opens
 * the window or brings back the one already open.
 */
#include "core/ui/TFrmEmpresa.h"

#include "core/Company.h"
#include "core/PimbrelData.h"
#include "core/PimbrelError.h"
#include "core/PimbrelFiles.h"
#include "core/Servicios.h"
#include "core/PimbrelIdent.h"
#include "core/TDMGeneral.h"
#include "core/ui/NavigationBar.h"
#include "core/ui/TFrmMain.h"
#include "data/DataError.h"
#include "data/Field.h"
#include "data/Prompt.h"
#include "widgets/DBCheckBox.h"
#include "widgets/DBComboBox.h"
#include "widgets/DBDateEdit.h"
#include "widgets/DBEdit.h"
#include "widgets/DBEditNum.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/DBLookupCombo.h"
#include "widgets/DBText.h"
#include "widgets/FieldWidth.h"
#include "widgets/FormBinding.h"
#include "widgets/HourglassGuard.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTabWidget>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

// A QPointer turns null by itself when the window is destroyed, which is how MuestraEmpresa tells
// a new window from one already open.
QPointer<TFrmEmpresa> FrmEmpresa;

// The mail, web and linked document buttons all open through this replaceable function; a false
// result makes them show their error message.
std::function<bool(const QUrl &)> TFrmEmpresa::AbrirUrl = [](const QUrl &url) {
    return QDesktopServices::openUrl(url);
};
// An empty result means the user cancelled. LinkDocumento and InformesGridDblClick both rely on
// that to leave the row untouched.
std::function<QString(QWidget *, const QString &, const QString &, const QString &)> TFrmEmpresa::ElegirFichero =
    [](QWidget *parent, const QString &caption, const QString &dir, const QString &filter) {
        return QFileDialog::getOpenFileName(parent, caption, dir, filter);
    };
// As with the file chooser, an empty result means cancelled, and the folder box then keeps its
// text.
std::function<QString(QWidget *, const QString &)> TFrmEmpresa::ElegirCarpeta = [](QWidget *parent,
                                                                                 const QString &dir) {
    return QFileDialog::getExistingDirectory(parent, QString(), dir);
};
// This is a reference to the service entry and not a copy, so a function assigned to the service
// later is the one called here. The same holds for AplicarIvaClientes below.
std::function<void(const QString &)> &TFrmEmpresa::DisenoInforme = core::servicios().informes.disenaInforme;
std::function<void(QWidget *, const QString &)> &TFrmEmpresa::AplicarIvaClientes = core::servicios().ventas.aplicarIvaClientes;

namespace {

const QString kProgramError = QStringLiteral("Error de Programa");

// The colours of the list, as COLOR stores them (red in the low byte, blue in the high one).
// "Ninguno" is the no-colour value the table has always held for it.
constexpr int kNoColor = 0x1FFFFFFF;
struct NamedColor {
    const char *name;
    int value;
};
// The order here is the order of the list on screen. loadColor finds an entry by its value, so a
// value should appear once: of two equal ones, the first would be selected.
const NamedColor kColors[] = {
    {"Ninguno", kNoColor},       {"Negro", 0x000000},   {"Granate", 0x000080}, {"Verde", 0x008000},
    {"Oliva", 0x008080},         {"Azul Marino", 0x800000}, {"Púrpura", 0x800080}, {"Verde Azulado", 0x808000},
    {"Gris", 0x808080},          {"Plata", 0xC0C0C0},   {"Rojo", 0x0000FF},    {"Lima", 0x00FF00},
    {"Amarillo", 0x00FFFF},      {"Azul", 0xFF0000},    {"Fucsia", 0xFF00FF},  {"Aguamarina", 0xFFFF00},
    {"Blanco", 0xFFFFFF},
};

// Takes the bytes from low to high as red, green and blue: 0x800000 gives red 0, green 0, blue
// 128, the navy blue of the table.
QColor qColorOf(int stored)
{
    return QColor(stored & 0xFF, (stored >> 8) & 0xFF, (stored >> 16) & 0xFF);
}

QIcon swatch(int stored)
{
    QPixmap p(14, 14);
    // No colour is drawn as an empty frame, to tell it from white. The outline of a 13 by 13
    // rectangle covers 14 pixels each way, which just fits the pixmap.
    if (stored == kNoColor) {
        p.fill(Qt::transparent);
        QPainter painter(&p);
        painter.drawRect(0, 0, 13, 13);
    } else {
        p.fill(qColorOf(stored));
    }
    return QIcon(p);
}

// Runs a window action; a silent abort shows nothing, other errors their message.
void run(const std::function<void()> &op)
{
    RunDataAction(op);
}

// In the hour boxes a typed "." is the decimal comma (the numeric pad's key).
class DotAsComma : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            // Comparing the typed text and not the key code catches the full stop of the main
            // keyboard as well as that of the numeric pad.
            if (k->text() == QLatin1String(".")) {
                // The comma is sent to the same box and passes through this filter again, where
                // its text no longer matches and it goes on to the box. Returning true then
                // swallows the original full stop.
                QKeyEvent comma(QEvent::KeyPress, Qt::Key_Comma, k->modifiers(), QStringLiteral(","));
                QApplication::sendEvent(watched, &comma);
                return true;
            }
        }
        return false;
    }
};

// The label is returned without a parent; the layout it is added to gives it one, and with it an
// owner.
QLabel *label(const QString &text, QWidget *buddy = nullptr)
{
    // A label without a box to jump to has no use for its "&": it would show as it stands.
    auto *l = new QLabel(buddy ? text : QString(text).remove(QLatin1Char('&')));
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

} // namespace

// The order of the steps matters. m_form must exist before the pages, since their builders bind
// controls to it; the callbacks come after the controls they use; and FormCreate comes last
// because it fills what the others built. The data module is kept by reference and is still used
// in the destructor, so it must outlive the window.
TFrmEmpresa::TFrmEmpresa(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmEmpresa"));
    setWindowTitle(QStringLiteral("Configuración : Empresa"));

    // The controls that are not data-aware themselves: the colour list and the data folder.
    m_form = new FormBinding(m_dm.Configuracion, this);

    auto *main = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;
    main->addLayout(body, 1);

    Arbol = new QTreeWidget;
    Arbol->setHeaderHidden(true);
    Arbol->setRootIsDecorated(false);
    // The nodes stand in the same order as the tabs added below, because the index of a node is
    // used directly as the index of its page.
    for (const char *node : {" Datos Empresa", " Configuración", " Informes"})
        Arbol->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromUtf8(node)}));
    Arbol->setMaximumWidth(170);
    body->addWidget(Arbol);

    DatosPage = new QTabWidget;
    DatosPage->setObjectName(QStringLiteral("DatosPage"));
    DatosPage->addTab(buildDatosEmpresa(), QStringLiteral("&Datos Empresa"));
    DatosPage->addTab(buildConfiguracion(), QStringLiteral("Configuración"));
    DatosPage->addTab(buildInformes(), QStringLiteral("Informes"));
    body->addWidget(DatosPage, 1);
    main->addWidget(buildBottom());

    connect(Arbol, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        // Qt passes a null item when the tree is left with no current one; the page on show then
        // stays.
        if (item)
            SeleccionaPagina(Arbol->indexOfTopLevelItem(item));
    });

    SetDataSource(m_dm.Configuracion);
    AddEditDataset(m_dm.Configuracion);
    connect(m_dm.Configuracion, &data::Dataset::changed, this,
            [this](data::Dataset::Change c) { companyChanged(int(c)); });

    // Both functions capture this window, so releaseBindings has to clear them before it is
    // destroyed.
    m_dm.TipoInformeActual = [this] { return TipoInformeActual(); };
    m_dm.FocoRazonSocial = [this] {
        // The page comes first because a box on a hidden tab cannot take the focus.
        SeleccionaPagina(0);
        RazonSocial->setFocus();
    };

    // Esc closes the window from any of its controls (the pending edit is offered first, as
    // with the close box), before a control can take the key for itself.
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    connect(esc, &QShortcut::activated, this, [this] { close(); });

    FormCreate();
}

TFrmEmpresa::~TFrmEmpresa()
{
    // Does nothing when closeEvent has already released the bindings; it matters for a window
    // destroyed without being closed.
    releaseBindings();
}

// --- Pages -------------------------------------------------------------------------------

QWidget *TFrmEmpresa::buildDatosEmpresa()
{
    data::Dataset *cfg = m_dm.Configuracion;
    // Creates a text box bound to one field of the company row. findField may give null, and the
    // box then keeps its default width.
    auto edit = [cfg](const char *field) {
        auto *e = new DBEdit;
        e->SetDataSource(cfg);
        e->SetDataField(QLatin1String(field));
        // As wide as the field: a postcode short, a name long.
        if (const data::Field *f = cfg->findField(QLatin1String(field)))
            widgets::SizeToChars(e, f->size());
        return e;
    };
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *grid = new QGridLayout;
    v->addLayout(grid);

    NombreEdt = edit("NOMBRE");
    RazonSocial = edit("RAZONSOC");
    RazonSocial->setObjectName(QStringLiteral("RazonSocial"));
    CifEdt = edit("CIF");
    CheckCifBtn = new QPushButton(QStringLiteral("✓"));
    CheckCifBtn->setToolTip(QStringLiteral("Comprobar"));
    DireccEdt = edit("DIRECC");
    CpEdt = edit("CP");
    // Spanish postcodes have five digits.
    CpEdt->setMaxLength(5);
    PoblacionEdt = edit("POBLACION");
    ComunidadEdt = edit("COMUNIDAD");
    PaisCombo = new DBLookupCombo;
    PaisCombo->SetDataSource(cfg);
    PaisCombo->SetDataField(QStringLiteral("PAIS"));
    // The same column serves as key and as list text, so the company row holds the very value the
    // user sees in the list.
    PaisCombo->SetLookup(m_dm.Paises, QStringLiteral("PAIS"), QStringLiteral("PAIS"));
    RepresentEdt = edit("REPRESENT");
    DniRepEdt = edit("DNIREP");
    CheckDniRepBtn = new QPushButton(QStringLiteral("✓"));
    NumSSEdt = edit("NUMSS");
    CheckNumSSBtn = new QPushButton(QStringLiteral("✓"));
    ColorCombo = new QComboBox;
    ColorCombo->setObjectName(QStringLiteral("ColorCombo"));
    // Each entry carries its stored number as item data. Loading and saving go by that number, so
    // captions can change without touching the table.
    for (const NamedColor &c : kColors)
        ColorCombo->addItem(swatch(c.value), QString::fromUtf8(c.name), c.value);
    DesactChk = new DBCheckBox(QStringLiteral("Desactivar Empresa "));
    DesactChk->SetDataSource(cfg);
    DesactChk->SetDataField(QStringLiteral("DESACT"));

    // Puts the caption in the first column and the control, with any buttons that follow it, in
    // the second. The calls below advance r themselves, so their order is the order on screen.
    const auto row = [grid](int r, QLabel *caption, QWidget *control, const QList<QWidget *> &after = {}) {
        grid->addWidget(caption, r, 0);
        grid->addLayout(widgets::FieldRow(control, after), r, 1);
    };
    int r = 0;
    row(r++, label(QStringLiteral("&Nombre Fiscal"), NombreEdt), NombreEdt);
    row(r++, label(QStringLiteral("&Razon Social "), RazonSocial), RazonSocial);
    row(r++, label(QStringLiteral("D.N.I/&C.I.F."), CifEdt), CifEdt, {CheckCifBtn});
    row(r++, label(QStringLiteral("&Dirección"), DireccEdt), DireccEdt);
    row(r++, label(QStringLiteral("Código &Postal"), CpEdt), CpEdt);
    row(r++, label(QStringLiteral("P&oblación"), PoblacionEdt), PoblacionEdt);
    row(r++, label(QStringLiteral("Comunidad "), ComunidadEdt), ComunidadEdt);
    PaisCombo->setMinimumWidth(widgets::CharsWidth(PaisCombo, 24));
    PaisCombo->setMaximumWidth(widgets::CharsWidth(PaisCombo, 40));
    ColorCombo->setMaximumWidth(widgets::CharsWidth(ColorCombo, 20));
    row(r++, label(QStringLiteral("P&ais"), PaisCombo), PaisCombo);
    row(r++, label(QStringLiteral("Representante "), RepresentEdt), RepresentEdt);
    row(r++, label(QStringLiteral("D.N.I. Repres."), DniRepEdt), DniRepEdt, {CheckDniRepBtn});
    row(r++, label(QStringLiteral("Num. S.S."), NumSSEdt), NumSSEdt, {CheckNumSSBtn});
    row(r++, label(QStringLiteral("Color "), ColorCombo), ColorCombo, {DesactChk});
    grid->setColumnStretch(1, 1);
    // The check buttons are small marks beside their boxes.
    for (QPushButton *b : {CheckCifBtn, CheckDniRepBtn, CheckNumSSBtn})
        b->setFixedWidth(b->sizeHint().height() + 8);

    DatosSubPage = new QTabWidget;
    v->addWidget(DatosSubPage, 1);

    auto *com = new QWidget;
    auto *cg = new QGridLayout(com);
    TelefonoEdt = edit("TELEFONO");
    Telefono2Edt = edit("TELEFONO2");
    FaxEdt = edit("FAX");
    MovilEdt = edit("MOVIL");
    EmailEdt = edit("EMAIL");
    SendeMail = new QPushButton(QStringLiteral("@"));
    SendeMail->setObjectName(QStringLiteral("SendeMail"));
    WebEdt = edit("WEB");
    GoUrl = new QPushButton(QStringLiteral("www"));
    GoUrl->setObjectName(QStringLiteral("GoUrl"));
    cg->addWidget(label(QStringLiteral("&Telefono 1"), TelefonoEdt), 0, 0);
    cg->addLayout(widgets::FieldRow(TelefonoEdt), 0, 1);
    cg->addWidget(label(QStringLiteral("&Telefono 2"), Telefono2Edt), 0, 2);
    cg->addLayout(widgets::FieldRow(Telefono2Edt), 0, 3);
    cg->addWidget(label(QStringLiteral("&Fax"), FaxEdt), 1, 0);
    cg->addLayout(widgets::FieldRow(FaxEdt), 1, 1);
    cg->addWidget(label(QStringLiteral("&Movil "), MovilEdt), 1, 2);
    cg->addLayout(widgets::FieldRow(MovilEdt), 1, 3);
    cg->addWidget(label(QStringLiteral("&E-Mail"), EmailEdt), 2, 0);
    cg->addLayout(widgets::FieldRow(EmailEdt, SendeMail), 2, 1, 1, 3);
    cg->addWidget(label(QStringLiteral("&Web"), WebEdt), 3, 0);
    cg->addLayout(widgets::FieldRow(WebEdt, GoUrl), 3, 1, 1, 3);
    cg->setColumnStretch(3, 1);
    cg->setRowStretch(4, 1);
    DatosSubPage->addTab(com, QStringLiteral("Comunicación "));

    auto *ss = new QWidget;
    auto *sg = new QGridLayout(ss);
    NumReaEdt = edit("NUMREA");
    LinkReaBtn = new QPushButton(QStringLiteral("Enlazar"));
    VerReaBtn = new QPushButton(QStringLiteral("Ver"));
    CodSpaEdt = edit("CODSPA");
    BuscaSpaBtn = new QPushButton(QStringLiteral("..."));
    NomSpaTxt = new DBText;
    NomSpaTxt->SetDataSource(cfg);
    NomSpaTxt->SetDataField(QStringLiteral("NOMSPA"));
    LinkSpaBtn = new QPushButton(QStringLiteral("Enlazar"));
    VerSpaBtn = new QPushButton(QStringLiteral("Ver"));
    sg->addWidget(label(QStringLiteral("Número de R.E.A. "), NumReaEdt), 0, 0);
    sg->addLayout(widgets::FieldRow(NumReaEdt, {LinkReaBtn, VerReaBtn}), 0, 1);
    sg->addWidget(label(QStringLiteral("S.P.A. "), CodSpaEdt), 1, 0);
    sg->addLayout(widgets::FieldRow(CodSpaEdt, {BuscaSpaBtn, LinkSpaBtn, VerSpaBtn}), 1, 1);
    sg->addWidget(NomSpaTxt, 2, 1);
    sg->setColumnStretch(1, 1);
    sg->setRowStretch(3, 1);
    DatosSubPage->addTab(ss, QStringLiteral("Seguridad y Salud"));

    connect(CheckCifBtn, &QPushButton::clicked, this, [this] { CheckNIFClick(CifEdt, QStringLiteral("CIF")); });
    connect(CheckDniRepBtn, &QPushButton::clicked, this,
            [this] { CheckNIFClick(DniRepEdt, QStringLiteral("DNIREP")); });
    connect(CheckNumSSBtn, &QPushButton::clicked, this, &TFrmEmpresa::CheckNumSSClick);
    connect(SendeMail, &QPushButton::clicked, this, &TFrmEmpresa::SendeMailClick);
    connect(GoUrl, &QPushButton::clicked, this, &TFrmEmpresa::GoUrlClick);
    connect(LinkReaBtn, &QPushButton::clicked, this, [this] { LinkDocumento(QStringLiteral("UBDOCREA")); });
    connect(VerReaBtn, &QPushButton::clicked, this, [this] { VerDocumento(QStringLiteral("UBDOCREA")); });
    connect(LinkSpaBtn, &QPushButton::clicked, this, [this] { LinkDocumento(QStringLiteral("UBCONTSPA")); });
    connect(VerSpaBtn, &QPushButton::clicked, this, [this] { VerDocumento(QStringLiteral("UBCONTSPA")); });
    connect(BuscaSpaBtn, &QPushButton::clicked, this, &TFrmEmpresa::BuscaSpaClick);
    // updateButtons looks at the text of these boxes and not at their fields, so a button wakes up
    // while the user is still typing, before the row has taken the value.
    for (QLineEdit *e : {static_cast<QLineEdit *>(CifEdt), static_cast<QLineEdit *>(DniRepEdt),
                         static_cast<QLineEdit *>(NumSSEdt), static_cast<QLineEdit *>(EmailEdt),
                         static_cast<QLineEdit *>(WebEdt), static_cast<QLineEdit *>(NumReaEdt),
                         static_cast<QLineEdit *>(CodSpaEdt)})
        connect(e, &QLineEdit::textChanged, this, &TFrmEmpresa::updateButtons);
    // Loading goes through loadColor, and storing writes the number carried by the entry, not its
    // caption. The connection that follows listens to activated, which Qt emits for a choice by
    // the user and not for setCurrentIndex, so showing a colour does not put the row in edit.
    m_form->bind(
        QStringLiteral("COLOR"), ColorCombo, [this](const data::Field *f) { loadColor(f); },
        [this](data::Field &f) { f.setAsInteger(ColorCombo->currentData().toInt()); });
    // Choosing a colour puts the company in edit; the colour goes in when the row is saved.
    connect(ColorCombo, &QComboBox::activated, this, [this] { m_form->Touched(ColorCombo); });
    return page;
}

QWidget *TFrmEmpresa::buildConfiguracion()
{
    data::Dataset *cfg = m_dm.Configuracion;
    auto check = [cfg](const QString &caption, const char *field) {
        auto *c = new DBCheckBox(caption);
        c->SetDataSource(cfg);
        c->SetDataField(QLatin1String(field));
        return c;
    };
    // Creates a number box bound to a field of the company row. The calls pass 2 decimals for
    // rates and hours, and 0 for whole numbers such as the count of rounding decimals.
    auto num = [cfg](const char *field, int decimals) {
        auto *e = new DBEditNum;
        e->SetDataSource(cfg);
        e->SetDataField(QLatin1String(field));
        e->SetDecimalPlaces(decimals);
        widgets::SizeToChars(e, 10);
        return e;
    };
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);

    // Folders and connection kind of dbfile.ini.
    auto *ubic = new QGroupBox(QStringLiteral(" Ubicación de datos "));
    auto *ug = new QGridLayout(ubic);
    // The box is created here and handed back through the reference to the member pointer. The
    // click handler keeps its own copy of that pointer, because it runs long after this helper has
    // returned.
    auto folderRow = [this, ug](int row, const QString &caption, QLineEdit *&edit) {
        edit = new QLineEdit;
        auto *browse = new QPushButton(QStringLiteral("..."));
        ug->addWidget(label(caption, edit), row, 0);
        ug->addWidget(edit, row, 1);
        ug->addWidget(browse, row, 2);
        QLineEdit *target = edit;
        connect(browse, &QPushButton::clicked, this, [this, target] {
            const QString chosen = ElegirCarpeta(this, target->text());
            if (!chosen.isEmpty()) {
                target->setText(chosen);
                // setText does not emit textEdited or editingFinished, so both are sent by hand. A
                // folder picked from the dialog then behaves like a typed one; without this, a new
                // reports folder would not reach the row until accepting.
                emit target->textEdited(chosen);
                emit target->editingFinished();
            }
        });
    };
    // The first three boxes are filled from the ini file by FormCreate. The last belongs to the
    // company row and is loaded through m_form, so it changes with the company.
    folderRow(0, QStringLiteral("Carpeta del Programa "), DirBaseEdt);
    folderRow(1, QStringLiteral("Carpeta de Ficheros General"), PathEdt);
    folderRow(2, QStringLiteral("Ubic.Informes "), DirInformesEdt);
    folderRow(3, QStringLiteral("Carpeta de Datos"), DirData);
    DirBaseEdt->setObjectName(QStringLiteral("DirBaseEdt"));
    PathEdt->setObjectName(QStringLiteral("PathEdt"));
    DirInformesEdt->setObjectName(QStringLiteral("DirInformesEdt"));
    DirData->setObjectName(QStringLiteral("DirData"));
    // A folder typed or chosen puts the company in edit; whoever saves the row, the folder goes
    // in only once it exists or the user agreed to create it.
    m_form->bind(
        QStringLiteral("DIRDATA"), DirData,
        [this](const data::Field *f) {
            // A missing field shows as an empty box.
            const QString text = f ? f->asString() : QString();
            // Setting the same text again would move the cursor to the end and drop the selection,
            // so equal text is left alone.
            if (DirData->text() != text)
                DirData->setText(text);
        },
        [this](data::Field &f) { guardaCarpetaDatos(f); });
    connect(DirData, &QLineEdit::textChanged, this, [this] {
        // textChanged also fires when m_form puts the stored folder in the box. Without this test,
        // merely showing a company would put it in edit.
        if (!m_form->Loading())
            m_form->Touched(DirData);
    });
    // Written to the row when editing of the box ends and not at each key. It goes through run
    // because putting the row in edit can fail.
    connect(DirInformesEdt, &QLineEdit::editingFinished, this, [this] {
        run([this] {
            putCompanyInEdit();
            m_dm.Configuracion->fieldByName(QStringLiteral("DIRINFORM")).setAsString(DirInformesEdt->text());
        });
    });
    v->addWidget(ubic);

    auto *row = new QHBoxLayout;
    ConexionGrp = new QGroupBox(QStringLiteral("  Conexión de Base de Datos  "));
    ConexionGrp->setObjectName(QStringLiteral("ConexionGrp"));
    auto *cl = new QVBoxLayout(ConexionGrp);
    ConexionLocal = new QRadioButton(QStringLiteral("Conexión Local"));
    ConexionRemota = new QRadioButton(QStringLiteral("Conexión Remota"));
    cl->addWidget(ConexionLocal);
    cl->addWidget(ConexionRemota);
    row->addWidget(ConexionGrp);
    auto *opciones = new QGroupBox(QStringLiteral(" Opciones "));
    auto *ol = new QVBoxLayout(opciones);
    ol->addWidget(check(QStringLiteral("Empresa en Euros"), "ENEUROS"));
    ol->addWidget(check(QStringLiteral("Usar [Intro] por [Tabulador]"), "INTROTAB"));
    row->addWidget(opciones);
    v->addLayout(row);

    ConfigSubPage = new QTabWidget;
    v->addWidget(ConfigSubPage, 1);

    // General: rounding of the management windows and the default tax rates.
    {
        auto *w = new QWidget;
        auto *g = new QGridLayout(w);
        auto *red = new QGroupBox(QStringLiteral(" Redondeos en Gestión "));
        auto *rf = new QFormLayout(red);
        rf->addRow(QStringLiteral("Redondeo Precios Unitarios "), num("REDDECPU", 0));
        rf->addRow(QStringLiteral("Redondeo Precios Totales"), num("REDDECTOT", 0));
        rf->addRow(QStringLiteral("Redondeo Cantidades"), num("REDCANT", 0));
        g->addWidget(red, 0, 0, 3, 1);
        g->addWidget(label(QStringLiteral("Tipo de IVA General ")), 0, 1);
        g->addWidget(num("IVAGENERAL", 2), 0, 2);
        AplicarIvaGeneralBtn = new QPushButton(QStringLiteral("Aplicar a Clientes "));
        g->addWidget(AplicarIvaGeneralBtn, 0, 3);
        g->addWidget(label(QStringLiteral("Tipo de IVA Reducido")), 1, 1);
        g->addWidget(num("IVAREDUCID", 2), 1, 2);
        AplicarIvaReducidoBtn = new QPushButton(QStringLiteral("Aplicar a Clientes "));
        g->addWidget(AplicarIvaReducidoBtn, 1, 3);
        g->addWidget(check(QStringLiteral("Acceso a Ficha Base de Obra"), "ACCBASE"), 2, 1, 1, 3);
        g->setRowStretch(3, 1);
        g->setColumnStretch(4, 1);
        ConfigSubPage->addTab(w, QStringLiteral("General "));
        // The two buttons differ only in the rate field they hand over. The name is copied into a
        // QString, so each handler keeps its own.
        for (auto [btn, field] : {std::pair{AplicarIvaGeneralBtn, "IVAGENERAL"}, std::pair{AplicarIvaReducidoBtn, "IVAREDUCID"}}) {
            // The enabled state is taken once, while the page is built. The click tests the
            // function again, since the service entry can change afterwards.
            btn->setEnabled(bool(AplicarIvaClientes));
            const QString f = QLatin1String(field);
            connect(btn, &QPushButton::clicked, this, [this, f] {
                if (AplicarIvaClientes)
                    run([this, f] { AplicarIvaClientes(this, f); });
            });
        }
    }
    // Budgets and certifications.
    {
        auto *w = new QWidget;
        auto *g = new QGridLayout(w);
        auto *prpres = new DBComboBox;
        prpres->SetDataSource(cfg);
        prpres->SetDataField(QStringLiteral("PRPRES"));
        prpres->SetItems({QStringLiteral("Confección de Presupuesto con P.VENTA"),
                          QStringLiteral("Confección de Presupuesto con P.MERCADO"),
                          QStringLiteral("Confección de Presupuesto con P.COSTE")},
                         {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
        prpres->hide();   // kept as it always was: nothing reads the setting
        g->addWidget(prpres, 0, 0, 1, 2);
        auto *red = new QGroupBox(QStringLiteral(" Redondeos en Presupuestos "));
        auto *rf = new QFormLayout(red);
        rf->addRow(QStringLiteral("Redondeo Cantidades"), num("DECCANTPRE", 0));
        rf->addRow(QStringLiteral("Redondeo Precios Unitarios "), num("DECPRPRE", 0));
        rf->addRow(QStringLiteral("Redondeo Precios Totales"), num("DECTOTPRE", 0));
        g->addWidget(red, 1, 0, 4, 1);
        g->addWidget(check(QStringLiteral("NO Permitir varios precios a un mismo código de Material"), "SOLO1PREC"), 1, 1);
        g->addWidget(check(QStringLiteral("Copiar Textos al copiar Precios de la base de datos"), "COPYTEXT"), 2, 1);
        g->addWidget(check(QStringLiteral("Copiar Descompuesto al copiar Precios de la base de datos"), "COPYDESC"), 3, 1);
        g->addWidget(check(QStringLiteral("Bloquear Presupuestos al Emitir las certificaciones"), "BLPRECERT"), 4, 1);
        // This tick decides whether the percentage beside it is visible; updateButtons applies it
        // from the row.
        UsarBiChk = check(QStringLiteral("Usar casilla Beneficio Industrial "), "USARBI");
        g->addWidget(UsarBiChk, 5, 0);
        PorBiLbl = label(QStringLiteral("% Ben. Industrial (por Defecto)  "));
        PorBiEdt = num("PORBI", 2);
        auto *bi = new QHBoxLayout;
        bi->addWidget(PorBiLbl);
        bi->addWidget(PorBiEdt);
        g->addLayout(bi, 5, 1);
        g->setRowStretch(6, 1);
        ConfigSubPage->addTab(w, QStringLiteral("Presupuestos y Certificaciones"));
    }
    // Work reports, with the date lock only an administrator sees.
    {
        auto *w = new QWidget;
        auto *g = new QGridLayout(w);
        g->addWidget(check(QStringLiteral("Ver Pestaña de Medios Auxiliares"), "VERMAUX"), 0, 0, 1, 2);
        g->addWidget(check(QStringLiteral("Descontar stock en Partes de Obra"), "STOCKPART"), 1, 0, 1, 2);
        HnDefEdt = num("HNDEF", 2);
        HeDefEstEdt = num("HEDEFEST", 2);
        HeDefHivEdt = num("HEDEFHIV", 2);
        // One filter object serves the three hour boxes, and it is destroyed with the window that
        // owns it.
        auto *dot = new DotAsComma(this);
        for (DBEditNum *e : {HnDefEdt, HeDefEstEdt, HeDefHivEdt})
            e->installEventFilter(dot);
        g->addWidget(label(QStringLiteral("H.Diarias (por defecto)"), HnDefEdt), 2, 0);
        g->addWidget(HnDefEdt, 2, 1);
        g->addWidget(label(QStringLiteral("Horas Extras Verano "), HeDefEstEdt), 3, 0);
        g->addWidget(HeDefEstEdt, 3, 1);
        g->addWidget(label(QStringLiteral("Horas Extras Invierno"), HeDefHivEdt), 4, 0);
        g->addWidget(HeDefHivEdt, 4, 1);
        g->setColumnStretch(2, 1);

        // The date lock has a panel of its own so that FormCreate can show or hide all of it in
        // one call.
        SeguridadPnl = new QWidget;
        SeguridadPnl->setObjectName(QStringLiteral("SeguridadPnl"));
        auto *sg = new QGridLayout(SeguridadPnl);
        SeguroChk = check(QStringLiteral("Activar Seguridad"), "SEGURO");
        FechaLimitEdt = new DBDateEdit;
        FechaLimitEdt->SetDataSource(cfg);
        FechaLimitEdt->SetDataField(QStringLiteral("FECHALIMIT"));
        FechaLimitLbl = label(QStringLiteral("Fecha Límite "), FechaLimitEdt);
        MesLimitEdt = num("MESLIMIT", 0);
        // Two characters, so the number of months cannot pass 99.
        MesLimitEdt->setMaxLength(2);
        MesesLbl1 = label(QStringLiteral("Imprimir los últimos"), MesLimitEdt);
        MesesLbl2 = label(QStringLiteral("meses"));
        sg->addWidget(SeguroChk, 0, 0, 1, 3);
        sg->addWidget(FechaLimitLbl, 1, 0);
        sg->addWidget(FechaLimitEdt, 1, 1);
        sg->addWidget(MesesLbl1, 2, 0);
        sg->addWidget(MesLimitEdt, 2, 1);
        sg->addWidget(MesesLbl2, 2, 2);
        g->addWidget(SeguridadPnl, 5, 0, 1, 2);
        g->setRowStretch(6, 1);
        ConfigSubPage->addTab(w, QStringLiteral("Partes de Obra"));
    }
    // Costs: mark-ups, stock and the automatic price updates.
    {
        auto *w = new QWidget;
        auto *g = new QGridLayout(w);
        g->addWidget(label(QStringLiteral("% Inc. Compra --> Coste ")), 0, 0);
        g->addWidget(num("INCCOMCOS", 2), 0, 1);
        g->addWidget(label(QStringLiteral("% Inc. Coste --> Venta ")), 1, 0);
        g->addWidget(num("INCCOSVTA", 2), 1, 1);
        g->addWidget(check(QStringLiteral("Permitir hacer salidas si no hay existencias"), "STOCKEXIST"), 2, 0, 1, 2);
        // The next two ticks and the type of update depend on this one: updateButtons disables
        // them while ACTPREUS is false.
        ActPreusChk = check(QStringLiteral("Actualizar Precios Automáticamente"), "ACTPREUS");
        ActPvpProvChk = check(QStringLiteral("Actualizar PVP Proveedores"), "ACTPVPPROV");
        ActPreMatChk = check(QStringLiteral("Actualizar Precios de Ficha de Mat."), "ACTPREMAT");
        TipActPreuCombo = new DBComboBox;
        TipActPreuCombo->SetDataSource(cfg);
        TipActPreuCombo->SetDataField(QStringLiteral("TIPACTPREU"));
        // The first list is what the user reads and the second what the row stores, matched by
        // position: choosing the second text stores "1".
        TipActPreuCombo->SetItems(
            {QStringLiteral("Precio Medio"), QStringLiteral("Último Precio"), QStringLiteral("Precio más Barato")},
            {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
        TipActPreuLbl = label(QStringLiteral("Tipo Actualización "), TipActPreuCombo);
        g->addWidget(ActPreusChk, 3, 0, 1, 2);
        g->addWidget(ActPvpProvChk, 4, 0, 1, 2);
        g->addWidget(ActPreMatChk, 5, 0, 1, 2);
        g->addWidget(TipActPreuLbl, 6, 0);
        g->addWidget(TipActPreuCombo, 6, 1);
        g->setRowStretch(7, 1);
        g->setColumnStretch(2, 1);
        ConfigSubPage->addTab(w, QStringLiteral("Costes "));
    }
    // Invoicing.
    {
        auto *w = new QWidget;
        auto *g = new QGridLayout(w);
        g->addWidget(check(QStringLiteral("Facturas por Administración Agrupadas"), "FACTAG"), 0, 0, 1, 2);
        auto *ncf = new DBEdit;
        ncf->SetDataSource(cfg);
        ncf->SetDataField(QStringLiteral("NUMNFC"));
        if (const data::Field *f = cfg->findField(QStringLiteral("NUMNFC")))
            widgets::SizeToChars(ncf, f->size());
        g->addWidget(label(QStringLiteral("Numero NCF (Base)"), ncf), 1, 0);
        g->addWidget(ncf, 1, 1);
        g->addWidget(label(QStringLiteral("Retención IRPF  ")), 2, 0);
        g->addWidget(num("IRPF", 2), 2, 1);
        g->setRowStretch(3, 1);
        g->setColumnStretch(2, 1);
        ConfigSubPage->addTab(w, QStringLiteral("Facturación   "));
    }
    return page;
}

QWidget *TFrmEmpresa::buildInformes()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    TipoInforme = new QComboBox;
    TipoInforme->setObjectName(QStringLiteral("TipoInforme"));
    // The list is filled before its signal is connected further down, so the first entry becomes
    // current without running the handler. FormCreate sets the first range itself.
    for (const core::ReportType &t : core::ReportTypes())
        TipoInforme->addItem(t.caption, t.code);
    top->addWidget(label(QStringLiteral("Tipo de Listado"), TipoInforme));
    top->addWidget(TipoInforme, 1);
    v->addLayout(top);

    InformesGrid = new DBGrid;
    InformesGrid->setObjectName(QStringLiteral("InformesGrid"));
    InformesGrid->SetDataSource(m_dm.InfControl);
    InformesGrid->SetDesignColumns({GridColumn(QStringLiteral("NOMBRE"), 35), GridColumn(QStringLiteral("INFORME"), 255)});
    v->addWidget(InformesGrid, 1);
    // The template column gets the colours of a tooltip, which sets it apart as the one filled by
    // double click.
    InformesGrid->Model()->CellColors = [](data::Field &f, GridCellStyle &style) {
        if (f.fieldName() == QLatin1String("INFORME")) {
            style.background = QToolTip::palette().color(QPalette::ToolTipBase);
            style.foreground = Qt::black;
        }
    };
    InformesMenu = new QMenu(InformesGrid);
    IrDisenoAc = InformesMenu->addAction(QStringLiteral("Ir al diseño del informe..."));
    // Follows the service as it stands when the page is built; IrDisenoInformeClick tests it
    // again.
    IrDisenoAc->setEnabled(bool(DisenoInforme));
    InformesGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // In a scrolling view this signal gives the point relative to the viewport, so it is mapped
    // from there; mapping from the grid would shift the menu by the header and frame.
    connect(InformesGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { InformesMenu->popup(InformesGrid->viewport()->mapToGlobal(p)); });
    connect(IrDisenoAc, &QAction::triggered, this, &TFrmEmpresa::IrDisenoInformeClick);
    // The template column is picked from a file dialog, never typed.
    connect(InformesGrid, &QAbstractItemView::doubleClicked, this, [this] { InformesGridDblClick(); });

    SelEmpresaPnl = new QWidget;
    SelEmpresaPnl->setObjectName(QStringLiteral("SelEmpresaPnl"));
    auto *sl = new QHBoxLayout(SelEmpresaPnl);
    EmpresaCombo = new QComboBox;
    sl->addWidget(label(QStringLiteral("Informe Asignado a Empresa "), EmpresaCombo));
    sl->addWidget(EmpresaCombo, 1);
    v->addWidget(SelEmpresaPnl);
    // Stays hidden until the type of report changes for the first time, when the handler below
    // shows it and fills its list.
    SelEmpresaPnl->hide();

    // This signal also fires for a change made from code, so SeleccionaTipoInforme filters the
    // catalogue too. The range is set first because reloadEmpresas ends by showing the company of
    // the current row.
    connect(TipoInforme, &QComboBox::currentIndexChanged, this, [this] {
        run([this] {
            m_dm.InfControl->setRange({TipoInformeActual()});
            SelEmpresaPnl->show();
            reloadEmpresas();
        });
    });
    connect(EmpresaCombo, &QComboBox::activated, this, &TFrmEmpresa::EmpresaComboChange);
    // Moving to another row or replacing the data calls for a new company in the combo. Other
    // kinds of change are ignored.
    connect(m_dm.InfControl, &data::Dataset::changed, this, [this](data::Dataset::Change c) {
        if (c == data::Dataset::Change::Scroll || c == data::Dataset::Change::DataSet)
            showEmpresaOfLink();
    });
    return page;
}

QWidget *TFrmEmpresa::buildBottom()
{
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    // The number and name sit outside the tabs, so they show which company is being edited
    // whatever the page.
    NumeroTxt = new DBText;
    NumeroTxt->SetDataSource(m_dm.Configuracion);
    NumeroTxt->SetDataField(QStringLiteral("NUMERO"));
    RazonSocTxt = new DBText;
    RazonSocTxt->SetDataSource(m_dm.Configuracion);
    RazonSocTxt->SetDataField(QStringLiteral("RAZONSOC"));
    h->addWidget(label(QStringLiteral("Número Empresa ")));
    h->addWidget(NumeroTxt);
    h->addWidget(label(QStringLiteral("&Razon Social ")));
    h->addWidget(RazonSocTxt, 1);
    AceptarBtn = new QPushButton(QStringLiteral("&Aceptar"));
    AceptarBtn->setDefault(true);
    h->addWidget(AceptarBtn);
    connect(AceptarBtn, &QPushButton::clicked, this, [this] { AceptarBtnClick(); });
    return w;
}

// --- Opening -----------------------------------------------------------------------------

void TFrmEmpresa::FormCreate()
{
    SeleccionaPagina(0);
    Arbol->setCurrentItem(Arbol->topLevelItem(0));

    data::Table &cfg = *m_dm.Configuracion;
    // The main dataset can be filtered, so whether any company exists is asked of this second one,
    // freshly read.
    m_dm.ConfiguracionAux->refresh();
    if (m_dm.ConfiguracionAux->isEmpty()) {
        cfg.append();   // the new-company rule numbers it "001"
        cfg.post();
    }

    // The date lock is an administrator's business.
    data::Dataset *usr = m_dm.Usuarios;
    // Each test protects the next: a missing, closed or empty users dataset counts as not being an
    // administrator, and no field is read from it.
    const bool admin = usr && usr->active() && !usr->isEmpty()
                       && usr->fieldByName(QStringLiteral("TIPO")).asInteger() == 3;
    SeguridadPnl->setVisible(admin);

    // The values read are kept in m_ini because IniEditado starts from them when the folders are
    // written back.
    m_ini = core::DbFileIni::read(m_dm.ProgramFolder());
    DirInformesEdt->setText(m_ini.informes);
    DirBaseEdt->setText(m_ini.folder);
    PathEdt->setText(m_ini.path);
    (m_ini.tipoConn == 0 ? ConexionLocal : ConexionRemota)->setChecked(true);
    // Fills the controls bound through m_form, the colour and the data folder, from the row now
    // current.
    m_form->Load();

    data::Table &inf = *m_dm.InfControl;
    // The range is a value of the index in use, so the index by type has to be selected before it.
    inf.setIndexName(QStringLiteral("TIPO"));
    inf.setRange({TipoInformeActual()});

    updateButtons();

    if (FrmMain && FrmMain->DBNavegacionBar && FrmMain->DBNavegacionBar->isHidden())
        FrmMain->DBNavegacionBar->show();
}

void TFrmEmpresa::SeleccionaPagina(int index)
{
    // An index outside the pages is ignored, and tree and tabs stay as they are.
    if (index < 0 || index >= DatosPage->count())
        return;
    // The other tabs are hidden and not just left behind, so the tree is what moves the user
    // between pages.
    for (int i = 0; i < DatosPage->count(); ++i)
        DatosPage->setTabVisible(i, i == index);
    DatosPage->setCurrentIndex(index);
    // When the tree started the change its item already matches. When code did, this moves the
    // tree, whose signal calls this method a second time, finds the item in place and stops there.
    if (Arbol->currentItem() != Arbol->topLevelItem(index))
        Arbol->setCurrentItem(Arbol->topLevelItem(index));
}

int TFrmEmpresa::TipoInformeActual() const
{
    // With nothing selected the item data is invalid and toInt gives 0.
    return TipoInforme->currentData().toInt();
}

void TFrmEmpresa::SeleccionaTipoInforme(int code)
{
    const int i = TipoInforme->findData(code);
    // A code not in the list leaves the selection alone. A found one that differs from the current
    // entry sets off the handler that filters the catalogue.
    if (i >= 0)
        TipoInforme->setCurrentIndex(i);
}

core::DbFileIni TFrmEmpresa::IniEditado() const
{
    // Starting from a copy of what was read keeps any value of the ini file that has no control
    // here.
    core::DbFileIni ini = m_ini;
    ini.informes = DirInformesEdt->text();
    ini.path = PathEdt->text();
    ini.dataFolder = DirData->text().trimmed();
    ini.folder = DirBaseEdt->text();
    ini.tipoConn = ConexionRemota->isChecked() ? 1 : 0;
    return ini;
}

// --- Company row -------------------------------------------------------------------------

void TFrmEmpresa::companyChanged(int change)
{
    // The kind of change makes no difference: the state of the buttons is worked out again from
    // the current row each time.
    Q_UNUSED(change);
    updateButtons();
}

void TFrmEmpresa::updateButtons()
{
    data::Dataset &cfg = *m_dm.Configuracion;
    // With the dataset closed there is no row to read, and the fieldByName calls below need one.
    // This also covers text signals that arrive while the window is being built or closed.
    if (!cfg.active())
        return;
    // Blanks alone count as empty, so a box holding only spaces leaves its buttons disabled.
    auto filled = [](QLineEdit *e) { return !e->text().trimmed().isEmpty(); };
    CheckCifBtn->setEnabled(filled(CifEdt));
    CheckDniRepBtn->setEnabled(filled(DniRepEdt));
    CheckNumSSBtn->setEnabled(filled(NumSSEdt));
    SendeMail->setEnabled(filled(EmailEdt));
    GoUrl->setEnabled(filled(WebEdt));
    LinkReaBtn->setEnabled(filled(NumReaEdt));
    VerReaBtn->setEnabled(filled(NumReaEdt));
    LinkSpaBtn->setEnabled(filled(CodSpaEdt));
    VerSpaBtn->setEnabled(filled(CodSpaEdt));
    VerReaBtn->setToolTip(QStringLiteral("Visualizar el documento enlazado ")
                          + cfg.fieldByName(QStringLiteral("UBDOCREA")).asString());
    VerSpaBtn->setToolTip(QStringLiteral("Visualizar el documento enlazado ")
                          + cfg.fieldByName(QStringLiteral("UBCONTSPA")).asString());

    // These three settings are read from the row and not from the tick boxes, so the dependent
    // controls follow the value the row really holds, also after moving to another company.
    const bool actPreus = cfg.fieldByName(QStringLiteral("ACTPREUS")).asBoolean();
    for (QWidget *w : {static_cast<QWidget *>(ActPvpProvChk), static_cast<QWidget *>(ActPreMatChk),
                       static_cast<QWidget *>(TipActPreuLbl), static_cast<QWidget *>(TipActPreuCombo)})
        w->setEnabled(actPreus);
    const bool usarBi = cfg.fieldByName(QStringLiteral("USARBI")).asBoolean();
    // The percentage disappears instead of being greyed out, unlike the groups above and below.
    PorBiLbl->setVisible(usarBi);
    PorBiEdt->setVisible(usarBi);
    const bool seguro = cfg.fieldByName(QStringLiteral("SEGURO")).asBoolean();
    for (QWidget *w : {static_cast<QWidget *>(FechaLimitLbl), static_cast<QWidget *>(FechaLimitEdt),
                       static_cast<QWidget *>(MesesLbl1), static_cast<QWidget *>(MesesLbl2)})
        w->setEnabled(seguro);
}

void TFrmEmpresa::putCompanyInEdit()
{
    // Called before this window's own code writes a field of the row. A row already in edit is
    // left as it is, so its pending changes are kept.
    data::Dataset &cfg = *m_dm.Configuracion;
    if (!cfg.editing())
        cfg.edit();
}

void TFrmEmpresa::loadColor(const data::Field *color)
{
    // A missing field and a null value both select the "Ninguno" entry.
    const int value = !color || color->isNull() ? kNoColor : color->asInteger();
    int i = ColorCombo->findData(value);
    // The new caption is the stored number as six hexadecimal digits: 160 becomes "#0000a0". As
    // red is the low byte, that is a dark red and not a blue. The entry stays in the list, so
    // findData meets it the next time.
    if (i < 0) {
        // A colour set elsewhere keeps its value and gets its own entry.
        ColorCombo->addItem(swatch(value), QStringLiteral("#%1").arg(value, 6, 16, QLatin1Char('0')), value);
        i = ColorCombo->count() - 1;
    }
    ColorCombo->setCurrentIndex(i);
}

// Runs when the row is being stored, and can stop that by throwing. An empty box or an existing
// folder is written without asking; anything else is put to the user.
void TFrmEmpresa::guardaCarpetaDatos(data::Field &dirdata)
{
    const QString folder = DirData->text().trimmed();
    if (folder.isEmpty() || QFileInfo(folder).isDir()) {
        // An empty box means no folder of its own: the works keep their documents under the
        // data root.
        dirdata.setAsString(folder);
        return;
    }
    const data::Answer a = data::prompt().ask(
        QStringLiteral("El directorio de datos NO existe.\n¿Desea Crearlo ?\n\n") + folder, data::Buttons::YesNoCancel,
        data::caption::Confirmacion);
    // Cancel brings the user back to the box, page first because a hidden box cannot take the
    // focus. The exception then stops the save without a message of its own.
    if (a == data::Answer::Cancel) {
        SeleccionaPagina(1);
        DirData->setFocus();
        throw data::AbortError();
    }
    // Yes creates the folder with any missing parents and only then writes the field; a failure
    // throws and leaves the field alone. After No nothing is written: DIRDATA keeps its former
    // value and the save goes on.
    if (a == data::Answer::Yes) {
        if (!QDir().mkpath(folder))
            throw core::Refusal(QStringLiteral("No se puede crear el directorio %1").arg(folder));
        dirdata.setAsString(folder);
    }
}

void TFrmEmpresa::CheckNIFClick(DBEdit *edit, const QString &field)
{
    run([this, edit, field] {
        // The typed text is kept for comparison: if the check gives back the same, the row is not
        // put in edit for nothing. A different result, such as a completed identifier, replaces
        // the field.
        const QString typed = edit->text();
        const QString checked = core::CheckNIF(typed);
        // A refused identifier comes back empty (its message already shown): the typed text
        // stays for correction instead of being wiped from the company.
        if (checked == typed || checked.isEmpty())
            return;
        putCompanyInEdit();
        m_dm.Configuracion->fieldByName(field).setAsString(checked);
    });
}

void TFrmEmpresa::CheckNumSSClick()
{
    // This check only informs; unlike CheckNIFClick it writes nothing to the row.
    if (!core::CheckNumSS(NumSSEdt->text()))
        data::prompt().error(QStringLiteral("El número de Seguridad Social NO es válido"), data::caption::Error);
}

void TFrmEmpresa::SendeMailClick()
{
    const QUrl url = core::CompanyMailUrl(EmailEdt->text());
    // The address is tested first, so an invalid one is not handed to the desktop. Both failures
    // end in the same message.
    if (!url.isValid() || !AbrirUrl(url))
        data::prompt().error(QStringLiteral("Error en el Programa de Correo Electrónico"), kProgramError);
}

void TFrmEmpresa::GoUrlClick()
{
    const QUrl url = core::CompanyWebUrl(WebEdt->text());
    if (!url.isValid() || !AbrirUrl(url))
        data::prompt().error(QStringLiteral("Error en el Explorador de Internet"), kProgramError);
}

void TFrmEmpresa::LinkDocumento(const QString &field)
{
    const QString filter = QStringLiteral("Todos los ficheros (*);;JPEG, JPG (*.jpeg *.jpg);;TIFF (*.tiff);;"
                                          "Metafile de Windows (*.wmf *.emf);;Ficheros PDF (*.pdf)");
    const QString current = m_dm.Configuracion->fieldByName(field).asString();
    // The dialog opens in the folder of the document already linked.
    const QString chosen = ElegirFichero(this, QString(), QFileInfo(current).absolutePath(), filter);
    if (chosen.isEmpty())
        return;
    run([this, field, chosen] {
        putCompanyInEdit();
        // The full path is stored with the separators of the system: on Windows C:/docs/rea.pdf is
        // kept as C:\docs\rea.pdf.
        m_dm.Configuracion->fieldByName(field).setAsString(QDir::toNativeSeparators(QFileInfo(chosen).absoluteFilePath()));
    });
    // The tooltips show the linked path, so they are refreshed here, whether or not the write
    // succeeded.
    updateButtons();
}

void TFrmEmpresa::VerDocumento(const QString &field)
{
    // The path comes from the row and not from a box, since the link has no control of its own;
    // the message below repeats it so the user sees which file is missing.
    const QString path = m_dm.Configuracion->fieldByName(field).asString().trimmed();
    // Only an existing document is handed to the desktop, as a file to show.
    const QUrl url = core::LinkedDocumentUrl(path);
    if (!url.isValid() || !AbrirUrl(url)) {
        QApplication::beep();
        data::prompt().error(QStringLiteral("El fichero especificado no existe\n\r") + path,
                             QStringLiteral("Error de Ficheros"));
    }
}

void TFrmEmpresa::BuscaSpaClick()
{
    run([this] {
        data::Table &prov = *m_dm.ProveedoresAux;
        QVariant code;
        // The purchasing search is used when it is registered. It gets this window as parent, and
        // an empty or invalid answer counts as no choice.
        if (const auto &busca = core::servicios().compras.buscaProveedor) {
            code = busca(this);
        } else {
            // A program without the purchasing subsystem: the suppliers as a plain list.
            QStringList items;
            {
                // The guard covers just the walk through the suppliers: the inner block ends it
                // before the list is shown, so the cursor is not held while the user decides.
                data::CursorGuard keep(prov);
                for (prov.first(); !prov.eof(); prov.next())
                    items << prov.fieldByName(QStringLiteral("CODI")).asString() + QStringLiteral("  ")
                                 + prov.fieldByName(QStringLiteral("NOM")).asString().trimmed();
            }
            bool ok = false;
            const QString item = QInputDialog::getItem(this, QStringLiteral("Proveedores"), QStringLiteral("S.P.A. "),
                                                       items, 0, false, &ok);
            // The code is cut from the chosen line at the first double space: "0012  NOMBRE" gives
            // "0012". The separator here must be the one used to build the lines above.
            if (ok && !item.isEmpty())
                code = item.section(QStringLiteral("  "), 0, 0);
        }
        if (!code.isValid() || code.toString().isEmpty())
            return;
        // The name is copied into the company together with the code, so both fields have to be
        // written as a pair. A code that is not found gives an empty name.
        const QVariant name = prov.lookup(QStringLiteral("CODI"), {code}, QStringLiteral("NOM"));
        putCompanyInEdit();
        m_dm.Configuracion->fieldByName(QStringLiteral("CODSPA")).setAsString(code.toString());
        m_dm.Configuracion->fieldByName(QStringLiteral("NOMSPA")).setAsString(name.toString());
    });
}

// --- Report catalogue --------------------------------------------------------------------

void TFrmEmpresa::reloadEmpresas()
{
    // While the flag is set EmpresaComboChange returns at once, so refilling the list cannot be
    // taken for a choice and written to the catalogue.
    m_loadingEmpresa = true;
    EmpresaCombo->clear();
    data::Table &all = *m_dm.ConfiguracionAux;
    {
        // The guard is confined to the loop that moves the cursor. Each entry shows the name and
        // carries the company number, which is what the report row stores.
        data::CursorGuard keep(all);
        for (all.first(); !all.eof(); all.next())
            EmpresaCombo->addItem(all.fieldByName(QStringLiteral("RAZONSOC")).asString().trimmed(),
                                  all.fieldByName(QStringLiteral("NUMERO")).asString());
    }
    m_loadingEmpresa = false;
    showEmpresaOfLink();
}

void TFrmEmpresa::showEmpresaOfLink()
{
    if (!EmpresaCombo || !m_dm.InfControl->active())
        return;
    m_loadingEmpresa = true;
    // An empty catalogue has no row to read, so it stands for no company number.
    const QString numEmp = m_dm.InfControl->isEmpty()
                               ? QString()
                               : m_dm.InfControl->fieldByName(QStringLiteral("NUMEMP")).asString();
    // A number that matches no company gives -1, which leaves the combo blank instead of showing a
    // wrong company.
    EmpresaCombo->setCurrentIndex(EmpresaCombo->findData(numEmp));
    m_loadingEmpresa = false;
}

void TFrmEmpresa::EmpresaComboChange(int index)
{
    // Ignores changes made while the list is being filled, and the case of no entry selected.
    if (m_loadingEmpresa || index < 0)
        return;
    run([this, index] {
        data::Dataset &inf = *m_dm.InfControl;
        if (!inf.editing())
            inf.edit();
        inf.fieldByName(QStringLiteral("NUMEMP")).setAsString(EmpresaCombo->itemData(index).toString());
        // The report row is posted at once. It does not wait for Aceptar as the company row does,
        // so closing the window does not undo the assignment.
        inf.post();
    });
}

void TFrmEmpresa::InformesGridDblClick()
{
    // The starting folder is the reports folder stored in the current company row.
    const QString dir = m_dm.Configuracion->fieldByName(QStringLiteral("DIRINFORM")).asString().trimmed();
    const QString chosen = ElegirFichero(this, QString(), dir, QStringLiteral("Informes (*.frf *.fr3)"));
    if (chosen.isEmpty())
        return;
    run([this, chosen] {
        data::Dataset &inf = *m_dm.InfControl;
        if (!inf.editing())
            inf.edit();
        // The folder is dropped on purpose of the lookup in IrDisenoInformeClick, which adds it
        // back: D:/informes/factura.fr3 is stored as factura.fr3. As with the company link, the
        // row is posted straight away.
        inf.fieldByName(QStringLiteral("INFORME")).setAsString(QFileInfo(chosen).fileName());
        inf.post();
    });
}

void TFrmEmpresa::IrDisenoInformeClick()
{
    // Needs both a registered designer and a report row to read.
    if (!DisenoInforme || m_dm.InfControl->isEmpty())
        return;
    // The catalogue keeps bare file names; a stored folder part is dropped so that the template
    // always comes from the reports folder.
    QString file = m_dm.InfControl->fieldByName(QStringLiteral("INFORME")).asString().trimmed();
    // Backslashes become slashes first, because outside Windows QFileInfo does not take them as
    // separators: viejos\factura.fr3 gives factura.fr3. The inner QString is a copy, as replace
    // changes the string it is called on.
    file = QFileInfo(QString(file).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    if (file.isEmpty())
        return;
    // The folder comes from the data module and not from the box on the page, so a reports folder
    // typed but not yet accepted does not count here.
    run([this, file] { DisenoInforme(core::AddBackslash(m_dm.CarpetaInformes) + file); });
}

// --- Accepting and closing ---------------------------------------------------------------

bool TFrmEmpresa::AceptarBtnClick()
{
    data::Dataset &cfg = *m_dm.Configuracion;
    try {
        // Store is called here explicitly so that the question about the folder comes before
        // anything else is written. With the row not in edit there is nothing to store.
        if (cfg.editing()) {
            // The folder first: a refused folder keeps the window open with nothing written.
            m_form->Store();
            cfg.fieldByName(QStringLiteral("DIRINFORM")).setAsString(DirInformesEdt->text());
        }
        // Written even when the row is not in edit, because the program folder, the general folder
        // and the connection kind do not touch the row. It comes before the post, so a failure
        // here leaves the row still pending.
        IniEditado().writeFolders(m_dm.ProgramFolder());
        if (cfg.editing())
            cfg.post();
    } catch (...) {
        // Shows the exception being handled, so it has to be called from inside the catch. The
        // window stays open with the edit pending.
        ShowCurrentDataError();
        return false;
    }
    // close() passes through closeEvent, which can still refuse, so the result tells whether the
    // window really closed.
    return close();
}

void TFrmEmpresa::closeEvent(QCloseEvent *e)
{
    // Saving may be refused (a folder the user would not create): the window stays open.
    bool settled = false;
    // There are two ways to stay open: the action fails with an error, or it ends normally but the
    // user did not settle the edit. The separate flag tells the second case.
    if (!RunDataAction([this, &settled] { settled = ConfirmPendingEdits(); }) || !settled) {
        e->ignore();
        return;
    }
    data::Dataset &cfg = *m_dm.Configuracion;
    // A row still in edit after the confirmation is posted here; if that fails, the window stays
    // open so the data can be corrected.
    if (cfg.editing() && !RunDataAction([&cfg] { cfg.post(); })) {
        e->ignore();
        return;
    }
    // Left until nothing more can refuse the closing. Released earlier, a window that stayed open
    // would have lost its data source and callbacks.
    releaseBindings();
    QWidget::closeEvent(e);
}

// --- Main-window bindings ----------------------------------------------------------------

void TFrmEmpresa::showAllCompanies(bool all)
{
    data::Dataset &cfg = *m_dm.Configuracion;
    // filtered() equal to !all means the filter is already as wanted: asking for all companies
    // with no filter set compares false with false and returns.
    if (!cfg.active() || cfg.filtered() == !all)
        return;
    if (cfg.editing())
        return;   // switched again once the row is saved and the window changes
    // Changing the filter can move the current row, so the place is noted first. When the filter
    // comes back that company may be out of view, which is why the bookmark is tested before use.
    const data::Bookmark here = cfg.bookmark();
    cfg.setFiltered(!all);
    if (here && cfg.bookmarkValid(here))
        cfg.gotoBookmark(here);
}

void TFrmEmpresa::guardNewButton()
{
    // With one company allowed, "New" must not add a second one while this window lends
    // the navigator its dataset; the bar re-enables it on every change, so it is held here.
    if (!m_active || m_dm.MultiEmpresa || !FrmMain || !FrmMain->DBNavegacionBar)
        return;
    QAction *nuevo = FrmMain->DBNavegacionBar->AcNuevo;
    // Disabling the action emits its changed signal, which calls this method again. The test finds
    // it already disabled and ends the chain there.
    if (nuevo->isEnabled())
        nuevo->setEnabled(false);
}

void TFrmEmpresa::Activada(bool active)
{
    // After the release a late activation signal must not lift the filter or take hold of the
    // navigator again.
    if (m_released)
        return;
    // Set before the rest because guardNewButton reads it to decide whether to act.
    m_active = active;
    RunDataAction([this, active] { showAllCompanies(active); });
    // The earlier connection goes first. Repeated activations would otherwise pile up connections,
    // and on leaving, the guard would still listen while the button is enabled again.
    if (m_newButtonGuard)
        disconnect(m_newButtonGuard);
    if (active && FrmMain && FrmMain->DBNavegacionBar) {
        m_newButtonGuard = connect(FrmMain->DBNavegacionBar->AcNuevo, &QAction::changed, this,
                                   &TFrmEmpresa::guardNewButton);
        guardNewButton();
    } else if (!active && FrmMain && FrmMain->DBNavegacionBar) {
        // Gives the button back to the navigator for whichever window is active next.
        FrmMain->DBNavegacionBar->AcNuevo->setEnabled(true);
    }
}

void TFrmEmpresa::releaseBindings()
{
    if (m_released)
        return;
    // Has to come before the flag is set, since Activada returns at once on a released window and
    // the filter and the button would stay as they are.
    Activada(false);
    m_released = true;
    SetDataSource(nullptr);
    // showAllCompanies leaves the filter alone while the row is in edit, so it may still be off at
    // this point. It is tried again once the window has let go of the data, if the row is no
    // longer in edit.
    if (m_dm.Configuracion->active() && !m_dm.Configuracion->editing() && !m_dm.Configuracion->filtered())
        RunDataAction([this] { showAllCompanies(false); });
    // The catalogue is shared through the data module, so the range by type is lifted for its
    // other users. A row in edit is left undisturbed.
    if (m_dm.InfControl->active() && !m_dm.InfControl->editing())
        RunDataAction([this] { m_dm.InfControl->cancelRange(); });
    // The data module lives on after the window, and these functions would call into a destroyed
    // object.
    m_dm.TipoInformeActual = nullptr;
    m_dm.FocoRazonSocial = nullptr;
}

TFrmEmpresa *MuestraEmpresa(QMdiArea *area, TDMGeneral &dm)
{
    HourglassGuard busy;
    // Noted before ShowMdiChild, which receives FrmEmpresa and can fill it; afterwards a new
    // window would look like an old one.
    const bool fresh = !FrmEmpresa;
    TFrmEmpresa *w = ShowMdiChild<TFrmEmpresa>(area, FrmEmpresa, dm);
    if (fresh) {
        // Connected just once for each window, when it is new; doing it at each call would run
        // Activada several times per change. With the window as context the connection ends with
        // it. A null subwindow counts as leaving.
        QObject::connect(area, &QMdiArea::subWindowActivated, w, [w](QMdiSubWindow *sub) {
            w->Activada(sub && sub->widget() == w);
        });
    }
    QMdiSubWindow *active = area->activeSubWindow();
    // The first activation may have happened before the connection above existed, so the state is
    // set here directly from the area's active window.
    w->Activada(active && active->widget() == w);
    return w;
}
