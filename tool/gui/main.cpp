// The desktop program: starts the library's units, then the application object and the main
// window, and runs the message loop until the window closes; the units are shut down afterwards.
#include <QApplication>

#include <cstdio>
#include <exception>

#include "foundation/ZQLibraryInit.h"
#include "tool/gui/fmMainWindow.h"

int main(int argc, char** argv) {
  try {
    zq::LibraryInit library(zq::ProgramUnits());
    int rc = 0;
    {
      QApplication app(argc, argv);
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
