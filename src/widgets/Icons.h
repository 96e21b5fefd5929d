#pragma once
// Tool bar pictures and the client-area background, painted at run time so that
// every program and test linking the window library has them.
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace kelvo::ui {

// Names: "new", "open", "save", "conn", "adapter", "read", "read24", "read31",
// "readcurr", "stop", "tek", "setup", "excel", "logsave", "logclear".
QIcon toolIcon(const QString &name);
QPixmap backgroundPicture();

} // namespace kelvo::ui
