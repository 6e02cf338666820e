#pragma once
// A file saved whole or not at all, and a failure always said: every file the program saves
// goes through here (settings, templates, reports, exports, downloads, notes).
//
// Written to a new file beside the target, then checked before it takes the target's name:
// every write handed to the system whole (a full disk refuses a write, or takes part of it),
// the file's size on disk what was written, its data on the disk (fsync), its close, and the
// rename. Any failure removes the new file, leaves the old one as it was and says why in
// Spanish through errorString(). (Qt's own QSaveFile let a write a full disk refused pass and
// renamed an empty or cut file over a good one.)
//
// Used as QSaveFile is: open(QIODevice::WriteOnly), write through it (QDataStream,
// QXmlStreamWriter, write()), commit(); cancelWriting() gives up, and so does the destructor
// of one never committed.

#include <QIODevice>
#include <QString>
#include <functional>

namespace platform {

class CheckedSaveFile : public QIODevice {
public:
    CheckedSaveFile() = default;
    explicit CheckedSaveFile(const QString &path) : m_path(path) {}
    ~CheckedSaveFile() override;
    CheckedSaveFile(const CheckedSaveFile &) = delete;
    CheckedSaveFile &operator=(const CheckedSaveFile &) = delete;

    void setFileName(const QString &path) { m_path = path; }
    QString fileName() const { return m_path; }

    // Only QIODevice::WriteOnly (a text-mode flag aside): the file is written from scratch.
    bool open(OpenMode mode) override;
    // The new file takes the target's name; false (and the old file kept) on any failure.
    bool commit();
    // Gives up: the new file goes, the old one stays.
    void cancelWriting();
    qint64 size() const override { return m_end; }

    // Tests: a stage of a save ("write", "sync", "close", "rename") about to be made on
    // `path`; returning an errno value makes it fail as the system would with it.
    using FailureProbe = std::function<int(const QString &path, const char *stage)>;
    static FailureProbe setFailureProbe(FailureProbe probe);

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override;

private:
    void fail(const char *what, int error);
    void discard();

    QString m_path;
    QByteArray m_temp; // the new file's path, encoded
    int m_fd = -1;
    qint64 m_end = 0; // the end of what was written
    bool m_failed = false;
};

// `bytes` saved as the whole of `path` (see CheckedSaveFile); false with `why` set (Spanish)
// when the old file was kept.
bool saveWholeFile(const QString &path, const QByteArray &bytes, QString *why = nullptr);

} // namespace platform
