#pragma once
// Opens a document or link with the desktop's program, or with the command in
// the setting OpenCommand. The target is always passed as one argument and is
// never read by a shell.
#include <QString>

class QWidget;

namespace kelvo::ui {

// target: a local file path or a URL ("http://...", "mailto:..."). Shows an
// error box (parent) when nothing could be started; false then.
bool openDocument(const QString &target, QWidget *parent);

} // namespace kelvo::ui
