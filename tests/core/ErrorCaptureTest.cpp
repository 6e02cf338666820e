// Capture of unexpected errors: the error file's layout and numbering, the folder it
// goes to, the watcher's handling of exceptions from event handlers, fatal signals in
// a child process, and the error dialog's buttons.

#include "core/ErrorCapture.h"
#include "core/ErrorFile.h"
#include "core/PimbrelError.h"
#include "core/ui/ExceptionWatcher.h"
#include "core/ui/TFrmErrorPrint.h"
#include "core/ui/TfrmShowException.h"
#include "support/QtPrinters.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "xbase/Error.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace core;

namespace {

// Follows an error from where it is raised to what the user and the disk get. ErrorCapture writes
// a numbered text file and passes the result to a UI object; the watcher feeds it exceptions from
// event handlers; the fatal handlers write the same layout when the process dies. ErrorCaptureTest
// works on its own capture with a recording UI, while WatcherTest borrows the process-wide
// errorCapture() and puts it back. Fatal errors run in forked children, and the dialog tests
// replace the mail launcher and the printer. The computer description is fixed so that the end of
// each file can be compared line by line.
const ComputerDescription kComputer{QStringLiteral("OBRA-PC"), QStringLiteral("maria"),
                                    QStringLiteral("Debian GNU/Linux 12 - Linux 6.1")};

// A file that cannot be opened gives a null string, so the failure shows in the caller's
// comparison.
QString readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// Lines of an error file; the file must use "\r\n" throughout and end with one.
QStringList fileLines(const QString &path)
{
    QString text = readAll(path);
    EXPECT_TRUE(text.endsWith(QLatin1String("\r\n"))) << path.toStdString();
    // Once each "\r\n" pair is removed, a newline that is left must have stood alone.
    EXPECT_FALSE(QString(text).remove(QLatin1String("\r\n")).contains(QLatin1Char('\n')));
    // Cuts the final "\r\n", which would otherwise give an empty last entry in the split.
    text.chop(2);
    return text.split(QLatin1String("\r\n"));
}

// The seven lines that close an error file written with kComputer. It gives no memory figure, so
// that line ends after the colon and a blank.
const QStringList kTail{QStringLiteral("------------------- Ordenador -------------------"),
                        QStringLiteral("Nombre  : OBRA-PC"),
                        QStringLiteral("Usuario : maria"),
                        QStringLiteral("Memoria Total : "),
                        QStringLiteral("-------------- Sistema Operativo ----------------"),
                        QStringLiteral("WinVer  : Debian GNU/Linux 12 - Linux 6.1"),
                        QStringLiteral("=================================================")};

// Keeps one list for each way an error can reach the user, so a test can check both the route
// taken and that the others stayed empty. The three dialog lists grow together: the same index in
// each belongs to the same call.
struct RecordingUi : ErrorCaptureUi {
    QStringList databaseBoxes;
    QStringList dialogTexts, dialogLabels, dialogPaths;
    QStringList failures;
    void showDatabaseError(const QString &m) override { databaseBoxes << m; }
    void showErrorDialog(const QString &t, const QString &l, const QString &p) override
    {
        dialogTexts << t;
        dialogLabels << l;
        dialogPaths << p;
    }
    void showCaptureFailure(const QString &m) override { failures << m; }
};

class ErrorCaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        capture.folders = {dir.path()};
        // A path outside the temporary folder, so error files written by these tests do not lie
        // next to the program.
        capture.programPath = QStringLiteral("/opt/bravonetta/Bravonetta");
        capture.computer = [] { return kComputer; };
    }
    QString file(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    ErrorCapture capture;
    RecordingUi ui;
};

TEST_F(ErrorCaptureTest, ProgramErrorWritesNumberedFilesWithTheFixedLayout)
{
    // The stack lines are given ready made, so the layout check does not depend on a real stack
    // trace.
    const ReportedError error{QStringLiteral("División por cero"), ErrorKind::Program,
                              {QStringLiteral("4011A0: Bravonetta - TFrmMain.cpp:10 - TFrmMain::Calcula()"),
                               QStringLiteral("4022B0: libQt6Widgets.so.6 - ? - QWidget::event(QEvent*)")}};
    capture.handle(error, ui);

    const QStringList lines = fileLines(file(QStringLiteral("err000.txt")));
    // Eight lines come before the closing block: program, blank, date, blank, message, blank and
    // the two stack lines. With the seven of kTail that makes 15.
    ASSERT_EQ(lines.size(), 8 + kTail.size());
    EXPECT_EQ(lines[0], QStringLiteral("Programa :/opt/bravonetta/Bravonetta"));
    EXPECT_EQ(lines[1], QString());
    // Only the shape of the date is checked, since its value is the moment of the run.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Fecha : \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$"))
                    .match(lines[2])
                    .hasMatch())
        << lines[2].toStdString();
    EXPECT_EQ(lines[3], QString());
    EXPECT_EQ(lines[4], QStringLiteral("División por cero"));
    EXPECT_EQ(lines[5], QString());
    EXPECT_EQ(lines[6], error.stack[0]);
    EXPECT_EQ(lines[7], error.stack[1]);
    EXPECT_EQ(lines.mid(8), kTail);

    // The dialog gets the message, the stack and the file.
    ASSERT_EQ(ui.dialogTexts.size(), 1);
    // The message, a blank line and the stack, with "\r\n" also after the last stack line.
    // TextoPila must keep exactly this text.
    EXPECT_EQ(ui.dialogTexts[0], QStringLiteral("División por cero\r\n\r\n") + error.stack.join(QStringLiteral("\r\n"))
                                     + QStringLiteral("\r\n"));
    EXPECT_EQ(ui.dialogPaths[0], file(QStringLiteral("err000.txt")));
    EXPECT_EQ(capture.TextoPila, ui.dialogTexts[0]);

    // The next error takes the next number; a gap is filled first.
    capture.handle(error, ui);
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("err001.txt"))));
    // Now 000 and 002 are free and 001 is taken. The lowest free number wins, so the next error
    // goes to err000 and err002 must not appear.
    QFile::remove(file(QStringLiteral("err000.txt")));
    capture.handle(error, ui);
    EXPECT_EQ(ui.dialogPaths.last(), file(QStringLiteral("err000.txt")));
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("err002.txt"))));
    EXPECT_TRUE(ui.databaseBoxes.isEmpty());
    EXPECT_TRUE(ui.failures.isEmpty());
}

TEST_F(ErrorCaptureTest, DatabaseErrorsShowABoxUnlessSilencedAndNeverWriteAFile)
{
    // Silencing makes a difference for database errors only; an abort shows nothing in either
    // case.
    const struct {
        ErrorKind kind;
        bool silenced;
        int boxes;
    } cases[] = {
        {ErrorKind::Database, false, 1},
        {ErrorKind::Database, true, 0},
        {ErrorKind::Abort, false, 0},
        {ErrorKind::Abort, true, 0},
    };
    for (const auto &c : cases) {
        // A fresh recorder for each case, so that boxes from earlier cases are not counted.
        RecordingUi local;
        capture.SinAvisosBD = c.silenced;
        capture.handle({QStringLiteral("Obras: Error 5035 - Registro bloqueado por otro usuario"), c.kind, {}}, local);
        EXPECT_EQ(local.databaseBoxes.size(), c.boxes) << int(c.kind) << c.silenced;
        EXPECT_TRUE(local.dialogTexts.isEmpty());
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(ErrorCaptureTest, AllThousandNamesTakenReusesTheOldestAndDropsItsPicture)
{
    // Puts the times safely in the past: err000 gets the base time, err999 gets 999 seconds more,
    // and err537 a whole day less. The oldest file is thus neither the first nor the last by
    // number.
    const QDateTime base = QDateTime::currentDateTime().addDays(-10);
    for (int i = 0; i < 1000; ++i) {
        QFile f(file(QStringLiteral("err%1.txt").arg(i, 3, 10, QLatin1Char('0'))));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("viejo");
        // The text must reach the disk before the time is set; written later, on closing, it would
        // bring the modification time up to now.
        f.flush();
        // err537 is the oldest; the others are newer by their number.
        f.setFileTime(i == 537 ? base.addDays(-1) : base.addSecs(i), QFileDevice::FileModificationTime);
    }
    // A picture shares the number of its error file. It shows the old error, so it has to go when
    // the number is used again.
    QFile pic(file(QStringLiteral("err537.jpg")));
    ASSERT_TRUE(pic.open(QIODevice::WriteOnly));
    pic.close();

    // The old text is replaced, not added to. The neighbour err536 must stay untouched and no name
    // with four digits may appear.
    const WrittenErrorFile written = writeErrorFile(QStringLiteral("nuevo\r\n"), {dir.path()});
    EXPECT_EQ(written.fileName, QStringLiteral("err537.txt"));
    EXPECT_TRUE(written.reused);
    EXPECT_EQ(readAll(written.path), QStringLiteral("nuevo\r\n"));
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("err537.jpg"))));
    EXPECT_EQ(readAll(file(QStringLiteral("err536.txt"))), QStringLiteral("viejo"));
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("err1000.txt"))));
}

TEST_F(ErrorCaptureTest, AFolderThatTakesNoFileFallsBackToTheNextAndNoneIsAnError)
{
    // A plain file stands where a folder should be: nothing can be created below it.
    QFile blocker(file(QStringLiteral("no-es-carpeta")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A path that runs through a plain file fails for every user, root included, which a folder
    // without write permission would not.
    const QString refused = blocker.fileName() + QStringLiteral("/programa");
    // Neither level of this path exists yet, so finding the file there also shows that the folders
    // are created on demand.
    const QString userFolder = file(QStringLiteral("usuario/datos"));

    capture.folders = {refused, userFolder};
    capture.handle({QStringLiteral("Fallo"), ErrorKind::Program, {}}, ui);
    ASSERT_EQ(ui.dialogPaths.size(), 1);
    EXPECT_EQ(ui.dialogPaths[0], userFolder + QStringLiteral("/err000.txt"));
    // Not in the program's folder: the dialog names the whole path.
    EXPECT_EQ(ui.dialogLabels[0], ui.dialogPaths[0]);

    // With no usable folder left, the error goes to the failure box, which must still carry the
    // original message. The dialog count stays at the one from the first call.
    capture.folders = {refused};
    capture.handle({QStringLiteral("Fallo"), ErrorKind::Program, {}}, ui);
    ASSERT_EQ(ui.failures.size(), 1);
    EXPECT_TRUE(ui.failures[0].contains(QStringLiteral("Fallo")));
    EXPECT_EQ(ui.dialogPaths.size(), 1);
}

// ---------------------------------------------------------------------------
// The watcher, through the application's event delivery.

class ThrowingWidget : public QWidget {
public:
    enum Kind { Program, Database, Refusal };
    Kind kind = Program;

protected:
    bool event(QEvent *e) override
    {
        // Only the test's own User event throws; any other event the widget receives is handled as
        // usual.
        if (e->type() == QEvent::User)
            throwFromHandler();
        return QWidget::event(e);
    }
    // Not inlined, so that it keeps a stack frame of its own: a test looks for its name in the
    // first stack line.
    __attribute__((noinline)) void throwFromHandler()
    {
        // Three kinds of exception for three outcomes: a database box, a plain message about the
        // user's input, and the full dialog with an error file.
        if (kind == Database)
            throw xbase::LockError("Obras", "Obras: Error 5035 - Registro bloqueado por otro usuario");
        if (kind == Refusal)
            throw core::Refusal(QStringLiteral("No existe la obra 001/2026"));
        throw core::Error(QStringLiteral("Importe fuera de rango"));
    }
};

// errorCapture() is shared by the whole process, so SetUp keeps a copy and TearDown puts it back.
// Without this, later tests would write to a folder that no longer exists.
class WatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        saved = errorCapture();
        errorCapture().folders = {dir.path()};
        errorCapture().computer = [] { return kComputer; };
        errorCapture().SinAvisosBD = false;
        // When a handler catches an exception, the frames that threw it are already unwound. The
        // stack has to be recorded at the throw, and this switches that on.
        setThrowStackCapture(true);
        // With no handler set, the watcher takes its own path to the dialog and boxes, which is
        // what most of these tests look at.
        setExceptionHandler(nullptr);
    }
    void TearDown() override
    {
        setThrowStackCapture(false);
        errorCapture() = saved;
    }
    QTemporaryDir dir;
    ErrorCapture saved;
};

TEST_F(WatcherTest, ExceptionInAnEventHandlerWritesTheFileWithItsThrowStackAndShowsTheDialog)
{
    ThrowingWidget widget;
    QStringList shown;
    // Starts as true so that the later check for false proves that the dialog was really read.
    bool screenshotChecked = true;
    // Two rounds, to see that the next error gets err001 and that the watcher still works after
    // the first one.
    for (int round = 0; round < 2; ++round) {
        // The dialog is modal: read and close it from inside its own event loop.
        QTimer::singleShot(0, [&] {
            // Where no active modal widget is reported, the visible top-level windows are searched
            // for the dialog instead.
            auto *dialog = dynamic_cast<TfrmShowException *>(QApplication::activeModalWidget());
            if (!dialog) {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *d = dynamic_cast<TfrmShowException *>(w); d && d->isVisible())
                        dialog = d;
            }
            // This leaves only the lambda, not the test; the check on the size of shown catches
            // the missing dialog outside.
            ASSERT_NE(dialog, nullptr);
            shown << dialog->Memo1->toPlainText();
            screenshotChecked = dialog->ScreenShotChk->isChecked();
            // Closing the dialog ends its event loop; until then deliverWatched() does not return.
            dialog->BtnOkClick();
        });
        QEvent event(QEvent::User);
        // An event whose handler threw is reported as not handled, and the exception itself must
        // not get out.
        EXPECT_FALSE(deliverWatched(&widget, &event));
    }

    ASSERT_EQ(shown.size(), 2);
    EXPECT_FALSE(screenshotChecked);
    // The text box gives back plain "\n" where the message had "\r\n".
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Importe fuera de rango\n\n")));
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral("(Fichero Error : ") + dir.filePath(QStringLiteral("err000.txt"))
                                  + QStringLiteral(")")))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[1].contains(QStringLiteral("err001.txt")));

    const QStringList lines = fileLines(dir.filePath(QStringLiteral("err000.txt")));
    ASSERT_GT(lines.size(), 7);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Programa :")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Fecha : ")));
    EXPECT_EQ(lines[4], QStringLiteral("Importe fuera de rango"));
    EXPECT_EQ(lines[5], QString());
    // The first stack line is where it was thrown, not where it was caught.
    EXPECT_TRUE(lines[6].contains(QStringLiteral("ThrowingWidget::throwFromHandler"))) << lines[6].toStdString();
    // The parts are an address in upper-case hexadecimal, the module, the source file with its
    // line, and the function.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]+: test_core - ErrorCaptureTest.cpp:\\d+ - "))
                    .match(lines[6])
                    .hasMatch())
        << lines[6].toStdString();
    // Counted from the end, because the number of stack lines in between varies.
    EXPECT_EQ(lines.mid(lines.size() - kTail.size()), kTail);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("err000.jpg"))));
}

TEST_F(WatcherTest, DatabaseErrorFromAHandlerShowsItsBoxOrNothingWhenSilenced)
{
    ThrowingWidget widget;
    widget.kind = ThrowingWidget::Database;
    for (bool silenced : {false, true}) {
        // Takes the place of the real message boxes while the scope lives. It is new in each
        // round, so the entries belong to that round alone.
        data::ScriptedPrompt boxes;
        data::PromptScope scope(boxes);
        errorCapture().SinAvisosBD = silenced;
        QEvent event(QEvent::User);
        deliverWatched(&widget, &event);
        if (silenced) {
            EXPECT_TRUE(boxes.entries().empty());
        } else {
            ASSERT_EQ(boxes.entries().size(), 1u);
            EXPECT_EQ(boxes.entries()[0].caption, QStringLiteral("Error"));
            EXPECT_EQ(boxes.entries()[0].text, QStringLiteral("Obras: Error 5035 - Registro bloqueado por otro usuario"));
        }
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(WatcherTest, RefusalOfUserInputIsAPlainMessageEvenWhenSilencedAndWritesNoFile)
{
    ThrowingWidget widget;
    widget.kind = ThrowingWidget::Refusal;
    for (bool silenced : {false, true}) {
        // SinAvisosBD silences database errors but not refusals: the user must learn why the input
        // was not taken, so one box is expected in both rounds.
        data::ScriptedPrompt boxes;
        data::PromptScope scope(boxes);
        errorCapture().SinAvisosBD = silenced;
        QEvent event(QEvent::User);
        deliverWatched(&widget, &event);
        ASSERT_EQ(boxes.entries().size(), 1u) << silenced;
        EXPECT_EQ(boxes.entries()[0].caption, QStringLiteral("Error de Datos"));
        EXPECT_EQ(boxes.entries()[0].text, QStringLiteral("No existe la obra 001/2026"));
    }
    // No "Error de Programa" dialog was needed, and no error file was written.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(WatcherTest, MainWindowHandlerTakesOverAndClassifiersDecideTheKind)
{
    struct Recorder : ExceptionHandler {
        QList<ReportedError> seen;
        void handleException(const ReportedError &e) override { seen << e; }
    } recorder;
    // Derives from std::runtime_error, so without the classifier below it would be reported as a
    // program error like the second exception.
    struct Cancelled : std::runtime_error {
        Cancelled() : std::runtime_error("cancelado") {}
    };
    // A classifier gets the exception only as a pointer and has to rethrow it to learn its type.
    // For types it does not know it returns nullopt, which leaves the decision to the rest of the
    // capture.
    addExceptionClassifier([](const std::exception_ptr &p) -> std::optional<ErrorKind> {
        try {
            std::rethrow_exception(p);
        } catch (const Cancelled &) {
            return ErrorKind::Abort;
        } catch (...) {
        }
        return std::nullopt;
    });
    setExceptionHandler(&recorder);
    for (int i = 0; i < 2; ++i) {
        try {
            if (i == 0)
                throw Cancelled();
            throw std::runtime_error("otra cosa");
        } catch (...) {
            // Must run inside a catch block, as only there is an exception current.
            reportCurrentException();
        }
    }
    // The recorder is a local object, so the pointer to it is cleared before the test returns.
    setExceptionHandler(nullptr);
    ASSERT_EQ(recorder.seen.size(), 2);
    EXPECT_EQ(recorder.seen[0].kind, ErrorKind::Abort);
    EXPECT_EQ(recorder.seen[1].kind, ErrorKind::Program);
    EXPECT_EQ(recorder.seen[1].message, QStringLiteral("otra cosa"));
    EXPECT_FALSE(recorder.seen[1].stack.isEmpty());
}

// ---------------------------------------------------------------------------
// Fatal errors, each in a child process that ends by them.

// Runs `body` in a child with the fatal handlers installed for `folder`; returns the
// child's wait status.
template <typename Body>
int runChild(const QString &folder, Body body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A core size limit of zero keeps these deliberate crashes from leaving core files behind.
        rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::close(STDERR_FILENO); // the child's notice is not part of the test output
        // Set after the fork, so the change stays in the child's copy of memory and the parent's
        // capture is not touched.
        errorCapture().folders = {folder};
        errorCapture().computer = [] { return kComputer; };
        installFatalErrorHandlers();
        // If the body returns, the child leaves at once through _exit(0), without running the
        // remaining tests or the exit handlers. The parent then sees a normal exit, and the
        // caller's check for a signal fails.
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

TEST(FatalErrors, SegmentationFaultLeavesAnErrorFileWithTheStack)
{
    QTemporaryDir dir;
    const int status = runChild(dir.path(), [] {
        // A page without access rights: writing to it faults on any machine (address
        // zero may be mapped on some).
        void *page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // The pointer itself is volatile, so the compiler must read it at run time and cannot
        // reason about the address to drop the write.
        int *volatile nowhere = static_cast<int *>(page);
        *nowhere = 42;
    });
    // The process has to end by the signal itself, not by an ordinary exit: the handler writes its
    // file and then lets the signal take its course.
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);

    const QStringList lines = fileLines(dir.filePath(QStringLiteral("err000.txt")));
    ASSERT_GT(lines.size(), 8);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Programa :")) && lines[0].endsWith(QStringLiteral("test_core")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Fecha : \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$"))
                    .match(lines[2])
                    .hasMatch())
        << lines[2].toStdString();
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("Error fatal del programa: señal SIGSEGV"))) << lines[4].toStdString();
    EXPECT_EQ(lines[5], QString());
    // A fatal signal gives "?" in place of the source file and line that a recorded throw has.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]+: test_core - \\? - ")).match(lines[6]).hasMatch())
        << lines[6].toStdString();
    EXPECT_EQ(lines.mid(lines.size() - kTail.size()), kTail);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST(FatalErrors, ExceptionEscapingAThreadIsWrittenOnceWithItsMessage)
{
    QTemporaryDir dir;
    // Set before the fork, so the child inherits it; the parent switches it off again once the
    // child is done.
    setThrowStackCapture(true);
    const int status = runChild(dir.path(), [] {
        // An exception that leaves a thread's function calls std::terminate, so join() never
        // returns in the child and the process ends with SIGABRT.
        std::thread([] { throw std::runtime_error("Fallo en segundo plano"); }).join();
    });
    setThrowStackCapture(false);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    // The terminate handler wrote it; the abort that follows adds no second file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("err000.txt")});
    const QStringList lines = fileLines(dir.filePath(QStringLiteral("err000.txt")));
    ASSERT_GT(lines.size(), 6);
    EXPECT_EQ(lines[4], QStringLiteral("Fallo en segundo plano"));
}

// ---------------------------------------------------------------------------
// The error dialog.

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        errorFile = dir.filePath(QStringLiteral("err004.txt"));
        QFile f(errorFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Programa :/opt/Bravonetta\r\n\r\nFecha : 01/02/2024 10:00:00\r\n\r\nFallo de prueba\r\n");
        f.close();
        // The arguments are the text, the name shown to the user and the full path. The path is
        // what the picture, mail and print tests depend on.
        dialog.setError(QStringLiteral("Fallo de prueba\r\n\r\n"), QStringLiteral("err004.txt"), errorFile);
    }
    QTemporaryDir dir;
    QString errorFile;
    TfrmShowException dialog;
};

TEST_F(DialogTest, ShowsTextAndFileAndKeepsAPictureOnlyWhenAsked)
{
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Error de Programa"));
    EXPECT_EQ(dialog.Memo1->toPlainText(), QStringLiteral("Fallo de prueba\n\n(Fichero Error : err004.txt)"));
    EXPECT_FALSE(dialog.ScreenShotChk->isChecked());
    const QString picture = dir.filePath(QStringLiteral("err004.jpg"));

    // The box is unchecked here, so closing must not leave a picture. The same dialog is then used
    // again with the box checked.
    dialog.BtnOkClick();
    EXPECT_FALSE(QFile::exists(picture));

    dialog.show();
    dialog.ScreenShotChk->setChecked(true);
    dialog.BtnOkClick();
    QFile jpg(picture);
    ASSERT_TRUE(jpg.open(QIODevice::ReadOnly));
    // These three bytes open a JPEG file. Loading it as an image afterwards shows that the rest
    // can be decoded too.
    EXPECT_TRUE(jpg.read(3).startsWith("\xFF\xD8\xFF"));
    EXPECT_FALSE(QImage(picture).isNull());
}

TEST_F(DialogTest, SendHandsFileAndPictureToTheComposerAndReportsAFailedStart)
{
    QString program;
    QStringList args;
    // The launcher refers to this variable, so setting it to false later makes the same launcher
    // report a failed start.
    bool startResult = true;
    setMailLauncher([&](const QString &p, const QStringList &a) {
        program = p;
        args = a;
        return startResult;
    });
    setCompanyNameProvider([] { return QStringLiteral("Construcciones Pérez"); });
    data::ScriptedPrompt boxes;
    data::PromptScope scope(boxes);

    dialog.show();
    dialog.ScreenShotChk->setChecked(true);
    dialog.SendBtnClick();
    EXPECT_EQ(program, QStringLiteral("xdg-email"));
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // The order is part of the check: options first, then the error file, then the picture because
    // its box is checked, and the address last.
    EXPECT_EQ(args, (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"),
                                 QStringLiteral("Error de Aplicación : ") + exe, QStringLiteral("--body"),
                                 QStringLiteral("Cliente : Construcciones Pérez"), QStringLiteral("--attach"),
                                 errorFile, QStringLiteral("--attach"), dir.filePath(QStringLiteral("err004.jpg")),
                                 supportAddress()}));
    EXPECT_TRUE(boxes.entries().empty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    startResult = false;
    dialog.ScreenShotChk->setChecked(false);
    dialog.SendBtnClick();
    // The first sending left no box, so this single one belongs to the failed start.
    ASSERT_EQ(boxes.entries().size(), 1u);
    EXPECT_EQ(boxes.entries()[0].text, QStringLiteral("Error MAPI al enviar e-mail"));
    EXPECT_EQ(boxes.entries()[0].caption, QStringLiteral("Error de Programa"));

    // Both hooks outlive the test, and the launcher refers to its local variables, so they are
    // cleared before those go.
    setMailLauncher(nullptr);
    setCompanyNameProvider(nullptr);
}

TEST(ErrorMail, ArgumentsAreCutAndOnlyPlainAddressesAccepted)
{
    const QStringList args = errorMailArguments(QStringLiteral("soporte@ejemplo.es"), QString(300, QLatin1Char('x')),
                                                QString(300, QLatin1Char('y')), {});
    // Entry 2 is the subject and entry 4 the body, each behind its option name; both are cut from
    // 300 characters to 255.
    EXPECT_EQ(args[2].size(), 255);
    EXPECT_EQ(args[4].size(), 255);
    EXPECT_EQ(args.last(), QStringLiteral("soporte@ejemplo.es"));
    // The address goes to the mail command as a bare argument. One starting with "-" would be read
    // as an option, and a "?" would add further mail fields, so each of these throws.
    for (const char *bad : {"--attach=/etc/passwd", "-x@ejemplo.es", "soporte@ejemplo.es?attach=/etc/shadow",
                            "soporte ejemplo.es", ""})
        EXPECT_THROW(errorMailArguments(QString::fromUtf8(bad), QStringLiteral("B"), QString(), {}), core::Error) << bad;
}

TEST_F(DialogTest, PrintsTheFileLines)
{
    const QString pdf = dir.filePath(QStringLiteral("impreso.pdf"));
    // Gives the dialog a printer that writes to a PDF file, so the test needs no real printer and
    // can read the result.
    setErrorPrinterFactory([&] {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return printer;
    });
    dialog.ImprimirBtnClick();
    setErrorPrinterFactory(nullptr);
    ASSERT_TRUE(QFile::exists(pdf));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // The text is compared only where pdftotext can be started and succeeds; elsewhere the test is
    // content with the PDF being there.
    if (text.waitForFinished(10000) && text.exitCode() == 0) {
        const QString out = QString::fromUtf8(text.readAllStandardOutput());
        EXPECT_TRUE(out.contains(QStringLiteral("Programa :/opt/Bravonetta"))) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("Fallo de prueba")));
    }
}

} // namespace
