/*
 * Implements the UI host for the Qt frame. Dialogs are modal children of the frame, sounds are
 * handed to an external player, and log and caption calls are forwarded to the frame window.
 * frame_ may be null; the forwarded calls then do nothing, or return an empty caption.
 */
#include "shell/gui/qtuihost.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>

#include "common/log.h"
#include "shell/gui/frameform.h"

namespace qln {

// Runs pending events so that a long action keeps the window painted and responsive between its
// steps.
void TQtUIHost::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

int TQtUIHost::MessageBox(const std::string& text, const std::string& caption, TMsgKind kind,
                          TMsgButtons buttons) {
  // With a hook set, no dialog is built at all and the hook's answer is returned as is.
  if (MessageHook) return MessageHook(text, caption, kind, buttons);
  QMessageBox box(frame_);
  // An empty caption is replaced by the program name.
  box.setWindowTitle(QString::fromStdString(caption.empty() ? "Quillon" : caption));
  box.setText(QString::fromStdString(text));
  switch (kind) {
    case mkInformation: box.setIcon(QMessageBox::Information); break;
    case mkWarning: box.setIcon(QMessageBox::Warning); break;
    case mkError: box.setIcon(QMessageBox::Critical); break;
    case mkQuestion: box.setIcon(QMessageBox::Question); break;
  }
  switch (buttons) {
    case mbOK: box.setStandardButtons(QMessageBox::Ok); break;
    case mbOKCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case mbYesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case mbYesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
  }
  switch (box.exec()) {
    case QMessageBox::Ok: return mrOK;
    case QMessageBox::Cancel: return mrCancel;
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    // Any result that is not one of the four buttons, such as closing the box another way, counts
    // as OK for an OK-only box and as Cancel otherwise.
    default: return buttons == mbOK ? mrOK : mrCancel;
  }
}

bool TQtUIHost::InputQuery(const std::string& caption, const std::string& prompt,
                           std::string& value) {
  bool ok = false;
  QString text = QInputDialog::getText(frame_, QString::fromStdString(caption),
                                       QString::fromStdString(prompt), QLineEdit::Normal,
                                       QString::fromStdString(value), &ok);
  // value is an in/out argument: it keeps what was passed in when the dialog is cancelled.
  if (ok) value = text.toStdString();
  return ok;
}

void TQtUIHost::PlaySoundAsync(const std::string& path) {
  if (path.empty() || !QFileInfo::exists(QString::fromStdString(path))) return;
  // The desktop's sound players, whichever is installed; none is not an error.
  for (const char* player : {"pw-play", "paplay", "aplay"}) {
    QString exe = QStandardPaths::findExecutable(player);
    // Players are tried in order. The first one found is started detached, and the loop ends
    // whether or not it started.
    if (exe.isEmpty()) continue;
    QStringList args;
    // aplay is given -q so that it prints nothing while playing.
    if (QString(player) == "aplay") args << "-q";
    args << QString::fromStdString(path);
    QProcess::startDetached(exe, args);
    return;
  }
}

std::string TQtUIHost::ActiveWindowCaption() {
  return frame_ ? frame_->ActiveWorkspaceCaption() : std::string();
}

void TQtUIHost::LogAdded(const TLogEntry& entry) {
  if (frame_) frame_->LogAdded(entry);
}

void TQtUIHost::LogCleared() {
  if (frame_) frame_->LogCleared();
}

}  // namespace qln
