/*
 * Builds the About dialog: program title, system, memory, date of the program file, version and
 * web link, all gathered once in the constructor. Details that cannot be found leave their label
 * blank, except the memory, which shows 0. The web address comes from the settings and becomes a
 * link only if it resolves to http or https. Both Aceptar and Esc close the dialog as accepted.
 */
#include "core/ui/TFrmAcerca.h"

#include "core/PimbrelFiles.h"
#include "data/FormatFloat.h"
#include "platform/ProgramVersion.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QSysInfo>
#include <QUrl>
#include <QVBoxLayout>

TFrmAcerca::TFrmAcerca(const QString &tituloPrograma, const QString &programPath, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAcerca"));
    setWindowTitle(QStringLiteral("Acerca de Bravonetta..."));
    // The customised flags keep the title but leave out the close button, so the dialog is left
    // through Aceptar or Esc.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    const platform::ProgramVersion v = platform::compiledVersion();
    auto *lay = new QVBoxLayout(this);
    // The heading carries only the major number; the full version has its own label further down.
    Label1 = new QLabel(tituloPrograma + QLatin1Char(' ') + QString::number(v.major), this);
    QFont big = Label1->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    Label1->setFont(big);
    Descripcion = new QLabel(QStringLiteral("Presupuestos, certificaciones y control de costes de obra"), this);
    WinVer = new QLabel(this);
    WinVer->setText(core::WindowsVersionName() + QStringLiteral(" (") + QSysInfo::kernelType() + QLatin1Char(' ')
                    + QSysInfo::kernelVersion() + QLatin1Char(')'));
    FreeMem = new QLabel(QStringLiteral("Memoria física: %s Kb"), this);
    FreeMem->setText(FreeMem->text().replace(QStringLiteral("%s"),
                                             data::FormatFloat(QStringLiteral(",0.##"), double(PhysicalMemoryKb()))));
    FechaExeLbl = new QLabel(this);
    const QFileInfo exe(programPath);
    // A path that does not exist leaves the date label empty instead of showing an invalid date.
    if (exe.exists())
        FechaExeLbl->setText(QStringLiteral("Fecha : ") + QLocale().toString(exe.lastModified().date(), QLocale::ShortFormat));
    VersionLbl = new QLabel(this);
    const QString versionText = v.isNull() ? QString() : v.toString();
    if (!versionText.isEmpty())
        VersionLbl->setText(QStringLiteral("Ver.") + versionText + QLatin1Char(' '));
    WebLbl = new QLabel(this);
    WebLbl->setText(WebAddress());
    WebLbl->setCursor(Qt::PointingHandCursor);
    WebLbl->installEventFilter(this);
    Derechos = new QLabel(QStringLiteral("© Bravonetta. Todos los derechos reservados.\r\n"
                                         "Prohibida la copia o distribución sin autorización.")
                              .replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                          this);
    AceptarBtn = new QPushButton(QStringLiteral("&Aceptar"), this);
    AceptarBtn->setDefault(true);
    connect(AceptarBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(WebLbl, &QLabel::linkActivated, this, [](const QString &) {});
    for (QWidget *w : std::initializer_list<QWidget *>{Label1, Descripcion, WinVer, FreeMem, FechaExeLbl, VersionLbl,
                                                       WebLbl, Derechos})
        lay->addWidget(w);
    lay->addWidget(AceptarBtn, 0, Qt::AlignRight);
    // The link opens its own text; only web addresses are opened.
    WebLbl->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // Completes an address typed without a scheme, so a bare host name becomes an http address and
    // passes the test below. The label's text has to be read here, before it is replaced by
    // markup.
    const QUrl url = QUrl::fromUserInput(WebLbl->text());
    if (!WebLbl->text().isEmpty() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))) {
        // The target is percent-encoded and the visible text escaped, so characters such as quotes
        // or "<" in the setting cannot break the markup.
        WebLbl->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toString(QUrl::FullyEncoded), WebLbl->text().toHtmlEscaped()));
        // With external links on, Qt would open the address itself and not emit linkActivated; the
        // handler below is what makes a failed opening beep.
        WebLbl->setOpenExternalLinks(false);
        connect(WebLbl, &QLabel::linkActivated, this, [](const QString &link) {
            if (!QDesktopServices::openUrl(QUrl(link)))
                QApplication::beep();
        });
    }
}

// Without the setting this is empty: the label stays blank and no link is made.
QString TFrmAcerca::WebAddress()
{
    QSettings s(QStringLiteral("Bravonetta"), QStringLiteral("Bravonetta"));
    return s.value(QStringLiteral("Acerca/Web")).toString();
}

// Reads the kernel's memory table, which exists on Linux; where it cannot be opened, or has no
// such entry, the result is 0.
qint64 TFrmAcerca::PhysicalMemoryKb()
{
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &l : lines)
        if (l.startsWith("MemTotal:"))
            return l.mid(9).trimmed().split(' ').value(0).toLongLong();
    // Reached when no line starts with the label. Otherwise the label's nine characters are cut
    // off and the first word of the rest is taken: "MemTotal:   16384000 kB" gives 16384000.
    return 0;
}

void TFrmAcerca::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        // QDialog would treat Esc as a rejection; clicking the button makes it end the dialog as
        // Aceptar does.
        AceptarBtn->click();
        return;
    }
    QDialog::keyPressEvent(e);
}
