// The issue of a certification (invoice, line, entry, due dates and the certification's row)
// and the deletion of the last certification (its invoice with all that hangs from it, its
// quantities and its row) killed at a random moment: after the next open of the general
// folder and of the works folder every table holds the rows of before the operation or of
// after it, never a mix, every index walks every row, and the user is told each time
// something was undone.
//
// BV_KILL_ROUNDS sets the kills per operation (a few dozen by default; a long run takes 1000).

#include "EmisionSupport.h"
#include "support/FileRows.h"

#include "certifications/BorradoCertificacion.h"
#include "data/WriteScope.h"

#include <QElapsedTimer>
#include <QMap>
#include <QRandomGenerator>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

using namespace emision;

namespace {

const QStringList kGenerales{"Facturas.dbf", "DetFraCli.dbf", "Saldos.dbf", "Vencimientos.dbf"};
const QStringList kObra{"TabCert.dbf", "RESCERT.dbf", "MEDICERT.DBF", "CODCERT.DBF"};

// The rows of a table, and a line for every index tag that does not walk them all, straight
// from the files: a dataset's open would put a killed operation back first.
QStringList tabla(data::Connection &c, const QString &nombre)
{
    return bvtest::fileRows(c.folder(), nombre);
}

QString estado(const QString &raiz)
{
    QStringList out;
    {
        data::Connection g(raiz + "/General_fox");
        for (const QString &t : kGenerales)
            out << t << tabla(g, t);
    }
    data::Connection w(raiz + "/Casa");
    for (const QString &t : kObra)
        out << t << tabla(w, t);
    return out.join('\n');
}

// The tables of `estado` that match neither before nor after, with their rows.
QString diferencia(const QString &e, const QString &antes, const QString &despues)
{
    auto porTabla = [](const QString &x) {
        QMap<QString, QString> out;
        QString actual;
        for (const QString &l : x.split('\n')) {
            if (kGenerales.contains(l) || kObra.contains(l))
                actual = l;
            else
                out[actual] += l + '\n';
        }
        return out;
    };
    const auto a = porTabla(antes), d = porTabla(despues), x = porTabla(e);
    QString out;
    for (auto it = x.begin(); it != x.end(); ++it)
        out += it.key() + (it.value() == a.value(it.key()) ? " = antes" : it.value() == d.value(it.key()) ? " = después" : " distinta:\n" + it.value()) + '\n';
    return out;
}

// The operation on a data root; it calls `listo` when its modules are open and it is about to
// write, so that the kills land in the writes.
using Operacion = std::function<void(const QString &raiz, const std::function<void()> &listo)>;

// Runs `op` on the data root `raiz` in a child process, killed at a random moment within
// `matarEn` microseconds of its `listo` (0: never). Its exit status, or -1 when it was
// killed; `reloj` starts at `listo`.
int hijo(const Operacion &op, const QString &raiz, QElapsedTimer *reloj, qint64 matarEn = 0)
{
    int listo[2];
    if (::pipe(listo) != 0)
        return -2;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(listo[0]);
        int rc = 0;
        try {
            op(raiz, [&] { (void)::write(listo[1], "x", 1); });
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
            rc = 2;
        }
        ::_exit(rc);
    }
    ::close(listo[1]);
    char b = 0;
    (void)::read(listo[0], &b, 1);
    ::close(listo[0]);
    if (reloj)
        reloj->start();
    if (matarEn > 0) {
        ::usleep(useconds_t(QRandomGenerator::global()->bounded(quint64(matarEn * 11 / 10 + 1))));
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? -1 : WEXITSTATUS(status);
}

class MatarAMedias : public Fixture {
protected:
    // Runs `op` whole on a copy of the data root, then killed `rounds` times, opening the
    // folders again after each kill as the general and works modules do.
    void ronda(const Operacion &op, const char *nombre)
    {
        m.reset();   // the base's tables closed, as another workstation's would be
        const int rondas = qEnvironmentVariableIsSet("BV_KILL_ROUNDS") ? qEnvironmentVariableIntValue("BV_KILL_ROUNDS") : 24;
        const QString copia = root.path() + "_ronda";
        auto copiaBase = [&] {
            QDir(copia).removeRecursively();
            for (const QString &sub : {QString(), QStringLiteral("/General_fox"), QStringLiteral("/Casa")})
                bvtest::copyFolder(root.path() + sub, copia + sub);
            // The copy's settings name its own folders.
            core::DbFileIni ini = core::DbFileIni::defaults(copia);
            ini.usr = QStringLiteral("0");
            ini.write(copia);
        };
        copiaBase();
        const QString antes = estado(copia);
        qint64 dura = 0;
        for (int i = 0; i < 3; ++i) {
            copiaBase();
            QElapsedTimer reloj;
            ASSERT_EQ(hijo(op, copia, &reloj), 0);
            const qint64 t = std::max<qint64>(reloj.nsecsElapsed() / 1000, 1000);
            dura = i == 0 ? t : std::min(dura, t);
        }
        const QString despues = estado(copia);
        ASSERT_NE(antes, despues) << nombre << " no cambió nada";

        int aMedias = 0, deshechas = 0, dichas = 0, terminadas = 0, malas = 0;
        for (int r = 0; r < rondas; ++r) {
            SCOPED_TRACE(r);
            copiaBase();
            const int status = hijo(op, copia, nullptr, dura);
            if (status >= 0) {
                EXPECT_EQ(status, 0);
                ++terminadas;
                continue;
            }
            const QString muerto = estado(copia);
            if (muerto != antes && muerto != despues)
                ++aMedias;
            data::ScriptedPrompt avisos;
            data::PromptScope ambito(avisos);
            QStringList ops;
            {
                data::Connection g(copia + "/General_fox");
                ops += data::recoverInterruptedWrites(g);
            }
            {
                data::Connection w(copia + "/Casa");
                ops += data::recoverInterruptedWrites(w);
            }
            const QString abierto = estado(copia);
            const bool bien = abierto == antes || abierto == despues;
            malas += bien ? 0 : 1;
            EXPECT_TRUE(bien) << nombre << ": a medias tras abrir de nuevo\n" << diferencia(abierto, antes, despues).toStdString();
            if (!ops.isEmpty()) {
                ++deshechas;
                const bool dicho = !avisos.entries().empty();
                dichas += dicho ? 1 : 0;
                EXPECT_TRUE(dicho) << nombre << ": deshecha sin decirlo";
            }
            // Something left half-done by the kill was put back and told.
            if (muerto != antes && muerto != despues)
                EXPECT_FALSE(ops.isEmpty()) << nombre << ": a medias sin diario";
        }
        std::printf("%s: %d muertes, %d a medias al morir, %d deshechas y %d dichas al abrir, %d terminadas, %d mal tras "
                    "abrir\n",
                    nombre, rondas - terminadas, aMedias, deshechas, dichas, terminadas, malas);
        QDir(copia).removeRecursively();
    }
};

TEST_F(MatarAMedias, IssueOfACertification)
{
    ficha(0);
    partida("0001", 100, 10);
    partida("0002", 50, 4);
    enGeneral("FPAGO.dbf", {{"CODIGO", "030"}, {"DESC", "Recibo a 30 días"}, {"NUMVTOS", 1}, {"DIASINI", 30}});
    ronda(
        [](const QString &raiz, const std::function<void()> &listo) {
            data::ScriptedPrompt p;
            data::PromptScope ambito(p);
            Modulos mm(raiz, raiz + "/Casa");
            if (!certifications::PreparaCertificacion(*mm.obra, "0001", QDate(2026, 3, 31)).preparada)
                throw data::DataError("nada que emitir");
            certifications::DatosEmision d;
            d.numEmp = "001";
            d.fechaFactura = d.fechaCierre = QDate(2026, 3, 31);
            d.cliente = "00007";
            d.formaPago = "030";
            p.answer(data::Answer::Yes);
            listo();
            if (!certifications::EmiteCertificacion(*mm.dm, *mm.obra, "0001", d, {}).emitida)
                throw data::DataError("no emitida");
        },
        "emisión");
}

TEST_F(MatarAMedias, DeletionOfTheLastCertification)
{
    ficha(0);
    partida("0001", 100, 5);
    for (int n = 1; n <= 2; ++n) {
        enObra("RESCERT.dbf", {{"NOBRA", kObra}, {"NUMPRE", "0001"}, {"MASTER", "01"}, {"CAP", "01"}, {"SUBCAP", "0001"},
                               {"NIVEL", 9}, {"ORDEN", 1.0}, {"NUMCERT", n}, {"CANT", 5.0}});
        enObra("MEDICERT.DBF", {{"NOBRA", kObra}, {"NUMPRE", "0001"}, {"MASTER", "01"}, {"CAP", "01"}, {"SUBCAP", "0001"},
                                {"ORDEN", 1.0}, {"NUMCERT", n}, {"CANT", 5.0}});
        certifica("0001", 5.0 * n);
        certifications::PreparaCertificacion(obra(), "0001", QDate(2026, 3, 31));
        prompt.clear();
        prompt.answer(data::Answer::Yes).answer(data::Answer::No);
        ASSERT_TRUE(emite(true).emitida);
    }
    ronda(
        [](const QString &raiz, const std::function<void()> &listo) {
            data::ScriptedPrompt p;
            data::PromptScope ambito(p);
            Modulos mm(raiz, raiz + "/Casa");
            p.answer(data::Answer::Yes).answer(data::Answer::Yes);
            listo();
            if (!certifications::BorraUltimaCertificacion(*mm.dm, *mm.obra, "0001", true, true))
                throw data::DataError("no borrada");
        },
        "borrado");
}

} // namespace
