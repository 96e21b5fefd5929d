#pragma once
// How every file of the program is written and read.
//
// - A file is written whole or not at all: into a temporary file beside it,
//   flushed to disk, then moved onto its name. A failure leaves no temporary
//   file and the old contents (if any) untouched.
// - A name the program chose (FileName::New) never replaces anything: when it
//   is taken, by a file, a folder or a link, NAME-2.EXT, NAME-3.EXT, ... is
//   used; a link there is never followed. Two writers at once keep both files.
// - A name the user gave (FileName::Given) replaces a regular file or the
//   regular file a link points to (written at the link's target); anything
//   else (a folder, a pipe, a device, a broken link) is refused before a byte
//   is written, and nothing is ever moved over it.
// - A fixed name of the program's own that is rewritten (FileName::Own:
//   reports, the autosaved log, service dumps) replaces a regular file; a link
//   there is replaced itself, never followed; anything else is refused.
// - Every file gets the same mode: 0666 less the process umask.
// - Folders the user names are created one level deep at most; a missing
//   parent is an error naming it.
// - Loading: only a regular file is opened (a pipe or a device never blocks
//   the open), up to a size limit, then read whole.
// - Errors are Russian and name the path and the system's reason.
#include <QByteArray>
#include <QString>
#include <functional>

namespace kelvo {

enum class FileName { New, Given, Own };

// Why a name the user gave cannot be written (empty when it can): it exists
// and is not a regular file (nor a link to one). Checked before any work.
QString OutputFileProblem(const QString &path);

// A folder the user named (--home, --out DIR): exists as a folder, or is
// created when its parent exists. False with a Russian reason otherwise.
bool MakeUserFolder(const QString &dir, QString *error);

// A folder of the program's own (Data/NNNNNNNN, Reports/...): created with its
// parents; false with a Russian reason when that fails or a part is not a folder.
bool MakeProgramFolder(const QString &dir, QString *error);

// The mode every file is given: 0666 less the umask.
unsigned FileCreateMode();

class SafeFile
{
public:
    // path: the wanted name. New, Own: the folder is created with its parents
    // (it is the program's own); Given: the folder must exist.
    SafeFile(const QString &path, FileName how);
    ~SafeFile(); // an uncommitted temporary file is removed
    SafeFile(const SafeFile &) = delete;
    SafeFile &operator=(const SafeFile &) = delete;

    // Creates the temporary file; false with error() when the target is
    // refused or the folder cannot take it.
    bool open();
    bool write(const QByteArray &bytes);
    // The temporary file's path, for writers that take a file name
    // (libraries that write a file by name). They may replace it.
    QString tempPath() const { return m_temp; }
    // Flushes, sets the mode and moves the file onto its name. path() is the
    // name written (New: maybe NAME-2.EXT).
    bool commit();

    QString path() const { return m_path; }
    // 'Невозможно записать файл "PATH": REASON' (or why the folder cannot be made).
    QString error() const;
    // The system's or our reason alone.
    QString reason() const { return m_reason; }

private:
    bool fail(const QString &why);
    bool placeNew();
    bool placeOver();

    QString m_path;   // the target (Given: the link's target when it is one)
    QString m_shown;  // as the user gave it, for messages
    FileName m_how;
    QString m_temp;
    int m_fd = -1;
    QString m_reason;
    QString m_folderError;
};

// One-call forms. WriteNewFile returns the path written (empty on failure).
bool WriteGivenFile(const QString &path, const QByteArray &bytes, QString *error);
QString WriteNewFile(const QString &path, const QByteArray &bytes, QString *error);

// Opens path for appending (logs, traces): New refuses a link at the name,
// Given follows a link to a regular file; anything but a regular file is
// refused. Returns the descriptor (O_APPEND, O_CLOEXEC) or -1 with the
// reason (without the path) in *why.
int OpenAppendFile(const QString &path, FileName how, QString *why);

// Loads a regular file of at most maxBytes; false with the Russian reason,
// without the path (missing, not a regular file, too large, unreadable). A
// missing file gives *missing = true when asked.
bool LoadFile(const QString &path, qint64 maxBytes, QByteArray &out, QString *error,
              bool *missing = nullptr);

} // namespace kelvo
