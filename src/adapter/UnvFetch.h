#pragma once
// One adapter file from table to disk: refused when the table says it cannot
// fit, downloaded (one port opening), converted, and written through a
// temporary file and a rename. A download cut short writes nothing: the
// adapter still holds the file.
#include "adapter/UnvConvert.h"
#include "adapter/UnvPlan.h"

namespace kelvo {

enum class UnvFetchOutcome { Saved, Refused, OpenFailed, ReadFailed, Stopped, WriteFailed };

struct UnvFetchResult
{
    UnvFetchOutcome outcome = UnvFetchOutcome::Refused;
    QString path;     // the statistics file (also when writing it failed)
    QString error;    // Russian, naming the file; empty when saved
    QString detail;   // OpenFailed: the system's reason
    UnvImage image;   // valid for Saved and WriteFailed
};

// Table refresh into `table` (left as it was unless the run is Done).
UnvRunResult UnvRefresh(UnvRunner &runner, const UnvEndpoint &ep, UnvTable &table,
                        const std::function<void(int done)> &progress = {});

// Downloads file `file` of `table` and saves it in `folder` (created with its
// parents) under UnvStatFileName, or the next free name (NAME-2.EXT, ...)
// when that is taken. progress(done, total) after each block.
UnvFetchResult UnvFetchFile(UnvRunner &runner, const UnvEndpoint &ep, const UnvTable &table, int file,
                            const QString &folder,
                            const std::function<void(int done, int total)> &progress = {});

// Writes an image as NAME (or the next free name) in folder; refuses a name
// that is not one plain name inside the folder. *path gets the path written.
bool SaveUnvImage(const QString &folder, const QString &name, const UnvImage &img, QString *path,
                  QString *error);

} // namespace kelvo
