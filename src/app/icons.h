#pragma once
// The program's icons, drawn at run time: the tool bar's commands and the
// application icon (grey, or green while a folder is monitored).
#include <QIcon>
#include <QString>

namespace quorvik {

enum class CommandIcon { Open, CloseAll, Monitor, Sort, Language, ReferenceSystem };

QIcon commandIcon(CommandIcon which);
// "GreyIcon" / "GreenIcon".
QIcon applicationIcon(bool monitoring);

}  // namespace quorvik
