// The window's file dialogs as replaceable procedures, so a test can answer them.
#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

// Runs a file dialog; answers the chosen path, or nothing when the user cancelled.
using TFileDialogProc = std::function<std::optional<QString>(QWidget* parent)>;
// The same for a dialog that starts somewhere: a folder, or a file name it suggests.
using TFileDialogAtProc =
    std::function<std::optional<QString>(QWidget* parent, const QString& start)>;

// What a Qt file dialog answered: the chosen path, or nothing when cancelled (an empty path).
inline std::optional<QString> ChosenPath(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  return path;
}
