#pragma once
// A generated FIEBDC-3 price base of a given size, laid out as the published ones are.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace bench {

// A price base as the published ones are laid out: chapters and sub-chapters of unit prices,
// each with its long text, its decomposition into basic prices and a measurement.
// Written a chapter at a time through `sink`, so that a large base need not be held whole.
template <class Sink> void priceBase(qsizetype target, Sink &&sink)
{
    QByteArray out;
    qsizetype written = 0;
    const auto size = [&] { return written + out.size(); };
    const auto flush = [&] {
        sink(out);
        written += out.size();
        out.clear();
    };
    out += "~V|Generador|FIEBDC-3/2016\\01012024|Banco||ANSI|Base de precios|1|\r\n";
    out += "~K|\\2\\3\\3\\2\\2\\2\\2\\EUR\\|0\\13\\6\\\\21|\\2\\\\\\3\\\\2\\2\\2\\\\2\\3\\EUR\\||\r\n";
    out += "~C|BASE##||Base de precios de la construcci\xF3n||010124|0|\r\n";
    for (int b = 0; b < 300; ++b) {
        const QByteArray code = "B" + QByteArray::number(b).rightJustified(5, '0');
        out += "~C|" + code + "|h|Oficial de primera de obra civil " + QByteArray::number(b) + "|"
               + QByteArray::number(15 + b % 40) + ".37|010124|" + QByteArray::number(1 + b % 3) + "|\r\n";
    }
    QByteArray rootList;
    int chapter = 0;
    while (size() < target) {
        const QByteArray cap = QByteArray::number(++chapter).rightJustified(3, '0');
        rootList += cap + "#\\1\\1\\";
        out += "~C|" + cap + "#||Cap\xEDtulo " + cap + "||010124||\r\n";
        QByteArray capList;
        for (int s = 1; s <= 10 && size() < target; ++s) {
            const QByteArray sub = cap + "." + QByteArray::number(s).rightJustified(2, '0');
            capList += sub + "#\\1\\1\\";
            out += "~C|" + sub + "#||Subcap\xEDtulo " + sub + "||010124||\r\n";
            QByteArray subList;
            for (int i = 1; i <= 40; ++i) {
                const QByteArray item = sub + "." + QByteArray::number(i).rightJustified(3, '0');
                subList += item + "\\1\\" + QByteArray::number(i) + ".25\\";
                out += "~C|" + item + "|m2|Solera de hormig\xF3n HA-25/B/20/IIa de " + QByteArray::number(i)
                       + " cm de espesor|" + QByteArray::number(100 + i) + ".45|010124|0|\r\n";
                out += "~T|" + item + "|Solera de hormig\xF3n armado HA-25/B/20/IIa fabricado en central y "
                       "vertido desde cami\xF3n, extendido y vibrado manual, con malla electrosoldada ME "
                       "20x20 \xD8 5-5 B 500 T 6x2,20 UNE-EN 10080 sobre separadores homologados, "
                       "incluso juntas de retracci\xF3n.|\r\n";
                out += "~D|" + item + "|";
                for (int k = 0; k < 4; ++k)
                    out += "B" + QByteArray::number((i * 7 + k * 31) % 300).rightJustified(5, '0') + "\\1\\0."
                           + QByteArray::number(100 + k * 37) + "\\";
                out += "|\r\n";
                out += "~M|" + sub + "#\\" + item + "|1\\" + QByteArray::number(i) + "\\|" + QByteArray::number(i)
                       + ".25|\\Zona norte\\1\\" + QByteArray::number(i) + "\\0.5\\\\\\Zona sur\\2\\\\\\\\|\r\n";
            }
            out += "~D|" + sub + "#|" + subList + "|\r\n";
        }
        out += "~D|" + cap + "#|" + capList + "|\r\n";
        flush();
    }
    out += "~D|BASE##|" + rootList + "|\r\n";
    flush();
}

// The base written to `path`, `megabytes` MB of it; false when the file cannot be written.
inline bool writePriceBase(const QString &path, int megabytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    priceBase(qsizetype(megabytes) * 1000 * 1000, [&](const QByteArray &chunk) { f.write(chunk); });
    return f.error() == QFileDevice::NoError;
}

} // namespace bench
