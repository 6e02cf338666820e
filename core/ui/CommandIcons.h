#pragma once
// The pictures of the main window's commands: a freedesktop icon name per command, looked up
// in the icon theme (see widgets/ProgramSetup.h), with the style's pictures as fallback.

#include <QIcon>
#include <QString>

class ActionRegistry;

// The theme name of a command's icon; every command has one (a general picture of its kind
// when it has none of its own).
QString CommandIconName(const QString &commandId);
QIcon CommandIcon(const QString &commandId);
// Gives every action of the registry without a picture its icon.
void AsignaIconosComandos(ActionRegistry &registry);
