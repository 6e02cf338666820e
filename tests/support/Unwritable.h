#pragma once
// A file or folder nobody may write, as a read-only share or a file another user owns gives
// it: plain permissions for an ordinary user, the immutable attribute when the tests run as
// root (whom permissions do not stop). Undone when the guard goes, so that the temporary
// folder can be removed.
//
//     bvtest::Unwritable ro(path);
//     if (!ro.holds()) GTEST_SKIP() << "...";

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bvtest {

class Unwritable {
public:
    explicit Unwritable(const QString &path) : m_path(QFile::encodeName(path))
    {
        struct stat st;
        if (::stat(m_path.constData(), &st) != 0)
            return;
        if (::geteuid() != 0) {
            m_mode = st.st_mode & 07777;
            m_chmod = ::chmod(m_path.constData(), m_mode & ~mode_t(0222)) == 0;
        } else {
            m_immutable = setImmutable(true);
        }
    }
    ~Unwritable() { release(); }
    Unwritable(const Unwritable &) = delete;
    Unwritable &operator=(const Unwritable &) = delete;

    // Whether a write there is refused now.
    bool holds() const { return (m_chmod || m_immutable) && ::access(m_path.constData(), W_OK) != 0; }

    void release()
    {
        if (m_immutable)
            setImmutable(false);
        if (m_chmod)
            ::chmod(m_path.constData(), m_mode);
        m_immutable = m_chmod = false;
    }

private:
    bool setImmutable(bool on)
    {
        const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    QByteArray m_path;
    mode_t m_mode = 0;
    bool m_chmod = false, m_immutable = false;
};

} // namespace bvtest
