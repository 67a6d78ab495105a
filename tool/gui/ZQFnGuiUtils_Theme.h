#pragma once
// The GUI look, second half: the visual style of a colour scheme, the palette of
// foundation/ZQFnDecl_Config.h applied to every component of a Qt form by its kind, the tool
// buttons styled by their Tag, and the form scaled by the configuration's ScaleKoef.
//
// Component kinds on this platform: tool buttons are TAdvRepeatButton, string grids TCheckGrid
// (both draw grids, as every QTableView), page controls TPageControl, office images TOfficeImage,
// check boxes QCheckBox, panels plain QFrame and QGroupBox, labels QLabel, combo boxes QComboBox
// (font combo boxes QFontComboBox), edits, button edits and mask edits QLineEdit, date pickers
// QDateEdit, menu items QAction, popup menus QMenu, splitters QSplitter.
#include <QFont>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <string>

namespace zqgui {

class TAdvRepeatButton;
class TCheckGrid;

// Activates the visual style "QuorvelSystems" + the scheme's name: a style registered under that
// name, else the style in the program's style resource "Windows10XJ" + N, which is then registered.
// False, with the current style left active, when there is neither (or N is outside 0..4).
bool ApplyVclStyle(int N);
// The name of the active visual style ("" before any was activated), and the registered ones.
QString ActiveVclStyleName();
QStringList RegisteredVclStyleNames();

// Themes every component of the form, then scales it by ScaleKoef (not at all when it is exactly 1).
void ScaleAndThemeForm(QWidget* Form);
// Themes the form's components (the names beginning with "notform" and "rbToDo" are skipped).
void ThemeFormComponents(QWidget* Form, bool KeepSize, bool SmallFont);
// Applies the palette to one component by its kind; other kinds are left as they are.
void ThemeComponent(QObject* C, bool KeepSize, bool SmallFont);
void StyleToolButton(TAdvRepeatButton* B, bool CaptionFont, bool Plain, bool SetHeight, bool KeepSize,
                     bool SmallFont);
void StyleTaggedButton(TAdvRepeatButton* B);
// The grid's check-box glyphs from the image module and its selection display; nothing without the
// module.
void StyleGridCheckGlyphs(TCheckGrid* G, bool Show);
// Proportional scaling by Num / Den: fonts, fixed and minimum sizes, layout margins and spacings,
// grid column widths and row heights, and the size of a top-level form.
void ScaleForm(QWidget* Form, int Num, int Den);

// The font of the dialogs a window opens (message boxes, the progress window, file and text
// dialogs): the window's font, so scaled as the window is, in the theme's font name.
QFont DialogFont(const QWidget* Parent);
// Gives the dialog and every part of it (its buttons, edits, lists and labels, also those it makes
// later) DialogFont.
void ThemeDialog(QWidget* Dialog, const QWidget* Parent);

// The Qt family names that stand in for the design's font names on this platform.
void InstallFontSubstitutes();

}  // namespace zqgui
