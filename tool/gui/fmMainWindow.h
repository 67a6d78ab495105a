#pragma once
// The main window on Qt Widgets: its controls under their names, its look, and the events it hands
// to the window's logic (tool/fmMain.h). The dialogs come through TMainDialogs, so that a test
// answers them; TQtDialogs shows the real ones.
#include <QWidget>

#include <map>
#include <memory>
#include <string>

#include "tool/fmMain.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressDialog;

namespace zqgui {

class TAdvRepeatButton;
class TCheckGrid;
class TOfficeImage;
class TPageControl;

// The standard dialogs of the platform.
class TQtDialogs : public zq::TMainDialogs {
public:
  explicit TQtDialogs(QWidget* parent) : fParent(parent) {}
  bool OpenSectionTemplate(std::string& FileName) override;
  bool SaveArchive(const std::string& Proposed, std::string& FileName) override;
  bool RequestPassword(std::string& PasswordUtf8) override;
  bool SelectFolder(const std::string& Title, std::string& Folder) override;
  bool AskKeep(const std::string& Text) override;
  void ShowMessage(const std::string& Text) override;
  void ShowError(const std::string& Text) override;

private:
  QWidget* fParent;
};

class TfmMainWindow : public QWidget, public zq::TMainFormView {
  Q_OBJECT
public:
  // Dialogs: the window's dialogs; the window's own TQtDialogs when null.
  explicit TfmMainWindow(zq::TMainDialogs* Dialogs = nullptr, QWidget* parent = nullptr);
  ~TfmMainWindow() override;

  zq::Tfm_Main& Logic() { return *fLogic; }

  // TMainFormView
  zq::TGridView& Grid(const std::string& Name) override;
  bool Checked(const std::string& CheckBoxName) const override;
  std::string PasswordUtf8() const override;
  int Cursor() const override { return fCursor; }
  void SetCursor(int Cursor) override;
  void ApplyVclStyle(int Scheme) override;
  void ScaleAndThemeForm() override;
  std::string LoadLogoAsBase64(const std::string& FileName) override;
  void SetListingNote(const std::string& Text) override;
  void SetCaption(const std::string& Text) override;
  bool ShowProgress(const zq::TCollectProgress& Progress) override;
  void EndProgress() override;

  QLabel* lblListingNote = nullptr;
  TCheckGrid* grdFiles = nullptr;
  TCheckGrid* grdTemplates = nullptr;
  TCheckGrid* grdSecTemplates = nullptr;
  TPageControl* pcMain = nullptr;
  QLineEdit* edPassword = nullptr;
  TAdvRepeatButton* btnSend = nullptr;
  TOfficeImage* ImgLogo = nullptr;

protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

private:
  void Build();
  TAdvRepeatButton* Button(const char* name, const char* caption, int tag = 0);
  QCheckBox* CheckBox(const char* name, const char* caption, bool checked = false);

  std::unique_ptr<TQtDialogs> fOwnDialogs;
  std::unique_ptr<zq::Tfm_Main> fLogic;
  bool fShown = false;
  int fCursor = 0;
  bool fOverride = false;
  QProgressDialog* fProgress = nullptr;
};

}  // namespace zqgui
