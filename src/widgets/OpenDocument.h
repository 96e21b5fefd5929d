#pragma once
// Opens a document or link with the desktop's program, or with the command in
// the setting OpenCommand. The target is always passed as one argument and is
// never read by a shell.
#include <QString>

class QWidget;

namespace kelvo::ui {

// How long a launcher is watched: one that ends with an error within this
// time did not open the document (xdg-open without a program for the type, a
// browser that refuses to run).
constexpr int OpenWatchMs = 5000;

// target: a local file path or a URL ("http://...", "mailto:..."). False, with
// a box (parent) and a log line naming the target and the reason, when nothing
// could be started. A launcher that starts and then ends with an error within
// OpenWatchMs is reported the same way when it ends. The file stays where it is.
bool openDocument(const QString &target, QWidget *parent);

} // namespace kelvo::ui
