#pragma once
// What the tests that open a window of the running program and read it share: the program with
// the works "Casa" registered and its main window shown at 1366x768, rows written into the
// tables around it, a listing's frame in the chooser; the user's hands are UserInput.h's.

#include "RunningProgram.h"
#include "UserInput.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrmSelectInformes.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace apptest {

// A row appended to `tabla` of the data folder `carpeta` (the general folder or a works'), as
// the test data root is prepared before the program starts.
inline void fila(const QString &carpeta, const char *tabla, std::initializer_list<std::pair<const char *, QVariant>> campos)
{
    data::Connection c(carpeta);
    data::Table t(c, QLatin1String(tabla));
    t.open();
    t.append();
    for (const auto &[f, v] : campos)
        t[QLatin1String(f)].setValue(v);
    t.post();
}

// A row appended to `table` of the running program's general folder.
inline void addRow(TDMGeneral &dm, const char *table, const std::vector<std::pair<const char *, QVariant>> &values)
{
    data::Table t(*dm.BravonettaGeneral, QString::fromLatin1(table));
    t.open();
    t.append();
    for (const auto &[f, v] : values)
        t[f].setValue(v);
    t.post();
}

// The running program on a data root that `prepare` fills, the works "Casa" registered as
// 001/2026 and the start-up's question about the company's VAT rates answered "No". `write` then
// writes through the running program (its open lists are refreshed after it); the main window
// is shown at 1366x768. At the end the print preview hook is let go and every window closed.
struct ShownProgram {
    data::ScriptedPrompt answers;
    RunningProgram program;

    explicit ShownProgram(const std::function<void(bvtest::TestDataRoot &)> &prepare = {},
                          const std::function<void(TDMGeneral &)> &write = {})
        : program(answers, prepare)
    {
        registerWorks(program.session);
        answers.answer(data::Answer::No);
        settle();
        answers.clear();
        if (write) {
            write(dm());
            for (data::Dataset *ds : dm().Datasets())
                if (ds->active() && !ds->editing())
                    ds->refresh();
        }
        main().resize(1366, 768);
        main().show();
        settle();
    }
    ~ShownProgram()
    {
        reports::VistaPreviaHook = nullptr;
        for (QMdiSubWindow *w : main().MdiArea->subWindowList())
            w->close();
        settle();
    }
    ShownProgram(const ShownProgram &) = delete;
    ShownProgram &operator=(const ShownProgram &) = delete;

    TDMGeneral &dm() { return *program.session.general; }
    TFrmMain &main() { return program.main(); }
    // The value of `result` in the row of `table` whose `key` is `value`, read afresh.
    QVariant field(const char *table, const char *key, const QVariant &value, const char *result)
    {
        data::Table t(*dm().BravonettaGeneral, QString::fromLatin1(table));
        t.open();
        return t.lookup(QString::fromLatin1(key), {value}, QString::fromLatin1(result));
    }
    int rows(const char *table)
    {
        data::Table t(*dm().BravonettaGeneral, QString::fromLatin1(table));
        t.open();
        return t.recordCount();
    }
};

// The listing frame the report chooser `w` docks, the chooser checked on the way: its caption,
// its preview button enabled, no warning shown; `filas` gets the names of its catalogue rows.
template <class Frame>
Frame *frameOf(QWidget &w, const QString &caption, QStringList *filas = nullptr)
{
    auto *chooser = qobject_cast<TFrmSelectInformes *>(&w);
    EXPECT_TRUE(chooser);
    if (!chooser)
        return nullptr;
    EXPECT_EQ(chooser->windowTitle(), caption);
    if (filas)
        for (const reports::FilaCatalogo &f : chooser->Filas())
            *filas << f.nombre;
    auto *frame = qobject_cast<Frame *>(chooser->FrameListado());
    EXPECT_TRUE(frame);
    EXPECT_TRUE(chooser->PrevBtn->isEnabled());
    EXPECT_FALSE(chooser->AvisoLbl->isVisible());
    return frame;
}

} // namespace apptest
