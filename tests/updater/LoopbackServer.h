/*
 * Runs a Python child process that serves on the loopback address and learns its port by reading
 * the child's output until "port N" turns up. The constructor blocks for this, so callers can
 * build URLs from port() straight away, but they have to test running() first, because a failed
 * start raises no exception. output() then gives the text for the failure message. The destructor
 * kills the child, so the port is served just as long as the object lives.
 */
#pragma once
// Real servers on 127.0.0.1 for the update tests: Python's HTTP server over a folder, and
// an FTP server (pyftpdlib) with one account over a folder; and two bad ones: a server that
// takes connections and never says a word (Stall), and an HTTP server that answers two bytes
// a second (Trickle). Each listens on a port the system picks and ends with the object.

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace test_support {

class LoopbackServer {
public:
    enum class Kind { Http, Ftp, Stall, Trickle };

    // `folder` matters to Http and Ftp, `user` and `password` to Ftp alone; the two bad servers
    // ignore them.
    LoopbackServer(Kind kind, const QString &folder, const QString &user = {}, const QString &password = {})
    {
        // The distribution's interpreter carries the FTP server package.
        const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                      : QStringLiteral("python3");
        QStringList args;
        if (kind == Kind::Stall) {
            // Accepted sockets go into `held` because Python closes a socket once nothing refers
            // to it, and the client would then see a closed connection instead of silence.
            args << QStringLiteral("-u") << QStringLiteral("-c")
                 << QStringLiteral("import socket\n"
                                   "s = socket.socket()\n"
                                   "s.bind(('127.0.0.1', 0))\n"
                                   "s.listen(16)\n"
                                   "print('Serving STALL on 127.0.0.1 port %d' % s.getsockname()[1], flush=True)\n"
                                   "held = []\n"
                                   "while True:\n"
                                   "    c, _ = s.accept()\n"
                                   "    held.append(c)\n");
        } else if (kind == Kind::Trickle) {
            // The header promises 100000 bytes, so at two a second the body would take 50000
            // seconds, nearly 14 hours: the client has to give up first. Its hanging up raises
            // OSError in serve, which is swallowed.
            args << QStringLiteral("-u") << QStringLiteral("-c")
                 << QStringLiteral("import socket, threading, time\n"
                                   "def serve(c):\n"
                                   "    try:\n"
                                   "        c.recv(65536)\n"
                                   "        body = b'x' * 100000\n"
                                   "        c.sendall(b'HTTP/1.0 200 OK\\r\\nContent-Length: %d\\r\\n\\r\\n' % len(body))\n"
                                   "        for i in range(0, len(body), 2):\n"
                                   "            c.sendall(body[i:i + 2])\n"
                                   "            time.sleep(1)\n"
                                   "    except OSError:\n"
                                   "        pass\n"
                                   "    finally:\n"
                                   "        c.close()\n"
                                   "s = socket.socket()\n"
                                   "s.bind(('127.0.0.1', 0))\n"
                                   "s.listen(16)\n"
                                   "print('Serving TRICKLE on 127.0.0.1 port %d' % s.getsockname()[1], flush=True)\n"
                                   "while True:\n"
                                   "    c, _ = s.accept()\n"
                                   "    threading.Thread(target=serve, args=(c,), daemon=True).start()\n");
        } else if (kind == Kind::Http) {
            // -u turns off Python's output buffering; into a pipe, the line with the port could
            // otherwise stay in the buffer while the constructor waits for it.
            args << QStringLiteral("-u") << QStringLiteral("-m") << QStringLiteral("http.server") << QStringLiteral("0")
                 << QStringLiteral("--bind") << QStringLiteral("127.0.0.1") << QStringLiteral("--directory") << folder;
        } else {
            // With -c, sys.argv[0] is "-c", so folder, user and password arrive as 1, 2 and 3. The
            // permissions 'elr' allow changing folder, listing and reading, not uploading.
            args << QStringLiteral("-u") << QStringLiteral("-c")
                 << QStringLiteral("import sys, logging\n"
                                   "logging.disable(logging.CRITICAL)\n"
                                   "from pyftpdlib.authorizers import DummyAuthorizer\n"
                                   "from pyftpdlib.handlers import FTPHandler\n"
                                   "from pyftpdlib.servers import FTPServer\n"
                                   "a = DummyAuthorizer()\n"
                                   "a.add_user(sys.argv[2], sys.argv[3], sys.argv[1], perm='elr')\n"
                                   "FTPHandler.authorizer = a\n"
                                   "s = FTPServer(('127.0.0.1', 0), FTPHandler)\n"
                                   "print('Serving FTP on 127.0.0.1 port %d' % s.socket.getsockname()[1], flush=True)\n"
                                   "s.serve_forever()\n")
                 << folder << user << password;
        }
        // Python's error text, such as a missing pyftpdlib module, comes on stderr; merged, it
        // reaches output().
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(python, args);
        if (!m_process.waitForStarted(10000))
            return;
        QByteArray seen;
        const QRegularExpression portLine(QStringLiteral("port (\\d+)"));
        // Up to 100 waits of 200 ms, so about 20 seconds for a child that runs but says nothing. A
        // wait that merely times out goes on to the next round; one that fails after the child has
        // ended stops the loop.
        for (int i = 0; i < 100 && m_port == 0; ++i) {
            if (!m_process.waitForReadyRead(200) && m_process.state() != QProcess::Running)
                break;
            seen += m_process.readAll();
            const auto match = portLine.match(QString::fromUtf8(seen));
            if (match.hasMatch())
                m_port = match.captured(1).toInt();
        }
        m_output = QString::fromUtf8(seen);
    }

    ~LoopbackServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Tells that a port was read at the start, not that the child is still alive.
    bool running() const { return m_port != 0; }
    int port() const { return m_port; }
    QString output() const { return m_output; }

private:
    QProcess m_process;
    int m_port = 0;
    QString m_output;
};

} // namespace test_support
