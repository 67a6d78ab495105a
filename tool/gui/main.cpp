// The desktop program: starts the library's units, then the application object and the main
// window, and runs the message loop until the window closes; the units are shut down afterwards.
//
// The window needs a screen. Without one (no desktop session, a remote shell) Qt would end the
// process with its platform-plugin message and an abort; the program tells what to set instead
// and ends with status 2.
#include <QApplication>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "foundation/ZQLibraryInit.h"
#include "tool/gui/fmMainWindow.h"

namespace {

constexpr int kNoScreen = 2;

void PrintNoScreen(const char* Reason) {
  std::fprintf(stderr,
               "Parcelwick: %s.\n"
               "The window needs a desktop session: start it from a terminal of your desktop (where DISPLAY or\n"
               "WAYLAND_DISPLAY is set), or set QT_QPA_PLATFORM=offscreen to run it without a screen.\n",
               Reason);
}

bool Set(const char* Name) {
  const char* v = std::getenv(Name);
  return v && *v;
}

// The reason no screen can be reached, or null when one may be: a platform named in
// QT_QPA_PLATFORM other than X (xcb) or Wayland needs no display; X needs DISPLAY, Wayland
// WAYLAND_DISPLAY, and Qt's own choice either.
const char* NoScreenReason() {
  const char* qpa = std::getenv("QT_QPA_PLATFORM");
  if (qpa && *qpa) {
    if (std::strncmp(qpa, "xcb", 3) == 0)
      return Set("DISPLAY") ? nullptr : "QT_QPA_PLATFORM asks for X, but DISPLAY is not set";
    if (std::strncmp(qpa, "wayland", 7) == 0)
      return Set("WAYLAND_DISPLAY") ? nullptr : "QT_QPA_PLATFORM asks for Wayland, but WAYLAND_DISPLAY is not set";
    return nullptr;
  }
  return Set("DISPLAY") || Set("WAYLAND_DISPLAY") ? nullptr : "no display was found (neither DISPLAY nor WAYLAND_DISPLAY is set)";
}

QtMessageHandler gQtHandler = nullptr;

// A display that is set but cannot be reached ends in Qt's fatal message: that message is shown
// with what to do, and the program ends without the abort.
void OnQtMessage(QtMsgType Type, const QMessageLogContext& Context, const QString& Text) {
  if (Type == QtFatalMsg) {
    std::fprintf(stderr, "%s\n", Text.toLocal8Bit().constData());
    PrintNoScreen("the window system could not be reached");
    std::_Exit(kNoScreen);
  }
  if (gQtHandler) gQtHandler(Type, Context, Text);
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* reason = NoScreenReason()) {
    PrintNoScreen(reason);
    return kNoScreen;
  }
  try {
    zq::LibraryInit library(zq::ProgramUnits());
    int rc = 0;
    {
      gQtHandler = qInstallMessageHandler(OnQtMessage);
      QApplication app(argc, argv);
      qInstallMessageHandler(gQtHandler);
      QApplication::setApplicationName("Parcelwick");
      QApplication::setOrganizationName("Quorvel Systems Corp");
      zqgui::TfmMainWindow window;
      window.show();
      rc = app.exec();
    }
    return rc;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Parcelwick: %s\n", e.what());
    return 1;
  }
}
