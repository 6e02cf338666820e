#pragma once
// Other workstations in tests: child processes of the test over the same data folder.
//
//     for (int rc : bvtest::runChildren(4, [&](int p) { ... as workstation p ... }))
//         EXPECT_EQ(rc, 0);
//
// A workstation that waits for the word to go and says back what it was told (Workstation),
// and kill rounds: an operation run in a child that opens what it needs, says it is ready and
// waits for the word to go (StartPipes), killed at a random moment of its run (KilledRun).

#include <QByteArray>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bvtest {

// A child process running `body`: its exit status is what `body` returns, 3 when it throws
// (the message goes to standard error). Nothing of the test's own runs on in the child.
inline pid_t spawn(const std::function<int()> &body)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        int status = 3;
        try {
            status = body();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
        std::fflush(nullptr);
        ::_exit(status);
    }
    if (pid < 0)
        std::abort();
    return pid;
}

// The exit status of child `pid` once it ends; -1 when a signal ended it.
inline int waitFor(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? -1 : WEXITSTATUS(status);
}

// Runs `body(p)` for p = 0 .. count - 1, each in a child of its own, all at once, and returns
// their exit statuses in that order once every one has ended: 0 when the body ended, 1 when
// it threw (told on standard error as "child <p>: <message>"), -1 for a signal.
inline std::vector<int> runChildren(int count, const std::function<void(int)> &body)
{
    std::vector<pid_t> children;
    for (int p = 0; p < count; ++p)
        children.push_back(spawn([&body, p] {
            try {
                body(p);
            } catch (const std::exception &e) {
                std::fprintf(stderr, "child %d: %s\n", p, e.what());
                return 1;
            }
            return 0;
        }));
    std::vector<int> statuses;
    for (pid_t pid : children)
        statuses.push_back(waitFor(pid));
    return statuses;
}

// Everything the reading end `fd` gives until every writer has closed it.
inline QByteArray readAll(int fd)
{
    QByteArray out;
    char buffer[1024];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        out.append(buffer, qsizetype(n));
    return out;
}

// Closes the descriptors of `fds` still open.
inline void closeOpen(std::initializer_list<int> fds)
{
    for (int fd : fds)
        if (fd >= 0)
            ::close(fd);
}

// A child tells it is ready on one pipe (a byte on `ready[1]`) and waits for the word to
// start on the other (a byte read from `go[0]`).
struct StartPipes {
    int ready[2] = {-1, -1}, go[2] = {-1, -1};
    StartPipes()
    {
        if (::pipe(ready) != 0 || ::pipe(go) != 0)
            std::abort();
    }
    ~StartPipes() { closeOpen({ready[0], ready[1], go[0], go[1]}); }
    StartPipes(const StartPipes &) = delete;
    StartPipes &operator=(const StartPipes &) = delete;
    // Waits for the child to be ready and tells it to go.
    void start()
    {
        char byte = 0;
        if (::read(ready[0], &byte, 1) != 1 || ::write(go[1], &byte, 1) != 1)
            std::abort();
    }
};

// Another workstation that opens what it needs, waits for the word to go, works, and says
// back what it was told: `body(self)` calls self.waitForGo() (false when the test went away)
// and self.say(texts); the test calls ready() (optional: its program is open), go(), heard()
// and wait().
class Workstation {
public:
    explicit Workstation(const std::function<int(Workstation &)> &body)
    {
        if (::pipe(m_ready) != 0 || ::pipe(m_go) != 0 || ::pipe(m_said) != 0)
            std::abort();
        m_pid = spawn([&] {
            closeFd(m_ready[0]);
            closeFd(m_go[1]);
            closeFd(m_said[0]);
            return body(*this);
        });
        closeFd(m_ready[1]);
        closeFd(m_go[0]);
        closeFd(m_said[1]);
    }
    ~Workstation()
    {
        closeFd(m_go[1]); // one never told goes away
        if (!m_waited)
            waitFor(m_pid);
        closeOpen({m_ready[0], m_ready[1], m_go[0], m_said[0], m_said[1]});
    }
    Workstation(const Workstation &) = delete;
    Workstation &operator=(const Workstation &) = delete;

    // In the child: says it is ready and waits for the word.
    bool waitForGo()
    {
        char byte = 1;
        return ::write(m_ready[1], &byte, 1) == 1 && ::read(m_go[0], &byte, 1) == 1;
    }
    // In the child: what it has to tell the test.
    void say(const QByteArray &text)
    {
        for (qsizetype done = 0; done < text.size();) {
            const ssize_t n = ::write(m_said[1], text.constData() + done, size_t(text.size() - done));
            if (n <= 0)
                return;
            done += qsizetype(n);
        }
    }

    // Returns once it waits for the word.
    void ready()
    {
        char byte = 0;
        if (!m_isReady && ::read(m_ready[0], &byte, 1) != 1)
            ADD_FAILURE() << "the workstation ended before it was ready";
        m_isReady = true;
    }
    void go()
    {
        ready();
        if (::write(m_go[1], "x", 1) != 1)
            ADD_FAILURE() << "the workstation was not there to go";
        closeFd(m_go[1]);
    }
    // Whether it has said something or ended within `ms` milliseconds.
    bool saidOrEnded(int ms)
    {
        struct pollfd p {m_said[0], POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    }
    // All it said, once it has ended.
    QByteArray heard()
    {
        const QByteArray text = readAll(m_said[0]);
        closeFd(m_said[0]);
        return text;
    }
    // Its exit status (see waitFor).
    int wait()
    {
        m_waited = true;
        return waitFor(m_pid);
    }

private:
    static void closeFd(int &fd)
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    int m_ready[2] = {-1, -1}, m_go[2] = {-1, -1}, m_said[2] = {-1, -1};
    pid_t m_pid = -1;
    bool m_isReady = false, m_waited = false;
};

// An operation of a kill round, run in a child: `op(ready, go)` opens what it needs, writes a
// byte on `ready`, waits for one on `go`, and runs.
using KillableOperation = std::function<void(int ready, int go)>;

// One run of `op`, started: returns once the child was told to go.
class KilledRun {
public:
    explicit KilledRun(const KillableOperation &op)
    {
        m_pid = spawn([&] {
            op(m_pipes.ready[1], m_pipes.go[0]);
            return 0;
        });
        m_pipes.start();
        m_timer.start();
    }
    // Waits for the run to end by itself: its exit status (see waitFor).
    int wait() { return waitFor(m_pid); }
    // Kills it at a random moment within `span` microseconds and a tenth from now (so that a
    // few rounds let it end); true when the kill came before it ended.
    bool killWithin(qint64 span)
    {
        ::usleep(useconds_t(QRandomGenerator::global()->bounded(quint64(span * 11 / 10 + 1))));
        ::kill(m_pid, SIGKILL);
        return waitFor(m_pid) < 0;
    }
    // Kills it `us` microseconds from now; true when the kill came before it ended.
    bool killIn(qint64 us)
    {
        ::usleep(useconds_t(std::max<qint64>(us, 0)));
        ::kill(m_pid, SIGKILL);
        return waitFor(m_pid) < 0;
    }
    // Microseconds since the word to go.
    qint64 elapsedUs() const { return m_timer.nsecsElapsed() / 1000; }

private:
    StartPipes m_pipes;
    pid_t m_pid = -1;
    QElapsedTimer m_timer;
};

// How long `op` takes whole from the word to go, in microseconds (a millisecond at least);
// -1 when it did not end well.
inline qint64 timeWhole(const KillableOperation &op)
{
    KilledRun run(op);
    const int status = run.wait();
    const qint64 took = std::max<qint64>(run.elapsedUs(), 1000);
    return status == 0 ? took : -1;
}

// The kills of a kill round (BV_KILL_ROUNDS, else `byDefault`).
inline int killRounds(int byDefault)
{
    const char *set = std::getenv("BV_KILL_ROUNDS");
    return set && *set ? std::atoi(set) : byDefault;
}

} // namespace bvtest
