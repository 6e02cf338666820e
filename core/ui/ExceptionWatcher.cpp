/*
 * Turns an exception or a fatal signal into a message for the user and an error file. A caught
 * exception goes from deliverWatched to reportCurrentException, which has it described (kind,
 * message, stack) and passes it to the current handler. One that nobody catches ends in
 * onTerminate, which writes the file itself and then aborts. A fatal signal ends in
 * fatalSignalHandler, which takes its texts and paths from g_fatal, filled beforehand by
 * installFatalErrorHandlers. Atomic flags shared by these last two paths keep one crash from being
 * written twice.
 */
#include "core/ui/ExceptionWatcher.h"

#include "core/PimbrelError.h"
#include "core/ui/TfrmShowException.h"
#include "data/DataError.h"
#include "platform/SharedLibrary.h"
#include "widgets/MessageBox.h"
#include "xbase/Error.h"

#include <QDir>
#include <QGuiApplication>
#include <QThread>
#include <QFileInfo>
#include <QTimeZone>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <elfutils/libdwfl.h>
#include <execinfo.h>
#include <mutex>
#include <optional>
#include <unistd.h>
#include <vector>

namespace core {

namespace detail {
// The switch and the reader of the per-thread stack that the program's own __cxa_throw keeps. A
// recorded stack stays until the thread's next recorded throw, so it must be read before anything
// else throws.
void enableThrowCapture();
void disableThrowCapture();
int lastThrowTrace(void **out, int max);
} // namespace detail

namespace {

// The throw hook keeps at most this many frames too, so a recorded stack is copied whole.
constexpr int kMaxFrames = 64;

// ---------------------------------------------------------------------------
// Handlers and classifiers

class DefaultHandler final : public ExceptionHandler, public ErrorCaptureUi {
public:
    // Passes itself as the user interface as well, so that the error capture can show its messages
    // through the routines below.
    void handleException(const ReportedError &error) override { errorCapture().handle(error, *this); }
    void showDatabaseError(const QString &message) override { MessageBox::Error(message, QStringLiteral("Error")); }
    void showRefusal(const QString &message) override { MessageBox::Error(message, QStringLiteral("Error de Datos")); }
    void showErrorDialog(const QString &text, const QString &fileLabel, const QString &filePath) override
    {
        MuestraExcepcion(text, fileLabel, filePath);
    }
    void showCaptureFailure(const QString &message) override { MessageBox::Error(message); }
};

// Null stands for the default handler. The pointer is read anew for each report, so a replacement
// counts from the next one.
ExceptionHandler *g_handler = nullptr;

// A static inside the function exists from the first call on, so a classifier can be added even
// while other static objects are being built.
std::vector<ExceptionClassifier> &classifiers()
{
    static std::vector<ExceptionClassifier> list;
    return list;
}

// An added classifier comes before the types known here and can therefore give even a DataError
// another kind.
ErrorKind classify(const std::exception_ptr &p)
{
    for (const auto &c : classifiers())
        if (auto kind = c(p))
            return *kind;
    // The exception is thrown again so that the catch clauses can test its type. This does not
    // pass through __cxa_throw, so the stack recorded at the real throw survives.
    try {
        std::rethrow_exception(p);
    } catch (const data::AbortError &) {
        return ErrorKind::Abort;
    } catch (const core::Refusal &) {
        return ErrorKind::Refusal;
    } catch (const data::DataError &) {
        return ErrorKind::Database;
    } catch (const xbase::Error &) {
        return ErrorKind::Database;
    } catch (...) {
    }
    return ErrorKind::Program;
}

// Gives the readable form of a C++ symbol: "_ZN4core12currentStackEi" becomes
// "core::currentStack(int)". A name that is not mangled, such as "main", fails to convert and
// comes back as it is; null gives an empty string.
QString demangle(const char *name)
{
    if (!name)
        return QString();
    int status = 0;
    char *plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    QString result = QString::fromUtf8(status == 0 && plain ? plain : name);
    // The runtime allocates the text with malloc, so it goes back through free, which also accepts
    // the null of a failed conversion.
    std::free(plain);
    return result;
}

// ---------------------------------------------------------------------------
// Fatal signals: everything the handler writes is prepared at installation.

struct FatalContext {
    // The paths are kept as zero-terminated bytes in fixed arrays, so the signal handler can pass
    // them on without converting or allocating.
    char folders[2][4096] = {};
    int folderCount = 0;
    std::string head;  // "Programa :..." and the empty line
    std::string tail;  // the computer block
    long utcOffset = 0; // seconds east of UTC when installed
    // The error-file viewer, started after a fatal signal so that the user sees what
    // happened; empty without a display (offscreen runs, tests).
    char viewer[4096] = {};
};

// Filled by installFatalErrorHandlers and read by the signal handler. The first filling comes
// before the handlers are installed, so they never find it unprepared.
FatalContext g_fatal;
std::atomic<bool> g_fatalInstalled{false};
// Set by the first fatal signal and never cleared: a second fault, for example inside the handler
// itself, skips the report and goes on to the default action.
std::atomic<bool> g_inFatal{false};
// Set by onTerminate before it writes its report, so that the SIGABRT of the abort() that follows
// does not write a second file.
std::atomic<bool> g_alreadyReported{false};
// A thread that has used up its own stack has no room left for a handler, so the handler gets this
// memory instead.
alignas(16) char g_altStack[64 * 1024];

// write() may take just part of the text or be interrupted by a signal, so it is repeated until
// everything is out. Another failure drops the rest without a word.
void rawWrite(int fd, const char *text, size_t n) noexcept
{
    while (n > 0) {
        const ssize_t w = ::write(fd, text, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return;
        text += w;
        n -= size_t(w);
    }
}

void rawWrite(int fd, const char *text) noexcept
{
    rawWrite(fd, text, std::strlen(text));
}

// Writes upper-case hexadecimal without prefix or padding, filling the buffer from its end: 0x1AF
// gives "1AF". The loop tests at its end so that 0 still gives one digit.
void rawHex(int fd, uintptr_t value) noexcept
{
    char buf[2 * sizeof value + 1];
    int i = sizeof buf - 1;
    buf[i] = '\0';
    do {
        buf[--i] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    } while (value && i > 0);
    rawWrite(fd, buf + i);
}

// `width` is the least number of digits, filled up with zeros; a longer number is not cut. With 7
// and width 2 the first pass stores '7' and the second '0', because width is still 1, giving "07".
// The value must not be negative, as no sign is written.
void rawDecimal(int fd, long value, int width) noexcept
{
    char buf[24];
    int i = sizeof buf - 1;
    buf[i] = '\0';
    do {
        buf[--i] = char('0' + value % 10);
        value /= 10;
        --width;
    } while ((value || width > 0) && i > 0);
    rawWrite(fd, buf + i);
}

// "dd/MM/yyyy HH:mm:ss" of local time without the time-zone machinery (it locks).
void rawDate(int fd) noexcept
{
    long t = long(::time(nullptr)) + g_fatal.utcOffset;
    long days = t / 86400;
    long secs = t % 86400;
    // Division rounds towards zero, so a time before 1970 leaves a negative rest, which is moved
    // to the previous day. For t = -1 the rest -1 becomes 86399 on day -1, that is 23:59:59.
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01.
    days += 719468;
    // Counts in eras of 400 years, 146097 days each, with years that begin on 1 March so that the
    // leap day comes last. Day 0 is 719468 after the shift: era 4, doe 135080, yoe 369, doy 306
    // and mp 10, hence day 1, month 1 and, with the one added for January and February, year 1970.
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long doe = days - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const long day = doy - (153 * mp + 2) / 5 + 1;
    const long month = mp < 10 ? mp + 3 : mp - 9;
    const long year = yoe + era * 400 + (month <= 2);
    rawDecimal(fd, day, 2);
    rawWrite(fd, "/");
    rawDecimal(fd, month, 2);
    rawWrite(fd, "/");
    rawDecimal(fd, year, 4);
    rawWrite(fd, " ");
    rawDecimal(fd, secs / 3600, 2);
    rawWrite(fd, ":");
    rawDecimal(fd, secs / 60 % 60, 2);
    rawWrite(fd, ":");
    rawDecimal(fd, secs % 60, 2);
}

const char *signalText(int sig) noexcept
{
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV (acceso a memoria no válido)";
    case SIGBUS:
        return "SIGBUS (error de bus)";
    case SIGFPE:
        return "SIGFPE (error aritmético, división por cero)";
    case SIGILL:
        return "SIGILL (instrucción no válida)";
    case SIGABRT:
        return "SIGABRT (programa abortado)";
    }
    return "desconocida";
}

// The result points into `path` and nothing is allocated, so it suits the signal handler too.
// "/usr/lib/libc.so.6" gives "libc.so.6"; a path without a slash is returned whole.
const char *baseName(const char *path) noexcept
{
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Writes the error file piece by piece straight to the descriptor. When no file can be opened the
// report is skipped, but the signal still takes its default course at the end.
void fatalSignalHandler(int sig, siginfo_t *info, void *) noexcept
{
    const int savedErrno = errno;
    if (!g_inFatal.exchange(true) && !g_alreadyReported.load()) {
        void *frames[kMaxFrames];
        const int count = backtrace(frames, kMaxFrames);
        OpenedErrorFile file;
        bool opened = false;
        // The folders are tried in the order they were prepared, and the first that takes a file
        // ends the search.
        for (int i = 0; i < g_fatal.folderCount && !opened; ++i)
            opened = openErrorFileIn(g_fatal.folders[i], file);
        if (opened) {
            const int fd = file.fd;
            rawWrite(fd, g_fatal.head.data(), g_fatal.head.size());
            rawWrite(fd, "Fecha : ");
            rawDate(fd);
            rawWrite(fd, "\r\n\r\nError fatal del programa: señal ");
            rawWrite(fd, signalText(sig));
            // For these signals si_addr holds the address of the fault; for SIGABRT it has no such
            // meaning and is left out.
            if (sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL) {
                rawWrite(fd, " en la dirección ");
                rawHex(fd, uintptr_t(info ? info->si_addr : nullptr));
            }
            rawWrite(fd, "\r\n\r\n");
            // Frame 0 is this handler, frame 1 the kernel's return trampoline.
            for (int i = count > 2 ? 2 : 0; i < count; ++i) {
                Dl_info dl{};
                // dladdr knows the dynamic symbols alone, so a routine that is not exported has no
                // name here.
                const bool known = ::dladdr(frames[i], &dl) != 0;
                rawHex(fd, uintptr_t(frames[i]));
                rawWrite(fd, ": ");
                rawWrite(fd, known && dl.dli_fname ? baseName(dl.dli_fname) : "?");
                rawWrite(fd, " - ? - ");
                if (known && dl.dli_sname) {
                    rawWrite(fd, dl.dli_sname);
                } else if (known && dl.dli_fbase) {
                    rawWrite(fd, "+");
                    // The offset, unlike the address, does not depend on where the module was
                    // loaded: 7F10002A40 in a module loaded at 7F10000000 gives "+2A40".
                    rawHex(fd, uintptr_t(frames[i]) - uintptr_t(dl.dli_fbase));
                } else {
                    rawWrite(fd, "?");
                }
                rawWrite(fd, "\r\n");
            }
            rawWrite(fd, g_fatal.tail.data(), g_fatal.tail.size());
            ::fsync(fd);
            ::close(fd);
            rawWrite(STDERR_FILENO, "Error fatal del programa; fichero de error: ");
            rawWrite(STDERR_FILENO, file.path);
            rawWrite(STDERR_FILENO, "\n");
            // This process can no longer show a window; the viewer, a program of its own, can.
            if (g_fatal.viewer[0]) {
                // The child just starts a session of its own and becomes the viewer. If that
                // fails, _exit ends it at once, without running the exit routines of the program
                // it is a copy of. The parent does not wait for it.
                const pid_t child = ::fork();
                if (child == 0) {
                    ::setsid();
                    ::execl(g_fatal.viewer, g_fatal.viewer, file.path, static_cast<char *>(nullptr));
                    ::_exit(127);
                }
            }
        }
    }
    // Let the signal do what it would have done: end the program (and dump core).
    ::signal(sig, SIG_DFL);
    // The signal is blocked while its own handler runs, so the one raised next stays pending and
    // strikes, with the default action, when this routine returns.
    errno = savedErrno;
    ::raise(sig);
}

// Reached when an exception finds no catch, and also when std::terminate is called with none in
// flight. In the second case the flag stays unset, and the SIGABRT of abort() makes the signal
// handler write the file.
void onTerminate() noexcept
{
    if (std::current_exception() && !g_alreadyReported.exchange(true)) {
        try {
            const ReportedError error = describeCurrentException();
            QString text = error.message + QStringLiteral("\r\n\r\n");
            for (const QString &line : error.stack)
                text += line + QStringLiteral("\r\n");
            // The file is written before the dialog opens, so the report is kept even if the
            // window fails.
            const WrittenErrorFile file = errorCapture().GrabaFicheroError(text);
            std::fprintf(stderr, "Error no controlado: %s\nFichero de error: %s\n", error.message.toUtf8().constData(),
                         file.path.toUtf8().constData());
            // While the display still works, the user is told before the program ends.
            if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()
                && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
                MuestraExcepcion(text, errorFileLabel(file), file.path);
        } catch (...) {
            // Nothing more can be done: the signal handler may still write its file.
            g_alreadyReported = false;
        }
    }
    std::abort();
}

} // namespace

// ---------------------------------------------------------------------------

bool WatchedApplication::notify(QObject *receiver, QEvent *event)
{
    return deliverWatched(receiver, event);
}

bool deliverWatched(QObject *receiver, QEvent *event)
{
    // The cast is unchecked: the application object must exist and be a QApplication.
    auto *app = static_cast<QApplication *>(QCoreApplication::instance());
    try {
        // Qualified: the plain delivery, not this override again.
        return app->QApplication::notify(receiver, event);
    } catch (...) {
        // Has to stay inside the catch block, where std::current_exception() still gives the
        // exception.
        reportCurrentException();
        // False tells Qt that the event was not handled. The exception must not travel further,
        // since Qt's event loop is not built to let one pass.
        return false;
    }
}

ExceptionHandler &defaultExceptionHandler()
{
    static DefaultHandler handler;
    return handler;
}

// The result is null when the default handler was in use; passing it back later restores that
// state.
ExceptionHandler *setExceptionHandler(ExceptionHandler *handler)
{
    ExceptionHandler *previous = g_handler;
    g_handler = handler;
    return previous;
}

void addExceptionClassifier(ExceptionClassifier classifier)
{
    classifiers().push_back(std::move(classifier));
}

ReportedError describeCurrentException()
{
    ReportedError error;
    const std::exception_ptr current = std::current_exception();
    if (!current) {
        error.message = QStringLiteral("Error desconocido");
        return error;
    }
    error.kind = classify(current);
    // The clauses are tried in order, so the types with their own message() stand before
    // std::exception, whose what() is read as UTF-8.
    try {
        std::rethrow_exception(current);
    } catch (const core::Error &e) {
        error.message = e.message();
    } catch (const data::DataError &e) {
        error.message = e.message();
    } catch (const std::exception &e) {
        error.message = QString::fromUtf8(e.what());
    } catch (...) {
        error.message = QStringLiteral("Excepción desconocida");
    }
    if (error.message.isEmpty())
        error.message = QStringLiteral("Error desconocido");

    void *frames[kMaxFrames];
    const int count = detail::lastThrowTrace(frames, kMaxFrames);
    // With nothing recorded, for example while capture is off, the current stack stands in. The 1
    // drops this routine's frame; currentStack drops its own.
    error.stack = count > 0 ? symbolizeStack(frames, count) : currentStack(1);
    return error;
}

void reportCurrentException()
{
    ExceptionHandler &handler = g_handler ? *g_handler : defaultExceptionHandler();
    try {
        // Describing and handling share one try block, so a failure of either ends in the plain
        // box below.
        handler.handleException(describeCurrentException());
    } catch (...) {
        // The handler failed (no file, no dialog): the user still gets a box.
        QString message = QStringLiteral("Error desconocido");
        try {
            // The exception being handled here is the one that came out of the handler, not the
            // one to be reported, so the box tells why the report failed.
            throw;
        } catch (const std::exception &e) {
            message = QString::fromUtf8(e.what());
        } catch (...) {
        }
        try {
            MessageBox::Error(message);
        } catch (...) {
            std::fprintf(stderr, "%s\n", message.toUtf8().constData());
        }
    }
}

namespace {

// The library that reads routine names and source lines is opened when a report first needs
// it, not at every start. Without it the names come from the dynamic symbol tables alone.
#define BV_DW_ROUTINES(X) \
    X(dwfl_begin) X(dwfl_end) X(dwfl_report_begin) \
    X(dwfl_report_end) X(dwfl_linux_proc_report) X(dwfl_linux_proc_find_elf) \
    X(dwfl_standard_find_debuginfo) X(dwfl_addrmodule) X(dwfl_module_info) \
    X(dwfl_module_addrname) X(dwfl_module_getsrc) X(dwfl_lineinfo)

// Makes the struct Dw with a function pointer for each routine in the list; a further libdw
// routine has to be added there before it can be called through Dw.
BV_LIBRARY_ROUTINES(Dw, BV_DW_ROUTINES)

const Dw *libdw()
{
    // The library is static because the pointers in `api` are good only while it stays loaded.
    // Both are set up on the first call; a failure is kept too, and later calls return null
    // without another try.
    static platform::SharedLibrary library(BV_LIBDW_SONAME);
    static const std::optional<Dw> api = platform::bindRoutines<Dw>(library);
    return api ? &*api : nullptr;
}

} // namespace

// Names the addresses with libdw where it can, and otherwise with dladdr, which gives module and
// routine but no source line. What stays unknown is shown as "?", so every frame gives one line.
QStringList symbolizeStack(void *const *frames, int count)
{
    // libdw is not thread-safe per session; one session per report is cheap enough.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    static char *debuginfoPath = nullptr;
    const Dw *dw = libdw();
    Dwfl_Callbacks callbacks{};
    if (dw) {
        callbacks.find_elf = dw->dwfl_linux_proc_find_elf;
        callbacks.find_debuginfo = dw->dwfl_standard_find_debuginfo;
    }
    callbacks.debuginfo_path = &debuginfoPath;
    Dwfl *dwfl = dw ? dw->dwfl_begin(&callbacks) : nullptr;
    if (dwfl) {
        dw->dwfl_report_begin(dwfl);
        // Both calls return 0 on success. After a failure the session is closed and dwfl is null,
        // so all frames fall back to dladdr instead of using a half-read module list.
        if (dw->dwfl_linux_proc_report(dwfl, ::getpid()) != 0 || dw->dwfl_report_end(dwfl, nullptr, nullptr) != 0) {
            dw->dwfl_end(dwfl);
            dwfl = nullptr;
        }
    }
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        const uintptr_t address = uintptr_t(frames[i]);
        // Return addresses point past the call; the call itself is one byte before.
        const Dwarf_Addr lookup = address > 0 ? address - 1 : address;
        QString module = QStringLiteral("?"), source = QStringLiteral("?"), routine = QStringLiteral("?");
        // A call that does not return can be the last instruction of its routine. The address
        // after it then belongs to the next routine, so looking up the return address itself would
        // name the wrong one.
        Dwfl_Module *mod = dwfl ? dw->dwfl_addrmodule(dwfl, lookup) : nullptr;
        if (mod) {
            const char *mainFile = nullptr;
            const char *name = dw->dwfl_module_info(mod, nullptr, nullptr, nullptr, nullptr, nullptr, &mainFile, nullptr);
            const char *path = mainFile ? mainFile : name;
            if (path)
                module = QString::fromLocal8Bit(baseName(path));
            if (const char *sym = dw->dwfl_module_addrname(mod, lookup))
                routine = demangle(sym);
            if (Dwfl_Line *line = dw->dwfl_module_getsrc(mod, lookup)) {
                int lineNo = 0;
                if (const char *file = dw->dwfl_lineinfo(line, nullptr, &lineNo, nullptr, nullptr, nullptr))
                    source = QString::fromLocal8Bit(baseName(file)) + QLatin1Char(':') + QString::number(lineNo);
            }
        } else {
            Dl_info dl{};
            if (::dladdr(frames[i], &dl)) {
                if (dl.dli_fname)
                    module = QString::fromLocal8Bit(baseName(dl.dli_fname));
                if (dl.dli_sname)
                    routine = demangle(dl.dli_sname);
            }
        }
        lines << formatStackLine(address, module, source, routine);
    }
    if (dwfl)
        dw->dwfl_end(dwfl);
    return lines;
}

QStringList currentStack(int skip)
{
    // The extra entries make room for the frames dropped below: with skip 1, a full array of 72
    // still leaves 70.
    void *frames[kMaxFrames + 8];
    const int count = backtrace(frames, kMaxFrames + 8);
    // The 1 added is this routine's own frame. On a stack shorter than that, the minimum keeps
    // `first` within the filled part and no lines result.
    const int first = std::min(count, skip + 1);
    return symbolizeStack(frames + first, count - first);
}

void setThrowStackCapture(bool on)
{
    if (on)
        detail::enableThrowCapture();
    else
        detail::disableThrowCapture();
}

// Does the work that needs Qt or memory now, so that the signal handler finds it ready. Settings
// of errorCapture() changed later count only after another call.
void installFatalErrorHandlers()
{
    const ErrorCapture &capture = errorCapture();
    FatalContext context;
    for (const QString &folder : capture.folders) {
        if (folder.isEmpty() || context.folderCount >= 2)
            continue;
        QDir().mkpath(folder);
        const QByteArray native = QFile::encodeName(folder);
        // The copy includes the closing zero, so a path may have at most 4095 bytes; a longer one
        // is left out rather than cut.
        if (size_t(native.size()) >= sizeof context.folders[0])
            continue;
        std::memcpy(context.folders[context.folderCount++], native.constData(), size_t(native.size()) + 1);
    }
    const QString program = capture.programPath.isEmpty() ? QCoreApplication::applicationFilePath() : capture.programPath;
    context.head = errorFileHead(QDir::toNativeSeparators(program)).toStdString();
    context.tail = errorFileTail(capture.computer ? capture.computer() : ComputerDescription{}).toStdString();
    context.utcOffset = QDateTime::currentDateTime().offsetFromUtc();
    const QString platform = QGuiApplication::platformName();
    const QString viewer = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Dolvatex"));
    const QByteArray viewerPath = QFile::encodeName(viewer);
    // The viewer must be an executable beside the program, with a path that fits the array.
    // Comparing the canonical paths keeps the viewer from starting itself again when it is the
    // program that crashed.
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal") && QFileInfo(viewer).isExecutable()
        && size_t(viewerPath.size()) < sizeof context.viewer
        && QFileInfo(viewer).canonicalFilePath() != QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath())
        std::memcpy(context.viewer, viewerPath.constData(), size_t(viewerPath.size()) + 1);
    g_fatal = std::move(context);

    // A further call renews the data above but does not install the handlers again.
    if (!g_fatalInstalled.exchange(true)) {
        stack_t altStack{};
        altStack.ss_sp = g_altStack;
        altStack.ss_size = sizeof g_altStack;
        ::sigaltstack(&altStack, nullptr);
        // The first backtrace() loads the unwinder: not inside the handler.
        void *warm[2];
        backtrace(warm, 2);
        struct sigaction action{};
        action.sa_sigaction = fatalSignalHandler;
        // SA_SIGINFO brings the fault address, SA_ONSTACK moves the handler to g_altStack, and
        // SA_RESETHAND restores the default action as the handler starts.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
            ::sigaction(sig, &action, nullptr);
        std::set_terminate(onTerminate);
    }
}

void installExceptionWatcher(QApplication &app, ExceptionHandler *handler)
{
    // A warning is enough, because the terminate and signal handlers work with a plain
    // QApplication too.
    if (!dynamic_cast<WatchedApplication *>(&app))
        qWarning("La aplicación no es una WatchedApplication: las excepciones de los eventos terminarán el programa");
    detail::enableThrowCapture();
    setExceptionHandler(handler);
    // Reads errorCapture() at once, so its folders, program path and computer description must be
    // set before the watcher is installed.
    installFatalErrorHandlers();
}

} // namespace core
